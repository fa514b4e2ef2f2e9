#pragma once

#include <QString>
#include <optional>
#include <stdexcept>

#include "platform/ComMap.h"

// A port text whose number is not a decimal integer (empty text, COM
// followed by a letter, ...).
class PortNameConversionError : public std::runtime_error {
  public:
    explicit PortNameConversionError(const QString& text);
};

// "COM" followed by n in decimal.
QString ComPortName(int n);

// Number of a port text such as COM12, also when a description in
// parentheses follows ("COM7(USB Serial /dev/ttyUSB0)" gives 7). Assumes a
// three-letter prefix and does not check it.
int PortNumberOf(const QString& text);

// Number of a plain port name such as COM12.
int PortNumberOfName(const QString& text);

// The port a name of a port list stands for (COM12, also with a description
// in parentheses), resolved once in map: its entry there, else the port of
// that number outside the map (which then fails to open with its reason).
// nullopt when the text names no port number.
std::optional<ComMapEntry> PortEntryOf(const QString& text, const ComMap& map);
