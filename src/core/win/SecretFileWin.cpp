#include <windows.h>

#include "core/AccessCodes.h"
#include "core/SecretFile.h"
#include "core/WindowsErrorText.h"
#include "core/WindowsPath.h"

namespace {

std::string ErrorText(DWORD code) { return WindowsErrorText(code).toStdString(); }

}  // namespace

bool ReadSecretFile(const QString& path, const std::string& shown, bool /*ownFile*/,
                    bool missingIsFine, std::vector<char>& bytes) {
    // The link itself is opened, never what it points at: a link is refused;
    // so is a folder, which opens with backup semantics only.
    const std::wstring name = WindowsPath(path);
    const HANDLE file = CreateFileW(
        name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if ((error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) && missingIsFine)
            return false;
        throw AccessCodeError(shown + ": cannot be read: " + ErrorText(error));
    }
    struct Closer {
        HANDLE file;
        ~Closer() { CloseHandle(file); }
    } closer{file};
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info))
        throw AccessCodeError(shown + ": cannot be read: " + ErrorText(GetLastError()));
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        throw AccessCodeError(shown + " is a symbolic link: name the file itself");
    if (GetFileType(file) != FILE_TYPE_DISK ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        throw AccessCodeError(shown + " is not a plain file");
    bytes.resize(kMaxSecretFileBytes + 1);
    size_t length = 0;
    while (length < bytes.size()) {
        DWORD got = 0;
        if (!ReadFile(file, bytes.data() + length, static_cast<DWORD>(bytes.size() - length), &got,
                      nullptr))
            throw AccessCodeError(shown + ": cannot be read: " + ErrorText(GetLastError()));
        if (got == 0) break;
        length += got;
    }
    if (length > kMaxSecretFileBytes)
        throw AccessCodeError(shown + " is larger than a file of codes can be (4096 bytes)");
    // The caller wipes it whole, the spare end included.
    bytes.resize(length);
    return true;
}
