#include <windows.h>

#include <QWinEventNotifier>
#include <cstring>

#include "cli/ExitStatus.h"
#include "cli/SignalWatch.h"

// The console's control events stand for the signals: Ctrl-C for SIGINT,
// Ctrl-Break, and the console's closing, log-off and shutdown for SIGTERM
// and SIGHUP. Windows calls the handler on a thread of its own; it only
// counts and sets an event, which a QWinEventNotifier turns into the call on
// the one thread, inside whatever wait the work is in.

namespace {

HANDLE g_event = nullptr;
volatile LONG g_count = 0;
volatile LONG g_first = 0;
volatile LONG g_last = 0;
// nullptr: every event goes to the handler; else the second one ends the
// program with this text.
const char* volatile g_secondText = "";
constexpr LONG kMaxCount = 1000;

bool EndsTheProgram(DWORD type) {
    return type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT;
}

BOOL WINAPI OnConsoleEvent(DWORD type) {
    const LONG number = SignalWatch::kConsoleEventBase + static_cast<LONG>(type);
    const char* second = g_secondText;
    if (g_count > 0 && second != nullptr) {
        // The second one: the user insists.
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), second, static_cast<DWORD>(std::strlen(second)),
                  &written, nullptr);
        TerminateProcess(GetCurrentProcess(), kExitInterrupted);
    }
    if (g_count == 0) InterlockedExchange(&g_first, number);
    InterlockedExchange(&g_last, number);
    if (g_count < kMaxCount) InterlockedIncrement(&g_count);
    if (g_event != nullptr) SetEvent(g_event);
    if (EndsTheProgram(type)) {
        // Windows ends the process as soon as this returns (at the latest
        // some seconds later): wait here, so that the one thread finishes the
        // exchange under way and ends the program itself.
        ::Sleep(INFINITE);
    }
    return TRUE;
}

}  // namespace

SignalWatch::SignalWatch(Handler onSignal, const char* secondSignalText)
    : onSignal_(std::move(onSignal)) {
    g_secondText = secondSignalText;
    g_count = 0;
    g_first = 0;
    g_last = 0;
    g_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (g_event != nullptr) {
        auto notifier = std::make_unique<QWinEventNotifier>(g_event);
        connect(notifier.get(), &QWinEventNotifier::activated, this, &SignalWatch::OnNotifier);
        notifier_ = std::move(notifier);
    }
    SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
}

SignalWatch::~SignalWatch() {
    SetConsoleCtrlHandler(&OnConsoleEvent, FALSE);
    notifier_.reset();
    if (g_event != nullptr) CloseHandle(g_event);
    g_event = nullptr;
}

bool SignalWatch::Received() { return g_count > 0; }

int SignalWatch::FirstSignal() { return g_first; }

const char* SignalWatch::SignalName(int signalNumber) {
    switch (signalNumber - kConsoleEventBase) {
        case CTRL_C_EVENT:
            return "Ctrl-C";
        case CTRL_BREAK_EVENT:
            return "Ctrl-Break";
        case CTRL_CLOSE_EVENT:
            return "the console's closing";
        case CTRL_LOGOFF_EVENT:
            return "log-off";
        case CTRL_SHUTDOWN_EVENT:
            return "shutdown";
        default:
            return "a signal";
    }
}

void SignalWatch::OnNotifier() {
    while (handled_ < g_count) {
        ++handled_;
        if (onSignal_) onSignal_(handled_ == 1 ? g_first : g_last);
    }
}
