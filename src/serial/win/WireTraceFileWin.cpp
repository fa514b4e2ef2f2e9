#include <windows.h>

#include <cstring>

#include "core/WindowsErrorText.h"
#include "core/WindowsPath.h"
#include "serial/WireTraceFile.h"

// Windows' side of the trace's file: the name is opened without following a
// reparse point (a symbolic link or junction planted there), other programs
// may read it but not write it while it is open (the lock that keeps two
// runs from mixing their lines), and every line goes to the file as it is
// written.
namespace {

HANDLE HandleOf(qintptr handle) { return reinterpret_cast<HANDLE>(handle); }

bool CutFile(HANDLE file, qint64 length) {
    LARGE_INTEGER at{};
    at.QuadPart = length;
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

}  // namespace

WireTraceFile::~WireTraceFile() { Close(); }

bool WireTraceFile::Create(const QString& path, QString* why) {
    Close();
    const std::wstring native = WindowsPath(path);
    // Not truncated yet: what the name holds is looked at first.
    const HANDLE file =
        CreateFileW(native.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        *why = error == ERROR_SHARING_VIOLATION
                   ? QStringLiteral(
                         "is being written by another program (a wire trace of another "
                         "run): give each run its own file")
                   : WindowsErrorText(error);
        return false;
    }
    const auto refuse = [file, why](const QString& text) {
        CloseHandle(file);
        *why = text;
        return false;
    };
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info)) return refuse(WindowsErrorText(GetLastError()));
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return refuse(QStringLiteral("is a symbolic link: not followed; name the file itself"));
    if (GetFileType(file) != FILE_TYPE_DISK ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return refuse(QStringLiteral("is not a regular file"));
    if (info.nFileSizeHigh != 0 || info.nFileSizeLow != 0) {
        constexpr DWORD kPrefixLength = sizeof kWireTraceMagicPrefix - 1;
        char head[kPrefixLength] = {};
        DWORD got = 0;
        if (!ReadFile(file, head, kPrefixLength, &got, nullptr) || got != kPrefixLength ||
            std::memcmp(head, kWireTraceMagicPrefix, kPrefixLength) != 0) {
            return refuse(
                QStringLiteral("exists and is no wire trace: not overwritten; name a new file"));
        }
    }
    if (!CutFile(file, 0)) return refuse(WindowsErrorText(GetLastError()));
    handle_ = reinterpret_cast<qintptr>(file);
    length_ = 0;
    return true;
}

void WireTraceFile::CutTo(qint64 length) { CutFile(HandleOf(handle_), length); }

void WireTraceFile::Close() {
    if (!isOpen()) return;
    CloseHandle(HandleOf(handle_));
    handle_ = kNoHandle;
}
