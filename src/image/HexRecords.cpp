#include "image/HexRecords.h"

#include <array>
#include <cstdint>

#include "image/HexToInt.h"

namespace {

constexpr size_t kCountPos = 2;
constexpr size_t kOffsetPos = 4;
constexpr size_t kTypePos = 8;
constexpr size_t kDataPos = 10;
constexpr size_t kByteDigits = 2;
constexpr size_t kWordDigits = 4;

constexpr uint32_t kMaxDataCount = 128;
constexpr uint32_t kTypeData = 0;
constexpr uint32_t kTypeSegmentAddress = 2;
constexpr int kSegmentShift = 4;  // a segment base counts in 16-byte paragraphs
constexpr uint32_t kByteMask = 0xFF;
constexpr int kBitsPerByte = 8;

uint32_t HighByte(uint32_t word) { return (word >> kBitsPerByte) & kByteMask; }
uint32_t LowByte(uint32_t word) { return word & kByteMask; }

// The record checksum is the two's complement of the 8-bit sum.
bool ChecksumAgrees(uint32_t sum, uint32_t checksum) {
    return ((0u - sum) & kByteMask) == checksum;
}

}  // namespace

ParseOutcome ReadHexRecords(std::span<const std::string_view> lines, RecordPlacer& placer) {
    ParseOutcome outcome;
    uint32_t base = 0;
    std::array<uint8_t, kMaxDataCount> data{};
    for (const std::string_view line : lines) {
        const uint32_t count = HexByteAt(line, kCountPos);
        const uint32_t offset = HexFieldAt(line, kOffsetPos, kWordDigits);
        const uint32_t type = HexByteAt(line, kTypePos);
        uint32_t sum = count + HighByte(offset) + LowByte(offset) + type;
        if (count > kMaxDataCount) continue;

        if (type == kTypeSegmentAddress) {
            const uint32_t value = HexFieldAt(line, kDataPos, kWordDigits);
            const uint32_t checksum = HexByteAt(line, kDataPos + kWordDigits);
            if (ChecksumAgrees(sum + HighByte(value) + LowByte(value), checksum)) {
                base = value << kSegmentShift;
            } else {
                outcome.ok = false;
            }
            continue;
        }
        if (type != kTypeData) continue;

        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t byte = HexByteAt(line, kDataPos + kByteDigits * i);
            data[i] = static_cast<uint8_t>(byte);
            sum += byte;
        }
        const uint32_t checksum = HexByteAt(line, kDataPos + kByteDigits * count);
        if (!ChecksumAgrees(sum, checksum)) {
            outcome.ok = false;
            continue;
        }
        if (!outcome.Take(placer.Place(offset + base, std::span(data.data(), count)), count)) break;
    }
    return outcome;
}
