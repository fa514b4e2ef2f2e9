#pragma once

#include <cstdint>

// What a pass over the records of a firmware file found.
struct ParseOutcome {
    bool ok = true;           // no record failed its checksum or its range
    bool outOfRange = false;  // parsing stopped at a record outside the image
    uint64_t bytes = 0;       // data bytes written into RomData
};
