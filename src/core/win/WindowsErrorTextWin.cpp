#include <windows.h>

#include "core/WindowsErrorText.h"

QString WindowsErrorText(unsigned long code) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString message = length > 0
                          ? QString::fromWCharArray(text, static_cast<qsizetype>(length)).trimmed()
                          : QStringLiteral("system error %1").arg(code);
    if (text != nullptr) LocalFree(text);
    // Windows ends its texts with a full stop; they stand inside a message
    // here ("COM9: cannot be opened: File not found; the R/W was not
    // changed"), as strerror's do.
    if (message.endsWith(QLatin1Char('.'))) message.chop(1);
    return message;
}
