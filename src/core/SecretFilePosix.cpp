#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstdio>

#include "core/AccessCodes.h"
#include "core/SecretFile.h"
#include "core/SystemErrorText.h"

namespace {

std::string ModeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// The system's words, as every other message of the program gives them.
std::string ErrnoText(int error) { return SystemErrorText(error).toStdString(); }

}  // namespace

bool ReadSecretFile(const QString& path, const std::string& shown, bool ownFile, bool missingIsFine,
                    std::vector<char>& bytes) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT && missingIsFine) return false;
        if (error == ELOOP)
            throw AccessCodeError(shown + " is a symbolic link: name the file itself");
        throw AccessCodeError(shown + ": cannot be read: " + ErrnoText(error));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        throw AccessCodeError(shown + ": cannot be read: " + ErrnoText(errno));
    if (!S_ISREG(info.st_mode)) throw AccessCodeError(shown + " is not a plain file");
    if (ownFile && info.st_uid != ::geteuid()) {
        throw AccessCodeError(shown + " is owned by user " + std::to_string(info.st_uid) +
                              ", not by the user of this program (" + std::to_string(::geteuid()) +
                              "): the codes must be in a file of the user's own");
    }
    if (ownFile && (info.st_mode & 077) != 0) {
        throw AccessCodeError(shown + " has mode " + ModeText(info.st_mode) +
                              ", which lets group or others use it: the codes must be "
                              "readable by their owner only (chmod 600)");
    }
    bytes.resize(kMaxSecretFileBytes + 1);
    size_t length = 0;
    while (length < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + length, bytes.size() - length);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw AccessCodeError(shown + ": cannot be read: " + ErrnoText(errno));
        if (n == 0) break;
        length += static_cast<size_t>(n);
    }
    if (length > kMaxSecretFileBytes)
        throw AccessCodeError(shown + " is larger than a file of codes can be (4096 bytes)");
    // The caller wipes it whole, the spare end included.
    bytes.resize(length);
    return true;
}
