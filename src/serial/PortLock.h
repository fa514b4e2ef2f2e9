#pragma once

#include <QString>
#include <optional>

// The lock that keeps two programs off one R/W. Qt SerialPort's lock file
// (LCK..<name>) is named after the path the port was opened by, so a second
// program that reaches the same tty through another path (a link, a by-id
// name, another COM entry) gets a lock file of its own. The device itself
// is therefore locked too: flock on the open descriptor, which the kernel
// keeps per device, for root as for anyone.
class PortLock {
  public:
    // The process that holds a busy device, as its lock tells.
    struct Holder {
        qint64 pid = 0;
        QString program;  // may be empty
    };

    // Takes the device lock on an open descriptor without waiting; false
    // only when another open of the same device holds it.
    static bool LockDevice(int fd);

    // Who holds the device at devicePath: the owner written in Qt's lock
    // file of that path, else the holder of the device lock (/proc/locks).
    static std::optional<Holder> HolderOf(const QString& devicePath);

    // "in use by PID 1234 (nvq-hx08-update)", or "in use by another
    // program" when no lock tells who.
    static QString BusyText(const QString& devicePath);
};
