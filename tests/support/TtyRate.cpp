// termios2 and TCGETS2 come from the kernel's headers, which clash with
// <termios.h>: this file uses them alone.
#include "support/TtyRate.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

uint32_t TtyBitRate(int fd) {
    termios2 line{};
    if (ioctl(fd, TCGETS2, &line) != 0) return 0;
    return line.c_ospeed;
}
