#include "image/LoadReport.h"

namespace {

constexpr int kAddressDigits = 8;
constexpr int kHexBase = 16;

QString Where(const QString& path, size_t line) {
    if (line == 0) return path + QStringLiteral(": ");
    return QStringLiteral("%1: line %2: ").arg(path).arg(line);
}

}  // namespace

QString AddressText(uint32_t address) {
    return QStringLiteral("0x") +
           QStringLiteral("%1").arg(address, kAddressDigits, kHexBase, QLatin1Char('0')).toUpper();
}

QString LoadReport::RefusalText() const { return Where(path, line) + reason; }

QString LoadReport::WarningText(const ImageWarning& warning) const {
    return Where(path, warning.line) + QStringLiteral("warning: ") + warning.text;
}
