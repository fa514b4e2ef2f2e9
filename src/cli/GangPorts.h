#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "cli/PortArgument.h"
#include "platform/ComMap.h"

// The ports of a gang, resolved once in the parent before any worker
// starts (each worker is given its entry on its command line): the PORTs named on the command line,
// or with --all every port of the COM map. Two workers on one device would both drive the same R/W,
// so a device named twice (COM33 and /dev/ttyUSB0, a by-id link and its target) is a usage error;
// with --all a device the map lists under two numbers is searched once.
class GangPorts {
  public:
    struct Port {
        ComMapEntry entry;
        // What the worker is given as its PORT: the argument as typed (so
        // that its advice repeats it), or "COM<n>" with --all.
        QString argument;
    };

    // The named ports, in the order given; nullopt with *error naming both
    // arguments when two name the same device.
    static std::optional<GangPorts> FromArguments(const QList<PortArgument>& arguments,
                                                  QString* error);
    // Every port of the map, in its order, each device once.
    static GangPorts FromMap(const ComMap& map);

    const QList<Port>& ports() const { return ports_; }
    // Ports of the map left out as the same device as an earlier one:
    // "COM40 (/dev/serial/by-id/...) is COM33 (/dev/ttyUSB0)".
    const QStringList& sameDeviceNotes() const { return sameDevice_; }

    // What identifies the device behind an entry: the path with every link
    // resolved, or "COM<n>" for an entry without a device.
    static QString DeviceKey(const ComMapEntry& entry);

  private:
    QList<Port> ports_;
    QStringList sameDevice_;
};
