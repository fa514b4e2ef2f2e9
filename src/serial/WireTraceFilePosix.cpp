/*
 * Creates, cuts and closes the wire trace file with POSIX calls. Create opens the file without
 * emptying it, checks and locks it through the descriptor, and truncates it only once every check
 * has passed. The handle is stored last, so a refused Create leaves the object closed.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

#include "core/SystemErrorText.h"
#include "serial/WireTraceFile.h"

namespace {

// Read and write for everybody the umask lets, as files are created.
constexpr mode_t kCreateMode = 0666;

}  // namespace

WireTraceFile::~WireTraceFile() { Close(); }

bool WireTraceFile::Create(const QString& path, QString* why) {
    // Also gives up the lock of an earlier trace, which would otherwise refuse this one under the
    // same name.
    Close();
    const QByteArray native = QFile::encodeName(path);
    // Not truncated yet: what the name holds is looked at first. O_NONBLOCK
    // keeps a FIFO planted there from holding the open until a reader comes.
    int fd = -1;
    do {
        // Reading is needed for the look at the head below. O_CLOEXEC keeps a child program from
        // inheriting the descriptor and with it the lock.
        fd = ::open(native.constData(),
                    O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, kCreateMode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // Saved first, because lstat may overwrite errno.
        const int error = errno;
        struct stat info {};
        *why = ::lstat(native.constData(), &info) == 0 && S_ISLNK(info.st_mode)
                   ? QStringLiteral("is a symbolic link: not followed; name the file itself")
                   : SystemErrorText(error);
        return false;
    }
    const auto refuse = [fd, why](const QString& text) {
        ::close(fd);
        *why = text;
        return false;
    };
    struct stat info {};
    // Asks the descriptor, not the path, so the answer is about the file that will be written even
    // if the name changes meanwhile.
    if (::fstat(fd, &info) != 0) return refuse(SystemErrorText(errno));
    if (!S_ISREG(info.st_mode)) return refuse(QStringLiteral("is not a regular file"));
    // Taken before the truncation, so a trace still being written is not emptied; LOCK_NB refuses
    // at once instead of waiting.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return refuse(errno == EWOULDBLOCK
                          ? QStringLiteral("is being written by another program (a wire trace "
                                           "of another run): give each run its own file")
                          : SystemErrorText(errno));
    }
    if (info.st_size > 0) {
        // Leaves out the terminating zero: 15 characters. A shorter file fails the length test
        // below and is refused.
        constexpr size_t kPrefixLength = sizeof kWireTraceMagicPrefix - 1;
        char head[kPrefixLength] = {};
        // pread leaves the file position at 0, where the first line has to go.
        const ssize_t got = ::pread(fd, head, kPrefixLength, 0);
        if (got != static_cast<ssize_t>(kPrefixLength) ||
            std::memcmp(head, kWireTraceMagicPrefix, kPrefixLength) != 0) {
            return refuse(
                QStringLiteral("exists and is no wire trace: not overwritten; name a new file"));
        }
    }
    if (::ftruncate(fd, 0) != 0) return refuse(SystemErrorText(errno));
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return refuse(SystemErrorText(errno));
    handle_ = fd;
    length_ = 0;
    return true;
}

void WireTraceFile::CutTo(qint64 length) {
    // The result is dropped because Write already reports the failure. The file position does not
    // move back, but WireRecorder closes the file after a failed write.
    [[maybe_unused]] const int cut =
        ::ftruncate(static_cast<int>(handle_), static_cast<off_t>(length));
}

void WireTraceFile::Close() {
    if (!isOpen()) return;
    ::close(static_cast<int>(handle_));
    handle_ = kNoHandle;
}
