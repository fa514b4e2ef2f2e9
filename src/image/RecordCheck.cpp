#include "image/RecordCheck.h"

namespace {

uint64_t SizeOf(uint32_t first, uint32_t last) {
    return last < first ? 0 : uint64_t{last} - first + 1;
}

}  // namespace

RecordCheck::RecordCheck(const CpuInfo& cpu)
    : cpu_(cpu),
      userAreaSize_(SizeOf(cpu.UserAreaStart, cpu.UserAreaEnd)),
      writtenRangeSize_(SizeOf(cpu.UserAreaStart, cpu.CrcAreaEnd)),
      placed_(userAreaSize_, false) {}

void RecordCheck::Note(size_t line, uint32_t address, std::span<const uint8_t> data,
                       Placement placement) {
    if (placement == Placement::Written) {
        NoteWritten(line, address, data);
    } else if (placement == Placement::Skipped) {
        Warn(ImageWarning::Kind::Skipped, line, address,
             QStringLiteral("record at %1 lies outside the ROM and is skipped")
                 .arg(AddressText(address)));
    }
}

void RecordCheck::NoteNotLoaded(size_t line, uint32_t address, std::span<const uint8_t> data) {
    if (data.empty()) return;
    Warn(ImageWarning::Kind::NotLoaded, line, address,
         QStringLiteral("S1 record at %1 is not loaded: a 16-bit address cannot reach %2..%3")
             .arg(AddressText(address), AddressText(cpu_.UserAreaStart),
                  AddressText(cpu_.UserAreaEnd)));
}

void RecordCheck::NoteWritten(size_t line, uint32_t address, std::span<const uint8_t> data) {
    const uint64_t first = uint64_t{address} - cpu_.UserAreaStart;
    bool overlap = false;
    bool topData = false;
    uint32_t overlapAddress = 0;
    uint32_t topAddress = 0;
    size_t pastEnd = 0;
    for (size_t i = 0; i < data.size(); ++i) {
        const uint64_t offset = first + i;
        if (offset >= userAreaSize_) {
            pastEnd = data.size() - i;
            break;
        }
        const auto at = static_cast<uint32_t>(cpu_.UserAreaStart + offset);
        if (placed_[offset]) {
            if (!overlap) overlapAddress = at;
            overlap = true;
        } else {
            placed_[offset] = true;
            if (offset < writtenRangeSize_) ++writtenBytes_;
        }
        if (offset >= writtenRangeSize_ && data[i] != RomImage::kBlank && !topData) {
            topData = true;
            topAddress = at;
        }
    }
    if (overlap) {
        Warn(ImageWarning::Kind::Overlap, line, overlapAddress,
             QStringLiteral("data at %1 was already placed by an earlier record; this one wins")
                 .arg(AddressText(overlapAddress)));
    }
    if (topData) {
        Warn(ImageWarning::Kind::TopArea, line, topAddress,
             QStringLiteral("data at %1 lies above %2, which the update does not write")
                 .arg(AddressText(topAddress), AddressText(cpu_.CrcAreaEnd)));
    }
    if (pastEnd > 0) {
        Warn(
            ImageWarning::Kind::PastEnd, line, address,
            QStringLiteral("record at %1 runs past %2; its last %3 bytes are not part of the image")
                .arg(AddressText(address), AddressText(cpu_.UserAreaEnd))
                .arg(pastEnd));
    }
}

void RecordCheck::Warn(ImageWarning::Kind kind, size_t line, uint32_t address,
                       const QString& text) {
    if (warnings_.size() >= LoadReport::kMaxWarnings) {
        ++warningsLeftOut_;
        return;
    }
    warnings_.push_back(ImageWarning{kind, line, address, text});
}
