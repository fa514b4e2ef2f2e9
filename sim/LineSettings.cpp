#include "sim/LineSettings.h"

// termios2 and TCGETS2 live in the kernel's headers, which clash with
// <termios.h>; this file uses them alone.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <array>
#include <cmath>
#include <utility>

namespace nvqsim {

namespace {

// Standard rates by their CBAUD code, for kernels that leave c_ospeed empty.
constexpr std::array<std::pair<unsigned, std::uint32_t>, 24> kStandardRates{{
    {B50, 50},         {B75, 75},         {B110, 110},         {B134, 134},
    {B150, 150},       {B200, 200},       {B300, 300},         {B600, 600},
    {B1200, 1200},     {B1800, 1800},     {B2400, 2400},       {B4800, 4800},
    {B9600, 9600},     {B19200, 19200},   {B38400, 38400},     {B57600, 57600},
    {B115200, 115200}, {B230400, 230400}, {B460800, 460800},   {B500000, 500000},
    {B576000, 576000}, {B921600, 921600}, {B1000000, 1000000}, {B2000000, 2000000},
}};

std::uint32_t rateOf(const termios2& t) {
    if (t.c_ospeed != 0) return t.c_ospeed;
    const unsigned code = t.c_cflag & CBAUD;
    for (const auto& [c, rate] : kStandardRates)
        if (c == code) return rate;
    return 0;
}

}  // namespace

bool LineSettings::canTalkTo(std::uint32_t deviceRate) const {
    if (dataBits != 8 || parity || bitRate == 0 || deviceRate == 0) return false;
    const double ratio = static_cast<double>(bitRate) / static_cast<double>(deviceRate);
    return std::fabs(ratio - 1.0) <= kBitRateTolerance;
}

std::string LineSettings::describe() const {
    return std::to_string(bitRate) + " " + std::to_string(dataBits) + (parity ? "P" : "N");
}

std::optional<LineSettings> LineSettings::read(int fd) {
    termios2 t{};
    if (ioctl(fd, TCGETS2, &t) != 0) return std::nullopt;
    LineSettings s;
    s.bitRate = rateOf(t);
    switch (t.c_cflag & CSIZE) {
        case CS5:
            s.dataBits = 5;
            break;
        case CS6:
            s.dataBits = 6;
            break;
        case CS7:
            s.dataBits = 7;
            break;
        default:
            s.dataBits = 8;
            break;
    }
    s.parity = (t.c_cflag & PARENB) != 0;
    s.oddParity = s.parity && (t.c_cflag & PARODD) != 0;
    if ((t.c_cflag & CRTSCTS) != 0) {
        s.flow = FlowControl::Hardware;
    } else if ((t.c_iflag & (IXON | IXOFF)) != 0) {
        s.flow = FlowControl::Software;
    }
    return s;
}

}  // namespace nvqsim
