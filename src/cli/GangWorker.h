#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <memory>
#include <optional>

#include "cli/GangPorts.h"
#include "cli/ProgressRecord.h"
#include "cli/RunReport.h"
#include "cli/WorkerProcess.h"

// One port of a gang: this program run again for that port alone, as a
// child process. The child is the single-port run, unchanged: its own
// controller, line and event loop, its own time-outs and signal handling, so
// one R/W's fault, hang-up or crash stays inside its process. The parent
// reads three channels:
//  - stdout: the run's JSON object (--json -);
//  - stderr: its log and English messages, kept as lines for the log block;
//  - a pipe passed as --progress-fd: ProgressRecord lines.
// Every byte from the child is bounded: the JSON, each line and the whole
// log have a ceiling, and lines past the log's ceiling are counted, not kept.
//
// The child runs in a process group of its own, so that the terminal's
// Ctrl-C reaches only the parent, which forwards it (Signal): each child
// gets each signal once. It also gets SIGTERM should the parent die, and
// then stops the way a signal stops it (on Windows a Job Object ends it with
// the parent: WorkerProcess).
class GangWorker : public QObject {
    Q_OBJECT
  public:
    enum class State { Waiting, Running, Finished };

    static constexpr qsizetype kMaxJsonBytes = 1 << 20;
    static constexpr qsizetype kMaxLineBytes = 64 * 1024;
    static constexpr qsizetype kMaxLogBytes = 16 << 20;

    // known: what the parent knows of the port's run before it starts (mode,
    // port, image), the ground of the report it writes when the child leaves
    // none.
    GangWorker(const GangPorts::Port& port, const RunReport& known, QObject* parent = nullptr);
    ~GangWorker() override;

    // Runs `program arguments PORT --json - --progress-fd N`. A worker that
    // finds no file descriptors for its channels stays Waiting, to be
    // started again once a running worker has given its own back.
    void Start(const QString& program, const QStringList& arguments,
               const QProcessEnvironment& environment);
    // Ends a waiting worker that cannot be started (no worker runs whose end
    // would free the descriptors it needs): the R/W was not changed.
    void FailToStart(const QString& why);
    // Forwards a signal to the running child; a waiting worker will not start
    // and ends as interrupted (signalNumber names the signal in its report).
    void Signal(int signalNumber);

    State state() const { return state_; }
    // Start was called: the worker held one of the --jobs places.
    bool started() const { return started_; }
    const GangPorts::Port& port() const { return port_; }
    RunStage stage() const { return stage_; }
    int percent() const { return percent_; }
    qint64 stageElapsedMs() const { return stageClock_.isValid() ? stageClock_.elapsed() : 0; }
    qint64 elapsedMs() const { return runClock_.isValid() ? runClock_.elapsed() : 0; }

    // Once finished: the child's JSON object, or the parent's own when the
    // child left none; and the exit status of the port.
    const QJsonObject& report() const { return report_; }
    // The parent's own report when the child left none (it was killed,
    // crashed, could not start, or was stopped before it ran): that run has
    // no record in the history yet, the parent writes it. None when the
    // child reported its end, having recorded the run itself.
    const std::optional<RunReport>& ownReport() const { return ownReport_; }
    int exitStatus() const { return exitStatus_; }
    // The child's log and English lines, as it wrote them to stderr.
    const QStringList& logLines() const { return logLines_; }
    qsizetype logLinesLeftOut() const { return logLinesLeftOut_; }

  signals:
    void progressed(GangWorker* worker);
    void finished(GangWorker* worker);

  private:
    void ReadProgress();
    void OnStdout();
    void OnStderr();
    void TakeLogBytes(const QByteArray& bytes);
    void AddLogLine(const QByteArray& line);
    void OnFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void OnError(QProcess::ProcessError error);
    void ClosePipe();
    // The report of a run whose child left none.
    void Finish(RunReport::Result result, int status, const QString& detail);
    QString AdviceAfter() const;

    GangPorts::Port port_;
    RunReport known_;
    State state_ = State::Waiting;
    bool started_ = false;
    std::unique_ptr<QProcess> process_;
    WorkerProcess plumbing_;
    QByteArray progressLine_;
    bool progressLineTooLong_ = false;
    QByteArray json_;
    bool jsonTooLong_ = false;
    QByteArray logLine_;
    QStringList logLines_;
    qsizetype logBytes_ = 0;
    qsizetype logLinesLeftOut_ = 0;

    RunStage stage_ = RunStage::None;
    int percent_ = 0;
    QElapsedTimer stageClock_;
    QElapsedTimer runClock_;
    int firstSignal_ = 0;
    int signalsForwarded_ = 0;

    QJsonObject report_;
    std::optional<RunReport> ownReport_;
    int exitStatus_ = -1;
};
