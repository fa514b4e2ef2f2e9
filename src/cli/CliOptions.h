#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "cli/PortArgument.h"
#include "core/OptionData.h"

// The command line of the headless front end, read with QCommandLineParser
// and checked whole before anything is opened or sent: a value that cannot
// be used is a usage error (status 2) naming the option or argument.
struct CliOptions {
    enum class Mode {
        Update,     // find the R/W and update it (the default)
        Info,       // --info: identify the boot program, change nothing
        ListPorts,  // --list-ports
        Version,    // --version
        Help,       // --help
    };

    Mode mode = Mode::Update;
    std::optional<PortArgument> port;  // none with --auto-check alone
    bool autoCheck = false;
    bool rewrite = false;
    QString image;       // .HEX/.MOT loaded before the run
    bool debug = false;  // fDispDebugInfo
    bool tx = false;     // fDispTxInfo
    bool rx = false;     // fDispRecInfo
    QString jsonPath;    // --json: "-" for stdout
    QString logPath;     // --log

    // The settings the run starts from: the defaults, with what the command
    // line sets (fCPUType from --cpu).
    OPTION_DATA option;
    MainSettings main;

    // nullopt with *error set on a usage error. arguments[0] is the program.
    static std::optional<CliOptions> Parse(const QStringList& arguments, QString* error);
    // The --help text: usage, options, examples, the recovery after a failed
    // or interrupted update, the exit statuses and the environment.
    static QString HelpText();
    // "nvq-hx08-update 1.1.0.0": the product version the about box shows.
    static QString VersionText();
};
