#include <windows.h>

#include <vector>

#include "platform/ShiftJis.h"

namespace {
// Windows' Shift-JIS, the R/W maker's ANSI code page.
constexpr UINT kCodePage932 = 932;
}  // namespace

std::optional<QString> DecodeShiftJis(QByteArrayView bytes) {
    if (bytes.isEmpty()) return QString();
    const int count = static_cast<int>(bytes.size());
    const int chars = MultiByteToWideChar(kCodePage932, 0, bytes.data(), count, nullptr, 0);
    if (chars <= 0) return std::nullopt;
    std::vector<wchar_t> text(static_cast<size_t>(chars));
    if (MultiByteToWideChar(kCodePage932, 0, bytes.data(), count, text.data(), chars) != chars)
        return std::nullopt;
    return QString::fromWCharArray(text.data(), chars);
}
