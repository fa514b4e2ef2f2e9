#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <cstring>

#include "cli/SignalWatch.h"
#include "cli/WorkerProcess.h"
#include "core/SystemErrorText.h"

namespace {
constexpr size_t kReadChunk = 4096;
// What one call takes at most; the notifier calls again for the rest.
constexpr qsizetype kReadPerCall = 64 * 1024;
}  // namespace

struct WorkerProcess::Channel {
    int readFd = -1;
    int writeFd = -1;
    std::unique_ptr<QSocketNotifier> notifier;

    ~Channel() {
        notifier.reset();
        if (readFd >= 0) ::close(readFd);
        if (writeFd >= 0) ::close(writeFd);
    }
};

WorkerProcess::WorkerProcess(QObject* parent) : QObject(parent) {}

WorkerProcess::~WorkerProcess() = default;

bool WorkerProcess::OpenProgressChannel(QString* why, bool* outOfDescriptors) {
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        const int error = errno;
        if (why) *why = SystemErrorText(error);
        if (outOfDescriptors) *outOfDescriptors = error == EMFILE || error == ENFILE;
        return false;
    }
    channel_ = std::make_unique<Channel>();
    channel_->readFd = fds[0];
    channel_->writeFd = fds[1];
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    return true;
}

QString WorkerProcess::ChildProgressArgument() const {
    return QString::number(channel_ ? channel_->writeFd : -1);
}

void WorkerProcess::Start(QProcess& process, const QString& program, const QStringList& arguments) {
    const int writeFd = channel_ ? channel_->writeFd : -1;
    const pid_t parentPid = ::getpid();
    // Between fork and exec: only async-signal-safe calls.
    process.setChildProcessModifier([writeFd, parentPid] {
        SignalWatch::RestoreDefaultsInChild();
        // Its own process group: the terminal's signals reach the parent only.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The parent went away before the line above: stop before anything.
        if (::getppid() != parentPid) ::raise(SIGTERM);
        // The one descriptor the worker keeps across exec.
        if (writeFd >= 0) ::fcntl(writeFd, F_SETFD, 0);
        SignalWatch::BlockSignals(false);
    });
    // No signal between the fork and the child's own dispositions: a signal
    // that comes meanwhile waits, and is forwarded once the child runs.
    SignalWatch::BlockSignals(true);
    process.start(program, arguments);
    SignalWatch::BlockSignals(false);
    if (!channel_) return;
    ::close(channel_->writeFd);
    channel_->writeFd = -1;
    if (process.state() != QProcess::NotRunning) {
        channel_->notifier =
            std::make_unique<QSocketNotifier>(channel_->readFd, QSocketNotifier::Read);
        connect(channel_->notifier.get(), &QSocketNotifier::activated, this,
                &WorkerProcess::progressReadable);
    }
}

QByteArray WorkerProcess::ReadProgress() {
    QByteArray bytes;
    if (!channel_ || channel_->readFd < 0) return bytes;
    char buffer[kReadChunk];
    for (;;) {
        const ssize_t got = ::read(channel_->readFd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            // The child closed its end (it ended): nothing more will come.
            if (got == 0 && channel_->notifier) channel_->notifier->setEnabled(false);
            return bytes;
        }
        bytes.append(buffer, got);
        if (bytes.size() >= kReadPerCall) return bytes;
    }
}

void WorkerProcess::CloseProgressChannel() { channel_.reset(); }

void WorkerProcess::Forward(QProcess& process, int signalNumber) {
    ::kill(static_cast<pid_t>(process.processId()), signalNumber);
}

void WorkerProcess::AskToStop(QProcess& process) {
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
}

bool WorkerProcess::IsStopSignal(int exitCode) {
    return exitCode == SIGINT || exitCode == SIGTERM || exitCode == SIGHUP;
}

QString WorkerProcess::SignalText(int signalNumber) {
    const char* name = SignalWatch::SignalName(signalNumber);
    if (std::strcmp(name, "a signal") != 0) return QLatin1String(name);
    return QStringLiteral("signal %1 (%2)")
        .arg(signalNumber)
        .arg(QString::fromLocal8Bit(::strsignal(signalNumber)));
}

namespace {

// The descriptors a start opens at once: the progress pipe, QProcess's
// three channels and its start-up pipe, with room to spare.
constexpr int kDescriptorsToStart = 16;

}  // namespace

bool WorkerProcess::HasDescriptorsToStart() {
    int fds[kDescriptorsToStart];
    int opened = 0;
    while (opened < kDescriptorsToStart) {
        fds[opened] = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        if (fds[opened] < 0) break;
        ++opened;
    }
    const bool room = opened == kDescriptorsToStart;
    for (int i = 0; i < opened; ++i) ::close(fds[i]);
    return room;
}

unsigned long long WorkerProcess::DescriptorLimit() {
    rlimit limit{};
    return ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 0;
}

void WorkerProcess::RaiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}
