/*
 * Turns the command line into a CliOptions value or the text of one usage error. Parse registers
 * the option table with Qt's parser, settles the mode, lets each given row read its value into the
 * options, reads the PORTs and then runs the checks on the combination. Each step answers with a
 * Verdict, and the first one that holds a text ends the parse. The order matters: steps before
 * ReadRows can only ask the parser what was given, while later ones rely on the fields it filled.
 * WorkerPortEntry carries a COM map entry to a worker as text and back.
 */
#include "cli/CliOptions.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QRegularExpression>

#include "cli/CliText.h"
#include "cli/FieldOptions.h"
#include "cli/NativeName.h"
#include "cli/OptionRow.h"
#include "cli/ReadOptions.h"
#include "cli/RunHistory.h"
#include "cli/SettingOptions.h"

namespace {

#ifndef NVQ_PRODUCT_VERSION
// Has to be a string literal, also when the build defines it, because VersionText puts it into
// QStringLiteral.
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

// Appended to the parser's help as it stands, hence the line break at its start. Nothing here ties
// this text to the behaviour it describes, so a changed exit status, variable or option must be
// carried into it by hand.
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

// The parser with every row of the option table registered.
struct Parser {
    QCommandLineParser parser;

    // Registers the options from the same table that later reads them, so a new row is accepted on
    // the command line without a change here.
    Parser() {
        parser.setApplicationDescription(kDescription);
        parser.addPositionalArgument(QStringLiteral("PORT"), kPortHelp,
                                     QStringLiteral("[PORT...]"));
        // Not addHelpOption: its --help-all lists Qt's own options, which this
        // program does not take.
        for (const OptionRow& row : OptionRows()) {
            QStringList names;
            // A shortName of 0 marks a row that has a long name only.
            if (row.shortName != 0) names << QString(QLatin1Char(row.shortName));
            names << row.longName();
            // An empty value name tells Qt that the option is a flag; any other makes it take a
            // value.
            QCommandLineOption option(names, row.helpText(),
                                      row.takesValue() ? QLatin1String(row.valueName) : QString());
            // A row without help text is still accepted, but --help does not list it.
            if (row.help == nullptr) option.setFlags(QCommandLineOption::HiddenFromHelp);
            parser.addOption(option);
        }
    }

    // The name must be one the table registers: for an unknown one Qt prints a warning and answers
    // false.
    bool set(const char* name) const { return parser.isSet(QLatin1String(name)); }
    bool set(const OptionRow& row) const { return parser.isSet(row.longName()); }
    // Qt answers with the last value when an option was repeated, and with an empty string when it
    // was not given, so callers ask set() first.
    QString value(const OptionRow& row) const { return parser.value(row.longName()); }
};

using Mode = CliOptions::Mode;
// The usage error's text, or nothing when the options pass.
using Verdict = std::optional<QString>;

// Help, the version and the settings end the command line at once: nothing
// else on it is read.
std::optional<Mode> EarlyMode(const Parser& p) {
    // The order decides when several are given: --version together with --help shows the help.
    if (p.set("help")) return Mode::Help;
    if (p.set("version")) return Mode::Version;
    if (p.set("show-config")) return Mode::ShowConfig;
    return std::nullopt;
}

// An option of one value given twice: the parser would take the last one
// and never look at the others, and a script that names a port's image twice
// means neither for certain.
Verdict CheckGivenOnce(const Parser& p) {
    // optionNames() holds a name once for each time it was given, which isSet() and value() would
    // not show.
    const QStringList found = p.parser.optionNames();
    for (const OptionRow& row : OptionRows()) {
        // Flags are passed over, since one that is repeated still says the same.
        if (row.takesValue() && found.count(row.longName()) > 1)
            return QStringLiteral("--%1 is given more than once: give it once").arg(row.longName());
    }
    return std::nullopt;
}

// Every row of the option table given: a value where one is needed, then
// the value read by the row's reader.
Verdict ReadRows(const Parser& p, CliOptions& options) {
    // A pass of its own, so that an empty value is refused before any reader has changed the
    // options, wherever its row stands in the table.
    for (const OptionRow& row : OptionRows()) {
        if (!p.set(row)) continue;
        if (const auto why = row.RefuseEmpty(p.value(row))) return why;
    }
    for (const OptionRow& row : OptionRows()) {
        if (!p.set(row)) continue;
        // A reader writes straight into options, so a refusal here leaves them partly filled;
        // Parse then returns no options at all. Flags are given an empty string, as they have no
        // value to read.
        if (const auto why = row.Read(row.takesValue() ? p.value(row) : QString(), options))
            return why;
    }
    return std::nullopt;
}

// The options of one port's run as they were given, in the order a worker of
// a gang is started with them.
QStringList WorkerCommandLine(const Parser& p) {
    QStringList arguments;
    for (const OptionRow* row : OptionRowsInPlace(&OptionRow::workerPlace)) {
        if (!p.set(*row)) continue;
        // Written in one form however it was typed: --image=fw.mot becomes the two arguments
        // "--image" and "fw.mot". Only rows with a worker place are looked at, so an option
        // without one does not reach the workers.
        arguments << QStringLiteral("--") + row->longName();
        if (row->takesValue()) arguments << p.value(*row);
    }
    return arguments;
}

// Works from the flags alone, before any value is read. With neither given the mode keeps its
// default, which ChooseHistory and the later mode choices start from.
Verdict ChooseInfoOrListPorts(const Parser& p, CliOptions& options) {
    if (p.set("info")) options.mode = Mode::Info;
    if (p.set("list-ports")) {
        if (options.mode == Mode::Info)
            return QStringLiteral("--info and --list-ports exclude each other");
        options.mode = Mode::ListPorts;
    }
    return std::nullopt;
}

// Without --history these would have nothing to filter, so they are refused instead of being
// ignored. Only their presence counts here; ReadRows reads their values later.
Verdict CheckHistoryFilters(const Parser& p) {
    for (const char* name : {"since", "result", "port", "fw-version", "limit"}) {
        if (p.set(name) && !p.set("history"))
            return QStringLiteral("--%1 filters --history").arg(QLatin1String(name));
    }
    return std::nullopt;
}

// --history lists the records: with no other mode and no PORT, its JSON on
// standard output.
Verdict ChooseHistory(const Parser& p, CliOptions& options) {
    // Only ChooseInfoOrListPorts can have changed the mode by now, so anything but Update means
    // that --info or --list-ports was given.
    if (options.mode != Mode::Update)
        return QStringLiteral(
            "--history lists the records: give no --info or --list-ports with it");
    options.mode = Mode::History;
    // Asks the parser for the value, because ReadRows has not run yet and options.jsonPath is
    // still unset.
    if (p.set("json") && p.parser.value(QStringLiteral("json")) != QLatin1String("-"))
        return QStringLiteral("--history writes its JSON to standard output: --json -");
    if (!p.parser.positionalArguments().isEmpty())
        return QStringLiteral("--history takes no PORT: filter with --port");
    return std::nullopt;
}

// True when an option meant for several R/Ws was given, where a jobs value of 0 counts as not
// given. CheckListPorts uses it to refuse such options even though no PORT has been read.
bool GangOption(const CliOptions& options) {
    return options.all || options.jobs > 0 || !options.logDir.isEmpty();
}

// --list-ports lists the ports, and takes nothing of a run.
Verdict CheckListPorts(const Parser& p, const CliOptions& options) {
    // The list as JSON goes to standard output only.
    if (!options.jsonPath.isEmpty() && options.jsonPath != QLatin1String("-"))
        return QStringLiteral("--list-ports writes its JSON to standard output: --json -");
    // Gathers whether any setting was given. Rows are judged by their presence and not by their
    // value, so a setting that repeats its default is refused as well.
    bool anySetting = options.main.fInit != 0;
    for (const OptionRow& row : OptionRows())
        anySetting |= row.kind == OptionKind::Setting && p.set(row);
    // The PORTs are taken from the parser, since ReadPorts runs only after the --list-ports branch
    // has returned and options.ports is still empty here.
    if (!p.parser.positionalArguments().isEmpty() || options.autoCheck || options.rewrite ||
        !options.image.isEmpty() || anySetting || GangOption(options) || options.read.backup() ||
        options.read.verifyRead)
        return QStringLiteral("--list-ports takes no PORT and no update options");
    return std::nullopt;
}

// Stops at the first PORT that does not parse and passes on the reason PortArgument gives. No PORT
// at all is accepted here, as --all and --auto-check need none; CheckPortChoice decides on that.
Verdict ReadPorts(const Parser& p, CliOptions& options) {
    for (const QString& text : p.parser.positionalArguments()) {
        QString why;
        const auto port = PortArgument::Parse(text, &why);
        if (!port) return why;
        options.ports << *port;
    }
    // port is set only for exactly one PORT. With none or several it stays empty, and
    // CheckPortChoice relies on this to refuse --port-entry.
    if (options.ports.size() == 1) options.port = options.ports.front();
    return std::nullopt;
}

// Once this has passed with --all, the later checks can count on there being no PORT, no --rewrite
// and no --auto-check.
Verdict CheckAll(const CliOptions& options) {
    if (!options.all) return std::nullopt;
    if (!options.ports.isEmpty())
        return QStringLiteral("--all searches every port: give no PORT with it");
    if (options.rewrite)
        return QStringLiteral(
            "--rewrite does not search, so it cannot find the ports for --all: name them");
    if (options.autoCheck)
        return QStringLiteral(
            "--all and --auto-check exclude each other: --all updates the R/W of every port, "
            "--auto-check the first one found");
    return std::nullopt;
}

// Applies only to a run over several R/Ws. It refuses the options that make sense for a single
// port: one search result, one log file, and the two that are handed to a worker.
Verdict CheckGang(const CliOptions& options) {
    if (!options.gang()) return std::nullopt;
    if (options.autoCheck)
        return QStringLiteral(
            "--auto-check updates one R/W: name the PORTs, or give --all to update every R/W "
            "found");
    if (!options.logPath.isEmpty())
        return QStringLiteral(
            "--log takes the log of one port: with several, give --log-dir DIR for one file per "
            "port");
    // A negative descriptor means that --progress-fd was not given; 0 and above are taken as
    // given.
    if (options.progressFd >= 0) return QStringLiteral("--progress-fd is for one port's worker");
    if (options.portEntry) return QStringLiteral("--port-entry is for one port's worker");
    // A worker is started with its arguments as text, which cannot carry
    // bytes that are no UTF-8.
    for (const auto& [name, path] :
         {std::pair{"--image", options.image}, std::pair{"--log-dir", options.logDir},
          std::pair{"--codes-file", options.codesFile}}) {
        // Options not given have an empty path here, which holds no bytes to object to. The first
        // path that fails is the one named, in the order --image, --log-dir, --codes-file.
        if (HasForeignBytes(path)) {
            return QStringLiteral(
                       "%1 %2: the name is no UTF-8, and the workers of several R/Ws cannot be "
                       "given it: rename it, or update one R/W at a time")
                .arg(QLatin1String(name), DisplayFileName(path));
        }
    }
    return std::nullopt;
}

// Which R/W the run goes to: the PORTs named, or the search's.
Verdict CheckPortChoice(const CliOptions& options) {
    if (options.portEntry && !options.port)
        return QStringLiteral("--port-entry goes with the worker's one PORT");
    // Stands before the general check for a missing PORT, so that --rewrite alone is told that it
    // does not search and is not advised to add --auto-check.
    if (options.rewrite && options.ports.isEmpty())
        return QStringLiteral("--rewrite needs the PORT: it does not search");
    if (options.ports.isEmpty() && !options.autoCheck && !options.all)
        return QStringLiteral(
            "name the PORT (COM7, /dev/ttyUSB0, ttyUSB0), or give --auto-check or --all");
    // Reached only with a PORT named, since --rewrite without one was refused above: "--rewrite
    // --auto-check COM33" ends here.
    if (options.rewrite && options.autoCheck)
        return QStringLiteral("--rewrite does not search: give the PORT without --auto-check");
    // The search would go over every port and update the first R/W it
    // finds, whatever the PORT names.
    if (options.autoCheck && !options.ports.isEmpty())
        return QStringLiteral(
            "--auto-check searches every port: give no PORT with it, or name the PORT without "
            "--auto-check");
    return std::nullopt;
}

// Options that only matter to a write are refused and not ignored, so that nobody takes an --info
// run for an update.
Verdict CheckInfoWritesNothing(const CliOptions& options) {
    if (options.mode != Mode::Info) return std::nullopt;
    if (!options.image.isEmpty())
        return QStringLiteral("--info writes nothing: --image does not apply");
    if (options.skipCurrent || options.refuseOlder)
        return QStringLiteral(
            "--info writes nothing: --skip-current and --refuse-older do not apply");
    return std::nullopt;
}

// The carried firmware is a dump of a 256 KiB user area from 0xFFFC0000:
// written into another ROM size it would land at the wrong addresses. The
// field check's update step is an update.
Verdict CheckRomSizeNeedsImage(const CliOptions& options) {
    // The test is on the mode, so --info with another ROM size passes without an image.
    // ReadOptions::ChooseMode and FieldOptions::ChooseMode must have run before it, as they may
    // still change the mode.
    if ((options.mode == Mode::Update || options.mode == Mode::FieldCheck) &&
        options.option.fROMSize != kCarriedImageRomSize && options.image.isEmpty()) {
        return QStringLiteral(
                   "--rom-size %1 needs --image: the firmware this program carries is for a "
                   "256K user area")
            .arg(RomSizeName(options.option.fROMSize));
    }
    return std::nullopt;
}

// Two outputs that were not given both have an empty path and are no clash, which is why the
// --json path is tested first.
Verdict CheckOutputsDiffer(const CliOptions& options) {
    if (!options.jsonPath.isEmpty() && options.jsonPath == options.logPath)
        return QStringLiteral("--json and --log name the same file");
    return std::nullopt;
}

// What the options of a run exclude of each other once its PORTs are read,
// in the order they are checked.
using Check = Verdict (*)(const CliOptions& options);
// The first refusal is the one the user sees, so the more telling checks come first. "--all
// --rewrite" gets the reason from CheckAll; CheckPortChoice would only ask for a PORT, which --all
// does not take. CheckPortChoice also relies on CheckAll when it lets --all pass without a PORT.
constexpr Check kRunChecks[] = {CheckAll,
                                CheckGang,
                                CheckPortChoice,
                                CheckInfoWritesNothing,
                                CheckRomSizeNeedsImage,
                                CheckOutputsDiffer,
                                ReadOptions::Check,
                                FieldOptions::Check};

}  // namespace

// Gives the form that Parse reads back, such as COM33=/dev/ttyUSB0. An entry without a device path
// ends at the equals sign, and Parse takes that as an unlisted port.
QString WorkerPortEntry::Text(const ComMapEntry& entry) {
    return entry.name() + QLatin1Char('=') + entry.devicePath;
}

std::optional<ComMapEntry> WorkerPortEntry::Parse(const QString& text) {
    // The number has one to three digits and no leading zero, so COM07 is refused. The first
    // equals sign ends it, and whatever follows belongs to the path, further equals signs and line
    // breaks included.
    static const QRegularExpression kEntry(QStringLiteral("^COM([1-9]\\d{0,2})=(.*)$"),
                                           QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = kEntry.match(text);
    if (!match.hasMatch()) return std::nullopt;
    const int number = match.captured(1).toInt();
    // The pattern lets numbers up to 999 through, so the upper end is checked here: COM255 passes
    // and COM256 does not. At three digits at most, toInt cannot overflow.
    if (number > 255) return std::nullopt;
    const QString device = match.captured(2);
    // No device means that the sender's map had none for this number, so the entry is made by
    // ComMap and not with an empty path.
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
    // Replaces the first line only: mid() starts at the line break itself, so the rest of the
    // parser's help follows unchanged.
    text = QStringLiteral("Usage: %1 [options] [PORT]...").arg(QLatin1String(kProgram)) +
           text.mid(lineEnd);
    return text + kEpilogue;
}

// The arguments must start with the program's name, as Qt's parser skips the first one. error must
// point to a string, for a failure writes through it untested; on success it is left as it was.
std::optional<CliOptions> CliOptions::Parse(const QStringList& arguments, QString* error) {
    Parser p;
    const auto fail = [error](const QString& text) {
        *error = text;
        return std::nullopt;
    };
    // The parser's text quotes what it did not take, as it was typed.
    if (!p.parser.parse(arguments)) return fail(DisplayFileName(p.parser.errorText()));

    CliOptions options;
    // Comes after the parser has taken the whole line, so an unknown option next to --help is
    // still an error. The options returned have only their mode set.
    if (const auto mode = EarlyMode(p)) {
        options.mode = *mode;
        return options;
    }
    if (const auto why = CheckGivenOnce(p)) return fail(*why);
    // The mode follows from the options given, before any value is read.
    if (const auto why = ChooseInfoOrListPorts(p, options)) return fail(*why);
    // A build without the history refuses what needs it.
    for (const char* name : {"history", "history-db"}) {
        // NotKept gives a text only when this build keeps no history, and it matters only if the
        // option was given.
        const auto notKept = RunHistory::NotKept(QStringLiteral("--") + QLatin1String(name));
        if (p.set(name) && notKept) return fail(*notKept);
    }
    if (const auto why = CheckHistoryFilters(p)) return fail(*why);
    const bool history = p.set("history");
    if (history) {
        if (const auto why = ChooseHistory(p, options)) return fail(*why);
    }
    // From here on the options hold their values. The steps above had to ask the parser, while the
    // checks below look at the fields filled here.
    if (const auto why = ReadRows(p, options)) return fail(*why);
    // A history run ends here: ChooseHistory has already refused any PORT, and the checks of an
    // update do not apply to it.
    if (history) return options;

    // Taken from the parser and not from the options, so the workers get the values as they were
    // typed and read them again themselves.
    options.perPortArguments = WorkerCommandLine(p);
    if (const auto why = ReadOptions::ChooseMode(options)) return fail(*why);
    if (const auto why = FieldOptions::ChooseMode(options)) return fail(*why);
    // Tested after both ChooseMode calls, which had their say on the mode. Returning here keeps a
    // --list-ports run from the checks below, where CheckPortChoice would demand a PORT.
    if (options.mode == Mode::ListPorts) {
        if (const auto why = CheckListPorts(p, options)) return fail(*why);
        return options;
    }

    // Has to come before the checks, several of which decide by options.ports and options.port.
    if (const auto why = ReadPorts(p, options)) return fail(*why);
    for (const Check check : kRunChecks) {
        if (const auto why = check(options)) return fail(*why);
    }
    return options;
}
