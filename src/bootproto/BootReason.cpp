/*
 * Turns the reason for a failed boot-mode exchange into the English text for reports. Text picks a
 * sentence by kind and fills in only the fields that kind uses, and WithCommand puts the command's
 * code before it.
 */
#include "bootproto/BootReason.h"

namespace {

// Pads to two digits but never cuts: 0x5 gives "05", and 0x123 would give "123".
QString Hex2(uint32_t value) {
    return QString::number(value, 16).toUpper().rightJustified(2, u'0');
}

QString Hex4(uint32_t value) {
    return QString::number(value, 16).toUpper().rightJustified(4, u'0');
}

}  // namespace

QString BootReason::Text() const {
    switch (kind) {
        case Kind::None:
            return QStringLiteral("answered as awaited");
        case Kind::NoAnswer:
            return QStringLiteral("no answer in %1 ms").arg(timeoutMs);
        case Kind::CutShort:
            return QStringLiteral("an answer cut short: %1 of %2 bytes in %3 ms")
                .arg(received)
                .arg(expected)
                .arg(timeoutMs);
        case Kind::ErrorAnswer:
            // The error code is quoted only when it came; without it the text gives the time-out.
            // There the first arg call fills %1 and %2, and the second fills the %3 that is left.
            return hasErrorCode ? QStringLiteral("the error answer %1 %2 (want %3)")
                                      .arg(Hex2(got), Hex2(errorCode), Hex2(want))
                                : QStringLiteral(
                                      "the answer %1 (want %2), and no error code "
                                      "after it in %3 ms")
                                      .arg(Hex2(got), Hex2(want))
                                      .arg(timeoutMs);
        case Kind::OtherAnswer:
            return QStringLiteral("a wrong answer (got %1, want %2)").arg(Hex2(got), Hex2(want));
        case Kind::WrongHead:
            return QStringLiteral("an answer that starts with %1 (want %2)")
                .arg(Hex2(got), Hex2(want));
        case Kind::TooLong:
            return QStringLiteral("an answer of %1 bytes, longer than the %2 it may have")
                .arg(expected)
                .arg(room);
        case Kind::BadSum:
            return QStringLiteral("an answer with a wrong SUM (got %1, want %2)")
                .arg(Hex2(got), Hex2(want));
        case Kind::CrcDiffers:
            return QStringLiteral("the boot program's CRC %1 is not the image's %2")
                .arg(Hex4(got), Hex4(want));
        case Kind::WrongSize:
            return QStringLiteral("a memory-read answer of %1 bytes where %2 were asked")
                .arg(got)
                .arg(want);
    }
    // Reached only by a value outside Kind. With no default case, compilers can warn when a new
    // kind has no text.
    return QString();
}

QString BootReason::WithCommand() const {
    return QStringLiteral("command %1: ").arg(Hex2(command)) + Text();
}
