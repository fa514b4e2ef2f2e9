#pragma once

#include <cstdint>

#include "image/RecordPlacer.h"

// What a pass over the records of a firmware file found.
struct ParseOutcome {
    bool ok = true;           // no record failed its checksum or its range
    bool outOfRange = false;  // parsing stopped at a record outside the image
    uint64_t bytes = 0;       // data bytes written into RomData

    // Counts a record of count data bytes as the placer placed it; false
    // when parsing must stop there (a record outside the image).
    bool Take(Placement placement, uint64_t count) {
        if (placement == Placement::Written) bytes += count;
        if (placement != Placement::OutOfRange) return true;
        ok = false;
        outOfRange = true;
        return false;
    }
};
