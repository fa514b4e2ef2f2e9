#include <unistd.h>

#include <cerrno>

#include "core/FileWrite.h"
#include "core/SystemErrorText.h"

QString WriteAllBytes(qintptr file, const QByteArray& bytes, qsizetype* written) {
    const int fd = static_cast<int>(file);
    qsizetype done = 0;
    QString failure;
    while (done < bytes.size()) {
        const ssize_t n =
            ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failure = SystemErrorText(n < 0 ? errno : EIO);
            break;
        }
        done += n;
    }
    if (written != nullptr) *written = done;
    return failure;
}
