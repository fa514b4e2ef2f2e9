#include <windows.h>

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>

#include "core/PrintableText.h"
#include "core/WindowsErrorText.h"
#include "image/ImageFileSave.h"

// On Windows the name's bytes are its UTF-8 (QFile::encodeName); the file
// is opened by its wide name.

namespace {

constexpr int kCreateAttempts = 16;

std::wstring Wide(const QString& path) { return QDir::toNativeSeparators(path).toStdWString(); }

bool WriteAll(HANDLE file, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<qsizetype>(bytes.size() - done, 1 << 20));
        if (!WriteFile(file, bytes.constData() + done, chunk, &written, nullptr)) return false;
        if (written == 0) {
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        done += written;
    }
    return true;
}

}  // namespace

bool SaveImageFile(const QByteArray& native, const QByteArray& bytes, QString* error) {
    const QString path = QString::fromUtf8(native);
    const QString shown = PrintableFileName(native);
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            *error = QStringLiteral("%1 is a symbolic link: not followed; name the file itself")
                         .arg(shown);
            return false;
        }
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            *error = QStringLiteral("%1 is not a regular file").arg(shown);
            return false;
        }
    }
    // A new name beside it (".NAME.1a2b3c4d"), created exclusively: never
    // a file or link that is there already.
    const QFileInfo info(path);
    QString temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; file == INVALID_HANDLE_VALUE && attempt < kCreateAttempts; ++attempt) {
        temporary = info.dir().filePath(QStringLiteral(".%1.%2").arg(
            info.fileName(), QString::number(QRandomGenerator::global()->generate(), 16)));
        file = CreateFileW(Wide(temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (file == INVALID_HANDLE_VALUE) {
        *error = QStringLiteral("%1: cannot create a file in its folder: %2")
                     .arg(shown, WindowsErrorText(GetLastError()));
        return false;
    }
    bool ok = WriteAll(file, bytes) && FlushFileBuffers(file);
    DWORD why = ok ? 0 : GetLastError();
    CloseHandle(file);
    if (ok && !MoveFileExW(Wide(temporary).c_str(), Wide(path).c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ok = false;
        why = GetLastError();
    }
    if (!ok) {
        DeleteFileW(Wide(temporary).c_str());
        *error = QStringLiteral("cannot write %1: %2").arg(shown, WindowsErrorText(why));
        return false;
    }
    return true;
}
