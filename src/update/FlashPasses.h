#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>

#include "bootproto/BootCommandTable.h"
#include "bootproto/BootReason.h"

class TFlashWrRXCont;

// The erase and write passes over the user area below its top 16 KiB: the
// boot program's erase commands (by 2 KiB address on the RX231, by block
// number on the RX63x) and 256-byte programming of RomData, units of all
// 0xFF skipped. Progress goes to the gauge in whole percent; log lines are
// diagnostics (force 0).
class FlashPasses {
  public:
    static constexpr uint32_t kProgramUnit = kProgramUnitSize;
    // The top 16 KiB of the user area are never erased or written.
    static constexpr uint32_t kKeptTopBytes = 0x4000;
    // RX231: 2 KiB blocks erased by address, from the highest one below the
    // kept top down to UserAreaStart.
    static constexpr uint32_t kEraseBlockBytes = 2048;
    static constexpr uint32_t kHighestErasedBlock = 0xFFFFB800u;
    // RX63x: blocks 4..29 are the user area below its top; 0..3 stay.
    static constexpr uint8_t kFirstErasedBlock = 4;
    static constexpr uint8_t kLastErasedBlock = 29;

    using Gauge = std::function<void(int percent)>;
    using AddressLabel = std::function<void(const QString& text)>;

    FlashPasses(TFlashWrRXCont& cont, Gauge gauge);

    // 1 when the user area reported blank or every block was erased.
    int EraseUserArea();
    // 1 when every unit holding data was programmed (the closing frame is
    // then sent). Throws RomDataReadError when RomData ends before the range.
    int WriteUserArea(const AddressLabel& addressLabel);

    // 1 when any of the count bytes differs from 0xFF.
    static int IsDataBlock(const uint8_t* data, size_t count);

    // Why the command that failed a pass failed, taken at once: the erase
    // pass sends its closing erasure after it.
    const BootReason& failure() const { return failure_; }

    std::array<uint8_t, kProgramUnit> ProgBuf{};

  private:
    int EraseByAddress();
    int EraseByBlockNumber();
    // Keeps why the command just answered failed; returns 0.
    int Failed();

    TFlashWrRXCont& cont_;
    Gauge gauge_;
    BootReason failure_;
};
