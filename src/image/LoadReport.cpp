#include "image/LoadReport.h"

#include <QFile>

#include "core/PrintableText.h"
#include "image/ByteUnits.h"

namespace {

constexpr int kAddressDigits = 8;

QString Where(const QString& name, size_t line) {
    if (line == 0) return name + QStringLiteral(": ");
    return QStringLiteral("%1: line %2: ").arg(name).arg(line);
}

}  // namespace

QString AddressText(uint32_t address) {
    return QStringLiteral("0x") +
           QStringLiteral("%1").arg(address, kAddressDigits, kHexBase, QLatin1Char('0')).toUpper();
}

QString LoadReport::ShownName() const {
    return shownName.isEmpty() ? PrintableFileName(QFile::encodeName(path)) : shownName;
}

QString LoadReport::RefusalText() const { return Where(ShownName(), line) + reason; }

QString LoadReport::JapaneseReasonText() const {
    if (line == 0) return japaneseReason;
    return QStringLiteral("%1行目：").arg(line) + japaneseReason;
}

QString LoadReport::WarningText(const ImageWarning& warning) const {
    return Where(ShownName(), warning.line) + QStringLiteral("warning: ") + warning.text;
}
