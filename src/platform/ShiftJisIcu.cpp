#include <QStringDecoder>

#include "platform/ShiftJis.h"

std::optional<QString> DecodeShiftJis(QByteArrayView bytes) {
    QStringDecoder decoder("Shift-JIS");
    if (!decoder.isValid()) return std::nullopt;
    return decoder.decode(bytes);
}
