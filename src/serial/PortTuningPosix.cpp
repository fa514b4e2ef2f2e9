#include <linux/serial.h>
#include <linux/tty_flags.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <cerrno>
#include <cstring>

#include "core/SystemErrorText.h"
#include "serial/PortTuning.h"

namespace {

int Ioctl(int fd, unsigned long request, serial_struct* serial) {
    int result = 0;
    do {
        result = ::ioctl(fd, request, serial);
    } while (result != 0 && errno == EINTR);
    return result;
}

void AskLowLatency(int fd, PortTuning& tuning) {
    serial_struct serial{};
    if (Ioctl(fd, TIOCGSERIAL, &serial) != 0) {
        // ENOTTY (a pseudo-terminal) or EINVAL: the driver keeps no serial
        // settings, so there is no latency to lower.
        tuning.lowLatency = PortTuning::LowLatency::NotOffered;
        tuning.lowLatencyWhy = SystemErrorText(errno);
        return;
    }
    if ((serial.flags & ASYNC_LOW_LATENCY) == 0) {
        serial.flags |= ASYNC_LOW_LATENCY;
        if (Ioctl(fd, TIOCSSERIAL, &serial) != 0) {
            tuning.lowLatency = PortTuning::LowLatency::Refused;
            tuning.lowLatencyWhy = SystemErrorText(errno);
            return;
        }
    }
    // What the driver took, read back: some accept the call and keep their
    // own flags.
    serial_struct now{};
    if (Ioctl(fd, TIOCGSERIAL, &now) != 0 || (now.flags & ASYNC_LOW_LATENCY) == 0) {
        tuning.lowLatency = PortTuning::LowLatency::Refused;
        tuning.lowLatencyWhy = QStringLiteral("the driver kept its setting");
        return;
    }
    tuning.lowLatency = PortTuning::LowLatency::On;
}

bool FlowControlOn(const termios& tio) {
    return (tio.c_cflag & CRTSCTS) != 0 || (tio.c_iflag & (IXON | IXOFF | IXANY)) != 0;
}

void SwitchFlowControlOff(int fd, PortTuning& tuning) {
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        tuning.flowControlWhy = SystemErrorText(errno);
        return;
    }
    if (FlowControlOn(tio)) {
        tio.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
        tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
        if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
            tuning.flowControlWhy = SystemErrorText(errno);
            return;
        }
        // tcsetattr succeeds when any part of the request was taken.
        if (::tcgetattr(fd, &tio) != 0 || FlowControlOn(tio)) {
            tuning.flowControlWhy = QStringLiteral("the driver kept it on");
            return;
        }
    }
    tuning.flowControlOff = true;
}

}  // namespace

PortTuning PortTuning::Apply(int fd) {
    PortTuning tuning;
    AskLowLatency(fd, tuning);
    SwitchFlowControlOff(fd, tuning);
    return tuning;
}
