#include "cli/GangWorker.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QJsonDocument>
#include <cerrno>
#include <cstring>

#include "cli/ExitStatus.h"
#include "cli/NativeName.h"
#include "cli/SignalWatch.h"
#include "core/Diagnostics.h"
#include "core/PrintableText.h"
#include "update/UpdateRun.h"

namespace {

constexpr qsizetype kReadChunk = 4096;
// How long a worker that is still running when its parent goes away may
// take to stop the safe way before it is left to its SIGTERM.
constexpr int kStopWaitMs = 60000;
// The descriptors a start opens at once: the progress pipe, QProcess's
// three channels and its start-up pipe, with room to spare.
constexpr int kDescriptorsToStart = 16;

QString SignalText(int signalNumber) {
    const char* name = SignalWatch::SignalName(signalNumber);
    if (std::strcmp(name, "a signal") != 0) return QLatin1String(name);
    return QStringLiteral("signal %1 (%2)")
        .arg(signalNumber)
        .arg(QString::fromLocal8Bit(::strsignal(signalNumber)));
}

}  // namespace

GangWorker::GangWorker(const GangPorts::Port& port, const RunReport& known, QObject* parent)
    : QObject(parent), port_(port), known_(known) {
    known_.comName = port.entry.name();
    known_.devicePath = port.entry.devicePath;
}

GangWorker::~GangWorker() {
    // The gang waits for every worker; this only runs when the parent ends
    // early. SIGTERM lets the child stop the safe way, as a signal would.
    if (state_ == State::Running && process_) {
        ::kill(static_cast<pid_t>(process_->processId()), SIGTERM);
        process_->waitForFinished(kStopWaitMs);
    }
    ClosePipe();
}

bool GangWorker::HasDescriptorsToStart() {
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

void GangWorker::FailToStart(const QString& why) {
    known_.start = QDateTime::currentDateTime();
    Finish(RunReport::Result::WorkerFailed, kExitNotChanged,
           QStringLiteral("could not start its worker: %1; the R/W was not changed").arg(why));
}

void GangWorker::Start(const QString& program, const QStringList& arguments,
                       const QProcessEnvironment& environment) {
    int fds[2] = {-1, -1};
    const int pipeError = ::pipe2(fds, O_CLOEXEC) == 0 ? 0 : errno;
    // Out of descriptors: it waits for another worker to end.
    if (pipeError == EMFILE || pipeError == ENFILE) return;
    started_ = true;
    known_.start = QDateTime::currentDateTime();
    runClock_.start();
    stageClock_.start();
    if (pipeError != 0) {
        Finish(RunReport::Result::WorkerFailed, kExitNotChanged,
               QStringLiteral("could not start its worker: %1; the R/W was not changed")
                   .arg(QString::fromLocal8Bit(std::strerror(pipeError))));
        return;
    }
    progressFd_ = fds[0];
    const int writeFd = fds[1];
    ::fcntl(progressFd_, F_SETFL, ::fcntl(progressFd_, F_GETFL) | O_NONBLOCK);

    process_ = std::make_unique<QProcess>();
    process_->setProcessEnvironment(environment);
    process_->setStandardInputFile(QProcess::nullDevice());
    const pid_t parentPid = ::getpid();
    // Between fork and exec: only async-signal-safe calls.
    process_->setChildProcessModifier([writeFd, parentPid] {
        SignalWatch::RestoreDefaultsInChild();
        // Its own process group: the terminal's signals reach the parent only.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The parent went away before the line above: stop before anything.
        if (::getppid() != parentPid) ::raise(SIGTERM);
        // The one descriptor the worker keeps across exec.
        ::fcntl(writeFd, F_SETFD, 0);
        SignalWatch::BlockSignals(false);
    });
    connect(process_.get(), &QProcess::readyReadStandardOutput, this, &GangWorker::OnStdout);
    connect(process_.get(), &QProcess::readyReadStandardError, this, &GangWorker::OnStderr);
    connect(process_.get(), &QProcess::finished, this, &GangWorker::OnFinished);
    connect(process_.get(), &QProcess::errorOccurred, this, &GangWorker::OnError);

    QStringList all = arguments;
    all << QStringLiteral("--json") << QStringLiteral("-") << QStringLiteral("--progress-fd")
        << QString::number(writeFd) << QStringLiteral("--") << port_.argument;
    state_ = State::Running;
    // No signal between the fork and the child's own dispositions: a signal
    // that comes meanwhile waits, and is forwarded once the child runs.
    SignalWatch::BlockSignals(true);
    process_->start(program, all);
    SignalWatch::BlockSignals(false);
    ::close(writeFd);

    if (state_ == State::Running) {
        qCDebug(lcCli).noquote() << port_.entry.label() << "worker" << process_->processId()
                                 << "started";
        progressNotifier_ = std::make_unique<QSocketNotifier>(progressFd_, QSocketNotifier::Read);
        connect(progressNotifier_.get(), &QSocketNotifier::activated, this,
                &GangWorker::OnProgressReadable);
    }
}

void GangWorker::Signal(int signalNumber) {
    if (firstSignal_ == 0) firstSignal_ = signalNumber;
    if (state_ == State::Waiting) {
        known_.start = QDateTime::currentDateTime();
        Finish(RunReport::Result::Interrupted, kExitInterrupted,
               QStringLiteral("interrupted by %1 before its update started: the R/W was not "
                              "changed")
                   .arg(SignalText(signalNumber)));
        return;
    }
    if (state_ != State::Running || !process_ || process_->processId() <= 0) return;
    ++signalsForwarded_;
    ::kill(static_cast<pid_t>(process_->processId()), signalNumber);
}

void GangWorker::OnProgressReadable() { ReadProgress(); }

void GangWorker::ReadProgress() {
    if (progressFd_ < 0) return;
    char buffer[kReadChunk];
    for (;;) {
        const ssize_t got = ::read(progressFd_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            // The child closed its end (it ended): nothing more will come.
            if (got == 0 && progressNotifier_) progressNotifier_->setEnabled(false);
            return;
        }
        for (ssize_t i = 0; i < got; ++i) {
            const char c = buffer[i];
            if (c != '\n') {
                if (progressLine_.size() > ProgressRecord::kMaxLineBytes) {
                    progressLineTooLong_ = true;
                } else {
                    progressLine_.append(c);
                }
                continue;
            }
            const auto record =
                progressLineTooLong_ ? std::nullopt : ProgressRecord::Parse(progressLine_);
            if (!record) {
                qCDebug(lcCli).noquote() << port_.entry.label() << "progress line refused:"
                                         << PrintableText(QString::fromLatin1(progressLine_));
            }
            progressLine_.clear();
            progressLineTooLong_ = false;
            if (!record) continue;
            if (record->stage != stage_) {
                stage_ = record->stage;
                stageClock_.restart();
            }
            percent_ = record->percent;
            emit progressed(this);
        }
    }
}

void GangWorker::OnStdout() {
    const QByteArray bytes = process_->readAllStandardOutput();
    if (json_.size() + bytes.size() > kMaxJsonBytes) {
        jsonTooLong_ = true;
        return;
    }
    json_ += bytes;
}

void GangWorker::OnStderr() { TakeLogBytes(process_->readAllStandardError()); }

void GangWorker::TakeLogBytes(const QByteArray& bytes) {
    for (const char c : bytes) {
        if (c == '\n') {
            AddLogLine(logLine_);
            logLine_.clear();
            continue;
        }
        // An endless line is cut at the ceiling; its rest starts the next.
        if (logLine_.size() >= kMaxLineBytes) {
            AddLogLine(logLine_);
            logLine_.clear();
        }
        logLine_.append(c);
    }
}

void GangWorker::AddLogLine(const QByteArray& line) {
    if (logBytes_ + line.size() > kMaxLogBytes) {
        ++logLinesLeftOut_;
        return;
    }
    logBytes_ += line.size();
    logLines_ << QString::fromUtf8(line);
}

void GangWorker::ClosePipe() {
    progressNotifier_.reset();
    if (progressFd_ >= 0) ::close(progressFd_);
    progressFd_ = -1;
}

QString GangWorker::AdviceAfter() const {
    const QString rewrite =
        QStringLiteral("nvq-hx08-update --rewrite %1").arg(DisplayFileName(port_.argument));
    if (!AfterProgramMode(stage_)) return QStringLiteral("the R/W was not changed");
    if (known_.mode == QLatin1String("info")) {
        return QStringLiteral(
            "nothing was erased or written; the R/W may sit in its boot program: switch it off "
            "and on");
    }
    if (NeedsRewrite(FlashStepOf(stage_))) {
        return QStringLiteral(
                   "the R/W's firmware may be gone: switch the R/W off and on, then update it "
                   "again with --rewrite: %1")
            .arg(rewrite);
    }
    if (AfterVerify(stage_)) {
        return QStringLiteral(
                   "the flash was written and verified: switch the R/W off and on; if it does "
                   "not answer, update it again with --rewrite: %1")
            .arg(rewrite);
    }
    return QStringLiteral("switch the R/W off and on, then update it again");
}

void GangWorker::OnFinished(int exitCode, QProcess::ExitStatus exitStatus) {
    if (state_ == State::Finished) return;
    qCDebug(lcCli).noquote() << port_.entry.label() << "worker ended"
                             << (exitStatus == QProcess::CrashExit ? "by signal" : "with status")
                             << exitCode << "at stage" << KeyOf(stage_);
    ReadProgress();
    OnStdout();
    OnStderr();
    if (!logLine_.isEmpty()) AddLogLine(logLine_);
    logLine_.clear();
    ClosePipe();

    if (exitStatus == QProcess::NormalExit && !jsonTooLong_) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(json_, &error);
        if (error.error == QJsonParseError::NoError && document.isObject() &&
            document.object().value(QStringLiteral("result")).isString()) {
            report_ = document.object();
            exitStatus_ = exitCode;
            state_ = State::Finished;
            emit finished(this);
            return;
        }
    }

    const QString when = stage_ == RunStage::None
                             ? QStringLiteral("before its run began")
                             : QStringLiteral("during ") + ProgressRecord::TextOf(stage_);
    const bool crashed = exitStatus == QProcess::CrashExit;
    // A child stopped by a second forwarded signal ends at once (status 5,
    // no report), one that had not yet set up its handlers by the signal.
    const bool stoppedBySignal =
        signalsForwarded_ > 0 &&
        ((!crashed && exitCode == kExitInterrupted) ||
         (crashed && (exitCode == SIGINT || exitCode == SIGTERM || exitCode == SIGHUP)));
    if (stoppedBySignal) {
        const QString how = signalsForwarded_ > 1 ? QStringLiteral("stopped at once by a second %1")
                                                  : QStringLiteral("ended by %1");
        Finish(
            RunReport::Result::Interrupted, kExitInterrupted,
            (how + QStringLiteral(" %2: %3")).arg(SignalText(firstSignal_), when, AdviceAfter()));
        return;
    }
    // A worker refuses what it cannot use before it sends anything (its log
    // file, for one) with status 2 and the reason as its last line.
    if (!crashed && exitCode == kExitUsage && !AfterProgramMode(stage_)) {
        QString reason = logLines_.isEmpty() ? QString() : logLines_.last().trimmed();
        const QString program = QStringLiteral("nvq-hx08-update: ");
        if (reason.startsWith(program)) reason = reason.mid(program.size());
        if (reason.isEmpty()) reason = QStringLiteral("its worker refused its command line");
        // Its summary line names no port: this one does.
        Finish(RunReport::Result::UsageError, kExitUsage,
               PrintableText(port_.entry.label()) + QStringLiteral(": ") + reason +
                   QStringLiteral("; the R/W was not changed"));
        return;
    }
    const QString how = crashed
                            ? QStringLiteral("its worker was ended by %1").arg(SignalText(exitCode))
                            : QStringLiteral("its worker exited with status %1").arg(exitCode);
    Finish(RunReport::Result::WorkerFailed,
           AfterProgramMode(stage_) ? kExitFailed : kExitNotChanged,
           QStringLiteral("%1 %2 without its report; %3").arg(how, when, AdviceAfter()));
}

void GangWorker::OnError(QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart || state_ == State::Finished) return;
    ClosePipe();
    Finish(RunReport::Result::WorkerFailed, kExitNotChanged,
           QStringLiteral("could not start its worker: %1; the R/W was not changed")
               .arg(process_->errorString()));
}

void GangWorker::Finish(RunReport::Result result, int status, const QString& detail) {
    RunReport report = known_;
    report.result = result;
    report.exitStatus = status;
    report.detail = detail;
    report.programModeSent = AfterProgramMode(stage_);
    report.failStage = FlashStepOf(stage_);
    report.needsRewrite = report.programModeSent && report.mode != QLatin1String("info") &&
                          NeedsRewrite(report.failStage);
    report.end = QDateTime::currentDateTime();
    report_ = report.ToJson();
    exitStatus_ = status;
    state_ = State::Finished;
    emit finished(this);
}
