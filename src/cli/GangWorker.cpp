/*
 * Runs one child process for one port and turns whatever it leaves behind into a report and an
 * exit status. Start opens the progress channel, connects the process's signals and launches it.
 * While the child runs, its three streams are gathered into bounded buffers, and the progress
 * lines keep stage_ up to date. At the end OnFinished drains those streams and either adopts the
 * child's JSON or has Finish write a report from known_ and the last stage seen. state_ moves from
 * Waiting through Running to Finished, or straight to Finished, and the handlers test it so that a
 * late event does not end the worker twice.
 */
#include "cli/GangWorker.h"

#include <QJsonDocument>
#include <utility>

#include "cli/ExitStatus.h"
#include "cli/NativeName.h"
#include "cli/SignalWatch.h"
#include "core/Diagnostics.h"
#include "core/PrintableText.h"
#include "update/UpdateRun.h"

namespace {

// How long a worker that is still running when its parent goes away may
// take to stop the safe way before it is left to its SIGTERM.
constexpr int kStopWaitMs = 60000;

QString SignalText(int signalNumber) { return WorkerProcess::SignalText(signalNumber); }

}  // namespace

GangWorker::GangWorker(const GangPorts::Port& port, const RunReport& known, QObject* parent)
    : QObject(parent), port_(port), known_(known) {
    // The port's own name and path replace whatever known held, so that a report written here
    // names this port.
    known_.comName = port.entry.name();
    known_.devicePath = port.entry.devicePath;
}

GangWorker::~GangWorker() {
    // The gang waits for every worker; this only runs when the parent ends
    // early. SIGTERM lets the child stop the safe way, as a signal would.
    if (state_ == State::Running && process_) {
        plumbing_.AskToStop(*process_);
        // Blocks for up to a minute. The wait itself can deliver the process's last signals, so
        // OnFinished may run here, while all members are still alive.
        process_->waitForFinished(kStopWaitMs);
    }
    ClosePipe();
}

void GangWorker::FailToStart(const QString& why) {
    // Start may have returned before it set a start time, so the report gets one here. started_
    // stays false.
    known_.start = QDateTime::currentDateTime();
    Finish(RunReport::Result::WorkerFailed, kExitNotChanged,
           QStringLiteral("could not start its worker: %1; the R/W was not changed").arg(why));
}

void GangWorker::Start(const QString& program, const QStringList& arguments,
                       const QProcessEnvironment& environment) {
    QString why;
    bool outOfDescriptors = false;
    // Two kinds of failure: without descriptors nothing is set, so state_ stays Waiting and Start
    // can be called again; any other failure ends the worker below, after it has been counted as
    // started.
    const bool opened = plumbing_.OpenProgressChannel(&why, &outOfDescriptors);
    // Out of descriptors: it waits for another worker to end.
    if (outOfDescriptors) return;
    started_ = true;
    known_.start = QDateTime::currentDateTime();
    runClock_.start();
    stageClock_.start();
    if (!opened) {
        Finish(RunReport::Result::WorkerFailed, kExitNotChanged,
               QStringLiteral("could not start its worker: %1; the R/W was not changed").arg(why));
        return;
    }

    process_ = std::make_unique<QProcess>();
    process_->setProcessEnvironment(environment);
    process_->setStandardInputFile(QProcess::nullDevice());
    // Connected before the launch, so that neither early output nor a failure to start is missed.
    connect(process_.get(), &QProcess::readyReadStandardOutput, this, &GangWorker::OnStdout);
    connect(process_.get(), &QProcess::readyReadStandardError, this, &GangWorker::OnStderr);
    connect(process_.get(), &QProcess::finished, this, &GangWorker::OnFinished);
    connect(process_.get(), &QProcess::errorOccurred, this, &GangWorker::OnError);
    connect(&plumbing_, &WorkerProcess::progressReadable, this, &GangWorker::ReadProgress);

    QStringList all = arguments;
    // The "--" ends the options, so a port argument that begins with a dash is still read as the
    // port.
    all << QStringLiteral("--json") << QStringLiteral("-") << QStringLiteral("--progress-fd")
        << plumbing_.ChildProgressArgument() << QStringLiteral("--") << port_.argument;
    // Set before the launch because OnError may run inside it. A child that cannot start has then
    // already made the state Finished, which the test after the launch sees.
    state_ = State::Running;
    plumbing_.Start(*process_, program, all);
    if (state_ == State::Running) {
        qCDebug(lcCli).noquote() << port_.entry.label() << "worker" << process_->processId()
                                 << "started";
    }
}

void GangWorker::Signal(int signalNumber) {
    // The first signal is kept for the wording of the report; later ones are forwarded but do not
    // replace it.
    if (firstSignal_ == 0) firstSignal_ = signalNumber;
    if (state_ == State::Waiting) {
        known_.start = QDateTime::currentDateTime();
        Finish(RunReport::Result::Interrupted, kExitInterrupted,
               QStringLiteral("interrupted by %1 before its update started: the R/W was not "
                              "changed")
                   .arg(SignalText(signalNumber)));
        return;
    }
    // A signal that finds no process is not counted: OnFinished uses the count to tell a requested
    // stop from a failure.
    if (state_ != State::Running || !process_ || process_->processId() <= 0) return;
    ++signalsForwarded_;
    plumbing_.Forward(*process_, signalNumber);
}

// Reads until the channel has nothing more to give. A line may arrive in pieces, so its beginning
// waits in progressLine_ for the next call.
void GangWorker::ReadProgress() {
    for (;;) {
        const QByteArray bytes = plumbing_.ReadProgress();
        if (bytes.isEmpty()) return;
        for (const char c : bytes) {
            if (c != '\n') {
                // The test comes before the append, so the buffer holds at most kMaxLineBytes + 1
                // bytes. One byte more marks the line, and it is dropped whole at its newline; the
                // next line starts afresh.
                if (progressLine_.size() > ProgressRecord::kMaxLineBytes) {
                    progressLineTooLong_ = true;
                } else {
                    progressLine_.append(c);
                }
                continue;
            }
            const bool tooLong = progressLineTooLong_;
            const QByteArray line = std::exchange(progressLine_, QByteArray());
            progressLineTooLong_ = false;
            if (tooLong) continue;
            // Taken apart at once: GCC 12 takes an optional's members kept
            // across the branches for maybe uninitialised.
            const std::optional<ProgressRecord> parsed = ProgressRecord::Parse(line);
            if (!parsed) {
                qCDebug(lcCli).noquote()
                    << port_.entry.label()
                    << "progress line refused:" << PrintableText(QString::fromLatin1(line));
                continue;
            }
            const ProgressRecord record = *parsed;
            // The clock restarts on a change of stage, not on each record, so records that only
            // raise the percentage leave the stage's elapsed time running.
            if (record.stage != stage_) {
                stage_ = record.stage;
                stageClock_.restart();
            }
            percent_ = record.percent;
            emit progressed(this);
        }
    }
}

void GangWorker::OnStdout() {
    const QByteArray bytes = process_->readAllStandardOutput();
    // Up to 1,048,576 bytes are kept. The chunk that would pass that is dropped and the flag stays
    // set, so OnFinished does not take a JSON text with a gap in it for the report.
    if (json_.size() + bytes.size() > kMaxJsonBytes) {
        jsonTooLong_ = true;
        return;
    }
    json_ += bytes;
}

void GangWorker::OnStderr() { TakeLogBytes(process_->readAllStandardError()); }

// Splits stderr into lines across calls. For example, 65,537 bytes and a newline become one line
// of 65,536 bytes and one of a single byte.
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
    // A line that does not fit adds nothing to logBytes_, so a shorter one after it may still be
    // kept. Lines can therefore be missing from the middle of the log, not just from its end.
    if (logBytes_ + line.size() > kMaxLogBytes) {
        ++logLinesLeftOut_;
        return;
    }
    logBytes_ += line.size();
    logLines_ << QString::fromUtf8(line);
}

void GangWorker::ClosePipe() { plumbing_.CloseProgressChannel(); }

// The advice rests on the last stage the child reported. The order of the tests matters: an info
// run is sorted out before the flash stages, as it erases nothing.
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
    // The last bytes may still be unread when the process ends. They are fetched before anything
    // is decided, since the stage, the JSON and the last log line all count below; the channel is
    // closed after that.
    ReadProgress();
    OnStdout();
    OnStderr();
    if (!logLine_.isEmpty()) AddLogLine(logLine_);
    logLine_.clear();
    ClosePipe();

    // The child's own report counts when it exited normally and left a whole JSON object with a
    // textual result. ownReport_ then stays empty, so the run is not recorded a second time.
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
        signalsForwarded_ > 0 && ((!crashed && exitCode == kExitInterrupted) ||
                                  (crashed && WorkerProcess::IsStopSignal(exitCode)));
    if (stoppedBySignal) {
        const QString how = signalsForwarded_ > 1 ? QStringLiteral("stopped at once by a second %1")
                                                  : QStringLiteral("ended by %1");
        // All three places are filled in one call, so a percent sign in a signal name, stage or
        // file name is not taken for a place marker.
        Finish(
            RunReport::Result::Interrupted, kExitInterrupted,
            (how + QStringLiteral(" %2: %3")).arg(SignalText(firstSignal_), when, AdviceAfter()));
        return;
    }
    // A worker refuses what it cannot use before it sends anything (its log
    // file, for one) with status 2 and the reason as its last line.
    if (!crashed && exitCode == kExitUsage && !AfterProgramMode(stage_)) {
        // The last log line is the reason. "nvq-hx08-update: cannot open x" gives "cannot open x",
        // and the port's label goes in front of it.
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
    // QProcess sends no finished signal after FailedToStart, so the worker has to end here. Other
    // errors, such as a crash, are left to OnFinished.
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
    // A rewrite is called for when program mode was sent, the run was no info run and the flash
    // step reached requires it.
    report.needsRewrite = report.programModeSent && report.mode != QLatin1String("info") &&
                          NeedsRewrite(report.failStage);
    report.end = QDateTime::currentDateTime();
    report_ = report.ToJson();
    ownReport_ = report;
    exitStatus_ = status;
    // State, report and status are all set before the signal goes out, because its receivers read
    // them at once.
    state_ = State::Finished;
    emit finished(this);
}
