#pragma once

#include <QString>
#include <optional>

#include "platform/ComMap.h"

// The PORT of the command line: a COM name (COM7), an absolute device path
// (/dev/ttyUSB0, /dev/pts/3, a socat link), a /dev/serial/by-id/... link, or
// a bare device name looked up in /dev (ttyUSB0). Anything else is refused
// before it can reach the port-name functions, which take any three
// characters for "COM".
class PortArgument {
  public:
    enum class Kind { ComName, DevicePath, DeviceName };

    // nullopt with *error naming the argument when it is none of the four.
    static std::optional<PortArgument> Parse(const QString& text, QString* error);

    Kind kind() const { return kind_; }
    const QString& text() const { return text_; }
    // The device path it names; empty for a COM name.
    const QString& devicePath() const { return devicePath_; }

    // The port it stands for. A COM name is the COM map's entry (without a
    // device path when the map has none: opening it then fails with "not in
    // the COM map"). A path keeps the entry the map has for it or for the
    // device a link points at; any other path is added to the map with the
    // next free number from COM97 up (*registered is set then).
    ComMapEntry Resolve(bool* registered = nullptr) const;

  private:
    Kind kind_ = Kind::ComName;
    QString text_;
    int number_ = 0;
    QString devicePath_;
};
