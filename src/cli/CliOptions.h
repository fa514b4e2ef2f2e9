#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "cli/FieldOptions.h"
#include "cli/PortArgument.h"
#include "cli/ReadOptions.h"
#include "core/OptionData.h"
#include "history/HistoryFilter.h"
#include "platform/ComMap.h"

// How a gang's parent hands its worker the port it resolved: "COM98=/dev/pts/5"
// (the device may be empty: a COM number without a device, which then fails
// to open with its reason). The device is all that follows the first "=".
struct WorkerPortEntry {
    static QString Text(const ComMapEntry& entry);
    static std::optional<ComMapEntry> Parse(const QString& text);
};

// The command line of the headless front end, read with QCommandLineParser
// from the option table (OptionRows.cpp) and checked whole before anything
// is opened or sent: a value that cannot be used is a usage error (status 2)
// naming the option or argument.
struct CliOptions {
    enum class Mode {
        Update,      // find the R/W and update it (the default)
        Info,        // --info: identify the boot program, change nothing
        Read,        // --read: save the R/W's firmware as a file, change nothing
        FieldCheck,  // --field-check: identify, backup, update, identify, all recorded
        ListPorts,   // --list-ports
        Version,     // --version
        Help,        // --help
        History,     // --history: list the station's history of runs
        ShowConfig,  // --show-config: the effective settings and where each came from
    };

    Mode mode = Mode::Update;
    std::optional<PortArgument> port;  // the one PORT; none with --auto-check alone or several
    QList<PortArgument> ports;         // every PORT, in the order given
    bool autoCheck = false;
    bool all = false;     // --all: every port of the COM map, one worker each
    int jobs = 0;         // --jobs: workers at a time, 0 for all at once
    QString logDir;       // --log-dir: one log file per port
    int progressFd = -1;  // --progress-fd (internal): a worker of a gang reports to its parent
    // --port-entry (internal): the port the gang's parent resolved for this
    // worker; the run opens it as it is, PORT only names it in the advice.
    std::optional<ComMapEntry> portEntry;
    bool rewrite = false;
    bool skipCurrent = false;  // --skip-current: leave an R/W that runs the image's version
    bool refuseOlder = false;  // --refuse-older: refuse an older image (or one not compared)
    QString image;             // .HEX/.MOT loaded before the run
    bool debug = false;        // fDispDebugInfo
    bool tx = false;           // fDispTxInfo
    bool rx = false;           // fDispRecInfo
    QString jsonPath;          // --json: "-" for stdout
    QString logPath;           // --log
    QString codesFile;         // --codes-file: the access codes (else NVQ_CODES_FILE)
    QString historyDb;  // --history-db: a file or postgresql:// URL; empty: the station's file
    HistoryFilter historyFilter;  // --since, --result, --port, --fw-version, --limit
    ReadOptions read;             // --read, --backup, --backup-dir, --verify-read
    FieldOptions field;           // --wire-trace, --field-check

    // The settings the run starts from: the defaults, with what the command
    // line sets (fCPUType from --cpu).
    OPTION_DATA option;
    MainSettings main;

    // The options of the run itself (--rewrite, --image, --info, the settings,
    // --debug ...), as given: each worker of a gang is started with them.
    QStringList perPortArguments;

    // Several R/Ws at once: more than one PORT, or --all, --jobs or --log-dir.
    // One PORT without them is the single-port run.
    bool gang() const { return all || ports.size() > 1 || jobs > 0 || !logDir.isEmpty(); }

    // nullopt with *error set on a usage error. arguments[0] is the program.
    static std::optional<CliOptions> Parse(const QStringList& arguments, QString* error);
    // The --help text: usage, options, examples, the recovery after a failed
    // or interrupted update, the exit statuses and the environment.
    static QString HelpText();
    // "nvq-hx08-update 1.1.0.0": the product version the about box shows.
    static QString VersionText();
};
