#pragma once

#include <QString>

// What the line's driver is asked for once the port is open, and what it
// took. Each platform's line backend has its own; on Linux it works on the
// open descriptor (PortTuningPosix.cpp).
//
// - Low latency: a USB serial adapter holds what it receives from the R/W
//   until its latency timer runs out (16 ms on an FTDI chip unless set
//   lower), which adds up to that much to each of the ~650 answers of an
//   update. Drivers that have a low-latency mode (ftdi_sio sets its timer
//   to 1 ms) take it; a pseudo-terminal or a driver without the setting
//   says no, which is fine.
// - Flow control off: the boot program's command bytes include 0x11 and
//   0x13, XON and XOFF, and any data byte may be one; with XON/XOFF the
//   kernel would swallow them, and with RTS/CTS a line whose CTS is not
//   wired would never send. Both are switched off whatever the port had
//   (another program's settings, a flow-control setting).
struct PortTuning {
    enum class LowLatency {
        On,          // the driver runs in low-latency mode
        NotOffered,  // the driver has no such mode (a pseudo-terminal)
        Refused,     // it has one but did not take it
    };

    LowLatency lowLatency = LowLatency::NotOffered;
    QString lowLatencyWhy;  // the driver's answer when not On
    bool flowControlOff = false;
    QString flowControlWhy;  // when it could not be switched off

    // Asks the driver of the open descriptor; never fails the open.
    static PortTuning Apply(int fd);

    // "low-latency mode on, flow control off (XON/XOFF, RTS/CTS)", for the
    // debug display.
    QString Describe() const;
};
