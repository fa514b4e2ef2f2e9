#include "cli/CliText.h"

namespace {

constexpr int kWordDigits = 4;
constexpr int kHexBase = 16;

}  // namespace

QString Hex4(uint16_t value) {
    return QStringLiteral("0x") +
           QStringLiteral("%1").arg(value, kWordDigits, kHexBase, QLatin1Char('0')).toUpper();
}
