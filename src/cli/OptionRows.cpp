// The option table of nvq-hx08-update. A new option is one row here (and its
// reader beside its subsystem's options); the parser, --help, the checks of
// a value, a gang worker's command line and the settings files follow from
// the row. What it excludes of other options is a check in CliOptions.cpp.

#include <QRegularExpression>
#include <algorithm>

#include "cli/CliOptions.h"
#include "cli/FieldOptions.h"
#include "cli/NativeName.h"
#include "cli/OptionRow.h"
#include "cli/ReadOptions.h"
#include "cli/RunHistory.h"
#include "cli/SettingOptions.h"
#include "cli/WorkerProgress.h"

namespace {

// The most workers a gang runs at once: there are no more COM numbers.
constexpr int kMaxJobs = 255;

template <bool CliOptions::*Field>
std::optional<QString> SetFlag(const OptionValue&, CliOptions& options) {
    options.*Field = true;
    return std::nullopt;
}

template <QString CliOptions::*Field>
std::optional<QString> StoreText(const OptionValue& value, CliOptions& options) {
    options.*Field = value.text;
    return std::nullopt;
}

std::optional<QString> TakeJobs(const OptionValue& value, CliOptions& options) {
    static const QRegularExpression kDigits(QStringLiteral("^\\d{1,3}$"));
    options.jobs = kDigits.match(value.text).hasMatch() ? value.text.toInt() : 0;
    if (options.jobs < 1 || options.jobs > kMaxJobs)
        return value.Refused(
            QStringLiteral("give the number of updates at a time, 1 to %1").arg(kMaxJobs));
    return std::nullopt;
}

std::optional<QString> TakeHistoryDb(const OptionValue& value, CliOptions& options) {
    options.historyDb = value.text;
    QString why;
    if (RunHistory::CheckLocation(value.text, &why)) return std::nullopt;
    return why.isEmpty() ? QStringLiteral("--history-db needs a value") : why;
}

std::optional<QString> TakeSince(const OptionValue& value, CliOptions& options) {
    const QDateTime since = RunHistory::SinceOf(value.text);
    if (!since.isValid())
        return value.Refused(
            QStringLiteral("give an ISO 8601 date or time (2025-06-03, 2025-06-03T08:00:00Z)"));
    options.historyFilter.since = since;
    return std::nullopt;
}

std::optional<QString> TakeResult(const OptionValue& value, CliOptions& options) {
    options.historyFilter.result = RunHistory::ResultNamed(value.text);
    if (!options.historyFilter.result)
        return value.Takes(QStringLiteral("one of: ") +
                           RunHistory::ResultNames().join(QStringLiteral(", ")));
    return std::nullopt;
}

std::optional<QString> TakeHistoryPort(const OptionValue& value, CliOptions& options) {
    options.historyFilter.port = value.text;
    return std::nullopt;
}

std::optional<QString> TakeFwVersion(const OptionValue& value, CliOptions& options) {
    options.historyFilter.version = value.text;
    return std::nullopt;
}

std::optional<QString> TakeLimit(const OptionValue& value, CliOptions& options) {
    bool ok = false;
    options.historyFilter.limit = value.text.toInt(&ok);
    if (!ok || options.historyFilter.limit < 1)
        return value.Takes(QStringLiteral("a number of records, 1 or more"));
    return std::nullopt;
}

std::optional<QString> TakeInit(const OptionValue&, CliOptions& options) {
    options.main.fInit = 1;
    return std::nullopt;
}

std::optional<QString> TakeInitScanMode(const OptionValue&, CliOptions& options) {
    options.main.fInit = 1;
    options.main.fInitScanMode = 1;
    return std::nullopt;
}

std::optional<QString> TakeProgressFd(const OptionValue& value, CliOptions& options) {
    bool ok = false;
    options.progressFd = value.text.toInt(&ok);
    if (!ok || options.progressFd < 0) return value.Takes(QStringLiteral("a file descriptor"));
    // The channel of a gang's worker to its parent is a pipe; anything
    // else (a terminal, a file, the serial line) would take the progress
    // records as if they were its own.
    if (!IsProgressPipe(options.progressFd))
        return QStringLiteral(
                   "--progress-fd %1 is no pipe: it is the channel of a worker of several R/Ws "
                   "to its parent")
            .arg(options.progressFd);
    return std::nullopt;
}

std::optional<QString> TakePortEntry(const OptionValue& value, CliOptions& options) {
    options.portEntry = WorkerPortEntry::Parse(value.text);
    if (!options.portEntry) return value.Takes(QStringLiteral("COM<n>=<device>, n from 1 to 255"));
    return std::nullopt;
}

using K = OptionKind;

// In the order --help lists them.
constexpr OptionRow kRows[] = {
    {.name = "help", .shortName = 'h', .help = "Show this help."},
    {.name = "version", .shortName = 'v', .help = "Show the program's name and version."},
    {.name = "auto-check",
     .help = "Search every port at every bit rate for the R/W (no PORT).",
     .read = SetFlag<&CliOptions::autoCheck>},
    {.name = "all",
     .help = "Update the R/W on every port where the search finds one, each port in a worker of "
             "its own. Ports without an R/W are listed, not counted.",
     .read = SetFlag<&CliOptions::all>},
    {.name = "jobs",
     .kind = K::Value,
     .valueName = "N",
     .help = "With several PORTs or --all: run at most N updates at a time (default: all).",
     .read = TakeJobs,
     .filePlace = 14,
     .fileDefault = "(all at once)"},
    {.name = "log-dir",
     .kind = K::Value,
     .valueName = "DIR",
     .help = "With several PORTs or --all: append each port's log, with ISO 8601 time stamps, to "
             "DIR/COM<n>.log (DIR is created).",
     .read = StoreText<&CliOptions::logDir>,
     .refusesEmpty = true,
     .filePlace = 15,
     .fileDefault = "(none)"},
    {.name = "rewrite",
     .help = "Re-write mode: the R/W's firmware does not answer after a failed update; go "
             "straight to its boot program without searching (needs PORT).",
     .read = SetFlag<&CliOptions::rewrite>,
     .workerPlace = 3},
    {.name = "image",
     .kind = K::Value,
     .valueName = "FILE",
     .help = "Write this Intel HEX (.HEX) or S-record (.MOT) file instead of the firmware the "
             "program carries. A file that cannot be used is refused (status 4) before anything "
             "is sent.",
     .read = StoreText<&CliOptions::image>,
     .refusesEmpty = true,
     .workerPlace = 12,
     .filePlace = 13,
     .fileDefault = "(the firmware the program carries)"},
    {.name = "cpu",
     .kind = K::Value,
     .valueName = "CPU",
     .help = "The R/W's microcontroller: %1.",
     .helpArgument = CpuChoices,
     .read = TakeCpu,
     .refusesEmpty = true,
     .workerPlace = 13,
     .filePlace = 1,
     .fileDefault = "rx231"},
    {.name = "skip-current",
     .help = "Leave an R/W whose ROM version is the image's version as it is: nothing is erased "
             "or written, the result is \"current\" (status 0).",
     .read = SetFlag<&CliOptions::skipCurrent>,
     .workerPlace = 10,
     .filePlace = 18,
     .fileDefault = "false"},
    {.name = "refuse-older",
     .help = "Refuse an image older than the R/W's firmware, or whose version cannot be compared "
             "with it (re-write mode): the R/W is left as it is (status 3). Without it an older "
             "image is written after a warning.",
     .read = SetFlag<&CliOptions::refuseOlder>,
     .workerPlace = 11,
     .filePlace = 19,
     .fileDefault = "false"},
    {.name = "info",
     .help = "Identify mode: switch the R/W to program mode, connect to the boot program, print "
             "its inquiry answers, end the boot mode and check that the firmware answers again. "
             "Nothing is erased or written.",
     .workerPlace = 4},
    {.name = "history-db",
     .kind = K::Value,
     .valueName = "DB",
     .help = "Record each run in this history database: a file (SQLite) or "
             "postgresql://[user@][host][:port][/database][?parameters] that the stations of a "
             "line share; the password comes from ~/.pgpass or the service file, never from here "
             "(default: the station's own file, see docs/HISTORY.md).",
     .read = TakeHistoryDb,
     .refusesEmpty = true,
     .workerPlace = 15,
     .filePlace = 17},
    {.name = "history",
     .help = "List the runs recorded in the history, newest first (--json - for a JSON array), "
             "filtered by --since, --result, --port, --fw-version, --limit."},
    {.name = "since",
     .kind = K::Value,
     .valueName = "TIME",
     .help = "With --history: runs started at or after this ISO 8601 date or time.",
     .read = TakeSince},
    {.name = "result",
     .kind = K::Value,
     .valueName = "RESULT",
     .help = "With --history: runs with this result (ok, failed, current, not-found, ...).",
     .read = TakeResult},
    {.name = "port",
     .kind = K::Value,
     .valueName = "PORT",
     .help = "With --history: runs on this port (COM7, /dev/ttyUSB0).",
     .read = TakeHistoryPort},
    {.name = "fw-version",
     .kind = K::Value,
     .valueName = "VERSION",
     .help = "With --history: runs that wrote this image version or left the R/W at it "
             "(V01.05.00).",
     .read = TakeFwVersion},
    {.name = "limit",
     .kind = K::Value,
     .valueName = "N",
     .help = "With --history: at most N records.",
     .read = TakeLimit},
    {.name = "list-ports",
     .help = "List the serial ports: COM name, device path, by-id link, USB ids, serial number, "
             "description."},
    {.name = "json",
     .kind = K::Value,
     .valueName = "FILE",
     .help = "Write the result as one JSON object to FILE at the end (- for stdout; the log then "
             "goes to stderr); with several R/Ws, an array of one object per port.",
     .read = StoreText<&CliOptions::jsonPath>,
     .refusesEmpty = true},
    {.name = "log",
     .kind = K::Value,
     .valueName = "FILE",
     .help = "Append every log line, with an ISO 8601 time stamp, to FILE. Outputs are never the "
             "--image file or each other, and a symbolic link is not followed.",
     .read = StoreText<&CliOptions::logPath>,
     .refusesEmpty = true},
    // Read by the settings files before the command line (SettingsFile::Merge).
    {.name = "config",
     .kind = K::Value,
     .valueName = "FILE",
     .help = "Read settings from this file after /etc/nvq-hx08/update.conf and "
             "$XDG_CONFIG_HOME/nvq-hx08/update.conf; the command line overrides them all. Keys "
             "are the long options (cpu, rom-size, boot-rate, reset-wait, jobs, log-dir, ...)."},
    {.name = "show-config",
     .help = "Print the effective settings and where each came from (file and line, the command "
             "line, or the default), then end."},
    {.name = "codes-file",
     .kind = K::Value,
     .valueName = "FILE",
     .help = "Read the access codes from FILE: NVQ_PROG_MODE_CODE=, NVQ_ID_CODE1=, "
             "NVQ_ID_CODE2= lines. The file must be the user's own and readable by no one else "
             "(chmod 600), and no symbolic link; else nothing is sent (status 2).",
     .read = StoreText<&CliOptions::codesFile>,
     .refusesEmpty = true,
     .workerPlace = 14,
     .filePlace = 16,
     .fileDefault = "(NVQ_CODES_FILE, or none)"},
    {.name = "read",
     .kind = K::Value,
     .valueName = "FILE",
     .help = "Read mode: switch the R/W to program mode, read its whole user area through the "
             "boot program and save it as FILE, S-records (.MOT) or Intel HEX (.HEX) by its "
             "extension; then end the boot mode and check that the firmware answers again. "
             "Nothing is erased or written; FILE loads back with --image.",
     .read = ReadOptions::TakeRead,
     .refusesEmpty = true},
    {.name = "backup",
     .kind = K::Value,
     .valueName = "FILE",
     .help = "With an update: read the R/W's user area after the ID check, before the erase, and "
             "save it as FILE (.MOT or .HEX). If the read or the file fails, the update stops "
             "before the erase: nothing erased (status 1).",
     .read = ReadOptions::TakeBackup,
     .refusesEmpty = true},
    // A worker of several R/Ws names its backup itself.
    {.name = "backup-dir",
     .kind = K::Value,
     .valueName = "DIR",
     .help = "As --backup, one file per R/W in DIR: COM<n>-<ROM version>-<time>.mot.",
     .read = ReadOptions::TakeBackupDir,
     .refusesEmpty = true,
     .workerPlace = 1},
    {.name = "verify-read",
     .help = "After the CRC verify, read the written range back and compare it byte for byte "
             "with the image; the first difference is a verify failure naming its address.",
     .read = ReadOptions::TakeVerifyRead,
     .workerPlace = 2},
    {.name = "wire-trace",
     .kind = K::Value,
     .valueName = "FILE",
     .help = "Record every byte on the line both ways, with time stamps, the line's settings and "
             "its opening and closing, in FILE (a text file that nvq-sim --replay plays back). "
             "Access codes and ID codes are masked. One R/W: name one PORT.",
     .read = FieldOptions::TakeWireTrace,
     .refusesEmpty = true},
    {.name = "field-check",
     .kind = K::Value,
     .valueName = "DIR",
     .help = "The first run against a real R/W, recorded for a bug report: identify (--info), "
             "read a backup, update with --verify-read, identify again; each step's log, JSON "
             "and wire trace, DIR/report.json and DIR/README.txt go into DIR, a new or empty "
             "folder. Needs one PORT.",
     .read = FieldOptions::TakeFieldCheck,
     .refusesEmpty = true},
    {.name = "rom-size",
     .kind = K::Setting,
     .valueName = "SIZE",
     .help = "The R/W's ROM size, one of the ROM size list: %1 (default 256K; sizes other than "
             "256K need --image).",
     .helpArgument = RomSizeChoices,
     .read = TakeRomSize,
     .workerPlace = 16,
     .filePlace = 2,
     .fileDefault = "256K"},
    {.name = "boot-rate",
     .kind = K::Setting,
     .valueName = "BPS",
     .help = "The boot program's working bit rate after the new-bit-rate command (default "
             "57600), %1.",
     .helpArgument = BootRateRange,
     .read = TakeBootRate,
     .workerPlace = 17,
     .filePlace = 3,
     .fileDefault = "57600"},
    {.name = "freq",
     .kind = K::Setting,
     .valueName = "MHZ",
     .help = "The microcontroller's input frequency in MHz (default 13.56), %1, sent as MHz x "
             "100 truncated. The RX231 sends 0.",
     .helpArgument = FreqRange,
     .read = TakeFreq,
     .workerPlace = 18,
     .filePlace = 4,
     .fileDefault = "13.56"},
    {.name = "ratio1",
     .kind = K::Setting,
     .valueName = "N",
     .help = "Multiplication ratio 1 (default 4), %1. The RX231 sends 2.",
     .helpArgument = RatioRange,
     .read = TakeRatio1,
     .workerPlace = 19,
     .filePlace = 5,
     .fileDefault = "4"},
    {.name = "ratio2",
     .kind = K::Setting,
     .valueName = "N",
     .help = "Multiplication ratio 2 (default 2), %1. The RX231 sends 1.",
     .helpArgument = RatioRange,
     .read = TakeRatio2,
     .workerPlace = 20,
     .filePlace = 6,
     .fileDefault = "2"},
    {.name = "rw-rate",
     .kind = K::Setting,
     .valueName = "BPS",
     .help = "The R/W's own bit rate where no search sets it (--rewrite): %1.",
     .helpArgument = RwRateChoices,
     .read = TakeRwRate,
     .workerPlace = 21,
     .filePlace = 7,
     .fileDefault = "57600"},
    {.name = "reset-wait",
     .kind = K::Setting,
     .valueName = "MS",
     .help = "Wait after the R/W was switched to program mode and after the boot exit, ms "
             "(default 1000), %1.",
     .helpArgument = ResetWaitRange,
     .read = TakeResetWait,
     .workerPlace = 22,
     .filePlace = 8,
     .fileDefault = "1000"},
    {.name = "parity",
     .kind = K::Setting,
     .valueName = "P",
     .help = "Parity of the line: %1.",
     .helpArgument = ParityChoices,
     .read = TakeParity,
     .workerPlace = 23,
     .filePlace = 9,
     .fileDefault = "none"},
    {.name = "flow",
     .kind = K::Setting,
     .valueName = "F",
     .help = "Flow control of the line: %1.",
     .helpArgument = FlowChoices,
     .read = TakeFlow,
     .workerPlace = 24,
     .filePlace = 10,
     .fileDefault = "none"},
    {.name = "init",
     .help = "After a good update, the factory re-initialisation of the R/W's data.",
     .read = TakeInit,
     .workerPlace = 5,
     .filePlace = 11,
     .fileDefault = "false"},
    {.name = "init-scan-mode",
     .help = "The scan-mode variant of --init (implies --init).",
     .read = TakeInitScanMode,
     .workerPlace = 6,
     .filePlace = 12,
     .fileDefault = "false"},
    {.name = "debug",
     .help = "Show diagnostic log lines (with the effective settings), and the program's own "
             "diagnostics on stderr (why a wait failed, the stages of the run).",
     .read = SetFlag<&CliOptions::debug>,
     .workerPlace = 7,
     .filePlace = 20,
     .fileDefault = "false"},
    {.name = "tx",
     .help = "With --debug: show the bytes sent.",
     .read = SetFlag<&CliOptions::tx>,
     .workerPlace = 8,
     .filePlace = 21,
     .fileDefault = "false"},
    {.name = "rx",
     .help = "With --debug: show the bytes received.",
     .read = SetFlag<&CliOptions::rx>,
     .workerPlace = 9,
     .filePlace = 22,
     .fileDefault = "false"},
    // A worker of a gang reports its progress to its parent through this
    // descriptor; not for users.
    {.name = "progress-fd", .kind = K::Value, .valueName = "FD", .read = TakeProgressFd},
    // The port a gang's parent resolved for its worker, "COM<n>=<device>";
    // not for users.
    {.name = "port-entry", .kind = K::Value, .valueName = "ENTRY", .read = TakePortEntry},
};

constexpr bool SameName(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// The places of a kind (a worker's command line, the settings files' keys)
// run from 1 without a gap or a place taken twice.
constexpr bool PlacesRunFromOne(int OptionRow::*place) {
    int count = 0;
    for (const OptionRow& row : kRows) count += row.*place > 0 ? 1 : 0;
    for (int wanted = 1; wanted <= count; ++wanted) {
        int holders = 0;
        for (const OptionRow& row : kRows) holders += row.*place == wanted ? 1 : 0;
        if (holders != 1) return false;
    }
    return true;
}

constexpr bool RowsAreWhole() {
    for (const OptionRow& row : kRows) {
        // A value needs its name in --help; a flag has none to be empty.
        if (row.takesValue() != (row.valueName != nullptr)) return false;
        if (row.refusesEmpty && !row.takesValue()) return false;
        if (row.filePlace == 0 && row.fileDefault != nullptr) return false;
        for (const OptionRow& other : kRows)
            if (&other != &row && SameName(other.name, row.name)) return false;
    }
    return PlacesRunFromOne(&OptionRow::workerPlace) && PlacesRunFromOne(&OptionRow::filePlace);
}

static_assert(RowsAreWhole(), "every option row is whole and has places of its own");

}  // namespace

QString OptionValue::Refused(const QString& why) const {
    return QStringLiteral("--%1 %2: %3").arg(row.longName(), DisplayFileName(text), why);
}

QString OptionValue::Takes(const QString& what) const {
    return QStringLiteral("--%1 takes %2").arg(row.longName(), what);
}

QString OptionRow::helpText() const {
    if (help == nullptr) return QString();
    const QString text = QString::fromUtf8(help);
    return helpArgument != nullptr ? text.arg(helpArgument()) : text;
}

std::optional<QString> OptionRow::RefuseEmpty(const QString& value) const {
    if (refusesEmpty && value.isEmpty())
        return QStringLiteral("--%1 needs a value").arg(longName());
    return std::nullopt;
}

std::optional<QString> OptionRow::Read(const QString& value, CliOptions& options) const {
    if (read == nullptr) return std::nullopt;
    return read(OptionValue{*this, value}, options);
}

std::optional<QString> OptionRow::Take(const QString& value, CliOptions& options) const {
    if (const auto why = RefuseEmpty(value)) return why;
    return Read(value, options);
}

std::span<const OptionRow> OptionRows() { return kRows; }

const OptionRow* OptionRowNamed(QStringView name) {
    const auto row = std::find_if(std::begin(kRows), std::end(kRows), [name](const OptionRow& r) {
        return name == QLatin1String(r.name);
    });
    return row != std::end(kRows) ? &*row : nullptr;
}

std::vector<const OptionRow*> OptionRowsInPlace(int OptionRow::*place) {
    std::vector<const OptionRow*> rows;
    for (const OptionRow& row : kRows)
        if (row.*place > 0) rows.push_back(&row);
    std::sort(rows.begin(), rows.end(),
              [place](const OptionRow* a, const OptionRow* b) { return a->*place < b->*place; });
    return rows;
}
