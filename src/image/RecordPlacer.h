#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/CpuInfo.h"
#include "image/RomImage.h"

class RecordCheck;

enum class Placement { Written, Skipped, OutOfRange };

// Places a valid data record of either file format by its first address:
//  - inside [UserAreaStart, UserAreaEnd] the record is written whole at
//    offset address - UserAreaStart, even when its last bytes run past
//    UserAreaEnd or past the end of RomData (RomData grows, see RomImage);
//  - outside, an address with all of bits 8-19 set (address AND 0x000FFF00
//    = 0x000FFF00) is skipped silently;
//  - any other address is out of range: the load fails.
// A RecordCheck, when given, sees every record as it was placed.
//
// The placer also counts the bytes written below the top 16 KiB
// (UserAreaStart..CrcAreaEnd), the only ones the update programs: a load
// that placed none there has nothing to write.
class RecordPlacer {
  public:
    static constexpr uint32_t kSkipMask = 0x000FFF00;

    RecordPlacer(RomImage& image, const CpuInfo& cpu, RecordCheck* check = nullptr)
        : image_(image), cpu_(cpu), check_(check) {}

    // line: the 1-based line of the record in its file.
    Placement Place(size_t line, uint32_t address, std::span<const uint8_t> data);

    // A data record that no address rule places (an S1 record, whose 16-bit
    // address cannot reach the user area): nothing is written, the check
    // hears of it.
    void PassOver(size_t line, uint32_t address, std::span<const uint8_t> data);

    // Data bytes written at UserAreaStart..CrcAreaEnd so far (a byte written
    // twice counts twice).
    uint64_t WrittenRangeBytes() const { return writtenRangeBytes_; }

  private:
    RomImage& image_;
    const CpuInfo& cpu_;
    RecordCheck* check_;
    uint64_t writtenRangeBytes_ = 0;
};
