#include "image/RecordPlacer.h"

#include <algorithm>

#include "image/RecordCheck.h"

namespace {

Placement PlacementOf(uint32_t address, const CpuInfo& cpu) {
    if (address >= cpu.UserAreaStart && address <= cpu.UserAreaEnd) return Placement::Written;
    if ((address & RecordPlacer::kSkipMask) == RecordPlacer::kSkipMask) return Placement::Skipped;
    return Placement::OutOfRange;
}

}  // namespace

Placement RecordPlacer::Place(size_t line, uint32_t address, std::span<const uint8_t> data) {
    const Placement placement = PlacementOf(address, cpu_);
    if (placement == Placement::Written) {
        const uint64_t offset = address - cpu_.UserAreaStart;
        image_.Seek(offset);
        image_.Write(data.data(), data.size());
        if (cpu_.CrcAreaEnd >= address) {
            writtenRangeBytes_ +=
                std::min<uint64_t>(data.size(), uint64_t{cpu_.CrcAreaEnd} - address + 1);
        }
    }
    if (check_ != nullptr) check_->Note(line, address, data, placement);
    return placement;
}

void RecordPlacer::PassOver(size_t line, uint32_t address, std::span<const uint8_t> data) {
    if (check_ != nullptr) check_->NoteNotLoaded(line, address, data);
}
