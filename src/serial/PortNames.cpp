#include "serial/PortNames.h"

namespace {

constexpr int kPrefixLength = 3;  // "COM"

// Decimal text as the framework's string-to-integer conversion takes it:
// optional blanks around an optional sign and at least one digit.
int ToInt(const QString& digits, const QString& whole) {
    bool ok = false;
    const int value = digits.trimmed().toInt(&ok, 10);
    if (!ok) throw PortNameConversionError(whole);
    return value;
}

}  // namespace

PortNameConversionError::PortNameConversionError(const QString& text)
    : std::runtime_error(("'" + text + "' is not a valid integer value").toStdString()) {}

QString ComPortName(int n) { return QStringLiteral("COM") + QString::number(n); }

int PortNumberOf(const QString& text) {
    qsizetype p = text.indexOf(QLatin1Char('('));
    if (p < 0) p = text.size();
    if (p < kPrefixLength) throw PortNameConversionError(text);
    return ToInt(text.mid(kPrefixLength, p - kPrefixLength), text);
}

int PortNumberOfName(const QString& text) {
    if (text.size() < kPrefixLength) throw PortNameConversionError(text);
    return ToInt(text.mid(kPrefixLength), text);
}

std::optional<ComMapEntry> PortEntryOf(const QString& text, const ComMap& map) {
    int number = 0;
    try {
        number = PortNumberOf(text);
    } catch (const PortNameConversionError&) {
        return std::nullopt;
    }
    if (const ComMapEntry* entry = map.find(number)) return *entry;
    return ComMap::Unlisted(number);
}
