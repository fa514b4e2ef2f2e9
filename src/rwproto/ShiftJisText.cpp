#include "rwproto/ShiftJisText.h"

#include <QByteArrayView>
#include <QStringDecoder>
#include <cstring>

QString ShiftJisText(const char* bytes, size_t maxCount) {
    const void* nul = std::memchr(bytes, '\0', maxCount);
    const size_t count =
        nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - bytes) : maxCount;
    QStringDecoder decoder("Shift-JIS");
    if (decoder.isValid())
        return decoder.decode(QByteArrayView(bytes, static_cast<qsizetype>(count)));
    QString text;
    text.reserve(static_cast<qsizetype>(count));
    for (size_t i = 0; i < count; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        text += (byte >= 0x20 && byte < 0x7F) ? QChar(byte) : QChar(QChar::ReplacementCharacter);
    }
    return text;
}
