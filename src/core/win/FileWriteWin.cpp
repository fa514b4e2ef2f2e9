#include <windows.h>

#include <algorithm>

#include "core/FileWrite.h"
#include "core/WindowsErrorText.h"

namespace {

// WriteFile takes a DWORD count: a large buffer goes in pieces.
constexpr qsizetype kMaxPiece = qsizetype{1} << 30;

}  // namespace

QString WriteAllBytes(qintptr file, const QByteArray& bytes, qsizetype* written) {
    const HANDLE handle = reinterpret_cast<HANDLE>(file);
    qsizetype done = 0;
    QString failure;
    while (done < bytes.size()) {
        DWORD n = 0;
        const auto piece = static_cast<DWORD>(std::min(bytes.size() - done, kMaxPiece));
        if (!WriteFile(handle, bytes.constData() + done, piece, &n, nullptr)) {
            failure = WindowsErrorText(GetLastError());
            break;
        }
        if (n == 0) {
            failure = WindowsErrorText(ERROR_WRITE_FAULT);
            break;
        }
        done += static_cast<qsizetype>(n);
    }
    if (written != nullptr) *written = done;
    return failure;
}
