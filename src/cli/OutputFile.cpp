#include "cli/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "cli/NativeName.h"
#include "core/SystemErrorText.h"

namespace {

// Read and write for everybody the umask lets, as files are created.
constexpr mode_t kCreateMode = 0666;

}  // namespace

OutputFile::~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool OutputFile::Open(const QString& path, Mode mode, QString* error) {
    shownName_ = DisplayFileName(path);
    failure_.clear();
    const QByteArray native = NativeFileName(path);
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
    flags |= mode == Mode::Append ? O_APPEND : O_TRUNC;
    do {
        fd_ = ::open(native.constData(), flags, kCreateMode);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
        const int why = errno;
        struct stat info {};
        const bool link = ::lstat(native.constData(), &info) == 0 && S_ISLNK(info.st_mode);
        *error = link ? QStringLiteral("%1 is a symbolic link: not followed; name the file itself")
                            .arg(shownName_)
                      : QStringLiteral("%1: %2").arg(shownName_, SystemErrorText(why));
        return false;
    }
    struct stat info {};
    regular_ = ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode);
    return true;
}

void OutputFile::Fail(int error) {
    if (failure_.isEmpty()) failure_ = SystemErrorText(error);
}

bool OutputFile::Write(const QByteArray& bytes) {
    if (fd_ < 0 || failed()) return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written =
            ::write(fd_, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            Fail(written < 0 ? errno : EIO);
            return false;
        }
        done += written;
    }
    return true;
}

bool OutputFile::Close() {
    if (fd_ < 0) return !failed();
    if (regular_ && !failed() && ::fdatasync(fd_) != 0) Fail(errno);
    if (::close(fd_) != 0 && errno != EINTR) Fail(errno);
    fd_ = -1;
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

std::optional<QString> SameFileError(const QList<NamedFile>& files) {
    QList<FileIdentity> identities;
    for (const NamedFile& file : files) identities << FileIdentity::Of(file.path);
    for (qsizetype i = 0; i < files.size(); ++i) {
        for (qsizetype j = i + 1; j < files.size(); ++j) {
            if (!(identities[i] == identities[j])) continue;
            return QStringLiteral("%1 %2 and %3 %4 name the same file: give each its own")
                .arg(files[i].option, DisplayFileName(files[i].path), files[j].option,
                     DisplayFileName(files[j].path));
        }
    }
    return std::nullopt;
}
