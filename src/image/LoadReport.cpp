#include "image/LoadReport.h"

#include <QFile>

#include "core/PrintableText.h"

namespace {

constexpr int kAddressDigits = 8;
constexpr int kHexBase = 16;

QString Where(const QString& path, size_t line) {
    const QString name = PrintableFileName(QFile::encodeName(path));
    if (line == 0) return name + QStringLiteral(": ");
    return QStringLiteral("%1: line %2: ").arg(name).arg(line);
}

}  // namespace

QString AddressText(uint32_t address) {
    return QStringLiteral("0x") +
           QStringLiteral("%1").arg(address, kAddressDigits, kHexBase, QLatin1Char('0')).toUpper();
}

QString LoadReport::RefusalText() const { return Where(path, line) + reason; }

QString LoadReport::JapaneseReasonText() const {
    if (line == 0) return japaneseReason;
    return QStringLiteral("%1行目：").arg(line) + japaneseReason;
}

QString LoadReport::WarningText(const ImageWarning& warning) const {
    return Where(path, warning.line) + QStringLiteral("warning: ") + warning.text;
}
