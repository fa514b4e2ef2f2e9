#pragma once

#include <QString>

#include "serial/LineSettings.h"

// The port a test's code opens: the slave side of a pseudo-terminal, named
// COM<number> as the COM map would name it.
inline ComMapEntry PtyPort(const QString& devicePath, int number = 7) {
    ComMapEntry port;
    port.number = number;
    port.devicePath = devicePath;
    return port;
}

// The line settings a test opens a pty with: a standard rate, no parity, no
// flow control.
inline LineSettings PtyLine(const QString& devicePath, int32_t bitRate, int number = 7) {
    LineSettings settings;
    settings.port = PtyPort(devicePath, number);
    settings.bitRate = bitRate;
    return settings;
}
