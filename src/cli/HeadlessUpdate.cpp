/*
 * Carries out one run on one R/W without a window, from opening the output files to the exit
 * status. Run builds the log, controller and view on one another, loads the image where the mode
 * needs one, and hands over to Update. Update searches for the R/W and then identifies it, reads
 * its flash or writes the image. However the work ends, one of the finishing methods puts the
 * outcome into words and passes it to Finish, which prints the summary, writes the records and
 * settles the status. A signal can come at any point: OnSignal notes it in interrupted_ and uses
 * phase_ to decide how the line stops, and the steps test the flag before they go on.
 */
#include "cli/HeadlessUpdate.h"

#include <QDir>
#include <QJsonDocument>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "cli/CliText.h"
#include "cli/DiagnosticLines.h"
#include "cli/ExitStatus.h"
#include "cli/LogFile.h"
#include "cli/NativeName.h"
#include "cli/OutputFile.h"
#include "cli/ProgressBar.h"
#include "cli/RewriteCommand.h"
#include "cli/RunHistory.h"
#include "cli/RunReport.h"
#include "cli/SettingOptions.h"
#include "cli/SignalWatch.h"
#include "cli/TerminalMemo.h"
#include "cli/TerminalView.h"
#include "cli/WorkerProgress.h"
#include "controller/TFlashWrRXCont.h"
#include "core/AccessCodes.h"
#include "core/PrintableText.h"
#include "core/SystemErrorText.h"
#include "detect/RWDetection.h"
#include "image/FirmwareVersionText.h"
#include "image/ImageCrc.h"
#include "image/ImageFileCheck.h"
#include "image/ImageFileSave.h"
#include "image/ImageWriter.h"
#include "resources/Resources.h"
#include "rwproto/FactoryData.h"
#include "serial/WireRecorder.h"
#include "update/IdentifyRun.h"
#include "update/ReadRun.h"
#include "update/UpdateRun.h"

namespace {

// Given to SignalWatch before any work starts, so the one text has to fit every moment of the run;
// hence its "if".
const char kSecondSignalText[] =
    "nvq-hx08-update: a second signal: stopped at once. If the R/W was being updated, "
    "switch it off and on, then update it again with --rewrite.\n";

using Result = RunReport::Result;

// Run calls this twice, since the window's log and the controller's log are separate objects with
// flags of their own.
void ApplyDisplayFlags(const CliOptions& options, Log& log) {
    log.flags().fDispDebugInfo = options.debug ? 1 : 0;
    log.flags().fDispTxInfo = options.tx ? 1 : 0;
    log.flags().fDispRecInfo = options.rx ? 1 : 0;
}

// One run of the front end, from the image to the summary line.
class HeadlessRun {
  public:
    // With --json - stdout is left to the JSON and the log lines move to err. A progress
    // descriptor of 0 or more makes this run a gang's worker: its bar stays silent and the
    // progress goes to the parent.
    HeadlessRun(const CliOptions& options, std::FILE* out, std::FILE* err)
        : options_(options),
          err_(err),
          logOut_(options.jsonPath == QLatin1String("-") ? err : out),
          jsonToStdout_(options.jsonPath == QLatin1String("-")),
          stdout_(out),
          progress_(err, options.progressFd >= 0 ? ProgressBar::Style::Silent
                                                 : ProgressBar::StyleFor(err)),
          logFile_(err) {
        if (options.progressFd >= 0) worker_ = std::make_unique<WorkerProgress>(options.progressFd);
    }

    int Run();

  private:
    // Where the work is: it decides how a signal stops it.
    enum class Phase { Preparing, Search, Run, Done };

    // False ends the run with the usage status before Finish is reached, so such a run leaves
    // neither a JSON record nor a history entry.
    bool OpenOutputs();
    // The JSON record, to its file or stdout; false (said on stderr) when
    // it could not be written.
    bool WriteJson();
    int Update();
    bool LoadImage();
    void OnSignal(int signalNumber);
    QString RewriteCommand() const;
    // How far an interrupted update got: not past the verify, verified (the
    // flash holds the image), or all done with the new firmware answering.
    enum class Reached { Before, Verified, Updated };

    // All the other Finish methods end here. The status it returns can differ from the one passed
    // in, because a record that was not written changes an OK.
    int Finish(Result result, int status, const QString& detail);
    int FinishInterrupted(Reached reached);
    int FinishRun(const UpdateRun& run, bool ok);
    int FinishCodeRefused();
    QString IdCheckAdvice(const UpdateRun& run);
    int FinishDetection(int found, RWDetection::ModelAnswer model);
    int Identify();
    // --skip-current, --refuse-older: the run's end when the versions decide
    // it, before anything is sent; none when the update goes on.
    std::optional<int> CheckVersions();
    // The R/W's fingerprint for the history, read with the read-only
    // maintenance command while its firmware answers.
    void ReadFingerprint();
    // Appends the run's record; false (said on stderr) when it could not be
    // written.
    bool RecordHistory();
    int FinishIdentify(const IdentifyRun& run, bool ok);
    int FinishPortNotOpened();
    int ReadFirmware();
    int FinishRead(const ReadRun& run, bool ok);
    // The end of an --info or --read run that failed with the flash
    // untouched: what went wrong, then the line's failure and whether the
    // firmware came back.
    int FinishUnchanged(QStringList what, const QString& lineError, bool firmwareAnswered);
    // The S0 header of a file read from the R/W: its model and ROM version.
    QByteArray FileHeader() const;
    // --backup / --backup-dir: the file the flash is saved to before the
    // erase; the hook of the update run that saves it.
    QString BackupPath() const;
    bool SaveBackup(std::span<const uint8_t> userArea, uint32_t start);
    QString BackupFailure(const UpdateRun& run) const;
    void Print(const QString& text);
    void WarnAboutSettings();
    QJsonObject SettingsJson() const;

    // Held by reference, like the streams below: the caller's options must outlive the run.
    const CliOptions& options_;
    std::FILE* err_;
    std::FILE* logOut_;
    bool jsonToStdout_;
    std::FILE* stdout_;
    ProgressBar progress_;
    LogFile logFile_;
    OutputFile jsonFile_;
    RunReport report_;
    // Set just before each kind of work starts, because OnSignal may read it at any time after
    // that.
    Phase phase_ = Phase::Preparing;
    // Set by OnSignal and not cleared again. It also catches a signal that arrives during a step
    // which then ends well.
    bool interrupted_ = false;

    std::unique_ptr<DiagnosticLines> diagnostics_;
    // A worker of a gang: where its parent reads the progress.
    std::unique_ptr<WorkerProgress> worker_;
    // Each of these is built on earlier ones: the log and the controller on the memo, the view on
    // the controller. Members are destroyed in reverse order, so keeping this order means that
    // none outlives what it points to.
    std::unique_ptr<TerminalMemo> memo_;
    std::unique_ptr<Log> windowLog_;
    std::unique_ptr<TFlashWrRXCont> cont_;
    std::unique_ptr<TerminalView> view_;
    OPTION_DATA windowOption_;
    MainSettings settings_;
    QString backupError_;  // why the backup file could not be written
};

// Until the view exists, text goes straight to err and the log file. This lets errors from the
// first steps of Run, and a Finish that comes that early, be shown.
void HeadlessRun::Print(const QString& text) {
    if (view_) {
        view_->Print(text);
        return;
    }
    std::fprintf(err_, "%s\n", text.toUtf8().constData());
    std::fflush(err_);
    logFile_.Write(text);
}

void HeadlessRun::WarnAboutSettings() {
    const CpuInfo cpu = CpuInfoFor(windowOption_.fCPUType, windowOption_.fROMSize);
    // The end address is part of the area, hence the + 1: an area from 0xFFFF0000 to 0xFFFFFFFF
    // has 65,536 bytes. A listed "64K" gives 64 * 1024, the same, and stays quiet; a listed "48K"
    // gives 49,152 and would bring the warning.
    const uint32_t areaBytes = cpu.UserAreaEnd - cpu.UserAreaStart + 1;
    const QString listed = RomSizeName(windowOption_.fROMSize);
    // Entries of the list without a user area of their own take the 64K one.
    if (listed.endsWith(QLatin1Char('K')) && listed.chopped(1).toUInt() * 1024u != areaBytes) {
        Print(QStringLiteral("nvq-hx08-update: warning: the ROM size %1 has no user area of its "
                             "own; the update uses %2 bytes from 0x%3")
                  .arg(listed)
                  .arg(areaBytes)
                  .arg(cpu.UserAreaStart, 8, 16, QLatin1Char('0')));
    }
    // Compared with the defaults of a fresh OPTION_DATA, so a run that leaves these options alone
    // gets no warning.
    if (windowOption_.fCPUType == kCpuRX231 && (windowOption_.freq != OPTION_DATA{}.freq ||
                                                windowOption_.teibai1 != OPTION_DATA{}.teibai1 ||
                                                windowOption_.teibai2 != OPTION_DATA{}.teibai2)) {
        Print(
            QStringLiteral("nvq-hx08-update: warning: the RX231 runs its boot program on its "
                           "own oscillator: it is sent frequency 0 and the ratios 2 and 1, "
                           "whatever --freq, --ratio1 and --ratio2 say"));
    }
}

// The :: picks the free function; without it the name would mean this member.
QJsonObject HeadlessRun::SettingsJson() const { return ::SettingsJson(windowOption_, settings_); }

bool HeadlessRun::OpenOutputs() {
    // Nothing the run writes may be what it reads, nor one file twice:
    // checked by the files themselves before any of them is opened, so that
    // the image is never truncated.
    QList<NamedFile> files;
    if (!options_.image.isEmpty()) files << NamedFile{QStringLiteral("--image"), options_.image};
    if (!options_.read.readPath.isEmpty())
        files << NamedFile{QStringLiteral("--read"), options_.read.readPath};
    if (!options_.read.backupPath.isEmpty())
        files << NamedFile{QStringLiteral("--backup"), options_.read.backupPath};
    // "--json -" names stdout, not a file, so it takes no part in the comparison.
    if (!options_.jsonPath.isEmpty() && !jsonToStdout_)
        files << NamedFile{QStringLiteral("--json"), options_.jsonPath};
    if (!options_.logPath.isEmpty()) files << NamedFile{QStringLiteral("--log"), options_.logPath};
    if (!options_.field.wireTracePath.isEmpty())
        files << NamedFile{QStringLiteral("--wire-trace"), options_.field.wireTracePath};
    if (const auto same = SameFileError(files)) {
        Print(QStringLiteral("nvq-hx08-update: ") + *same);
        return false;
    }
    QString error;
    // The log is opened before the JSON file, so a JSON file that cannot be opened is reported
    // with the log already open. The --read and --backup files are compared above but not opened
    // here; they are written once their data has been read.
    if (!options_.logPath.isEmpty() && !logFile_.Open(options_.logPath, &error)) {
        Print(QStringLiteral("nvq-hx08-update: ") + error);
        return false;
    }
    // Opened now, so that a JSON file that cannot be written stops the run
    // before anything is sent.
    if (!options_.jsonPath.isEmpty() && !jsonToStdout_ &&
        !jsonFile_.Open(options_.jsonPath, OutputFile::Mode::Truncate, &error)) {
        Print(QStringLiteral("nvq-hx08-update: cannot write the JSON file: ") + error);
        return false;
    }
    return true;
}

// Finish calls this last, when the report holds its result, its end time and the status known so
// far.
bool HeadlessRun::WriteJson() {
    const QByteArray json = QJsonDocument(report_.ToJson()).toJson(QJsonDocument::Indented);
    if (jsonToStdout_) {
        // The flush is checked as well as the count: stdout is buffered, so a full disk may not
        // show until the bytes are pushed out.
        const bool written = std::fwrite(json.constData(), 1, static_cast<size_t>(json.size()),
                                         stdout_) == static_cast<size_t>(json.size()) &&
                             std::fflush(stdout_) == 0;
        if (!written) {
            Print(QStringLiteral("nvq-hx08-update: cannot write the JSON to stdout: %1")
                      .arg(SystemErrorText(errno)));
        }
        return written;
    }
    if (!jsonFile_.isOpen()) return true;
    jsonFile_.Write(json);
    // The result of Close decides, not that of Write, so a failure that shows up late still
    // counts.
    if (jsonFile_.Close()) return true;
    Print(QStringLiteral("nvq-hx08-update: cannot write the JSON file %1: %2")
              .arg(jsonFile_.shownName(), jsonFile_.failure()));
    return false;
}

void HeadlessRun::OnSignal(int signalNumber) {
    // The flag comes first, ahead of the test for the controller. A signal during the preparations
    // has no line to stop, and Update finds it before the search.
    interrupted_ = true;
    if (view_) view_->setInterrupted(true);
    if (!cont_) return;
    const QString name = QLatin1String(SignalWatch::SignalName(signalNumber));
    if (phase_ == Phase::Search) {
        // The search only reads: stop at once.
        cont_->link.RequestStop();
        Print(QStringLiteral("nvq-hx08-update: %1: stopping the search").arg(name));
    } else if (phase_ == Phase::Run) {
        // The R/W may be changing: let the exchange under way end whole and
        // send nothing more.
        cont_->link.RequestStopBeforeNextFrame();
        Print(QStringLiteral("nvq-hx08-update: %1: finishing the exchange under way, then "
                             "sending nothing more")
                  .arg(name));
    }
}

QString HeadlessRun::RewriteCommand() const {
    // The port as the user gave it comes first, so that the command can be repeated as typed. A
    // search over every port has none, and the name of the port found stands in.
    const QString port = options_.port ? options_.port->text() : report_.comName;
    return ::RewriteCommand(options_.perPortArguments, {port});
}

int HeadlessRun::Finish(Result result, int status, const QString& detail) {
    // From here on a signal no longer touches the line or prints anything, because OnSignal acts
    // in the Search and Run phases.
    phase_ = Phase::Done;
    report_.result = result;
    report_.detail = detail;
    report_.end = QDateTime::currentDateTime();
    // The summary is printed before the log file closes, so that the log ends with it. The file is
    // closed before its failure is asked for, as closing can bring out a late write error.
    Print(report_.SummaryLine());
    logFile_.Close();
    // A run that ended OK but whose record is not whole has a status of
    // its own: a production line must not file it as recorded.
    if (status == kExitOk && logFile_.failed()) status = kExitRecordNotWritten;
    report_.exitStatus = status;
    // A record the history cannot take changes nothing the run did: only an
    // OK run's status becomes "not recorded".
    if (!RecordHistory() && status == kExitOk) {
        // RecordHistory stands first in the test so that it runs whatever the status is; with the
        // two sides swapped, failed runs would not be recorded. It also runs before the JSON is
        // written, so the JSON shows the status as the history left it.
        status = kExitRecordNotWritten;
        report_.exitStatus = status;
    }
    // Held in a variable so that the JSON is written for failed runs too. A failure here changes
    // just the returned status: the record that could not be written cannot tell of it.
    const bool jsonWritten = options_.jsonPath.isEmpty() || WriteJson();
    if (status == kExitOk && !jsonWritten) status = kExitRecordNotWritten;
    if (status == kExitRecordNotWritten) {
        Print(QStringLiteral("nvq-hx08-update: the %1 ended OK, but its record could not be "
                             "written whole (status %2)")
                  .arg(report_.mode == QLatin1String("info") ? QStringLiteral("identification")
                                                             : QStringLiteral("update"))
                  .arg(kExitRecordNotWritten));
    }
    return status;
}

// Goes from the least changed to the most: not yet in program mode, a run that does not write,
// then an update by how far it got. The callers must have filled in programModeSent, step and
// failStage first. The calls Update makes before a run has started count on programModeSent still
// being unset.
int HeadlessRun::FinishInterrupted(Reached reached) {
    const QString name = QLatin1String(SignalWatch::SignalName(SignalWatch::FirstSignal()));
    if (!report_.programModeSent) {
        return Finish(Result::Interrupted, kExitInterrupted,
                      QStringLiteral("interrupted by %1 before the R/W was switched to program "
                                     "mode: the R/W was not changed")
                          .arg(name));
    }
    if (report_.mode == QLatin1String("info") || report_.mode == QLatin1String("read")) {
        return Finish(Result::Interrupted, kExitInterrupted,
                      QStringLiteral("interrupted by %1 during %2: the exchange under way was "
                                     "finished and nothing more was sent. Nothing was erased or "
                                     "written; the R/W may sit in its boot program: switch it off "
                                     "and on")
                          .arg(name, report_.step));
    }
    // Past the verify the flash holds the image: the R/W starts its new
    // firmware at the next power-on, re-write mode or not.
    if (reached == Reached::Updated) {
        return Finish(Result::Interrupted, kExitInterrupted,
                      QStringLiteral("interrupted by %1 during %2: the update was complete, the "
                                     "new firmware answers %3; nothing more was sent")
                          .arg(name, report_.step, PrintableText(report_.romVersionAfter)));
    }
    if (reached == Reached::Verified) {
        return Finish(Result::Interrupted, kExitInterrupted,
                      QStringLiteral("interrupted by %1 during %2: the flash was written and its "
                                     "CRC verified, and nothing more was sent. Switch the R/W off "
                                     "and on; if its firmware does not answer, update it again "
                                     "with --rewrite: %3")
                          .arg(name, report_.step, RewriteCommand()));
    }
    // Reached::Before is the one case that asks for a rewrite, whatever the stage was: the update
    // was stopped before the flash was verified.
    report_.needsRewrite = true;
    return Finish(Result::Interrupted, kExitInterrupted,
                  QStringLiteral("interrupted by %1 during %2 (stage %3): the exchange under way "
                                 "was finished and nothing more was sent. The R/W must be "
                                 "switched off and on and updated again with --rewrite: %4")
                      .arg(name, report_.step, KeyOf(report_.failStage), RewriteCommand()));
}

// Loads the image and notes its source, CRC and version in the report, where CheckVersions and the
// line announcing the write look for them. False means refused, with the reasons already printed.
bool HeadlessRun::LoadImage() {
    // The carried image is loaded in either case. When a file is named, its check and load follow,
    // and the CRC and version then come from that load's report.
    cont_->image.LoadEmbedded(LoadResource(kHexData1));
    if (options_.image.isEmpty()) {
        report_.imageSource = QStringLiteral("carried");
        report_.imageCrc = CalcImageCrc(cont_->image, cont_->Cpu);
        report_.imageVersion = FindFirmwareVersion(cont_->image, cont_->Cpu);
        return true;
    }
    report_.imageSource = QStringLiteral("file");
    // A name that is no UTF-8 has no exact JSON text: the record shows it
    // as messages do.
    report_.imagePath =
        HasForeignBytes(options_.image) ? DisplayFileName(options_.image) : options_.image;
    // The loader is given file.path(), which need not be the name the user typed; that is why
    // shownName is replaced right after the load.
    const PlainNameLink file(options_.image);
    LoadReport load = cont_->files.CheckAndLoad(file.path());
    // Messages name the file as the user did, its control characters shown.
    load.shownName = DisplayFileName(options_.image);
    // Warnings are printed before the verdict, so that the reasons leading up to a refusal are
    // seen too.
    for (const ImageWarning& warning : load.warnings)
        Print(QStringLiteral("nvq-hx08-update: ") + load.WarningText(warning));
    if (load.warningsLeftOut > 0) {
        Print(QStringLiteral("nvq-hx08-update: %1: %2 more warnings left out")
                  .arg(load.ShownName())
                  .arg(load.warningsLeftOut));
    }
    if (!load.accepted) {
        Print(QStringLiteral("nvq-hx08-update: ") + load.RefusalText());
        return false;
    }
    // The line the window logs after a good load.
    windowLog_->AddLog(QString::fromUtf8(RomImageFiles::kReadOkLine), 1);
    report_.imageCrc = load.crc;
    report_.imageVersion = load.version;
    return true;
}

// Callers come here when program mode was not sent, and they sort out an interruption first.
// Otherwise a run stopped by a signal would be reported as a port that did not open.
int HeadlessRun::FinishPortNotOpened() {
    // The summary names the port itself.
    QString why = view_->lastOpenFailure();
    if (why.isEmpty()) why = QStringLiteral("cannot be opened");
    return Finish(Result::PortNotOpened, kExitNotChanged,
                  why + QStringLiteral("; the R/W was not changed"));
}

// Explains why the R/W is not ready after the search. A found R/W either gave no model or gave one
// that is not supported; after that come the port that did not open and, last, the R/W that did
// not answer. All of them leave it unchanged.
int HeadlessRun::FinishDetection(int found, RWDetection::ModelAnswer model) {
    if (found == 1 && model == RWDetection::ModelAnswer::NoAnswer) {
        return Finish(Result::ModelNotAnswered, kExitNotChanged,
                      QStringLiteral("the R/W answered its ROM version (%1) but did not answer "
                                     "the model inquiry; the R/W was not changed: check the cable "
                                     "and the R/W's power, then try again")
                          .arg(PrintableText(report_.romVersionBefore)));
    }
    if (found == 1) {
        // The report takes the name trimmed, while the message quotes it untrimmed, so that stray
        // blanks in the answer can be seen.
        report_.model = cont_->rw.ModelNameText().trimmed();
        return Finish(Result::UnsupportedModel, kExitNotChanged,
                      QStringLiteral("the R/W reports the model \"%1\", which this tool does not "
                                     "update; the R/W was not changed")
                          .arg(PrintableText(cont_->rw.ModelNameText())));
    }
    // One port that could not be opened: its reason, not "not found".
    if (!options_.autoCheck && view_->openFailures() > 0) return FinishPortNotOpened();
    return Finish(Result::NotFound, kExitNotChanged,
                  options_.autoCheck
                      ? QStringLiteral("no R/W answered on any port at any bit rate; check the "
                                       "cable, the power and --list-ports")
                      : QStringLiteral("no R/W answered at any bit rate; check the cable, the "
                                       "power and the port"));
}

int HeadlessRun::FinishCodeRefused() {
    // The status says "not changed" although the program-mode command was sent: the R/W refused it
    // and kept running its firmware.
    return Finish(Result::CodeRefused, kExitNotChanged,
                  QStringLiteral("the R/W refused the program-mode access code "
                                 "(NVQ_PROG_MODE_CODE) and stayed in its firmware; the R/W was "
                                 "not changed: set NVQ_PROG_MODE_CODE to this R/W's code and run "
                                 "again"));
}

// Puts the cause in front of the same closing advice in each case. Failure::None means that the
// check itself found nothing wrong, so the text after the switch blames the line.
QString HeadlessRun::IdCheckAdvice(const UpdateRun& run) {
    constexpr char kAgain[] = "switch the R/W off and on, then update it again";
    switch (run.idCheckFailure()) {
        case BootIdCheck::Failure::CodeRefused:
            return QStringLiteral(
                       "the boot program refused the ID codes (NVQ_ID_CODE1, NVQ_ID_CODE2): %1")
                .arg(QLatin1String(kAgain));
        case BootIdCheck::Failure::CodeNotAnswered:
            return QStringLiteral("the boot program did not answer the ID code check: %1")
                .arg(QLatin1String(kAgain));
        case BootIdCheck::Failure::NoStateAnswer:
            return QStringLiteral(
                       "the boot program did not answer the programming/erasure state command: "
                       "%1")
                .arg(QLatin1String(kAgain));
        case BootIdCheck::Failure::UnexpectedState:
            // The answer is shown as two hex digits: a state of 5 reads 0x05.
            return QStringLiteral(
                       "the boot program answered the programming/erasure state command with "
                       "0x%1, which is neither ready nor an ID code request: check --cpu, %2")
                .arg(cont_->boot.idCheck.stateAnswer(), 2, 16, QLatin1Char('0'))
                .arg(QLatin1String(kAgain));
        case BootIdCheck::Failure::None:
            break;
    }
    // The line went away during the check.
    return QStringLiteral("check the cable and the adapter, %1").arg(QLatin1String(kAgain));
}

// A --backup path is used as it stands. The name made for --backup-dir contains the current time,
// so two calls can give two names; SaveBackup asks once and keeps the answer.
QString HeadlessRun::BackupPath() const {
    if (!options_.read.backupPath.isEmpty()) return options_.read.backupPath;
    // DIR/COM7-V01.05.00-20250102T030405.mot: the R/W, its firmware, when.
    QString version = report_.romVersionBefore.trimmed();
    if (version.isEmpty()) version = QStringLiteral("unknown");
    QString name = report_.comName + QLatin1Char('-') + version + QLatin1Char('-') +
                   QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddTHHmmss"));
    for (QChar& c : name) {
        const bool plain = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') ||
                           (c >= u'a' && c <= u'z') || c == u'.' || c == u'-';
        // Anything but ASCII letters, digits, dot and dash becomes an underscore: "V01 05" turns
        // into "V01_05". A slash in a name is replaced as well, so it cannot lead into another
        // folder. The folder given by the user is left as it is.
        if (!plain) c = u'_';
    }
    return options_.read.backupDir + QLatin1Char('/') + name + QStringLiteral(".mot");
}

// Called by the update run with the flash contents, before the erase. False leaves the reason in
// backupError_, from which BackupFailure makes its message.
bool HeadlessRun::SaveBackup(std::span<const uint8_t> userArea, uint32_t start) {
    const QString path = BackupPath();
    // mkpath also succeeds when the folder already exists, so repeated runs can share one.
    if (!options_.read.backupDir.isEmpty() && !QDir().mkpath(options_.read.backupDir)) {
        backupError_ = QStringLiteral("cannot create the folder %1")
                           .arg(DisplayFileName(options_.read.backupDir));
        return false;
    }
    const auto format = ImageFormatOf(path);
    // The format follows the file name; a name that tells none gets S-records.
    const QByteArray bytes =
        WriteFirmwareFile(format.value_or(ImageFormat::SRecords), userArea, start, FileHeader());
    if (!SaveImageFile(NativeFileName(path), bytes, &backupError_)) return false;
    // Set after the save has succeeded, so the report does not name a backup that was not written.
    report_.backupFile = HasForeignBytes(path) ? DisplayFileName(path) : path;
    Print(QStringLiteral("nvq-hx08-update: the flash as it was is saved as %1")
              .arg(DisplayFileName(path)));
    return true;
}

// A backup can fail while reading the flash or while writing the file. A read failure replaces
// backupError_, since no file error can explain it. The end of the sentence depends on
// romVersionAfter, which FinishRun must have filled in first.
QString HeadlessRun::BackupFailure(const UpdateRun& run) const {
    QString why = backupError_;
    if (run.backupReadFailure().failed()) {
        why = QStringLiteral("the read failed at 0x%1: %2")
                  .arg(run.backupReadAddress(), 8, 16, QLatin1Char('0'))
                  .arg(run.backupReadFailure().WithCommand());
    }
    return QStringLiteral(
               "the backup before the erase failed: %1; nothing erased: the R/W was "
               "not changed")
               .arg(why) +
           (report_.romVersionAfter.isEmpty()
                ? QStringLiteral(", but its firmware did not answer after the boot exit: switch "
                                 "it off and on")
                : QStringLiteral(" and its firmware answers again (%1)")
                      .arg(PrintableText(report_.romVersionAfter)));
}

// Copies what the run found into the report, then picks the ending. The tests go from special to
// general: interrupted, succeeded, port not opened, code refused, backup failed, and last a
// failure somewhere in the update.
int HeadlessRun::FinishRun(const UpdateRun& run, bool ok) {
    report_.failStage = run.FailStage;
    report_.readBackAgreed = run.readBackAgreed();
    if (const auto& difference = run.readBackDifference()) {
        report_.readBackAddress = difference->address;
        report_.readBackDevice = difference->device;
        report_.readBackImage = difference->image;
    }
    report_.step = run.currentStep();
    report_.programModeSent = run.programModeSent();
    // Read before the interruption is handled, because the message for Reached::Updated quotes the
    // new version.
    if (ok) report_.romVersionAfter = cont_->rw.RomVersionText();
    // A signal during the run ends it as interrupted, also when the
    // exchange under way when it came was the run's last: the program said
    // it would send nothing more, and it did not.
    if (run.interrupted() || interrupted_) {
        // When a signal comes during the last exchange, the run can still return true; it is then
        // reported as interrupted, but with the update complete.
        return FinishInterrupted(ok               ? Reached::Updated
                                 : run.verified() ? Reached::Verified
                                                  : Reached::Before);
    }
    if (ok) {
        // Re-write mode: the firmware answers only now.
        if (options_.rewrite) ReadFingerprint();
        return Finish(Result::Ok, kExitOk, QString());
    }
    if (!run.programModeSent()) return FinishPortNotOpened();
    if (run.programModeRefused()) return FinishCodeRefused();
    if (run.backupFailed()) {
        // Must come before BackupFailure is called: an empty version there means that the firmware
        // did not answer after the boot exit.
        if (run.firmwareAnsweredAfterBackup()) report_.romVersionAfter = cont_->rw.RomVersionText();
        return Finish(Result::Failed, kExitFailed, BackupFailure(run));
    }
    const RunStage stage = run.FailStage;
    report_.needsRewrite = NeedsRewrite(stage);
    QString what = QStringLiteral("the update failed at %1").arg(run.currentStep());
    if (stage != RunStage::None) what += QStringLiteral(" (stage %1)").arg(KeyOf(stage));
    // A failed line is named ahead of a failed command, because a command without an answer may
    // just be its consequence.
    if (!run.lineError().isEmpty()) {
        what += QStringLiteral(": the line failed: ") + run.lineError();
    } else if (run.failReason().failed()) {
        what += QStringLiteral(": ") + run.failReason().WithCommand();
    }
    QString advice;
    // Tested first: once the firmware may be gone, a normal run may no longer find the R/W, so
    // none of the milder advice below would do.
    if (report_.needsRewrite) {
        advice = QStringLiteral(
                     "the R/W's firmware may be gone: switch the R/W off and on, then "
                     "update it again with --rewrite: %1")
                     .arg(RewriteCommand());
    } else if (stage == RunStage::IdCheck) {
        advice = IdCheckAdvice(run);
    } else if (stage == RunStage::Verify && run.readBackDifference()) {
        // This case must stay ahead of the plain Verify case, which would otherwise blame the CRC
        // for a difference found by reading back. The command is filled in last, so a percent sign
        // in a file name is not taken for a place marker.
        const auto& difference = *run.readBackDifference();
        advice = QStringLiteral(
                     "the flash read back differs from the image at 0x%1 (the R/W holds %2, the "
                     "image %3): switch the R/W off and on, then update it again (a normal run "
                     "finds it); only if it is no longer found, use --rewrite: %4")
                     .arg(difference.address, 8, 16, QLatin1Char('0'))
                     .arg(difference.device, 2, 16, QLatin1Char('0'))
                     .arg(difference.image, 2, 16, QLatin1Char('0'))
                     .arg(RewriteCommand());
    } else if (stage == RunStage::Verify) {
        advice = QStringLiteral(
                     "the whole image was written but the flash's CRC differs from the "
                     "image's: switch the R/W off and on, then update it again (a normal "
                     "run finds it); only if it is no longer found, use --rewrite: %1")
                     .arg(RewriteCommand());
    } else if (run.stage() == RunStage::RomVersion) {
        advice = QStringLiteral(
                     "the flash was written and verified, but the new firmware did not "
                     "answer its ROM version: switch the R/W off and on; if it still "
                     "does not answer, update it again with --rewrite: %1")
                     .arg(RewriteCommand());
    } else {
        advice = QStringLiteral(
                     "check the connection and the settings (--cpu), switch the R/W off "
                     "and on, then update it again; if it is no longer found, use "
                     "--rewrite: %1")
                     .arg(RewriteCommand());
    }
    return Finish(Result::Failed, kExitFailed, what + QStringLiteral("; ") + advice);
}

// Opens the line and closes it again itself, so the steps before and after must not count on an
// open port. A failure is silent: the report simply has no fingerprint, and the run goes on.
void HeadlessRun::ReadFingerprint() {
    if (interrupted_) return;
    if (cont_->OpenLine(cont_->link.settings().port, cont_->Option.BaudRate) == 0) return;
    // Bytes left over from earlier exchanges would otherwise be read as the start of the answer.
    cont_->link.ClearRxBuffer();
    if (const std::optional<EepromImage> data = ReadFactoryData(cont_->rw))
        report_.factoryFingerprint = FactoryDataFingerprint(*data);
    // Outside the if, so the port is closed whether or not the data came.
    cont_->link.ClosePort();
}

bool HeadlessRun::RecordHistory() {
    QString error;
    // Takes the report as it stands, so Finish must have set the result, the end time and the
    // status by now.
    if (RunHistory::Append(options_.historyDb, report_, &error)) return true;
    Print(QStringLiteral("nvq-hx08-update: the run was not recorded in the history: ") + error);
    return false;
}

// Suppose the R/W has V01.05.00. An image with V01.04.00 is older: --refuse-older ends the run,
// and without it a warning is printed and the image is written. The same version ends the run as
// OK with --skip-current and is otherwise written again.
std::optional<int> HeadlessRun::CheckVersions() {
    using Outcome = VersionCheck::Outcome;
    const Outcome outcome = VersionCheck::Compare(report_.romVersionBefore, report_.imageVersion);
    // Noted before any decision, so the record shows the comparison also when the update goes on.
    report_.versionCheck = outcome;
    const QString rom = report_.romVersionBefore.isEmpty()
                            ? QStringLiteral("(not asked)")
                            : PrintableText(report_.romVersionBefore);
    const QString image = report_.imageVersion.isEmpty() ? QStringLiteral("(none found)")
                                                         : PrintableText(report_.imageVersion);
    if (outcome == Outcome::Current && options_.skipCurrent) {
        return Finish(Result::Current, kExitOk, QString());
    }
    if (outcome == Outcome::Older) {
        if (options_.refuseOlder) {
            return Finish(Result::VersionRefused, kExitNotChanged,
                          QStringLiteral("the image's version %1 is older than the R/W's "
                                         "firmware %2: --refuse-older left the R/W unchanged")
                              .arg(image, rom));
        }
        Print(QStringLiteral("nvq-hx08-update: warning: the image's version %1 is older than "
                             "the R/W's firmware %2; writing it all the same (--refuse-older "
                             "refuses it)")
                  .arg(image, rom));
    }
    // Versions that cannot be compared matter when one of the two options asked for a comparison.
    // --refuse-older then refuses, even together with --skip-current; with --skip-current alone
    // the update goes on.
    if (outcome == Outcome::Unknown && (options_.skipCurrent || options_.refuseOlder)) {
        const QString why = QStringLiteral(
                                "the versions cannot be compared (the R/W's: %1, the "
                                "image's: %2; both must read Vaa.bb.cc)")
                                .arg(rom, image);
        if (options_.refuseOlder) {
            return Finish(Result::VersionRefused, kExitNotChanged,
                          why + QStringLiteral(": --refuse-older left the R/W unchanged"));
        }
        Print(QStringLiteral("nvq-hx08-update: ") + why + QStringLiteral(": updating"));
    }
    return std::nullopt;
}

int HeadlessRun::Identify() {
    Print(QStringLiteral("nvq-hx08-update: identifying %1: nothing is erased or written")
              .arg(report_.PortLabel()));
    // Set before the run starts, so that a signal from here on lets the exchange under way end
    // whole.
    phase_ = Phase::Run;
    if (worker_) worker_->SetStage(RunStage::Identify);
    IdentifyRun run(*cont_, *windowLog_, cont_->Option, settings_);
    const bool ok = run.Run();
    return FinishIdentify(run, ok);
}

// Follows the order of FinishRun: report first, then interrupted, OK, not opened and refused, and
// what is left is a failure.
int HeadlessRun::FinishIdentify(const IdentifyRun& run, bool ok) {
    report_.step = run.currentStep();
    report_.programModeSent = run.programModeSent();
    report_.inquiriesAsked = run.inquiriesAsked();
    report_.inquiriesAnswered = run.inquiriesAnswered();
    if (run.firmwareAnswered()) report_.romVersionAfter = cont_->rw.RomVersionText();
    // No flash step belongs to this run, so Before is passed; FinishInterrupted picks its words by
    // the mode and does not look further.
    if (run.interrupted() || interrupted_) return FinishInterrupted(Reached::Before);
    if (ok) return Finish(Result::Ok, kExitOk, QString());
    if (!run.programModeSent()) return FinishPortNotOpened();
    if (run.programModeRefused()) return FinishCodeRefused();

    // What state the R/W was left in, and what to do.
    QStringList what;
    if (!run.connected()) {
        what << QStringLiteral("the boot program did not connect (書込設定 : NG)");
    } else if (run.inquiriesAnswered() < run.inquiriesAsked()) {
        what << QStringLiteral("%1 of %2 inquiries were not answered")
                    .arg(run.inquiriesAsked() - run.inquiriesAnswered())
                    .arg(run.inquiriesAsked());
    }
    // Can be added to the line above: inquiries may go unanswered and the ID check fail in the
    // same run.
    if (run.connected() && !run.idChecked())
        what << QStringLiteral("the ID check failed, so the boot exit could not be sent");
    return FinishUnchanged(what, run.lineError(), run.firmwareAnswered());
}

// The list is taken by value because the line's failure and the state of the firmware are added to
// it. The status is that of a failure even when the firmware answers again, as the work asked for
// was not done. Callers must have set romVersionAfter if the firmware answered.
int HeadlessRun::FinishUnchanged(QStringList what, const QString& lineError,
                                 bool firmwareAnswered) {
    if (!lineError.isEmpty()) what << QStringLiteral("the line failed: ") + lineError;
    what << (firmwareAnswered
                 ? QStringLiteral("the R/W's firmware answers again (%1)")
                       .arg(PrintableText(report_.romVersionAfter))
                 : QStringLiteral("the R/W did not return to its firmware: switch it off and on"));
    return Finish(
        Result::Failed, kExitFailed,
        what.join(QStringLiteral("; ")) + QStringLiteral(". Nothing was erased or written"));
}

// Takes both values from the report as Update filled them in after the search, so it must not be
// called earlier.
QByteArray HeadlessRun::FileHeader() const {
    return FirmwareFileHeader(report_.model, report_.romVersionBefore);
}

int HeadlessRun::ReadFirmware() {
    const QString file = DisplayFileName(options_.read.readPath);
    Print(QStringLiteral("nvq-hx08-update: reading the firmware of %1 into %2: nothing is erased "
                         "or written")
              .arg(report_.PortLabel(), file));
    // Names the file that was asked for, even if the read fails later; readBytes is set when the
    // file has really been written.
    report_.readFile = HasForeignBytes(options_.read.readPath) ? file : options_.read.readPath;
    phase_ = Phase::Run;
    if (worker_) worker_->SetStage(RunStage::Read);
    ReadRun run(*cont_, *windowLog_, cont_->Option, settings_, *view_);
    const bool ok = run.Run();
    return FinishRead(run, ok);
}

// Saves the file first and judges the run afterwards, so that complete data is not lost to a
// signal or a failed boot exit.
int HeadlessRun::FinishRead(const ReadRun& run, bool ok) {
    report_.step = run.currentStep();
    report_.programModeSent = run.programModeSent();
    if (run.firmwareAnswered()) report_.romVersionAfter = cont_->rw.RomVersionText();
    const QString file = DisplayFileName(options_.read.readPath);
    QString saveError;
    bool saved = false;
    // Every byte of the user area is certain: the file may be written, also
    // when the R/W's firmware did not answer after it or a signal came
    // during the boot exit.
    if (run.readWhole()) {
        // The optional is used without a test, so the format of a --read path must be settled
        // before the run starts.
        const QByteArray bytes = WriteFirmwareFile(*ImageFormatOf(options_.read.readPath),
                                                   run.data(), run.startAddress(), FileHeader());
        saved = SaveImageFile(NativeFileName(options_.read.readPath), bytes, &saveError);
        if (saved) report_.readBytes = static_cast<uint32_t>(run.data().size());
    }
    if (run.interrupted() || interrupted_) return FinishInterrupted(Reached::Before);
    // Both are needed: a good read whose file could not be saved is a failure, and so is a saved
    // file after which the R/W did not come back.
    if (ok && saved) return Finish(Result::Ok, kExitOk, QString());
    if (!run.programModeSent()) return FinishPortNotOpened();
    if (run.programModeRefused()) return FinishCodeRefused();

    QStringList what;
    if (!run.connected()) {
        what << QStringLiteral("the boot program did not connect (書込設定 : NG)");
    } else if (!run.idChecked()) {
        what << QStringLiteral("the ID check failed, so the flash could not be read");
    } else if (!run.readWhole() && run.lineError().isEmpty()) {
        what << QStringLiteral("the read failed at 0x%1: %2; no file was written")
                    .arg(run.failedAddress(), 8, 16, QLatin1Char('0'))
                    .arg(run.failReason().WithCommand());
    }
    // Exactly one of these two lines appears after a whole read. The second tells the user that
    // the file can be used although the run ended as failed.
    if (run.readWhole() && !saved) what << saveError;
    if (run.readWhole() && saved) what << QStringLiteral("%1 was saved whole").arg(file);
    return FinishUnchanged(what, run.lineError(), run.firmwareAnswered());
}

// Sets everything up in the order the parts need one another. Until the call to Update no search
// has begun, so an early end here leaves the R/W untouched.
int HeadlessRun::Run() {
    report_.start = QDateTime::currentDateTime();
    report_.mode = options_.mode == CliOptions::Mode::Info   ? QStringLiteral("info")
                   : options_.mode == CliOptions::Mode::Read ? QStringLiteral("read")
                                                             : QStringLiteral("update");
    // Installed before anything else, and local to this method, so signals are watched until the
    // final status has been returned.
    SignalWatch signalWatch([this](int signalNumber) { OnSignal(signalNumber); },
                            kSecondSignalText);
    if (!OpenOutputs()) return kExitUsage;
    diagnostics_ = std::make_unique<DiagnosticLines>(options_.debug,
                                                     [this](const QString& line) { Print(line); });

    AccessCodes codes;
    try {
        // Codes that cannot be read end the run before the controller is built. Finish works this
        // early because Print does not need the view.
        codes = AccessCodes::FromSources(options_.codesFile);
    } catch (const AccessCodeError& error) {
        return Finish(Result::UsageError, kExitUsage, QString::fromUtf8(error.what()));
    }

    memo_ = std::make_unique<TerminalMemo>(logOut_, &logFile_);
    // The bar is wiped before each log line; otherwise the text would be mixed with a half-drawn
    // bar on the terminal.
    memo_->setBeforeLine([this](const QString&) { progress_.Clear(); });
    windowLog_ = std::make_unique<Log>(memo_.get());
    ApplyDisplayFlags(options_, *windowLog_);
    // Copied, because the run works on its own settings while options_ stays constant.
    windowOption_ = options_.option;
    settings_ = options_.main;
    cont_ = std::make_unique<TFlashWrRXCont>(nullptr, memo_.get(), windowOption_, codes);
    // --wire-trace takes the place of a trace NVQ_WIRE_TRACE names.
    if (!options_.field.wireTracePath.isEmpty())
        cont_->link.RecordWireTrace(options_.field.wireTracePath,
                                    WireRecorder::SettingsOf(windowOption_));
    ApplyDisplayFlags(options_, cont_->log);
    for (const QString& line : EffectiveSettingsLines(windowOption_, settings_))
        cont_->AddLog(line, 0);
    WarnAboutSettings();
    report_.settings = SettingsJson();

    TerminalView::PortChoice choice;
    choice.autoCheck = options_.autoCheck;
    choice.rewrite = options_.rewrite;
    if (options_.port) {
        bool registered = false;
        choice.hasPort = true;
        // A gang's worker opens the port its parent resolved; a run of its
        // own resolves its PORT here, once.
        choice.port =
            options_.portEntry ? *options_.portEntry : options_.port->Resolve(&registered);
        report_.comName = choice.port.name();
        report_.devicePath = choice.port.devicePath;
        if (registered) {
            cont_->AddLog(QStringLiteral("%1 = %2: added to the COM map")
                              .arg(choice.port.name(), PrintableText(choice.port.devicePath)),
                          0);
        }
    }
    view_ = std::make_unique<TerminalView>(choice, *cont_, progress_, err_, &logFile_);
    // A signal that came before the view existed set just the flag; the view learns of it here.
    view_->setInterrupted(interrupted_);
    view_->setWorkerProgress(worker_.get());
    // One named port: the summary says why it did not open. A search over
    // every port reports each port as it fails.
    view_->setSummaryTakesOpenFailure(!options_.autoCheck);
    // This and the callback below use view_, so they are set once it exists and before the search
    // opens a port.
    cont_->SetMessageBox([this](const QString& text) { view_->ShowMessage(text); });
    cont_->link.setOpenReport([this](const ComMapEntry& port, const QString& reason) {
        view_->ReportOpenFailure(port, reason);
    });

    if (options_.mode == CliOptions::Mode::Info || options_.mode == CliOptions::Mode::Read) {
        // These modes write no image, so the record must not name a source for one.
        report_.imageSource.clear();
        return Update();
    }
    if (!LoadImage())
        return Finish(Result::ImageRefused, kExitImageRefused,
                      QStringLiteral("the image file was refused; nothing was sent"));
    return Update();
}

// Searches for the R/W and then does the work of the mode. After each step that uses the line,
// interrupted_ is tested before the next one sends anything.
int HeadlessRun::Update() {
    // A signal that came while the image loaded: nothing was sent yet.
    if (SignalWatch::Received()) return FinishInterrupted(Reached::Before);

    phase_ = Phase::Search;
    RWDetection detection(*cont_, windowOption_, *view_);
    // The result is 1 when an R/W answered its ROM version; whether its model can be updated shows
    // later in RWReady.
    const int found = detection.SelectPortAtStartup(windowOption_.BpsMode);
    if (interrupted_) return FinishInterrupted(Reached::Before);
    // Re-write mode expects no answer from the firmware, so an open port is all that the search
    // has to provide.
    if (options_.rewrite && !cont_->link.IsOpen()) return FinishPortNotOpened();
    detection.FinishRWDetection(found);
    if (interrupted_) return FinishInterrupted(Reached::Before);
    // The port the R/W was found on (a search may find it on another than
    // the one named); after a search that found nothing, the one named.
    if (found == 1 || options_.rewrite) {
        const ComMapEntry& port = cont_->link.settings().port;
        report_.comName = port.name();
        report_.devicePath = port.devicePath;
    }
    if (found == 1) {
        report_.romVersionBefore = cont_->rw.RomVersionText();
        report_.model = cont_->rw.ModelNameText();
    }
    // Tested after the port, version and model are in the report, because FinishDetection quotes
    // them.
    if (cont_->RWReady != 1) return FinishDetection(found, detection.modelAnswer());
    // Taken before the modes part ways, while the R/W still runs its firmware; once it is in
    // program mode the maintenance command has nobody to answer it.
    if (found == 1) ReadFingerprint();
    if (interrupted_) return FinishInterrupted(Reached::Before);

    if (options_.mode == CliOptions::Mode::Info) return Identify();
    if (options_.mode == CliOptions::Mode::Read) return ReadFirmware();
    // The last point at which the run can end with nothing changed by choice: a value here is the
    // status of a run that has already been finished and recorded.
    if (const auto status = CheckVersions()) return *status;

    const QString image = report_.imageSource == QLatin1String("file")
                              ? QStringLiteral("image %1").arg(DisplayFileName(options_.image))
                              : QStringLiteral("the carried image");
    Print(QStringLiteral("nvq-hx08-update: writing %1 to %2: CRC %3, version %4")
              .arg(image, report_.PortLabel(), Hex4(report_.imageCrc.value_or(0)),
                   report_.imageVersion.isEmpty() ? QStringLiteral("(none found)")
                                                  : report_.imageVersion));

    phase_ = Phase::Run;
    UpdateRun run(*cont_, *windowLog_, windowOption_, settings_, *view_);
    // The hook must be in place before RunUpdate, which calls it between reading the flash and
    // erasing it.
    if (options_.read.backup()) {
        run.setBackup([this](std::span<const uint8_t> userArea, uint32_t start) {
            return SaveBackup(userArea, start);
        });
    }
    run.setVerifyRead(options_.read.verifyRead);
    const bool ok = run.RunUpdate();
    return FinishRun(run, ok);
}

}  // namespace

// The options and both streams are borrowed for the length of the call. The value returned comes
// from Finish, or is the usage status when the output files could not be opened.
int RunHeadlessUpdate(const CliOptions& options, std::FILE* out, std::FILE* err) {
    HeadlessRun run(options, out, err);
    return run.Run();
}
