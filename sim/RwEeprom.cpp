#include "sim/RwEeprom.h"

#include <algorithm>
#include <array>

#include "sim/SimulatorOptions.h"

namespace nvqsim {

namespace {

constexpr int kFactoryBlock = 254;
constexpr int kAllDataBlock = 255;

// Word 26 (bytes 50, 51): interface setting; word 32 (bytes 62, 63): scan
// mode flag; word 40 (bytes 78, 79): antenna setting; word 41 (bytes 80, 81):
// reference power; words 42 to 62: operating parameters.
constexpr std::size_t kScanModeByte = 62;
constexpr std::size_t kRefPowerByte = 80;

void putWord(RwEeprom::Image& image, std::size_t byte, std::uint16_t value) {
    image[byte] = static_cast<std::uint8_t>(value & 0xFF);
    image[byte + 1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

bool RwEeprom::isSettingsByte(std::size_t offset) {
    return offset == 50 || offset == 51 || offset == 62 || offset == 63 ||
           (offset >= 78 && offset < kBytes);
}

RwEeprom::Image RwEeprom::defaults(bool scanMode) {
    Image d{};
    putWord(d, 50, 0x0003);
    putWord(d, kScanModeByte, scanMode ? 0x0001 : 0x0000);
    putWord(d, 78, 0x0010);
    putWord(d, kRefPowerByte, kDefaultRefPower);
    for (std::size_t i = 82; i < kBytes; ++i) d[i] = static_cast<std::uint8_t>(0x20 + (i - 82));
    return d;
}

RwEeprom::RwEeprom() {
    // Device data (serial number, calibration) that only the factory writes,
    // an older revision of the settings in the factory copy, and settings the
    // user changed in the working data: an initialisation changes both copies.
    const Image d = defaults(false);
    for (std::size_t i = 0; i < kBytes; ++i) {
        factory_[i] = isSettingsByte(i) ? static_cast<std::uint8_t>(d[i] ^ 0x01)
                                        : static_cast<std::uint8_t>(0x5A ^ (i * 7));
    }
    working_ = factory_;
    putWord(working_, 50, 0x0005);
    putWord(working_, kRefPowerByte, 260);
}

const RwEeprom::Block* RwEeprom::findBlock(int number) {
    static constexpr std::array<Block, 6> kBlocks{{
        {0, 0, 20},
        {1, 40, 10},
        {2, 60, 8},
        {3, 76, 24},
        {kFactoryBlock, 0, kWords},
        {kAllDataBlock, 0, kWords},
    }};
    for (const Block& b : kBlocks)
        if (b.number == number) return &b;
    return nullptr;
}

bool RwEeprom::read(int block, int startWord, int count, std::vector<std::uint8_t>& out) const {
    const Block* b = findBlock(block);
    if (b == nullptr || startWord < 1 || count < 1 || startWord + count - 1 > b->words)
        return false;
    const Image& source = block == kFactoryBlock ? factory_ : working_;
    const auto from =
        source.begin() + static_cast<std::ptrdiff_t>(b->firstByte + 2 * (startWord - 1));
    out.assign(from, from + 2 * count);
    return true;
}

bool RwEeprom::write(int block, int startWord, int count, std::span<const std::uint8_t> data) {
    const Block* b = findBlock(block);
    if (b == nullptr || block == kFactoryBlock || startWord < 1 || count < 1 ||
        startWord + count - 1 > b->words || data.size() != static_cast<std::size_t>(2 * count))
        return false;
    Image& target = block == kAllDataBlock ? factory_ : working_;
    std::copy(data.begin(), data.end(),
              target.begin() + static_cast<std::ptrdiff_t>(b->firstByte + 2 * (startWord - 1)));
    return true;
}

void RwEeprom::initialise(bool scanMode) {
    const Image d = defaults(scanMode);
    for (std::size_t i = 0; i < kBytes; ++i)
        if (isSettingsByte(i)) factory_[i] = d[i];
    working_ = factory_;
}

}  // namespace nvqsim
