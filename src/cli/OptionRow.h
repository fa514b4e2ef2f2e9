#pragma once

#include <QString>
#include <QStringView>
#include <optional>
#include <span>
#include <vector>

struct CliOptions;
struct OptionRow;

// What an option of the command line carries.
enum class OptionKind {
    Flag,     // given or not: --debug
    Value,    // one value, given once: --image FILE
    Setting,  // one value, given once, for a field of OPTION_DATA or MainSettings: --boot-rate BPS
};

// The value an option was given, as its reader sees it.
struct OptionValue {
    const OptionRow& row;
    QString text;  // empty for a flag

    // "--boot-rate 57600bps: <why>", the value shown as messages show names.
    QString Refused(const QString& why) const;
    // "--cpu takes <what>".
    QString Takes(const QString& what) const;
};

// One option of nvq-hx08-update. Everything the program does with an option
// comes from its row: the parser's registration and --help, the "given more
// than once" and "needs a value" checks, reading the value into CliOptions,
// the command line of a gang's worker, and the keys of the settings files
// with what --show-config says of them.
struct OptionRow {
    // Takes the value into options; the usage error's text when the value
    // cannot be used. Each reader checks its own value only; what options
    // exclude of each other is checked after every row was read.
    using Reader = std::optional<QString> (*)(const OptionValue& value, CliOptions& options);
    // What the help text's %1 stands for: a range or a list, from the same
    // constants its reader checks against.
    using HelpArgument = QString (*)();

    const char* name = nullptr;  // the long name, without "--"
    char shortName = 0;          // 'h' for -h; 0 for none
    OptionKind kind = OptionKind::Flag;
    const char* valueName = nullptr;  // "FILE" in --help; nullptr for a flag
    // nullptr: hidden from --help (the options a gang's parent gives its worker).
    const char* help = nullptr;
    HelpArgument helpArgument = nullptr;
    // nullptr: the option only chooses a mode, which the checks decide.
    Reader read = nullptr;
    bool refusesEmpty = false;  // an empty value is "--image needs a value"
    // 0: a gang's worker is not given the option; else its place on the
    // worker's command line (and in the re-write command that repeats it).
    int workerPlace = 0;
    // 0: a settings file cannot set it; else its place among the settings
    // files' keys, the order --show-config lists them in.
    int filePlace = 0;
    // What --show-config says when nothing sets it; nullptr: the history's
    // default database.
    const char* fileDefault = nullptr;

    constexpr bool takesValue() const { return kind != OptionKind::Flag; }
    QString longName() const { return QLatin1String(name); }
    // The help text with its %1 filled in; empty for a hidden option.
    QString helpText() const;
    // "--image needs a value" for an empty value the option refuses.
    std::optional<QString> RefuseEmpty(const QString& value) const;
    // The reader's verdict on the value (a flag's is empty).
    std::optional<QString> Read(const QString& value, CliOptions& options) const;
    // Both, as the command line takes a value once the option was given.
    std::optional<QString> Take(const QString& value, CliOptions& options) const;
};

// Every option in the order --help lists them.
std::span<const OptionRow> OptionRows();
// The row of a long name; nullptr for none.
const OptionRow* OptionRowNamed(QStringView name);
// The rows that have a place of this kind (&OptionRow::workerPlace,
// &OptionRow::filePlace), in the order of their places.
std::vector<const OptionRow*> OptionRowsInPlace(int OptionRow::*place);
