#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <cerrno>

#include "cli/NativeName.h"
#include "cli/OutputFile.h"
#include "core/SystemErrorText.h"

namespace {

// Read and write for everybody the umask lets, as files are created.
constexpr mode_t kCreateMode = 0666;

int Descriptor(qintptr handle) { return static_cast<int>(handle); }

}  // namespace

OutputFile::~OutputFile() {
    if (handle_ != kNoHandle) ::close(Descriptor(handle_));
}

bool OutputFile::Open(const QString& path, Mode mode, QString* error) {
    shownName_ = DisplayFileName(path);
    failure_.clear();
    const QByteArray native = NativeFileName(path);
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
    flags |= mode == Mode::Append ? O_APPEND : O_TRUNC;
    int fd = -1;
    do {
        fd = ::open(native.constData(), flags, kCreateMode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int why = errno;
        struct stat info {};
        const bool link = ::lstat(native.constData(), &info) == 0 && S_ISLNK(info.st_mode);
        *error = link ? QStringLiteral("%1 is a symbolic link: not followed; name the file itself")
                            .arg(shownName_)
                      : QStringLiteral("%1: %2").arg(shownName_, SystemErrorText(why));
        return false;
    }
    handle_ = fd;
    struct stat info {};
    regular_ = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    return true;
}

bool OutputFile::Close() {
    if (handle_ == kNoHandle) return !failed();
    const int fd = Descriptor(handle_);
    handle_ = kNoHandle;
    if (regular_ && !failed() && ::fdatasync(fd) != 0) Fail(SystemErrorText(errno));
    if (::close(fd) != 0 && errno != EINTR) Fail(SystemErrorText(errno));
    return !failed();
}

FileIdentity FileIdentity::Of(const QString& path) {
    const QByteArray native = NativeFileName(path);
    struct stat info {};
    if (::stat(native.constData(), &info) == 0) return {info.st_dev, info.st_ino, QByteArray()};
    // Not there yet: its directory (followed as the open will follow it)
    // and its name.
    const QFileInfo file(path);
    const QByteArray directory = NativeFileName(file.absolutePath());
    if (::stat(directory.constData(), &info) == 0)
        return {info.st_dev, info.st_ino, NativeFileName(file.fileName())};
    return {0, 0, NativeFileName(QDir::cleanPath(file.absoluteFilePath()))};
}
