#pragma once

#include <cstdint>
#include <vector>

#include "bootproto/BootReason.h"

class TFlashWrRXCont;
class UpdateView;

// A stretch of the flash read through the boot program (memory read, area
// 1), with its progress on the view's gauge: the step a read of the R/W's
// firmware, a backup before an update and a byte-for-byte read-back share.
// The boot program must be in its programming/erasure state.
class FlashRead {
  public:
    FlashRead(TFlashWrRXCont& cont, UpdateView& view);

    // True when every byte was read and every answer was right; false with
    // failure() and failedAddress() (the request that failed) set.
    bool Read(uint32_t start, uint32_t length);

    const std::vector<uint8_t>& data() const { return data_; }
    std::vector<uint8_t> takeData() { return std::move(data_); }
    const BootReason& failure() const { return failure_; }
    uint32_t failedAddress() const { return failedAddress_; }

  private:
    TFlashWrRXCont& cont_;
    UpdateView& view_;
    std::vector<uint8_t> data_;
    BootReason failure_;
    uint32_t failedAddress_ = 0;
};
