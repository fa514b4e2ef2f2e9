#pragma once

#include <QString>

#include "serial/LineSettings.h"

// The COM number a test's pty is given unless it asks for another.
inline constexpr int kComNumber = 7;

// The port a test's code opens: the slave side of a pseudo-terminal, named
// COM<number> as the COM map would name it.
inline ComMapEntry PtyPort(const QString& devicePath, int number = kComNumber) {
    ComMapEntry port;
    port.number = number;
    port.devicePath = devicePath;
    return port;
}

// The line settings a test opens a pty with: a standard rate, no parity, no
// flow control.
inline LineSettings PtyLine(const QString& devicePath, int32_t bitRate, int number = kComNumber) {
    LineSettings settings;
    settings.port = PtyPort(devicePath, number);
    settings.bitRate = bitRate;
    return settings;
}
