#include "core/PrintableText.h"

#include <QByteArray>
#include <QStringDecoder>

namespace {

constexpr char16_t kFirstPrintable = 0x20;
constexpr char16_t kDelete = 0x7F;
constexpr char16_t kFirstC1 = 0x80;
constexpr char16_t kLastC1 = 0x9F;
constexpr char16_t kLineSeparator = 0x2028;
constexpr char16_t kParagraphSeparator = 0x2029;
constexpr unsigned kLastLatin1 = 0xFF;
constexpr int kHexBase = 16;
// On Linux a backslash is doubled, so that every escape reads one way. On
// Windows it is the path separator, in every file and port name (\\.\COM5),
// and no file name can hold a control character: it is shown as it is.
#ifdef _WIN32
constexpr bool kDoubleBackslash = false;
#else
constexpr bool kDoubleBackslash = true;
#endif

bool NeedsEscape(char16_t c) {
    return c < kFirstPrintable || c == kDelete || (c >= kFirstC1 && c <= kLastC1) ||
           c == kLineSeparator || c == kParagraphSeparator;
}

QString HexDigits(unsigned value, int width) {
    return QString::number(value, kHexBase).toUpper().rightJustified(width, QLatin1Char('0'));
}

QString ByteEscape(unsigned value) { return QStringLiteral("\\x") + HexDigits(value, 2); }

void AppendEscaped(QString& out, char16_t c) {
    switch (c) {
        case u'\n':
            out += QStringLiteral("\\n");
            return;
        case u'\r':
            out += QStringLiteral("\\r");
            return;
        case u'\t':
            out += QStringLiteral("\\t");
            return;
        default:
            break;
    }
    if (c <= kLastLatin1) {
        out += ByteEscape(c);
    } else {
        out += QStringLiteral("\\u{") + HexDigits(c, 4) + QLatin1Char('}');
    }
}

// Length of the UTF-8 sequence a lead byte starts, 0 for a byte that
// cannot start one.
qsizetype SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

}  // namespace

QString PrintableText(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c == u'\\' && kDoubleBackslash) {
            out += QStringLiteral("\\\\");
        } else if (NeedsEscape(c)) {
            AppendEscaped(out, c);
        } else {
            out += qc;
        }
    }
    return out;
}

QString PrintableFileName(const QByteArray& nativeName) {
    QString out;
    qsizetype at = 0;
    while (at < nativeName.size()) {
        const qsizetype length = SequenceLength(static_cast<unsigned char>(nativeName[at]));
        if (length > 0 && at + length <= nativeName.size()) {
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString decoded = decoder.decode(QByteArrayView(nativeName).sliced(at, length));
            if (!decoder.hasError()) {
                out += PrintableText(decoded);
                at += length;
                continue;
            }
        }
        out += ByteEscape(static_cast<unsigned char>(nativeName[at]));
        ++at;
    }
    return out;
}
