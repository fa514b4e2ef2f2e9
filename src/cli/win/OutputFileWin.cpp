#include <windows.h>

#include <QDir>
#include <QFileInfo>
#include <optional>

#include "cli/NativeName.h"
#include "cli/OutputFile.h"
#include "core/WindowsErrorText.h"
#include "core/WindowsPath.h"

namespace {

HANDLE FileOf(qintptr handle) { return reinterpret_cast<HANDLE>(handle); }

// The volume and index of what the name opens (a link is followed, as
// another spelling of a path is), or nothing.
std::optional<FileIdentity> IdentityOf(const QString& path) {
    const HANDLE file = CreateFileW(WindowsPath(path).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    if (!ok) return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber,
                        (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow, QByteArray()};
}

}  // namespace

OutputFile::~OutputFile() {
    if (handle_ != kNoHandle) CloseHandle(FileOf(handle_));
}

bool OutputFile::Open(const QString& path, Mode mode, QString* error) {
    shownName_ = DisplayFileName(path);
    failure_.clear();
    // The link itself is opened (never what it points at) and then refused.
    const DWORD access = mode == Mode::Append ? FILE_APPEND_DATA | SYNCHRONIZE : GENERIC_WRITE;
    const HANDLE file =
        CreateFileW(WindowsPath(path).c_str(), access, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *error = QStringLiteral("%1: %2").arg(shownName_, WindowsErrorText(GetLastError()));
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(file, &info);
    if (known && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        CloseHandle(file);
        *error = QStringLiteral("%1 is a symbolic link: not followed; name the file itself")
                     .arg(shownName_);
        return false;
    }
    regular_ = known && GetFileType(file) == FILE_TYPE_DISK &&
               (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    if (mode == Mode::Truncate && regular_ && !SetEndOfFile(file)) {
        const DWORD why = GetLastError();
        CloseHandle(file);
        *error = QStringLiteral("%1: %2").arg(shownName_, WindowsErrorText(why));
        return false;
    }
    handle_ = reinterpret_cast<qintptr>(file);
    return true;
}

bool OutputFile::Close() {
    if (handle_ == kNoHandle) return !failed();
    const HANDLE file = FileOf(handle_);
    handle_ = kNoHandle;
    if (regular_ && !failed() && !FlushFileBuffers(file)) Fail(WindowsErrorText(GetLastError()));
    if (!CloseHandle(file)) Fail(WindowsErrorText(GetLastError()));
    return !failed();
}

FileIdentity FileIdentity::Of(const QString& path) {
    if (const auto identity = IdentityOf(path)) return *identity;
    // Not there yet: its folder and its name (Windows names ignore case).
    const QFileInfo file(path);
    if (auto folder = IdentityOf(file.absolutePath())) {
        folder->name = file.fileName().toLower().toUtf8();
        return *folder;
    }
    return {0, 0, QDir::cleanPath(file.absoluteFilePath()).toLower().toUtf8()};
}
