#include "cli/CliOptions.h"

#include <sys/stat.h>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QRegularExpression>

#include "cli/CliText.h"
#include "cli/NativeName.h"
#include "cli/ReadOptions.h"
#include "cli/RunHistory.h"
#include "cli/SettingOptions.h"

namespace {

#ifndef NVQ_PRODUCT_VERSION
#define NVQ_PRODUCT_VERSION "unknown"
#endif

const QString kDescription = QStringLiteral(
    "Updates the firmware of an NVQ-HX08 R/W over a serial port: finds the R/W, switches it\n"
    "into program mode, erases and writes its flash through the RX boot program, verifies\n"
    "the CRC and checks that the new firmware answers. The log goes to stdout, progress\n"
    "and English messages to stderr.");

const QString kPortHelp = QStringLiteral(
    "COM name (COM33), device path (/dev/ttyUSB0), /dev/serial/by-id/... link, or device "
    "name (ttyUSB0, looked up in /dev). Several PORTs update several R/Ws at once.");

// The options that take one value, besides the settings.
const char* const kValueOptions[] = {"jobs",   "log-dir",     "image",      "cpu",        "json",
                                     "log",    "progress-fd", "codes-file", "history-db", "since",
                                     "result", "port",        "fw-version", "limit",      "config"};

// The most workers a gang runs at once: there are no more COM numbers.
constexpr int kMaxJobs = 255;

// The options of one port's run, passed on to every worker of a gang as
// they were given. Flags first, then the options with a value.
const char* const kPerPortFlags[] = {"rewrite", "info", "init",         "init-scan-mode", "debug",
                                     "tx",      "rx",   "skip-current", "refuse-older"};
const char* const kPerPortValues[] = {"image", "cpu", "codes-file", "history-db"};

const QString kEpilogue = QStringLiteral(
    "\n"
    "Examples:\n"
    "  nvq-hx08-update COM33                      update the R/W on COM33 with the\n"
    "                                             firmware this program carries\n"
    "  nvq-hx08-update --image fw.mot /dev/ttyUSB0 --json result.json --log update.log\n"
    "  nvq-hx08-update --auto-check               search every port at every bit rate\n"
    "  nvq-hx08-update --info ttyUSB0             identify the boot program, write nothing\n"
    "  nvq-hx08-update --read rw.mot COM33        save the R/W's firmware, write nothing\n"
    "  nvq-hx08-update --backup old.mot --verify-read COM33\n"
    "                                             save the flash before the erase, read\n"
    "                                             the written range back after the CRC\n"
    "  nvq-hx08-update --list-ports               the COM names of this machine's ports\n"
    "  nvq-hx08-update COM33 COM34 COM35          update three R/Ws at once\n"
    "  nvq-hx08-update --all --jobs 4 --log-dir logs --json results.json\n"
    "                                             every R/W found, four at a time\n"
    "\n"
    "After a failed or interrupted update:\n"
    "  Once the R/W was switched to program mode its firmware may be gone, and a normal\n"
    "  run no longer finds it. Switch the R/W off and on, then update it again in\n"
    "  re-write mode, which goes straight to its boot program:\n"
    "    nvq-hx08-update --rewrite COM33\n"
    "  stderr names the step reached and says whether --rewrite is needed; --json\n"
    "  records it (\"stage\", \"needsRewrite\"). Ctrl-C (SIGINT), SIGTERM and SIGHUP let\n"
    "  the exchange under way finish and send nothing more; a second signal ends the\n"
    "  program at once.\n"
    "\n"
    "Exit status:\n"
    "  0  the update (or --info, --read) ended OK, or --skip-current found the R/W\n"
    "     current\n"
    "  1  the update failed after the R/W was switched to program mode (it may need\n"
    "     --rewrite); with --info: an inquiry was not answered; with --read: the\n"
    "     read or its file failed (nothing erased or written); with --backup: the\n"
    "     backup before the erase failed, nothing erased (the R/W was not changed)\n"
    "  2  usage error\n"
    "  3  no R/W found, the port cannot be opened or is in use, an unsupported model,\n"
    "     the R/W refused the program-mode code NVQ_PROG_MODE_CODE, or --refuse-older\n"
    "     refused the image's version (the R/W was not changed)\n"
    "  4  the image file was refused (nothing was sent)\n"
    "  5  interrupted by SIGINT, SIGTERM or SIGHUP\n"
    "  6  the update (or --info) ended OK, but its record (--json, --log) could not be\n"
    "     written whole; stderr names the file\n"
    "  With several R/Ws: 0 only when every R/W ended OK, else the most severe status\n"
    "  of a port: 5, then 1, 4, 2, 3, 6. The table at the end names each port's\n"
    "  outcome and the R/Ws that need --rewrite.\n"
    "\n"
    "Environment:\n"
    "  NVQ_PORTS           COM map entries: \"COM7=/dev/pts/3;COM8=/tmp/vcom0\"\n"
    "  NVQ_PORTS_ONLY      1: the COM map holds only the NVQ_PORTS entries\n"
    "  NVQ_PROG_MODE_CODE  the program-mode code (nine digits)\n"
    "  NVQ_ID_CODE1        the first ID code (16 printable ASCII characters)\n"
    "  NVQ_ID_CODE2        the second ID code\n"
    "  NVQ_ID_TEST_CODE    the command menu's test code (two hex digits)\n"
    "  NVQ_CODES_FILE      the codes file when --codes-file is not given\n"
    "  NVQ_WIRE_TRACE      a wire trace file, as --wire-trace (which takes its place)\n"
    "  CREDENTIALS_DIRECTORY  systemd credentials nvq-prog-mode-code, nvq-id-code1,\n"
    "                      nvq-id-code2 (LoadCredential=): read first, then the codes\n"
    "                      file, then the variables, each overriding the one before\n"
    "  QT_LOGGING_RULES    selects the program's diagnostics over --debug:\n"
    "                      \"nvq.bootproto.debug=true\" (nvq.serial, nvq.rwproto,\n"
    "                      nvq.bootproto, nvq.update, nvq.detect, nvq.cli)\n"
    "  An unset code is the demo code of the simulated R/W; one set but empty or\n"
    "  malformed is a usage error.\n"
    "\n"
    "Serial ports: ttyS<k> is COM<k+1>, ttyUSB<k> COM<k+33>, ttyACM<k> COM<k+65>, other\n"
    "devices COM97 up. A device the map lacks gets the next free number from COM97 up.\n"
    "Opening a port needs membership of the group that owns it (usually dialout).\n");

struct Parser {
    QCommandLineParser parser;
    // Not addHelpOption: its --help-all lists Qt's own options, which this
    // program does not take.
    QCommandLineOption help{{"h", "help"}, "Show this help."};
    QCommandLineOption version{{"v", "version"}, "Show the program's name and version."};

    Parser() {
        parser.addOption(help);
        parser.addOption(version);
        parser.setApplicationDescription(kDescription);
        parser.addPositionalArgument(QStringLiteral("PORT"), kPortHelp,
                                     QStringLiteral("[PORT...]"));
        const auto add = [this](const QStringList& names, const QString& text,
                                const QString& value = QString()) {
            parser.addOption(QCommandLineOption(names, text, value));
        };
        add({"auto-check"}, "Search every port at every bit rate for the R/W (no PORT).");
        add({"all"},
            "Update the R/W on every port where the search finds one, each port in a worker "
            "of its own. Ports without an R/W are listed, not counted.");
        add({"jobs"},
            "With several PORTs or --all: run at most N updates at a time (default: all).", "N");
        add({"log-dir"},
            "With several PORTs or --all: append each port's log, with ISO 8601 time stamps, "
            "to DIR/COM<n>.log (DIR is created).",
            "DIR");
        add({"rewrite"},
            "Re-write mode: the R/W's firmware does not answer after a failed update; go "
            "straight to its boot program without searching (needs PORT).");
        add({"image"},
            "Write this Intel HEX (.HEX) or S-record (.MOT) file instead of the firmware the "
            "program carries. A file that cannot be used is refused (status 4) before "
            "anything is sent.",
            "FILE");
        add({"cpu"}, "The R/W's microcontroller: rx231 (default), rx630, rx63t.", "CPU");
        add({"skip-current"},
            "Leave an R/W whose ROM version is the image's version as it is: nothing is "
            "erased or written, the result is \"current\" (status 0).");
        add({"refuse-older"},
            "Refuse an image older than the R/W's firmware, or whose version cannot be "
            "compared with it (re-write mode): the R/W is left as it is (status 3). Without "
            "it an older image is written after a warning.");
        add({"info"},
            "Identify mode: switch the R/W to program mode, connect to the boot program, print "
            "its inquiry answers, end the boot mode and check that the firmware answers "
            "again. Nothing is erased or written.");
        add({"history-db"},
            "Record each run in this history database: a file (SQLite) or "
            "postgresql://[user@][host][:port][/database][?parameters] that the stations of a "
            "line share; the password comes from ~/.pgpass or the service file, never from "
            "here (default: the station's own file, see docs/HISTORY.md).",
            "DB");
        add({"history"},
            "List the runs recorded in the history, newest first (--json - for a JSON array), "
            "filtered by --since, --result, --port, --fw-version, --limit.");
        add({"since"}, "With --history: runs started at or after this ISO 8601 date or time.",
            "TIME");
        add({"result"},
            "With --history: runs with this result (ok, failed, current, not-found, ...).",
            "RESULT");
        add({"port"}, "With --history: runs on this port (COM7, /dev/ttyUSB0).", "PORT");
        add({"fw-version"},
            "With --history: runs that wrote this image version or left the R/W at it "
            "(V01.05.00).",
            "VERSION");
        add({"limit"}, "With --history: at most N records.", "N");
        add({"list-ports"},
            "List the serial ports: COM name, device path, by-id link, USB ids, serial "
            "number, description.");
        add({"json"},
            "Write the result as one JSON object to FILE at the end (- for stdout; the log "
            "then goes to stderr); with several R/Ws, an array of one object per port.",
            "FILE");
        add({"log"},
            "Append every log line, with an ISO 8601 time stamp, to FILE. Outputs are never "
            "the --image file or each other, and a symbolic link is not followed.",
            "FILE");
        add({"config"},
            "Read settings from this file after /etc/nvq-hx08/update.conf and "
            "$XDG_CONFIG_HOME/nvq-hx08/update.conf; the command line overrides them all. Keys "
            "are the long options (cpu, rom-size, boot-rate, reset-wait, jobs, log-dir, ...).",
            "FILE");
        add({"show-config"},
            "Print the effective settings and where each came from (file and line, the "
            "command line, or the default), then end.");
        add({"codes-file"},
            "Read the access codes from FILE: NVQ_PROG_MODE_CODE=, NVQ_ID_CODE1=, "
            "NVQ_ID_CODE2= lines. The file must be the user's own and readable by no one "
            "else (chmod 600), and no symbolic link; else nothing is sent (status 2).",
            "FILE");
        ReadOptions::AddTo(parser);
        FieldOptions::AddTo(parser);
        for (const SettingOption& setting : kSettingOptions) {
            add({QLatin1String(setting.name)}, QLatin1String(setting.help),
                QLatin1String(setting.valueName));
        }
        add({"init"}, "After a good update, the factory re-initialisation of the R/W's data.");
        add({"init-scan-mode"}, "The scan-mode variant of --init (implies --init).");
        add({"debug"},
            "Show diagnostic log lines (with the effective settings), and the program's own "
            "diagnostics on stderr (why a wait failed, the stages of the run).");
        add({"tx"}, "With --debug: show the bytes sent.");
        add({"rx"}, "With --debug: show the bytes received.");
        // A worker of a gang reports its progress to its parent through this
        // descriptor; not for users.
        QCommandLineOption progressFd(QStringList{"progress-fd"}, QString(), "FD");
        progressFd.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(progressFd);
        // The port a gang's parent resolved for its worker, "COM<n>=<device>";
        // not for users.
        QCommandLineOption portEntry(QStringList{"port-entry"}, QString(), "ENTRY");
        portEntry.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(portEntry);
    }
};

std::optional<int32_t> CpuTypeOf(const QString& text) {
    const QString cpu = text.toLower();
    if (cpu == QLatin1String("rx231")) return kCpuRX231;
    if (cpu == QLatin1String("rx630")) return kCpuRX630;
    if (cpu == QLatin1String("rx63t")) return kCpuRX63T;
    return std::nullopt;
}

}  // namespace

QString WorkerPortEntry::Text(const ComMapEntry& entry) {
    return entry.name() + QLatin1Char('=') + entry.devicePath;
}

std::optional<ComMapEntry> WorkerPortEntry::Parse(const QString& text) {
    static const QRegularExpression kEntry(QStringLiteral("^COM([1-9]\\d{0,2})=(.*)$"),
                                           QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = kEntry.match(text);
    if (!match.hasMatch()) return std::nullopt;
    const int number = match.captured(1).toInt();
    if (number > 255) return std::nullopt;
    const QString device = match.captured(2);
    if (device.isEmpty()) return ComMap::Unlisted(number);
    ComMapEntry entry;
    entry.number = number;
    entry.devicePath = device;
    return entry;
}

QString CliOptions::VersionText() {
    return QLatin1String(kProgram) + QLatin1Char(' ') + QStringLiteral(NVQ_PRODUCT_VERSION);
}

QString CliOptions::HelpText() {
    Parser p;
    QString text = p.parser.helpText();
    // The parser names the program by the path it was started with.
    const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
    text = QStringLiteral("Usage: %1 [options] [PORT]...").arg(QLatin1String(kProgram)) +
           text.mid(lineEnd);
    return text + kEpilogue;
}

std::optional<CliOptions> CliOptions::Parse(const QStringList& arguments, QString* error) {
    Parser p;
    QCommandLineParser& parser = p.parser;
    const auto fail = [error](const QString& text) {
        *error = text;
        return std::nullopt;
    };
    // The parser's text quotes what it did not take, as it was typed.
    if (!parser.parse(arguments)) return fail(DisplayFileName(parser.errorText()));

    CliOptions options;
    if (parser.isSet(p.help)) {
        options.mode = Mode::Help;
        return options;
    }
    if (parser.isSet(p.version)) {
        options.mode = Mode::Version;
        return options;
    }
    if (parser.isSet(QStringLiteral("show-config"))) {
        options.mode = Mode::ShowConfig;
        return options;
    }

    const auto set = [&parser](const char* name) { return parser.isSet(QLatin1String(name)); };
    const auto value = [&parser](const char* name) { return parser.value(QLatin1String(name)); };

    // An option of one value given twice: the parser would take the last
    // one and never look at the others, and a script that names a port's
    // image twice means neither for certain.
    QStringList singleValued;
    for (const char* name : kValueOptions) singleValued << QLatin1String(name);
    for (const SettingOption& setting : kSettingOptions)
        singleValued << QLatin1String(setting.name);
    const QStringList found = parser.optionNames();
    for (const QString& name : singleValued) {
        if (found.count(name) > 1)
            return fail(QStringLiteral("--%1 is given more than once: give it once").arg(name));
    }

    options.autoCheck = set("auto-check");
    options.rewrite = set("rewrite");
    options.debug = set("debug");
    options.skipCurrent = set("skip-current");
    options.refuseOlder = set("refuse-older");
    options.tx = set("tx");
    options.rx = set("rx");
    if (set("info")) options.mode = Mode::Info;
    if (set("list-ports")) {
        if (options.mode == Mode::Info)
            return fail(QStringLiteral("--info and --list-ports exclude each other"));
        options.mode = Mode::ListPorts;
    }
    for (const char* name : {"history", "history-db"}) {
        const auto notKept = RunHistory::NotKept(QStringLiteral("--") + QLatin1String(name));
        if (set(name) && notKept) return fail(*notKept);
    }
    if (set("history-db")) {
        options.historyDb = value("history-db");
        QString why;
        if (options.historyDb.isEmpty() || !RunHistory::CheckLocation(options.historyDb, &why))
            return fail(why.isEmpty() ? QStringLiteral("--history-db needs a value") : why);
    }
    for (const char* name : {"since", "result", "port", "fw-version", "limit"}) {
        if (set(name) && !set("history"))
            return fail(QStringLiteral("--%1 filters --history").arg(QLatin1String(name)));
    }
    if (set("history")) {
        if (options.mode != Mode::Update)
            return fail(
                QStringLiteral("--history lists the records: give no --info or "
                               "--list-ports with it"));
        options.mode = Mode::History;
        HistoryFilter& filter = options.historyFilter;
        if (set("since")) {
            const QDateTime since = RunHistory::SinceOf(value("since"));
            if (!since.isValid())
                return fail(QStringLiteral("--since %1: give an ISO 8601 date or time "
                                           "(2025-06-03, 2025-06-03T08:00:00Z)")
                                .arg(DisplayFileName(value("since"))));
            filter.since = since;
        }
        if (set("result")) {
            filter.result = RunHistory::ResultNamed(value("result"));
            if (!filter.result)
                return fail(QStringLiteral("--result takes one of: ") +
                            RunHistory::ResultNames().join(QStringLiteral(", ")));
        }
        filter.port = value("port");
        filter.version = value("fw-version");
        if (set("limit")) {
            bool ok = false;
            filter.limit = value("limit").toInt(&ok);
            if (!ok || filter.limit < 1)
                return fail(QStringLiteral("--limit takes a number of records, 1 or more"));
        }
        options.jsonPath = value("json");
        if (set("json") && options.jsonPath != QLatin1String("-"))
            return fail(QStringLiteral("--history writes its JSON to standard output: --json -"));
        if (!parser.positionalArguments().isEmpty())
            return fail(QStringLiteral("--history takes no PORT: filter with --port"));
        return options;
    }

    if (const auto why = ReadOptions::Apply(parser, options)) return fail(*why);
    if (const auto why = FieldOptions::Apply(parser, options)) return fail(*why);

    // Options whose value must not be empty.
    for (const char* name : {"image", "cpu", "json", "log", "log-dir", "codes-file"}) {
        if (set(name) && value(name).isEmpty())
            return fail(QStringLiteral("--%1 needs a value").arg(QLatin1String(name)));
    }
    if (set("image")) options.image = value("image");
    if (set("cpu")) {
        const auto cpu = CpuTypeOf(value("cpu"));
        if (!cpu) return fail(QStringLiteral("--cpu takes rx231, rx630 or rx63t"));
        options.option.fCPUType = *cpu;
    }
    if (set("json")) options.jsonPath = value("json");
    if (set("codes-file")) options.codesFile = value("codes-file");
    for (const SettingOption& setting : kSettingOptions) {
        const QString name = QLatin1String(setting.name);
        QString why;
        if (parser.isSet(name) &&
            !ApplySetting(name, parser.value(name), options.option, options.main, &why))
            return fail(why);
    }
    if (set("init") || set("init-scan-mode")) options.main.fInit = 1;
    if (set("init-scan-mode")) options.main.fInitScanMode = 1;
    if (set("log")) options.logPath = value("log");
    options.all = set("all");
    if (set("log-dir")) options.logDir = value("log-dir");
    if (set("jobs")) {
        static const QRegularExpression kDigits(QStringLiteral("^\\d{1,3}$"));
        const QString jobs = value("jobs");
        options.jobs = kDigits.match(jobs).hasMatch() ? jobs.toInt() : 0;
        if (options.jobs < 1 || options.jobs > kMaxJobs)
            return fail(QStringLiteral("--jobs %1: give the number of updates at a time, 1 to %2")
                            .arg(DisplayFileName(jobs))
                            .arg(kMaxJobs));
    }
    if (set("progress-fd")) {
        bool ok = false;
        options.progressFd = value("progress-fd").toInt(&ok);
        if (!ok || options.progressFd < 0)
            return fail(QStringLiteral("--progress-fd takes a file descriptor"));
        // The channel of a gang's worker to its parent is a pipe; anything
        // else (a terminal, a file, the serial line) would take the
        // progress records as if they were its own.
        struct stat info {};
        if (::fstat(options.progressFd, &info) != 0 || !S_ISFIFO(info.st_mode))
            return fail(QStringLiteral("--progress-fd %1 is no pipe: it is the channel of a "
                                       "worker of several R/Ws to its parent")
                            .arg(options.progressFd));
    }
    if (set("port-entry")) {
        options.portEntry = WorkerPortEntry::Parse(value("port-entry"));
        if (!options.portEntry)
            return fail(QStringLiteral("--port-entry takes COM<n>=<device>, n from 1 to 255"));
    }
    for (const char* name : kPerPortFlags)
        if (set(name)) options.perPortArguments << QStringLiteral("--") + QLatin1String(name);
    for (const char* name : kPerPortValues) {
        if (set(name))
            options.perPortArguments << QStringLiteral("--") + QLatin1String(name) << value(name);
    }
    for (const SettingOption& setting : kSettingOptions) {
        if (set(setting.name)) {
            options.perPortArguments << QStringLiteral("--") + QLatin1String(setting.name)
                                     << value(setting.name);
        }
    }

    const QStringList positional = parser.positionalArguments();
    const bool gangOption = options.all || options.jobs > 0 || !options.logDir.isEmpty();

    bool anySetting = set("init") || set("init-scan-mode");
    for (const SettingOption& setting : kSettingOptions) anySetting |= set(setting.name);
    if (options.mode == Mode::ListPorts) {
        // The list as JSON goes to standard output only.
        if (!options.jsonPath.isEmpty() && options.jsonPath != QLatin1String("-"))
            return fail(
                QStringLiteral("--list-ports writes its JSON to standard output: --json -"));
        if (!positional.isEmpty() || options.autoCheck || options.rewrite ||
            !options.image.isEmpty() || anySetting || gangOption || options.read.backup() ||
            options.read.verifyRead)
            return fail(QStringLiteral("--list-ports takes no PORT and no update options"));
        return options;
    }

    for (const QString& text : positional) {
        QString why;
        const auto port = PortArgument::Parse(text, &why);
        if (!port) return fail(why);
        options.ports << *port;
    }
    if (options.ports.size() == 1) options.port = options.ports.front();
    if (options.all) {
        if (!options.ports.isEmpty())
            return fail(QStringLiteral("--all searches every port: give no PORT with it"));
        if (options.rewrite)
            return fail(QStringLiteral(
                "--rewrite does not search, so it cannot find the ports for --all: name them"));
        if (options.autoCheck)
            return fail(
                QStringLiteral("--all and --auto-check exclude each other: --all "
                               "updates the R/W of every port, --auto-check the first "
                               "one found"));
    }
    if (options.gang()) {
        if (options.autoCheck)
            return fail(
                QStringLiteral("--auto-check updates one R/W: name the PORTs, or give "
                               "--all to update every R/W found"));
        if (!options.logPath.isEmpty())
            return fail(
                QStringLiteral("--log takes the log of one port: with several, give "
                               "--log-dir DIR for one file per port"));
        if (options.progressFd >= 0)
            return fail(QStringLiteral("--progress-fd is for one port's worker"));
        if (options.portEntry) return fail(QStringLiteral("--port-entry is for one port's worker"));
        // A worker is started with its arguments as text, which cannot
        // carry bytes that are no UTF-8.
        for (const auto& [name, path] :
             {std::pair{"--image", options.image}, std::pair{"--log-dir", options.logDir},
              std::pair{"--codes-file", options.codesFile}}) {
            if (HasForeignBytes(path)) {
                return fail(
                    QStringLiteral("%1 %2: the name is no UTF-8, and the workers of several "
                                   "R/Ws cannot be given it: rename it, or update one R/W "
                                   "at a time")
                        .arg(QLatin1String(name), DisplayFileName(path)));
            }
        }
    }
    if (options.portEntry && !options.port)
        return fail(QStringLiteral("--port-entry goes with the worker's one PORT"));
    if (options.rewrite && options.ports.isEmpty())
        return fail(QStringLiteral("--rewrite needs the PORT: it does not search"));
    if (options.ports.isEmpty() && !options.autoCheck && !options.all)
        return fail(QStringLiteral(
            "name the PORT (COM7, /dev/ttyUSB0, ttyUSB0), or give --auto-check or --all"));
    if (options.rewrite && options.autoCheck)
        return fail(
            QStringLiteral("--rewrite does not search: give the PORT without --auto-check"));
    // The search would go over every port and update the first R/W it
    // finds, whatever the PORT names.
    if (options.autoCheck && !options.ports.isEmpty())
        return fail(
            QStringLiteral("--auto-check searches every port: give no PORT with it, or "
                           "name the PORT without --auto-check"));
    if (options.mode == Mode::Info && !options.image.isEmpty())
        return fail(QStringLiteral("--info writes nothing: --image does not apply"));
    if (options.mode == Mode::Info && (options.skipCurrent || options.refuseOlder))
        return fail(
            QStringLiteral("--info writes nothing: --skip-current and --refuse-older "
                           "do not apply"));
    // The carried firmware is a dump of a 256 KiB user area from 0xFFFC0000:
    // written into another ROM size it would land at the wrong addresses.
    // The field check's update step is an update.
    if ((options.mode == Mode::Update || options.mode == Mode::FieldCheck) &&
        options.option.fROMSize != kCarriedImageRomSize && options.image.isEmpty()) {
        return fail(QStringLiteral("--rom-size %1 needs --image: the firmware this program "
                                   "carries is for a 256K user area")
                        .arg(RomSizeName(options.option.fROMSize)));
    }
    if (!options.jsonPath.isEmpty() && options.jsonPath == options.logPath)
        return fail(QStringLiteral("--json and --log name the same file"));
    if (const auto why = ReadOptions::Check(options)) return fail(*why);
    if (const auto why = FieldOptions::Check(options)) return fail(*why);
    return options;
}
