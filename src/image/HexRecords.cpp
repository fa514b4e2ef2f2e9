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
constexpr uint32_t kTypeLinearAddress = 4;
constexpr int kSegmentShift = 4;             // a segment base counts in 16-byte paragraphs
constexpr int kLinearShift = 16;             // a linear base gives the upper 16 address bits
constexpr uint32_t kAddressRecordCount = 2;  // both base records carry one word

constexpr char kStartCode = ':';
// ':', count, offset, type and checksum: the digits of a record without data.
constexpr size_t kRecordOverhead = 1 + 2 + 4 + 2 + 2;
constexpr uint32_t kByteMask = 0xFF;
constexpr int kBitsPerByte = 8;

uint32_t HighByte(uint32_t word) { return (word >> kBitsPerByte) & kByteMask; }
uint32_t LowByte(uint32_t word) { return word & kByteMask; }

// The record checksum is the two's complement of the 8-bit sum.
bool ChecksumAgrees(uint32_t sum, uint32_t checksum) {
    return ((0u - sum) & kByteMask) == checksum;
}

// Whether a line is a record as writers make it: the start code, then
// hexadecimal digits only, exactly as many as its count asks for. Only
// asked about a record that failed, to name the failure: the record rules
// themselves read every line as the positions say.
bool WellFormed(std::string_view line, uint32_t count) {
    return line.size() == kRecordOverhead + kByteDigits * count && line.front() == kStartCode &&
           AllHexDigits(line.substr(1));
}

RecordFault FaultOf(std::string_view line, uint32_t count, RecordFault wellFormedFault) {
    return WellFormed(line, count) ? wellFormedFault : RecordFault::BadRecord;
}

}  // namespace

ParseOutcome ReadHexRecords(std::span<const std::string_view> lines, RecordPlacer& placer) {
    ParseOutcome outcome;
    uint32_t base = 0;
    std::array<uint8_t, kMaxDataCount> data{};
    size_t lineNumber = 0;
    for (const std::string_view line : lines) {
        ++lineNumber;
        const uint32_t count = HexByteAt(line, kCountPos);
        const uint32_t offset = HexFieldAt(line, kOffsetPos, kWordDigits);
        const uint32_t type = HexByteAt(line, kTypePos);
        uint32_t sum = count + HighByte(offset) + LowByte(offset) + type;
        if (count > kMaxDataCount) continue;

        if (type == kTypeSegmentAddress || type == kTypeLinearAddress) {
            const uint32_t value = HexFieldAt(line, kDataPos, kWordDigits);
            const uint32_t checksum = HexByteAt(line, kDataPos + kWordDigits);
            if (ChecksumAgrees(sum + HighByte(value) + LowByte(value), checksum)) {
                // The latest base record of either type sets the whole base.
                base = value << (type == kTypeSegmentAddress ? kSegmentShift : kLinearShift);
            } else {
                const bool wellFormed = count == kAddressRecordCount && WellFormed(line, count);
                outcome.Fail(wellFormed ? RecordFault::BadChecksum : RecordFault::BadRecord,
                             lineNumber);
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
            outcome.Fail(FaultOf(line, count, RecordFault::BadChecksum), lineNumber);
            continue;
        }
        const uint32_t address = offset + base;
        const Placement placement =
            placer.Place(lineNumber, address, std::span(data.data(), count));
        if (!outcome.Take(placement, count)) {
            outcome.Fail(FaultOf(line, count, RecordFault::OutOfRange), lineNumber, address);
            break;
        }
    }
    return outcome;
}
