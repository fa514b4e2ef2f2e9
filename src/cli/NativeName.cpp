#include "cli/NativeName.h"

#ifndef _WIN32
#include <unistd.h>
#endif

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringDecoder>
#include <array>

#include "core/PrintableText.h"

namespace {

constexpr char16_t kEscapeBase = 0xDC00;
constexpr char16_t kFirstEscape = 0xDC80;  // bytes below 0x80 are ASCII, never escaped
constexpr char16_t kLastEscape = 0xDCFF;

// Length of the UTF-8 sequence a lead byte starts, 0 for a byte that
// cannot start one.
qsizetype SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// A low surrogate of the escape range that is no half of a pair.
bool IsEscapeAt(const QString& name, qsizetype i) {
    const char16_t c = name[i].unicode();
    return c >= kFirstEscape && c <= kLastEscape && !(i > 0 && name[i - 1].isHighSurrogate());
}

}  // namespace

QString ArgumentFromNative(const QByteArray& bytes) {
    QString out;
    qsizetype at = 0;
    while (at < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        const qsizetype length = SequenceLength(lead);
        if (length > 0 && at + length <= bytes.size()) {
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString decoded = decoder.decode(QByteArrayView(bytes).sliced(at, length));
            if (!decoder.hasError()) {
                out += decoded;
                at += length;
                continue;
            }
        }
        out += QChar(static_cast<char16_t>(kEscapeBase + lead));
        ++at;
    }
    return out;
}

QByteArray NativeFileName(const QString& name) {
    QByteArray out;
    qsizetype from = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (!IsEscapeAt(name, i)) continue;
        out += name.mid(from, i - from).toUtf8();
        out += static_cast<char>(name[i].unicode() - kEscapeBase);
        from = i + 1;
    }
    out += name.mid(from).toUtf8();
    return out;
}

bool HasForeignBytes(const QString& name) {
    for (qsizetype i = 0; i < name.size(); ++i)
        if (IsEscapeAt(name, i)) return true;
    return false;
}

QString DisplayFileName(const QString& name) { return PrintableFileName(NativeFileName(name)); }

QStringList NativeArguments(int argc, char** argv) {
#ifdef _WIN32
    // Windows hands a program its command line as UTF-16, which Qt reads
    // whole: every name comes as Windows spells it.
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return QCoreApplication::arguments();
#else
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << ArgumentFromNative(QByteArray(argv[i]));
    return arguments;
#endif
}

PlainNameLink::PlainNameLink(const QString& name) : path_(name) {
#ifdef _WIN32
    // Names from NativeArguments are Windows' own: Qt opens every one.
    return;
#else
    if (!HasForeignBytes(name)) return;
    QByteArray target = NativeFileName(name);
    if (!target.startsWith('/')) {
        // The link lives elsewhere: it points at the whole path.
        std::array<char, 4096> here{};
        if (::getcwd(here.data(), here.size()) == nullptr) return;
        target = QByteArray(here.data()) + '/' + target;
    }
    directory_ = std::make_unique<QTemporaryDir>();
    if (!directory_->isValid()) return;
    const QString suffix = QFileInfo(name).suffix();
    const QString link = directory_->filePath(
        QStringLiteral("image") +
        (suffix.isEmpty() || HasForeignBytes(suffix) ? QString() : QLatin1Char('.') + suffix));
    if (::symlink(target.constData(), NativeFileName(link).constData()) == 0) path_ = link;
#endif
}
