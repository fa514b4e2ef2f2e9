#include "image/HexRecords.h"

#include <cstdint>

#include "image/ByteUnits.h"
#include "image/IntelHexFormat.h"
#include "image/RecordChecksum.h"
#include "image/RecordDigits.h"

namespace {

// Byte positions within the record's bytes.
constexpr size_t kCountAt = 0;
constexpr size_t kOffsetHighAt = 1;
constexpr size_t kOffsetLowAt = 2;
constexpr size_t kTypeAt = 3;
constexpr size_t kDataAt = 4;

constexpr uint32_t kEndRecordCount = 0;
constexpr uint32_t kAddressRecordCount = 2;  // both base records carry one word
constexpr int kSegmentShift = 4;             // a segment base counts in 16-byte paragraphs

RecordDefect WrongHexLength(uint8_t type, uint32_t count, uint32_t expected) {
    RecordDefect defect;
    defect.kind = RecordDefect::Kind::TypeLength;
    defect.type = type;
    defect.said = count;
    defect.expected = expected;
    return defect;
}

}  // namespace

ParseOutcome ReadHexRecords(std::span<const std::string_view> lines, RecordPlacer& placer) {
    ParseOutcome outcome;
    RecordDigits digits;
    uint32_t base = 0;
    size_t endLine = 0;
    bool anyRecord = false;
    size_t lineNumber = 0;
    for (const std::string_view fullLine : lines) {
        ++lineNumber;
        const std::string_view line = WithoutTrailingBlanks(fullLine);
        if (endLine != 0) {
            if (line.empty()) continue;
            outcome.Fail(RecordFault::AfterEnd, lineNumber);
            outcome.endLine = endLine;
            break;
        }
        anyRecord = true;
        if (line.empty()) {
            outcome.FailRecord({RecordDefect::Kind::BlankLine}, lineNumber);
            continue;
        }
        if (line.front() != intel_hex::kStartCode) {
            outcome.FailRecord({RecordDefect::Kind::NoStartCode}, lineNumber);
            continue;
        }
        const RecordDefect defect =
            digits.Read(line.substr(1), intel_hex::kFirstDigitColumn, intel_hex::kFraming);
        if (defect.kind != RecordDefect::Kind::None) {
            outcome.FailRecord(defect, lineNumber);
            continue;
        }
        const std::span<const uint8_t> record = digits.bytes();
        if (!IntelHexChecksumAgrees(record)) {
            outcome.Fail(RecordFault::BadChecksum, lineNumber);
            continue;
        }
        const uint8_t type = record[kTypeAt];
        const uint32_t count = record[kCountAt];
        const uint32_t offset =
            (uint32_t{record[kOffsetHighAt]} << kBitsPerByte) | record[kOffsetLowAt];
        const std::span<const uint8_t> data = record.subspan(kDataAt, count);

        if (type == intel_hex::kTypeData) {
            const uint32_t address = offset + base;
            if (!outcome.Take(placer.Place(lineNumber, address, data), count)) {
                outcome.Fail(RecordFault::OutOfRange, lineNumber, address);
                break;
            }
        } else if (type == intel_hex::kTypeEnd) {
            if (count != kEndRecordCount) {
                outcome.FailRecord(WrongHexLength(type, count, kEndRecordCount), lineNumber);
                continue;
            }
            endLine = lineNumber;
        } else if (type == intel_hex::kTypeSegmentAddress ||
                   type == intel_hex::kTypeLinearAddress) {
            if (count != kAddressRecordCount) {
                outcome.FailRecord(WrongHexLength(type, count, kAddressRecordCount), lineNumber);
                continue;
            }
            const uint32_t value = (uint32_t{data[0]} << kBitsPerByte) | data[1];
            // The latest base record of either type sets the whole base.
            base = value << (type == intel_hex::kTypeSegmentAddress ? kSegmentShift
                                                                    : intel_hex::kLinearShift);
        }
    }
    // An earlier fault, a stop at a range error included, is kept first.
    if (endLine == 0 && anyRecord) outcome.Fail(RecordFault::CutShort, 0);
    return outcome;
}
