#pragma once

#include <cstdint>

// The bit rate the kernel holds for a tty, custom rates included (termios2);
// asked on the master side of a pty it is the rate the slave was set to.
// 0 when the descriptor is no tty.
uint32_t TtyBitRate(int fd);
