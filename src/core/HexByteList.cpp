#include "core/HexByteList.h"

QString HexByteList(const uint8_t* data, size_t count, HiddenRange hidden) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    QString text;
    text.reserve(static_cast<qsizetype>(count * 3));
    for (size_t i = 0; i < count; ++i) {
        if (hidden.contains(i)) {
            text += QLatin1String("** ");
            continue;
        }
        text += QLatin1Char(kDigits[data[i] >> 4]);
        text += QLatin1Char(kDigits[data[i] & 0x0F]);
        text += QLatin1Char(' ');
    }
    return text;
}
