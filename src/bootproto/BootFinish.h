#pragma once

#include <cstdint>
#include <functional>

#include "bootproto/BootExchange.h"

// The two commands that close an update: the boot program's CRC of the
// written range, compared with the image's own CRC, and the boot exit.
class BootFinish {
  public:
    // The image's CRC-16 over UserAreaStart..CrcAreaEnd, asked for at the
    // moment of the comparison (the controller wires CalcImageCrc here).
    using ImageCrc = std::function<uint16_t()>;

    BootFinish(BootExchange& exchange, ImageCrc imageCrc);

    // 1 when the target answers 9F CRC-high CRC-low and the CRC equals the
    // image's; the target's value is logged as "CRC Data: 0x...." (debug).
    int CheckRomCrc();
    // The last boot-mode command of an update; the boot program echoes 0x9D.
    int SendBootExit();

  private:
    BootExchange& exchange_;
    ImageCrc imageCrc_;
};
