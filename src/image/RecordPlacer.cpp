#include "image/RecordPlacer.h"

Placement RecordPlacer::Place(uint32_t address, std::span<const uint8_t> data) {
    if (address >= cpu_.UserAreaStart && address <= cpu_.UserAreaEnd) {
        image_.Seek(address - cpu_.UserAreaStart);
        image_.Write(data.data(), data.size());
        return Placement::Written;
    }
    if ((address & kSkipMask) == kSkipMask) return Placement::Skipped;
    return Placement::OutOfRange;
}
