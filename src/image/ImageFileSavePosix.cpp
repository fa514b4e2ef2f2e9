#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QRandomGenerator>
#include <cerrno>
#include <cstring>

#include "core/FileWrite.h"
#include "core/PrintableText.h"
#include "core/SystemErrorText.h"
#include "image/ImageFileSave.h"

namespace {

// Read and write for everybody the umask lets, as files are created.
constexpr mode_t kCreateMode = 0666;
constexpr int kCreateAttempts = 16;

// The folder's entry is on the disk too once this returned.
void SyncFolder(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool SaveImageFile(const QByteArray& native, const QByteArray& bytes, QString* error) {
    const QString shown = PrintableFileName(native);
    struct stat info {};
    if (::lstat(native.constData(), &info) == 0) {
        if (S_ISLNK(info.st_mode)) {
            *error = QStringLiteral("%1 is a symbolic link: not followed; name the file itself")
                         .arg(shown);
            return false;
        }
        if (!S_ISREG(info.st_mode)) {
            *error = QStringLiteral("%1 is not a regular file").arg(shown);
            return false;
        }
    }
    // The folder and the last name, byte for byte.
    const qsizetype slash = native.lastIndexOf('/');
    const QByteArray name = slash < 0 ? native : native.mid(slash + 1);
    const QByteArray folder = slash < 0    ? QByteArray(".")
                              : slash == 0 ? QByteArray("/")
                                           : native.left(slash);
    // A new name beside it (".NAME.1a2b3c4d"), created exclusively: never
    // a file or link that is there already.
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < kCreateAttempts; ++attempt) {
        temporary = folder + "/." + name + '.' +
                    QByteArray::number(QRandomGenerator::global()->generate(), 16);
        do {
            fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        kCreateMode);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        *error = QStringLiteral("%1: cannot create a file in its folder: %2")
                     .arg(shown, SystemErrorText(errno));
        return false;
    }
    QString why = WriteAllBytes(fd, bytes);
    if (why.isEmpty() && ::fsync(fd) != 0) why = SystemErrorText(errno);
    if (::close(fd) != 0 && why.isEmpty()) why = SystemErrorText(errno);
    if (why.isEmpty() && ::rename(temporary.constData(), native.constData()) != 0)
        why = SystemErrorText(errno);
    if (!why.isEmpty()) {
        ::unlink(temporary.constData());
        *error = QStringLiteral("cannot write %1: %2").arg(shown, why);
        return false;
    }
    SyncFolder(folder);
    return true;
}
