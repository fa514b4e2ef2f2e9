#include "image/MotRecords.h"

#include <array>
#include <cstdint>

#include "image/HexToInt.h"

namespace {

constexpr std::string_view kS2 = "S2";
constexpr std::string_view kS3 = "S3";
constexpr size_t kS2AddressBytes = 3;
constexpr size_t kS3AddressBytes = 4;
constexpr size_t kChecksumBytes = 1;

constexpr size_t kCountPos = 3;
constexpr size_t kAddressPos = 5;
constexpr size_t kByteDigits = 2;
constexpr uint32_t kMaxCount = 0xFF;  // two digits
constexpr uint32_t kByteMask = 0xFF;
constexpr int kBitsPerByte = 8;

// The checksum is the ones' complement of the 8-bit sum.
bool ChecksumAgrees(uint32_t sum, uint32_t checksum) {
    return ((sum + checksum) & kByteMask) == kByteMask;
}

// Whether an S2 or S3 line is a record as writers make it: hexadecimal
// digits only after the kind, exactly as many as its count asks for, and a
// count that holds the address and the checksum. Only asked about a record
// that failed, to name the failure.
bool WellFormed(std::string_view line, uint32_t count, size_t addressBytes) {
    const size_t kindAndCount = kS2.size() + kByteDigits;
    return count >= addressBytes + kChecksumBytes &&
           line.size() == kindAndCount + kByteDigits * count &&
           AllHexDigits(line.substr(kS2.size()));
}

RecordFault FaultOf(std::string_view line, uint32_t count, size_t addressBytes,
                    RecordFault wellFormedFault) {
    return WellFormed(line, count, addressBytes) ? wellFormedFault : RecordFault::BadRecord;
}

}  // namespace

ParseOutcome ReadMotRecords(std::span<const std::string_view> lines, RecordPlacer& placer) {
    ParseOutcome outcome;
    std::array<uint8_t, kMaxCount> data{};
    size_t lineNumber = 0;
    for (const std::string_view line : lines) {
        ++lineNumber;
        const std::string_view kind = line.substr(0, kS2.size());
        size_t addressBytes = 0;
        if (kind == kS2) {
            addressBytes = kS2AddressBytes;
        } else if (kind == kS3) {
            addressBytes = kS3AddressBytes;
        } else {
            continue;
        }

        const uint32_t count = HexByteAt(line, kCountPos);
        uint32_t sum = count;
        uint32_t address = 0;
        size_t position = kAddressPos;
        for (size_t i = 0; i < addressBytes; ++i, position += kByteDigits) {
            const uint32_t byte = HexByteAt(line, position);
            address = (address << kBitsPerByte) | byte;
            sum += byte;
        }
        const size_t overhead = addressBytes + kChecksumBytes;
        const size_t dataCount = count > overhead ? count - overhead : 0;
        for (size_t i = 0; i < dataCount; ++i, position += kByteDigits) {
            const uint32_t byte = HexByteAt(line, position);
            data[i] = static_cast<uint8_t>(byte);
            sum += byte;
        }
        const uint32_t checksum = HexByteAt(line, position);
        if (!ChecksumAgrees(sum, checksum)) {
            outcome.Fail(FaultOf(line, count, addressBytes, RecordFault::BadChecksum), lineNumber);
            continue;
        }
        const Placement placement =
            placer.Place(lineNumber, address, std::span(data.data(), dataCount));
        if (!outcome.Take(placement, dataCount)) {
            outcome.Fail(FaultOf(line, count, addressBytes, RecordFault::OutOfRange), lineNumber,
                         address);
            break;
        }
    }
    return outcome;
}
