#include "cli/FieldOptions.h"

#include "cli/CliOptions.h"

void FieldOptions::AddTo(QCommandLineParser& parser) {
    parser.addOption(QCommandLineOption(
        {QStringLiteral("wire-trace")},
        QStringLiteral("Record every byte on the line both ways, with time stamps, the line's "
                       "settings and its opening and closing, in FILE (a text file that "
                       "nvq-sim --replay plays back). Access codes and ID codes are masked. "
                       "One R/W: name one PORT."),
        QStringLiteral("FILE")));
    parser.addOption(QCommandLineOption(
        {QStringLiteral("field-check")},
        QStringLiteral("The first run against a real R/W, recorded for a bug report: identify "
                       "(--info), read a backup, update with --verify-read, identify again; "
                       "each step's log, JSON and wire trace, DIR/report.json and "
                       "DIR/README.txt go into DIR, a new or empty folder. Needs one PORT."),
        QStringLiteral("DIR")));
}

std::optional<QString> FieldOptions::Apply(const QCommandLineParser& parser, CliOptions& options) {
    FieldOptions& field = options.field;
    for (const char* name : {"wire-trace", "field-check"}) {
        const QString option = QLatin1String(name);
        if (parser.optionNames().count(option) > 1)
            return QStringLiteral("--%1 is given more than once: give it once").arg(option);
        if (parser.isSet(option) && parser.value(option).isEmpty())
            return QStringLiteral("--%1 needs a value").arg(option);
    }
    field.wireTracePath = parser.value(QStringLiteral("wire-trace"));
    field.checkDir = parser.value(QStringLiteral("field-check"));
    if (!field.checkDir.isEmpty()) {
        if (options.mode != CliOptions::Mode::Update)
            return QStringLiteral(
                "--field-check runs its own identify, backup and update: give no --info, "
                "--read or --list-ports with it");
        options.mode = CliOptions::Mode::FieldCheck;
    }
    return std::nullopt;
}

std::optional<QString> FieldOptions::Check(const CliOptions& options) {
    const FieldOptions& field = options.field;
    if (!field.wireTracePath.isEmpty() && options.gang())
        return QStringLiteral("--wire-trace records one R/W: name one PORT");
    if (options.mode != CliOptions::Mode::FieldCheck) return std::nullopt;
    if (!options.port || options.gang())
        return QStringLiteral("--field-check checks one R/W: name one PORT");
    if (options.rewrite || options.autoCheck)
        return QStringLiteral(
            "--field-check starts from an R/W whose firmware answers: no --rewrite or "
            "--auto-check");
    if (!field.wireTracePath.isEmpty() || !options.jsonPath.isEmpty() ||
        !options.logPath.isEmpty() || options.read.backup() || options.read.verifyRead)
        return QStringLiteral(
            "--field-check names its own traces, logs, JSON and backup in DIR: give no "
            "--wire-trace, --json, --log, --backup or --verify-read with it");
    return std::nullopt;
}
