#include <windows.h>

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include "core/FileWrite.h"
#include "core/PrintableText.h"
#include "core/WindowsErrorText.h"
#include "core/WindowsPath.h"
#include "image/ImageFileSave.h"

// On Windows the name's bytes are its UTF-8 (QFile::encodeName); the file
// is opened by its wide name.

namespace {

constexpr int kCreateAttempts = 16;

}  // namespace

bool SaveImageFile(const QByteArray& native, const QByteArray& bytes, QString* error) {
    const QString path = QString::fromUtf8(native);
    const QString shown = PrintableFileName(native);
    const DWORD attributes = GetFileAttributesW(WindowsPath(path).c_str());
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
        file = CreateFileW(WindowsPath(temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (file == INVALID_HANDLE_VALUE) {
        *error = QStringLiteral("%1: cannot create a file in its folder: %2")
                     .arg(shown, WindowsErrorText(GetLastError()));
        return false;
    }
    QString why = WriteAllBytes(reinterpret_cast<qintptr>(file), bytes);
    if (why.isEmpty() && !FlushFileBuffers(file)) why = WindowsErrorText(GetLastError());
    CloseHandle(file);
    if (why.isEmpty() && !MoveFileExW(WindowsPath(temporary).c_str(), WindowsPath(path).c_str(),
                                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        why = WindowsErrorText(GetLastError());
    if (!why.isEmpty()) {
        DeleteFileW(WindowsPath(temporary).c_str());
        *error = QStringLiteral("cannot write %1: %2").arg(shown, why);
        return false;
    }
    return true;
}
