#include "cli/WorkerProgress.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

WorkerProgress::WorkerProgress(int fd) : fd_(fd) {
    if (fd_ < 0) return;
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
}

void WorkerProgress::SetStage(RunStage stage) {
    if (sent_ && stage == record_.stage) return;
    record_.stage = stage;
    record_.percent = 0;
    Send();
}

void WorkerProgress::SetPercent(int percent) {
    percent = std::clamp(percent, 0, 100);
    if (sent_ && percent == record_.percent) return;
    record_.percent = percent;
    Send();
}

void WorkerProgress::Send() {
    sent_ = true;
    if (fd_ < 0) return;
    const QByteArray line = record_.Line();
    ssize_t written = -1;
    do {
        written = ::write(fd_, line.constData(), static_cast<size_t>(line.size()));
    } while (written < 0 && errno == EINTR);
}

bool IsProgressPipe(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode);
}
