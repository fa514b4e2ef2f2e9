#pragma once

#include <cstdint>
#include <span>

#include "core/CpuInfo.h"
#include "image/RomImage.h"

enum class Placement { Written, Skipped, OutOfRange };

// Places a valid data record of either file format by its first address:
//  - inside [UserAreaStart, UserAreaEnd] the record is written whole at
//    offset address - UserAreaStart, even when its last bytes run past
//    UserAreaEnd or past the end of RomData (RomData grows, see RomImage);
//  - outside, an address with all of bits 8-19 set (address AND 0x000FFF00
//    = 0x000FFF00) is skipped silently;
//  - any other address is out of range: the load fails.
class RecordPlacer {
  public:
    static constexpr uint32_t kSkipMask = 0x000FFF00;

    RecordPlacer(RomImage& image, const CpuInfo& cpu) : image_(image), cpu_(cpu) {}

    Placement Place(uint32_t address, std::span<const uint8_t> data);

  private:
    RomImage& image_;
    const CpuInfo& cpu_;
};
