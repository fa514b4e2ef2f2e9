#include <windows.h>

#include <QMetaObject>
#include <algorithm>
#include <cstring>
#include <mutex>

#include "cli/SignalWatch.h"
#include "cli/WorkerProcess.h"
#include "core/WindowsErrorText.h"

// A gang worker on Windows. The progress pipe is anonymous, which Qt's
// notifiers cannot watch: a reader thread of the channel collects the bytes
// and tells the one thread. The child starts in a process group of its own
// (the console's Ctrl-C does not reach it: the parent forwards it as
// Ctrl-Break, once) and in the parent's Job Object, which ends every worker
// when the parent ends, however it ends. Ctrl-Break and the console's
// closing, log-off and shutdown reach every process of the console: the
// workers get those themselves, and the parent forwards nothing more.

namespace {

constexpr DWORD kReadChunk = 4096;
// What the reader thread keeps until the one thread takes it; the parent
// reads progress lines of a few bytes, so this is never reached by a worker
// that works.
constexpr qsizetype kPendingLimit = 64 * 1024;

HANDLE ParentJob() {
    static const HANDLE job = [] {
        HANDLE created = CreateJobObjectW(nullptr, nullptr);
        if (created == nullptr) return created;
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(created, JobObjectExtendedLimitInformation, &limits, sizeof limits);
        return created;
    }();
    return job;
}

void SendCtrlBreak(QProcess& process) {
    if (process.processId() > 0)
        GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, static_cast<DWORD>(process.processId()));
}

}  // namespace

struct WorkerProcess::Channel {
    WorkerProcess* owner = nullptr;
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    HANDLE thread = nullptr;
    std::mutex mutex;  // guards what follows
    QByteArray pending;
    bool posted = false;

    ~Channel() {
        if (thread != nullptr) {
            // A child that still holds its end keeps the read blocked.
            CancelSynchronousIo(thread);
            WaitForSingleObject(thread, INFINITE);
            CloseHandle(thread);
        }
        if (read != nullptr) CloseHandle(read);
        if (write != nullptr) CloseHandle(write);
    }

    static DWORD WINAPI ReadLoop(void* self) {
        auto* channel = static_cast<Channel*>(self);
        char buffer[kReadChunk];
        for (;;) {
            DWORD got = 0;
            // Ends with the child's end (ERROR_BROKEN_PIPE) or a cancel.
            if (!ReadFile(channel->read, buffer, kReadChunk, &got, nullptr)) break;
            if (got == 0) continue;
            bool post = false;
            {
                std::lock_guard<std::mutex> lock(channel->mutex);
                const qsizetype room = kPendingLimit - channel->pending.size();
                if (room > 0) channel->pending.append(buffer, std::min<qsizetype>(room, got));
                post = !channel->posted;
                channel->posted = true;
            }
            if (post) {
                QMetaObject::invokeMethod(channel->owner, &WorkerProcess::progressReadable,
                                          Qt::QueuedConnection);
            }
        }
        return 0;
    }
};

WorkerProcess::WorkerProcess(QObject* parent) : QObject(parent) {}

WorkerProcess::~WorkerProcess() = default;

bool WorkerProcess::OpenProgressChannel(QString* why, bool* outOfDescriptors) {
    if (outOfDescriptors) *outOfDescriptors = false;
    auto channel = std::make_unique<Channel>();
    channel->owner = this;
    // Neither end is inherited yet: the write end only by this worker's
    // child, while it is created.
    if (!CreatePipe(&channel->read, &channel->write, nullptr, 0)) {
        if (why) *why = WindowsErrorText(GetLastError());
        return false;
    }
    channel_ = std::move(channel);
    return true;
}

QString WorkerProcess::ChildProgressArgument() const {
    return QString::number(channel_ ? reinterpret_cast<quintptr>(channel_->write) : 0);
}

void WorkerProcess::Start(QProcess& process, const QString& program, const QStringList& arguments) {
    process.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments* args) { args->flags |= CREATE_NEW_PROCESS_GROUP; });
    // The workers start one after another on the one thread: the write end
    // is inheritable only while this child is created.
    if (channel_) SetHandleInformation(channel_->write, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    process.start(program, arguments);
    if (!channel_) return;
    SetHandleInformation(channel_->write, HANDLE_FLAG_INHERIT, 0);
    CloseHandle(channel_->write);
    channel_->write = nullptr;
    if (process.state() == QProcess::NotRunning) return;
    if (const HANDLE job = ParentJob(); job != nullptr && process.processId() > 0) {
        const HANDLE child = OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE,
                                         static_cast<DWORD>(process.processId()));
        if (child != nullptr) {
            AssignProcessToJobObject(job, child);
            CloseHandle(child);
        }
    }
    channel_->thread = CreateThread(nullptr, 0, &Channel::ReadLoop, channel_.get(), 0, nullptr);
}

QByteArray WorkerProcess::ReadProgress() {
    if (!channel_) return {};
    std::lock_guard<std::mutex> lock(channel_->mutex);
    channel_->posted = false;
    QByteArray bytes;
    bytes.swap(channel_->pending);
    return bytes;
}

void WorkerProcess::CloseProgressChannel() { channel_.reset(); }

void WorkerProcess::Forward(QProcess& process, int signalNumber) {
    if (signalNumber == SignalWatch::kConsoleEventBase + CTRL_C_EVENT) SendCtrlBreak(process);
}

void WorkerProcess::AskToStop(QProcess& process) { SendCtrlBreak(process); }

bool WorkerProcess::IsStopSignal(int) {
    // A Windows process ends with a status, never by a signal.
    return false;
}

QString WorkerProcess::SignalText(int signalNumber) {
    const char* name = SignalWatch::SignalName(signalNumber);
    if (std::strcmp(name, "a signal") != 0) return QLatin1String(name);
    return QStringLiteral("console event %1").arg(signalNumber - SignalWatch::kConsoleEventBase);
}

// Windows gives a process handles enough for any gang: a worker always starts.
bool WorkerProcess::HasDescriptorsToStart() { return true; }

unsigned long long WorkerProcess::DescriptorLimit() { return 0; }

void WorkerProcess::RaiseDescriptorLimit() {}
