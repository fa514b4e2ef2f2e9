#include "image/ImageCrc.h"

#include <algorithm>
#include <array>

#include "image/ByteUnits.h"

namespace {

constexpr uint16_t kReflectedPolynomial = 0x8408;
constexpr uint16_t kCrcByteMask = 0xFF;
constexpr size_t kBlankChunk = 256;

constexpr std::array<uint16_t, 256> MakeCrcTable() {
    std::array<uint16_t, 256> table{};
    for (size_t i = 0; i < table.size(); ++i) {
        auto crc = static_cast<uint16_t>(i);
        for (int bit = 0; bit < kBitsPerByte; ++bit) {
            crc = (crc & 1u) != 0 ? static_cast<uint16_t>((crc >> 1) ^ kReflectedPolynomial)
                                  : static_cast<uint16_t>(crc >> 1);
        }
        table[i] = crc;
    }
    return table;
}

constexpr std::array<uint16_t, 256> kCrcTable = MakeCrcTable();
static_assert(kCrcTable[1] == 0x1189 && kCrcTable[2] == 0x2312 && kCrcTable[3] == 0x329B);

constexpr std::array<uint8_t, kBlankChunk> MakeBlankChunk() {
    std::array<uint8_t, kBlankChunk> chunk{};
    chunk.fill(RomImage::kBlank);
    return chunk;
}

constexpr std::array<uint8_t, kBlankChunk> kBlankBytes = MakeBlankChunk();

}  // namespace

uint16_t Crc16X25Update(uint16_t crc, std::span<const uint8_t> bytes) {
    for (const uint8_t b : bytes) {
        crc = static_cast<uint16_t>(kCrcTable[(crc ^ b) & kCrcByteMask] ^ (crc >> kBitsPerByte));
    }
    return crc;
}

uint16_t Crc16X25(std::span<const uint8_t> bytes) {
    return Crc16X25Update(kCrc16X25Init, bytes) ^ kCrc16X25FinalXor;
}

uint16_t CalcImageCrc(const RomImage& image, const CpuInfo& cpu) {
    if (cpu.CrcAreaEnd < cpu.UserAreaStart) return Crc16X25({});
    const uint64_t rangeLength = uint64_t{cpu.CrcAreaEnd} - cpu.UserAreaStart + 1;
    const std::vector<uint8_t>& data = image.RomData();
    const size_t inBuffer = static_cast<size_t>(std::min<uint64_t>(rangeLength, data.size()));
    uint16_t crc = Crc16X25Update(kCrc16X25Init, std::span(data.data(), inBuffer));
    for (uint64_t blank = rangeLength - inBuffer; blank > 0;) {
        const size_t chunk = static_cast<size_t>(std::min<uint64_t>(blank, kBlankBytes.size()));
        crc = Crc16X25Update(crc, std::span(kBlankBytes.data(), chunk));
        blank -= chunk;
    }
    return crc ^ kCrc16X25FinalXor;
}
