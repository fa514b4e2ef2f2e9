#pragma once

#include <cstdint>

// The RX boot program matches its bit rate at 19,200 bit/s. The R/W's
// program-mode command leaves the port there, every entry into the boot
// program opens it there (an update, --info, the command menu's matching),
// and so does the maintenance menu's "Open".
inline constexpr int32_t kMatchingBitRate = 19200;
