#pragma once

#include <cstddef>
#include <cstdint>

#include "image/RecordPlacer.h"

// Why a pass over the records of a firmware file failed, for the report of
// a load: the first record that failed, in the order of the file.
enum class RecordFault {
    None,
    BadChecksum,  // a well-formed record whose checksum does not agree
    BadRecord,    // a malformed line (cut short, not hex, wrong length)
    OutOfRange,   // a record outside the image and not skipped; parsing stops
};

// What a pass over the records of a firmware file found.
struct ParseOutcome {
    bool ok = true;           // no record failed its checksum or its range
    bool outOfRange = false;  // parsing stopped at a record outside the image
    uint64_t bytes = 0;       // data bytes written into RomData

    RecordFault fault = RecordFault::None;
    size_t faultLine = 0;       // 1-based line of the first failed record
    uint32_t faultAddress = 0;  // its address (out of range)

    // Counts a record of count data bytes as the placer placed it; false
    // when parsing must stop there (a record outside the image).
    bool Take(Placement placement, uint64_t count) {
        if (placement == Placement::Written) bytes += count;
        if (placement != Placement::OutOfRange) return true;
        ok = false;
        outOfRange = true;
        return false;
    }

    // A record failed: ok is cleared, and the first failure is kept.
    void Fail(RecordFault kind, size_t line, uint32_t address = 0) {
        ok = false;
        if (fault != RecordFault::None) return;
        fault = kind;
        faultLine = line;
        faultAddress = address;
    }
};
