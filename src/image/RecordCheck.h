#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/CpuInfo.h"
#include "image/LoadReport.h"
#include "image/RecordPlacer.h"

// Watches the records a load places, for the report of the headless front
// end: which addresses of the user area the file defines, how many of them
// lie in the range the update writes (UserAreaStart..CrcAreaEnd), and what
// the update will not do as the file says:
//  - bytes that an earlier record placed already (overlapping records: the
//    later one wins, as in RomData);
//  - data in the top 16 KiB (above CrcAreaEnd) other than 0xFF: the erase
//    and write passes never touch it. 0xFF there is what a raw dump of the
//    whole user area holds, and what the demo image carries, so it is no
//    warning;
//  - bytes of a record that run past UserAreaEnd;
//  - records outside the ROM skipped by the 0x000FFF00 rule;
//  - data records that no address rule places (S1).
// At most one warning of each kind per record.
class RecordCheck {
  public:
    explicit RecordCheck(const CpuInfo& cpu);

    void Note(size_t line, uint32_t address, std::span<const uint8_t> data, Placement placement);
    void NoteNotLoaded(size_t line, uint32_t address, std::span<const uint8_t> data);

    uint64_t writtenBytes() const { return writtenBytes_; }
    const std::vector<ImageWarning>& warnings() const { return warnings_; }
    size_t warningsLeftOut() const { return warningsLeftOut_; }

  private:
    void NoteWritten(size_t line, uint32_t address, std::span<const uint8_t> data);
    void Warn(ImageWarning::Kind kind, size_t line, uint32_t address, const QString& text);

    CpuInfo cpu_;
    uint64_t userAreaSize_;
    uint64_t writtenRangeSize_;  // UserAreaStart..CrcAreaEnd, 0 when empty
    std::vector<bool> placed_;   // one flag per address of the user area
    uint64_t writtenBytes_ = 0;
    std::vector<ImageWarning> warnings_;
    size_t warningsLeftOut_ = 0;
};
