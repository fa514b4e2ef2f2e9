/*
 * Turns SIGINT, SIGTERM and SIGHUP into one call of onSignal_ from the event loop. OnUnixSignal
 * records the first signal in the globals and writes a byte into the socket pair; the notifier
 * wakes on it and OnNotifier makes the call. A second signal ends the process inside the handler.
 * The state is global because a signal handler is given no object, so two watches would share it.
 */
#include "cli/SignalWatch.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/ExitStatus.h"

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// What the handler may touch: plain descriptors and sig_atomic_t only.
int g_socketPair[2] = {-1, -1};
volatile sig_atomic_t g_count = 0;
volatile sig_atomic_t g_first = 0;
const char* g_secondText = "";

}  // namespace

SignalWatch::SignalWatch(Handler onSignal, const char* secondSignalText)
    : onSignal_(std::move(onSignal)) {
    // The globals are set before sigaction, so the handler does not start with an earlier watch's
    // text or count.
    g_secondText = secondSignalText;
    g_count = 0;
    g_first = 0;
    // Without a pair there is no notifier and no call, but Received() still tells of the signal.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_socketPair) != 0)
        g_socketPair[0] = g_socketPair[1] = -1;
    if (g_socketPair[1] >= 0) {
        notifier_ = std::make_unique<QSocketNotifier>(g_socketPair[1], QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, &SignalWatch::OnNotifier);
    }

    struct sigaction action {};
    action.sa_handler = &SignalWatch::OnUnixSignal;
    sigemptyset(&action.sa_mask);
    // Restarted system calls: a frame being written is written whole.
    action.sa_flags = SA_RESTART;
    for (int signalNumber : kSignals) sigaction(signalNumber, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

SignalWatch::~SignalWatch() {
    for (int signalNumber : kSignals) std::signal(signalNumber, SIG_DFL);
    // The notifier goes before the descriptor it watches is closed.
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

void SignalWatch::OnUnixSignal(int signalNumber) {
    // The interrupted code may be about to read errno, which write can change.
    const int saved = errno;
    if (g_count > 0) {
        // The second one: the user insists. Only async-signal-safe calls.
        const ssize_t ignored = ::write(STDERR_FILENO, g_secondText, std::strlen(g_secondText));
        (void)ignored;
        ::_exit(kExitInterrupted);
    }
    g_count = 1;
    g_first = signalNumber;
    const char byte = 1;
    if (g_socketPair[0] >= 0) {
        const ssize_t ignored = ::write(g_socketPair[0], &byte, 1);
        (void)ignored;
    }
    errno = saved;
}

void SignalWatch::OnNotifier() {
    char byte = 0;
    const ssize_t ignored = ::read(g_socketPair[1], &byte, 1);
    (void)ignored;
    if (handled_) return;
    handled_ = true;
    if (onSignal_) onSignal_(g_first);
}
