#pragma once

#include <QObject>
#include <functional>
#include <memory>

// SIGINT, SIGTERM and SIGHUP for the headless front end, the way Qt's
// documentation handles Unix signals: the handler only writes one byte into
// a socket pair, and a QSocketNotifier turns it into a call on the one
// thread, inside whatever wait the work is in (every wait lets the event
// loop run). A frame is never cut: what the call does is the front end's
// choice (stop the search at once, or stop the update before its next
// frame). On Windows the console's control events (Ctrl-C, Ctrl-Break, the
// console closing, log-off, shutdown) take their place: the handler sets an
// event that a QWinEventNotifier turns into the same call
// (SignalWatchWin.cpp); their numbers are the events' own plus
// kConsoleEventBase.
//
// A second signal ends the program at once from the handler itself, with
// status 5 and a line on stderr; without that text (nullptr) every signal is
// handed to onSignal instead, as the parent of a gang needs: it forwards each
// one to its workers and ends when they have. SIGPIPE is ignored, so that a
// reader that went away (tee ended by the same Ctrl-C) makes a write fail
// instead of killing the program before it has said what to do.
class SignalWatch : public QObject {
    Q_OBJECT
  public:
    using Handler = std::function<void(int signalNumber)>;

    // Installs the handlers; one watch at a time.
    SignalWatch(Handler onSignal, const char* secondSignalText);

    // The number of a console control event on Windows: the event plus this,
    // so that none is 0 (no signal).
    static constexpr int kConsoleEventBase = 1000;

    // The handlers a child process must not keep (the gang's workers, between
    // fork and exec): SIGINT, SIGTERM and SIGHUP back to their default.
    // Async-signal-safe. POSIX only, as the next one.
    static void RestoreDefaultsInChild();
    // Blocks (true) or unblocks the three signals for the calling thread, so
    // that none arrives between a fork and the child's RestoreDefaultsInChild.
    static void BlockSignals(bool block);
    ~SignalWatch() override;
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

    // True once a signal arrived, also before the notifier has run (the
    // front end looks before it sends anything).
    static bool Received();
    // The first signal's number, 0 when none came.
    static int FirstSignal();
    // "SIGINT", "SIGTERM", "SIGHUP"; on Windows "Ctrl-C", "Ctrl-Break", ...
    static const char* SignalName(int signalNumber);

  private:
    void OnNotifier();

    Handler onSignal_;
    // Wakes the one thread: a socket notifier (POSIX), an event notifier
    // (Windows).
    std::unique_ptr<QObject> notifier_;
    int handled_ = 0;  // signals handed to onSignal_ so far
};
