#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "cli/ExitStatus.h"
#include "cli/SignalWatch.h"

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// What the handler may touch: plain descriptors and sig_atomic_t only.
int g_socketPair[2] = {-1, -1};
volatile sig_atomic_t g_count = 0;
volatile sig_atomic_t g_first = 0;
volatile sig_atomic_t g_last = 0;
// nullptr: every signal goes to the handler; else the second one ends the
// program with this text.
const char* g_secondText = "";
// Counting stops here; a program that got this many signals has long ended.
constexpr sig_atomic_t kMaxCount = 1000;

void OnUnixSignal(int signalNumber) {
    const int saved = errno;
    if (g_count > 0 && g_secondText != nullptr) {
        // The second one: the user insists. Only async-signal-safe calls.
        const ssize_t ignored = ::write(STDERR_FILENO, g_secondText, std::strlen(g_secondText));
        (void)ignored;
        ::_exit(kExitInterrupted);
    }
    if (g_count == 0) g_first = signalNumber;
    g_last = signalNumber;
    if (g_count < kMaxCount) g_count = g_count + 1;
    const char byte = 1;
    if (g_socketPair[0] >= 0) {
        const ssize_t ignored = ::write(g_socketPair[0], &byte, 1);
        (void)ignored;
    }
    errno = saved;
}

}  // namespace

SignalWatch::SignalWatch(Handler onSignal, const char* secondSignalText)
    : onSignal_(std::move(onSignal)) {
    g_secondText = secondSignalText;
    g_count = 0;
    g_first = 0;
    g_last = 0;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_socketPair) != 0)
        g_socketPair[0] = g_socketPair[1] = -1;
    if (g_socketPair[1] >= 0) {
        auto notifier = std::make_unique<QSocketNotifier>(g_socketPair[1], QSocketNotifier::Read);
        connect(notifier.get(), &QSocketNotifier::activated, this, &SignalWatch::OnNotifier);
        notifier_ = std::move(notifier);
    }

    struct sigaction action {};
    action.sa_handler = &OnUnixSignal;
    sigemptyset(&action.sa_mask);
    // Restarted system calls: a frame being written is written whole.
    action.sa_flags = SA_RESTART;
    for (int signalNumber : kSignals) sigaction(signalNumber, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

SignalWatch::~SignalWatch() {
    for (int signalNumber : kSignals) std::signal(signalNumber, SIG_DFL);
    notifier_.reset();
    for (int& fd : g_socketPair) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

bool SignalWatch::Received() { return g_count > 0; }

int SignalWatch::FirstSignal() { return g_first; }

const char* SignalWatch::SignalName(int signalNumber) {
    switch (signalNumber) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "a signal";
    }
}

void SignalWatch::RestoreDefaultsInChild() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : kSignals) sigaction(signalNumber, &action, nullptr);
}

void SignalWatch::BlockSignals(bool block) {
    sigset_t set;
    sigemptyset(&set);
    for (int signalNumber : kSignals) sigaddset(&set, signalNumber);
    pthread_sigmask(block ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

void SignalWatch::OnNotifier() {
    char bytes[16];
    const ssize_t ignored = ::read(g_socketPair[1], bytes, sizeof bytes);
    (void)ignored;
    // The count, not the bytes: a byte may also come from a forked child that
    // ran this handler before its exec.
    while (handled_ < g_count) {
        ++handled_;
        if (onSignal_) onSignal_(handled_ == 1 ? g_first : g_last);
    }
}
