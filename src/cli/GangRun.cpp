/*
 * Runs one worker per port from a single parent process and turns their outcomes into one report
 * and one exit status. Run resolves the ports, checks the outputs, access codes and image, then
 * creates the workers and starts as many as the job limit allows. From there the event loop drives
 * it: each finished worker reaches OnFinished, which prints its log, starts the next waiting one
 * and quits the loop after the last. Finish then writes the missing history records, the table,
 * the notes and the JSON. What the gang says goes through the display once the ports are known, so
 * that it does not cut through the live lines.
 */
#include "cli/GangRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "cli/CliText.h"
#include "cli/DiagnosticLines.h"
#include "cli/ExitStatus.h"
#include "cli/GangDisplay.h"
#include "cli/GangPorts.h"
#include "cli/GangReport.h"
#include "cli/GangWorker.h"
#include "cli/NativeName.h"
#include "cli/OutputFile.h"
#include "cli/RunHistory.h"
#include "cli/RunReport.h"
#include "cli/SettingOptions.h"
#include "cli/SignalWatch.h"
#include "cli/WorkerProcess.h"
#include "core/AccessCodes.h"
#include "core/CpuInfo.h"
#include "core/PrintableText.h"
#include "core/SystemErrorText.h"
#include "image/FirmwareVersionText.h"
#include "image/ImageCrc.h"
#include "image/ImageFileCheck.h"
#include "resources/Resources.h"

namespace {

// "1 R/W", "3 R/Ws".
QString Count(int count, const char* thing) {
    return QStringLiteral("%1 %2%3").arg(count).arg(QLatin1String(thing),
                                                    count == 1 ? QString() : QStringLiteral("s"));
}

// There is no Q_OBJECT because OnFinished is connected by member pointer, which needs no slot
// declaration. Members are destroyed in reverse order, so the workers go before display_, which
// holds plain pointers to them.
class GangRun : public QObject {
  public:
    // With "--json -" the JSON has stdout to itself: the workers' log lines move to stderr, so
    // that a program reading stdout gets nothing but JSON.
    GangRun(const CliOptions& options, std::FILE* out, std::FILE* err)
        : options_(options),
          err_(err),
          logOut_(options.jsonPath == QLatin1String("-") ? err : out),
          stdout_(out),
          display_(err, GangDisplay::StyleFor(err)),
          report_(options.all, options.perPortArguments) {}

    int Run();

  private:
    void Print(const QString& text) { display_.Print(err_, {text}); }
    bool OpenOutputs();
    bool CheckImage();
    void PrintStart();
    int FinishEarly(RunReport::Result result, int status, const QString& detail);
    // Appends the record of a port whose worker wrote none; a failure is
    // said on stderr and changes no status (such a run did not end OK).
    void RecordHistory(const RunReport& report);
    void StartWorkers();
    void OnFinished(GangWorker* worker);
    void OnSignal(int signalNumber);
    int Finish();
    bool WriteJson();
    QString WorkerLogPath(const GangPorts::Port& port) const;
    QStringList WorkerArguments(const GangPorts::Port& port) const;

    // A reference, not a copy: the options must outlive the run.
    const CliOptions& options_;
    std::FILE* err_;
    std::FILE* logOut_;
    std::FILE* stdout_;
    GangDisplay display_;
    GangReport report_;
    GangPorts ports_;
    // Opened by OpenOutputs before any worker starts, so that a path that cannot be written stops
    // the gang early; filled and closed by WriteJson at the end.
    OutputFile jsonFile_;
    // What every port's report starts from: mode, image, settings.
    RunReport known_;
    std::vector<std::unique_ptr<GangWorker>> workers_;
    QEventLoop loop_;
    // The places taken, compared with the job limit in StartWorkers.
    int running_ = 0;
    // The workers that have ended, including those that never ran. The event loop ends when this
    // equals the size of workers_.
    int finished_ = 0;
    int signals_ = 0;
    bool starting_ = false;
    bool queuedNoted_ = false;
};

// Named after the port's entry, so COM7 logs to COM7.log in the log directory.
QString GangRun::WorkerLogPath(const GangPorts::Port& port) const {
    return QDir(options_.logDir).filePath(port.entry.name() + QStringLiteral(".log"));
}

bool GangRun::OpenOutputs() {
    // Nothing the gang writes may be what it reads, nor one file twice,
    // checked by the files themselves before any is opened.
    QList<NamedFile> files;
    if (!options_.image.isEmpty()) files << NamedFile{QStringLiteral("--image"), options_.image};
    if (!options_.jsonPath.isEmpty() && options_.jsonPath != QLatin1String("-"))
        files << NamedFile{QStringLiteral("--json"), options_.jsonPath};
    if (!options_.logDir.isEmpty()) {
        for (const GangPorts::Port& port : ports_.ports())
            files << NamedFile{QStringLiteral("--log-dir"), WorkerLogPath(port)};
    }
    // This has to come before the JSON file is opened below: opening truncates it, and if it were
    // also the image, the image would be gone before it was read.
    if (const auto same = SameFileError(files)) {
        Print(QStringLiteral("%1: %2").arg(QLatin1String(kProgram), *same));
        return false;
    }
    if (!options_.logDir.isEmpty()) {
        // A worker would refuse a link planted where its log goes; said
        // here, before any R/W is sent anything.
        for (const GangPorts::Port& port : ports_.ports()) {
            const QString log = WorkerLogPath(port);
            if (QFileInfo(log).isSymLink()) {
                Print(QStringLiteral("%1: %2 is a symbolic link: not followed; remove it or give "
                                     "another --log-dir")
                          .arg(QLatin1String(kProgram), DisplayFileName(log)));
                return false;
            }
        }
        // mkpath also succeeds when the directory already exists, so a log directory can be used
        // again.
        if (!QDir().mkpath(options_.logDir)) {
            Print(QStringLiteral("%1: cannot create the log directory %2")
                      .arg(QLatin1String(kProgram), DisplayFileName(options_.logDir)));
            return false;
        }
    }
    QString error;
    if (!options_.jsonPath.isEmpty() && options_.jsonPath != QLatin1String("-") &&
        !jsonFile_.Open(options_.jsonPath, OutputFile::Mode::Truncate, &error)) {
        Print(QStringLiteral("%1: cannot write the JSON file: %2")
                  .arg(QLatin1String(kProgram), error));
        return false;
    }
    return true;
}

// The image every worker is going to load, checked once here, so that a
// file that cannot be used stops the gang before any worker starts.
bool GangRun::CheckImage() {
    const CpuInfo cpu = CpuInfoFor(options_.option.fCPUType, options_.option.fROMSize);
    RomImage image;
    // UserAreaEnd is the last address of the area and not the one after it, hence the + 1: an area
    // from 0x100 to 0x1FF takes 0x100 bytes.
    image.InitImageBuffer(cpu.UserAreaEnd - cpu.UserAreaStart + 1);
    // Loaded in either case. Without --image this is the image described in the reports; with
    // --image the file check below receives the buffer with the carried image already in it.
    image.LoadEmbedded(LoadResource(kHexData1));
    if (options_.image.isEmpty()) {
        known_.imageSource = QStringLiteral("carried");
        known_.imageCrc = CalcImageCrc(image, cpu);
        known_.imageVersion = FindFirmwareVersion(image, cpu);
        return true;
    }
    known_.imageSource = QStringLiteral("file");
    known_.imagePath = options_.image;
    const CheckedImage checked = CheckImageFileLoad(options_.image, image, cpu);
    LoadReport load = checked.report;
    load.shownName = DisplayFileName(options_.image);
    // The warnings are printed before the verdict is looked at, so a refused file shows them too,
    // above the reason for its refusal.
    for (const ImageWarning& warning : load.warnings)
        Print(QStringLiteral("%1: %2").arg(QLatin1String(kProgram), load.WarningText(warning)));
    if (load.warningsLeftOut > 0) {
        Print(QStringLiteral("%1: %2: %3 more warnings left out")
                  .arg(QLatin1String(kProgram), load.ShownName())
                  .arg(load.warningsLeftOut));
    }
    if (!load.accepted) {
        Print(QStringLiteral("%1: %2").arg(QLatin1String(kProgram), load.RefusalText()));
        return false;
    }
    // Set only for an accepted file. After a refusal the reports still name the source and the
    // path, but carry no CRC or version from here.
    known_.imageCrc = load.crc;
    known_.imageVersion = load.version;
    return true;
}

void GangRun::PrintStart() {
    for (const QString& note : ports_.sameDeviceNotes())
        Print(QStringLiteral("%1: %2: searched once").arg(QLatin1String(kProgram), note));
    QStringList labels;
    for (const GangPorts::Port& port : ports_.ports()) labels << PrintableText(port.entry.label());
    const int count = static_cast<int>(ports_.ports().size());
    // The number announced is what can really run together: 4 jobs for 2 ports gives 2, and a job
    // count of 0 means no limit, so all ports at once.
    const int atOnce = options_.jobs > 0 ? std::min(options_.jobs, count) : count;
    QString what;
    if (options_.all) {
        what = QStringLiteral("searching %1 for R/Ws").arg(Count(count, "port"));
    } else if (options_.mode == CliOptions::Mode::Info) {
        what = QStringLiteral("identifying %1").arg(Count(count, "R/W"));
    } else {
        what = QStringLiteral("updating %1").arg(Count(count, "R/W"));
        if (options_.rewrite) what += QStringLiteral(" in re-write mode");
    }
    QString line = QStringLiteral("%1: %2, %3 at a time: %4")
                       .arg(QLatin1String(kProgram), what)
                       .arg(atOnce)
                       .arg(labels.join(QStringLiteral(", ")));
    if (options_.mode == CliOptions::Mode::Info) {
        line += QStringLiteral("; nothing is erased or written");
    } else {
        const QString image =
            known_.imageSource == QLatin1String("file")
                ? QStringLiteral("image %1").arg(DisplayFileName(known_.imagePath))
                : QStringLiteral("the carried image");
        line += QStringLiteral("; %1: CRC %2, version %3")
                    .arg(image, Hex4(known_.imageCrc.value_or(0)),
                         known_.imageVersion.isEmpty() ? QStringLiteral("(none found)")
                                                       : known_.imageVersion);
    }
    Print(line);
}

// Stopped before any worker started: every port gets the same report.
int GangRun::FinishEarly(RunReport::Result result, int status, const QString& detail) {
    std::vector<RunReport> reports;
    for (const GangPorts::Port& port : ports_.ports()) {
        RunReport report = known_;
        report.comName = port.entry.name();
        report.devicePath = port.entry.devicePath;
        report.result = result;
        report.exitStatus = status;
        report.detail = detail;
        report.start = report.end = QDateTime::currentDateTime();
        // The stage is None because no worker ran. The status and detail are the same for each
        // port, so the JSON has an object per port here as it does after a full run.
        report_.Add({report.ToJson(), status, RunStage::None, port.argument});
        reports.push_back(report);
    }
    Print(QStringLiteral("%1: %2").arg(QLatin1String(kProgram), detail));
    // No worker ran: each port's run is recorded here, as a run of one port
    // stopped for the same reason records itself.
    for (const RunReport& report : reports) RecordHistory(report);
    // The outcome of the write does not change the status, which goes on naming the reason for the
    // stop.
    WriteJson();
    return status;
}

// The options shared by the workers come first, then what differs per port: its resolved entry
// and, with --log-dir, its own log file.
QStringList GangRun::WorkerArguments(const GangPorts::Port& port) const {
    QStringList arguments = options_.perPortArguments;
    // The worker opens the port resolved here, with the same COM name, also
    // for a path that this process added to its COM map.
    arguments << QStringLiteral("--port-entry") << WorkerPortEntry::Text(port.entry);
    if (!options_.logDir.isEmpty()) arguments << QStringLiteral("--log") << WorkerLogPath(port);
    return arguments;
}

// Fills the free places from the front of the list. It is called once by Run and again after each
// worker that ends, so it must cope with being entered at any point of the run and picks up only
// workers still Waiting.
void GangRun::StartWorkers() {
    const int limit = options_.jobs > 0 ? options_.jobs : static_cast<int>(workers_.size());
    // After a signal nothing new starts, also before its notice arrived.
    if (signals_ > 0 || SignalWatch::Received()) return;
    // A worker that ends while this loop starts others (one that cannot
    // start at all) must not start a second loop inside it.
    if (starting_) return;
    starting_ = true;
    const QString program = QCoreApplication::applicationFilePath();
    for (const auto& worker : workers_) {
        // Tested anew for each worker, since the count changes as the loop goes on.
        if (running_ >= limit) break;
        if (worker->state() != GangWorker::State::Waiting) continue;
        if (WorkerProcess::HasDescriptorsToStart()) {
            ++running_;
            worker->Start(program, WorkerArguments(worker->port()),
                          QProcessEnvironment::systemEnvironment());
            // Start may already have ended the worker. Its end is shown by OnFinished, so only one
            // that is really running is announced as started.
            if (worker->state() == GangWorker::State::Running) display_.Started(worker.get());
            if (worker->state() != GangWorker::State::Waiting) continue;
            // Still Waiting after Start: the worker did not get going, so its place is given back
            // and it can be tried again. It is then treated like a shortage of descriptors.
            --running_;
        }
        // Out of file descriptors: the ports left wait for a running worker
        // to end and give its own back. With none running, none ever will.
        if (running_ > 0) {
            // The note is printed once per run, though each later call may meet the same shortage.
            if (!queuedNoted_) {
                queuedNoted_ = true;
                Print(QStringLiteral("%1: no more file descriptors (limit %2) to start another "
                                     "worker: the ports left wait for a running one to end")
                          .arg(QLatin1String(kProgram))
                          .arg(WorkerProcess::DescriptorLimit()));
            }
            break;
        }
        // Left Waiting, this port would keep finished_ below the number of workers, and with
        // nothing running the loop would never quit. The for loop then goes on to the next worker,
        // which is tried in its own right.
        worker->FailToStart(QStringLiteral("this process may open no more files (limit %1)")
                                .arg(WorkerProcess::DescriptorLimit()));
    }
    starting_ = false;
}

void GangRun::OnFinished(GangWorker* worker) {
    if (worker->state() != GangWorker::State::Finished) return;
    // A worker that never ran held no place.
    if (worker->started()) --running_;
    ++finished_;
    QStringList block;
    const QString prefix = worker->port().entry.name() + QStringLiteral(": ");
    // Trimming takes the blank after the prefix off an empty log line, which becomes "COM7:".
    for (const QString& line : worker->logLines()) block << (prefix + line).trimmed();
    if (worker->logLinesLeftOut() > 0) {
        // Shifting right by 20 divides by 1048576 and so turns bytes into MiB: 4194304 bytes would
        // show as 4.
        block << prefix + QStringLiteral("... %1 more lines left out (the log exceeded %2 MiB)")
                              .arg(worker->logLinesLeftOut())
                              .arg(GangWorker::kMaxLogBytes >> 20);
    }
    // Each worker's log is printed in one piece at its end, so the lines of ports running side by
    // side do not mix.
    if (!block.isEmpty()) display_.Print(logOut_, block);
    display_.Finished(worker);
    StartWorkers();
    // Tested after StartWorkers, which can itself end workers that fail to start; their OnFinished
    // calls run inside it and are counted by now.
    if (finished_ == static_cast<int>(workers_.size())) loop_.quit();
}

void GangRun::OnSignal(int signalNumber) {
    // Raised before anything else, because StartWorkers refuses to start a worker once this is
    // above zero. The count also tells the first signal from a repeated one.
    ++signals_;
    const QString name = QLatin1String(SignalWatch::SignalName(signalNumber));
    if (signals_ == 1) {
        Print(QStringLiteral("%1: %2: stopping every update the safe way: each R/W finishes the "
                             "exchange under way and is sent nothing more; ports not started "
                             "are left alone. A second signal stops them at once.")
                  .arg(QLatin1String(kProgram), name));
    } else {
        Print(QStringLiteral("%1: %2 again: every worker stops at once.")
                  .arg(QLatin1String(kProgram), name));
    }
    // Goes to the waiting workers as well as the running ones. StartWorkers will not start them
    // any more, so they too have to hear of the signal to come to an end.
    for (const auto& worker : workers_) worker->Signal(signalNumber);
}

bool GangRun::WriteJson() {
    // True means that nothing failed, which includes the case that no JSON was asked for.
    if (options_.jsonPath.isEmpty()) return true;
    const QByteArray json = QJsonDocument(report_.ToJson()).toJson(QJsonDocument::Indented);
    if (options_.jsonPath == QLatin1String("-")) {
        // Both the count and the flush are checked: stdout may be buffered, and a full disk or a
        // closed pipe can then show up only when the buffer is flushed.
        const bool written = std::fwrite(json.constData(), 1, static_cast<size_t>(json.size()),
                                         stdout_) == static_cast<size_t>(json.size()) &&
                             std::fflush(stdout_) == 0;
        if (!written) {
            Print(QStringLiteral("%1: cannot write the JSON to stdout: %2")
                      .arg(QLatin1String(kProgram), SystemErrorText(errno)));
        }
        return written;
    }
    if (!jsonFile_.isOpen()) return true;
    jsonFile_.Write(json);
    // The result is taken from Close, after the last bytes were handed over, and not from Write.
    if (jsonFile_.Close()) return true;
    Print(QStringLiteral("%1: cannot write the JSON file %2: %3")
              .arg(QLatin1String(kProgram), jsonFile_.shownName(), jsonFile_.failure()));
    return false;
}

void GangRun::RecordHistory(const RunReport& report) {
    QString error;
    if (RunHistory::Append(options_.historyDb, report, &error)) return;
    Print(QStringLiteral("%1: %2: the run was not recorded in the history: %3")
              .arg(QLatin1String(kProgram), PrintableText(report.comName), error));
}

int GangRun::Finish() {
    // The live lines have to be gone before the history messages and the table are printed, or
    // they would stand among them.
    display_.Close();
    // A worker that ended without its report (killed, crashed, never
    // started) wrote no record: the parent writes it, with the stage its
    // last progress record named. Only now that every worker has ended: a
    // write that waits on the database must not hold up the reading of a
    // running worker's channels.
    for (const auto& worker : workers_) {
        if (worker->ownReport()) RecordHistory(*worker->ownReport());
    }
    for (const auto& worker : workers_) {
        report_.Add(
            {worker->report(), worker->exitStatus(), worker->stage(), worker->port().argument});
    }
    // The empty string puts a blank line between what the run printed and the table; another one
    // separates the table from the notes.
    QStringList lines{QString()};
    const QStringList table = report_.TableLines();
    if (!table.isEmpty()) lines << table << QString();
    lines << report_.NoteLines();
    display_.Print(err_, lines);
    int status = report_.ExitStatus();
    // WriteJson stands first in the condition so that it runs whatever the status is. Its failure
    // replaces only a status of 0, which becomes 6; a gang that ended with 1 keeps its 1, as that
    // says more.
    if (!WriteJson() && status == kExitOk) {
        status = kExitRecordNotWritten;
        Print(QStringLiteral("%1: every R/W ended OK, but the record could not be written whole "
                             "(status %2)")
                  .arg(QLatin1String(kProgram))
                  .arg(kExitRecordNotWritten));
    }
    return status;
}

int GangRun::Run() {
    // Set up before the ports are resolved, so that a signal during the checks is noticed too. No
    // worker exists yet at that time, and StartWorkers then finds the signal and starts nothing.
    SignalWatch signalWatch([this](int signalNumber) { OnSignal(signalNumber); }, nullptr);
    const DiagnosticLines diagnostics(options_.debug, [this](const QString& line) { Print(line); });
    WorkerProcess::RaiseDescriptorLimit();

    if (options_.all) {
        ports_ = GangPorts::FromMap(ComMap::FromSystem());
    } else {
        QString error;
        const auto named = GangPorts::FromArguments(options_.ports, &error);
        if (!named) {
            // Written straight to the stream, as the display has no workers and no lines yet.
            std::fprintf(err_, "%s: %s\nTry '%s --help' for more.\n", kProgram,
                         error.toUtf8().constData(), kProgram);
            return kExitUsage;
        }
        ports_ = *named;
    }
    if (!OpenOutputs()) return kExitUsage;

    known_.mode =
        options_.mode == CliOptions::Mode::Info ? QStringLiteral("info") : QStringLiteral("update");
    known_.settings = SettingsJson(options_.option, options_.main);
    try {
        // The codes returned are not kept. The call is made for its exception, so that unusable
        // codes stop the gang here once instead of in each worker.
        AccessCodes::FromSources(options_.codesFile);
    } catch (const AccessCodeError& error) {
        return FinishEarly(RunReport::Result::UsageError, kExitUsage,
                           QString::fromUtf8(error.what()));
    }
    if (options_.mode == CliOptions::Mode::Info) {
        known_.imageSource.clear();
    } else if (!CheckImage()) {
        return FinishEarly(RunReport::Result::ImageRefused, kExitImageRefused,
                           QStringLiteral("the image file was refused; nothing was sent to any "
                                          "R/W"));
    }
    if (ports_.ports().isEmpty()) {
        Print(QStringLiteral("%1: the COM map holds no port to search; --list-ports lists them")
                  .arg(QLatin1String(kProgram)));
        // The report has no ports, so a JSON output gets an empty array. The status is the one
        // MostSevere gives for an empty list.
        WriteJson();
        return kExitNotChanged;
    }
    PrintStart();

    QList<GangWorker*> shown;
    for (const GangPorts::Port& port : ports_.ports()) {
        // All workers are created and connected before the first one starts. One can end inside
        // StartWorkers, and OnFinished compares its count with the size of workers_: with a list
        // still growing, it would take the run for finished too early.
        workers_.push_back(std::make_unique<GangWorker>(port, known_));
        GangWorker* worker = workers_.back().get();
        connect(worker, &GangWorker::progressed, &display_, &GangDisplay::Progressed);
        connect(worker, &GangWorker::finished, this, &GangRun::OnFinished);
        shown << worker;
    }
    display_.SetWorkers(shown);
    StartWorkers();
    // A quit called before exec has no effect on a QEventLoop. If the last worker ended inside
    // StartWorkers, entering the loop now would wait for an end that has already passed.
    if (finished_ < static_cast<int>(workers_.size())) loop_.exec();
    return Finish();
}

}  // namespace

// The run lives on this stack frame, and Run returns only after its event loop has ended, so
// options and both streams need to stay valid just for the length of this call.
int RunGang(const CliOptions& options, std::FILE* out, std::FILE* err) {
    GangRun run(options, out, err);
    return run.Run();
}
