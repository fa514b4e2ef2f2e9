#pragma once

#include <QDir>
#include <QString>
#include <string>

// A file name as the Windows file functions (CreateFileW, MoveFileExW, ...)
// take it: backslashes, UTF-16.
inline std::wstring WindowsPath(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}
