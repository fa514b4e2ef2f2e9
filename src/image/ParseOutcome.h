#pragma once

#include <cstddef>
#include <cstdint>

#include "image/RecordPlacer.h"

// Why a pass over the records of a firmware file failed, for the report of
// a load: the first fault, in the order of the file.
enum class RecordFault {
    None,
    BadChecksum,     // a well-formed record whose checksum does not agree
    BadRecord,       // a line that is no well-formed record (see RecordDefect)
    OutOfRange,      // a record outside the image and not skipped; parsing stops
    AfterEnd,        // a record after the end record; parsing stops
    CountDisagrees,  // an S5/S6 record count that disagrees with the records before it
    CutShort,        // the lines end before the end record
};

// What makes a line no well-formed record, with the figures its reason
// names.
struct RecordDefect {
    enum class Kind {
        None,
        BlankLine,        // an empty line where an Intel HEX record must stand
        NoStartCode,      // not ':' (Intel HEX), not 'S' and a type digit (S-records)
        NotHexDigit,      // the character at column is no hexadecimal digit
        OddDigits,        // holds: the number of digits, which is odd
        TooShort,         // holds: the bytes of the line, expected: the fewest a record has
        LengthDisagrees,  // said: the length field, holds: the bytes the line holds for it
        TypeLength,       // said: the length field, which the record type cannot have
    };
    Kind kind = Kind::None;
    size_t column = 0;      // 1-based, the start code being column 1
    uint8_t character = 0;  // NotHexDigit
    uint32_t type = 0;      // TypeLength: the record type (0x04, or 7 for S7)
    uint64_t said = 0;      // LengthDisagrees, TypeLength
    uint64_t holds = 0;     // OddDigits, TooShort, LengthDisagrees
    uint64_t expected = 0;  // TooShort, TypeLength
    bool atLeast = false;   // TypeLength: expected is the least length, not the only one
};

// What a pass over the records of a firmware file found.
struct ParseOutcome {
    bool ok = true;           // no fault at all
    bool outOfRange = false;  // parsing stopped at a record outside the image
    uint64_t bytes = 0;       // data bytes written into RomData

    RecordFault fault = RecordFault::None;
    size_t faultLine = 0;       // 1-based line of the first fault, 0 for CutShort
    uint32_t faultAddress = 0;  // OutOfRange: the record's address
    RecordDefect defect;        // BadRecord
    size_t endLine = 0;         // AfterEnd: the line of the end record
    bool endIsCount = false;    // AfterEnd: that end record is an S5/S6 count
    uint32_t countType = 0;     // CountDisagrees: 5 or 6
    uint64_t counted = 0;       // CountDisagrees: the count the record gives
    uint64_t records = 0;       // CountDisagrees: data records before it

    // Counts a record of count data bytes as the placer placed it; false
    // when parsing must stop there (a record outside the image).
    bool Take(Placement placement, uint64_t count) {
        if (placement == Placement::Written) bytes += count;
        if (placement != Placement::OutOfRange) return true;
        outOfRange = true;
        return false;
    }

    // A fault: ok is cleared, and only the first fault is kept. True when
    // this one is the first.
    bool Fail(RecordFault kind, size_t line, uint32_t address = 0) {
        ok = false;
        if (fault != RecordFault::None) return false;
        fault = kind;
        faultLine = line;
        faultAddress = address;
        return true;
    }

    void FailRecord(const RecordDefect& what, size_t line) {
        if (Fail(RecordFault::BadRecord, line)) defect = what;
    }
};
