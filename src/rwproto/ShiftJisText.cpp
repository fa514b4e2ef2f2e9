#include "rwproto/ShiftJisText.h"

#include <QByteArrayView>
#include <cstring>

#include "platform/ShiftJis.h"

QString ShiftJisText(const char* bytes, size_t maxCount) {
    const void* nul = std::memchr(bytes, '\0', maxCount);
    const size_t count =
        nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - bytes) : maxCount;
    if (auto text = DecodeShiftJis(QByteArrayView(bytes, static_cast<qsizetype>(count))))
        return *text;
    QString text;
    text.reserve(static_cast<qsizetype>(count));
    for (size_t i = 0; i < count; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        text += (byte >= 0x20 && byte < 0x7F) ? QChar(byte) : QChar(QChar::ReplacementCharacter);
    }
    return text;
}
