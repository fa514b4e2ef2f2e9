#include "image/MotRecords.h"

#include <array>
#include <cstdint>

#include "image/ByteUnits.h"
#include "image/RecordChecksum.h"
#include "image/RecordDigits.h"
#include "image/SRecordFormat.h"

namespace {

enum class Role { Header, ShortData, Data, Count, End, Unknown };

struct SRecordType {
    Role role;
    size_t addressBytes;
};

// Indexed by the type digit.
constexpr std::array<SRecordType, 10> kTypes{{
    {Role::Header, 2},     // S0
    {Role::ShortData, 2},  // S1
    {Role::Data, 3},       // S2
    {Role::Data, 4},       // S3
    {Role::Unknown, 0},    // S4
    {Role::Count, 2},      // S5
    {Role::Count, 3},      // S6
    {Role::End, 4},        // S7
    {Role::End, 3},        // S8
    {Role::End, 2},        // S9
}};

// A count the type cannot have: too small for its address and checksum, or
// for a record without data (S5 to S9) anything but exactly that.
bool LengthFits(const SRecordType& type, uint32_t count) {
    const size_t least = type.addressBytes + srecord::kChecksumBytes;
    if (type.role == Role::Count || type.role == Role::End) return count == least;
    return count >= least;
}

RecordDefect WrongSLength(uint32_t typeDigit, const SRecordType& type, uint32_t count) {
    RecordDefect defect;
    defect.kind = RecordDefect::Kind::TypeLength;
    defect.type = typeDigit;
    defect.said = count;
    defect.expected = type.addressBytes + srecord::kChecksumBytes;
    defect.atLeast = type.role != Role::Count && type.role != Role::End;
    return defect;
}

}  // namespace

ParseOutcome ReadMotRecords(std::span<const std::string_view> lines, RecordPlacer& placer) {
    ParseOutcome outcome;
    RecordDigits digits;
    uint64_t dataRecords = 0;
    size_t endLine = 0;  // the first count or end record
    bool ended = false;  // an end record (S7..S9) came
    bool anyRecord = false;
    size_t lineNumber = 0;
    for (const std::string_view fullLine : lines) {
        ++lineNumber;
        const std::string_view line = WithoutTrailingBlanks(fullLine);
        if (line.empty()) continue;
        const bool typed =
            line.size() >= 2 && line[0] == srecord::kStartCode && line[1] >= '0' && line[1] <= '9';
        const uint32_t typeDigit = typed ? static_cast<uint32_t>(line[1] - '0') : 0;
        // After the count only the end record may come, after the end nothing.
        if (endLine != 0 && (ended || !typed || kTypes[typeDigit].role != Role::End)) {
            outcome.Fail(RecordFault::AfterEnd, lineNumber);
            outcome.endLine = endLine;
            outcome.endIsCount = !ended;
            break;
        }
        anyRecord = true;
        if (!typed) {
            outcome.FailRecord({RecordDefect::Kind::NoStartCode}, lineNumber);
            continue;
        }
        const RecordDefect defect =
            digits.Read(line.substr(2), srecord::kFirstDigitColumn, srecord::kFraming);
        if (defect.kind != RecordDefect::Kind::None) {
            outcome.FailRecord(defect, lineNumber);
            continue;
        }
        const std::span<const uint8_t> record = digits.bytes();
        if (!SRecordChecksumAgrees(record)) {
            outcome.Fail(RecordFault::BadChecksum, lineNumber);
            continue;
        }
        const SRecordType& type = kTypes[typeDigit];
        if (type.role == Role::Unknown) continue;
        const uint32_t count = record[0];
        if (!LengthFits(type, count)) {
            outcome.FailRecord(WrongSLength(typeDigit, type, count), lineNumber);
            continue;
        }
        uint32_t address = 0;
        for (size_t i = 0; i < type.addressBytes; ++i) {
            address = (address << kBitsPerByte) | record[1 + i];
        }
        const std::span<const uint8_t> data = record.subspan(
            1 + type.addressBytes, count - type.addressBytes - srecord::kChecksumBytes);

        switch (type.role) {
            case Role::Header:
            case Role::Unknown:
                break;
            case Role::ShortData:
                ++dataRecords;
                placer.PassOver(lineNumber, address, data);
                break;
            case Role::Data:
                ++dataRecords;
                if (!outcome.Take(placer.Place(lineNumber, address, data), data.size())) {
                    outcome.Fail(RecordFault::OutOfRange, lineNumber, address);
                    return outcome;
                }
                break;
            case Role::Count:
                if (address != dataRecords &&
                    outcome.Fail(RecordFault::CountDisagrees, lineNumber)) {
                    outcome.countType = typeDigit;
                    outcome.counted = address;
                    outcome.records = dataRecords;
                }
                endLine = lineNumber;
                break;
            case Role::End:
                if (endLine == 0) endLine = lineNumber;
                ended = true;
                break;
        }
    }
    if (endLine == 0 && anyRecord) outcome.Fail(RecordFault::CutShort, 0);
    return outcome;
}
