#include "cli/FieldOptions.h"

#include "cli/CliOptions.h"

std::optional<QString> FieldOptions::TakeWireTrace(const OptionValue& value, CliOptions& options) {
    options.field.wireTracePath = value.text;
    return std::nullopt;
}

std::optional<QString> FieldOptions::TakeFieldCheck(const OptionValue& value, CliOptions& options) {
    options.field.checkDir = value.text;
    return std::nullopt;
}

std::optional<QString> FieldOptions::ChooseMode(CliOptions& options) {
    if (options.field.checkDir.isEmpty()) return std::nullopt;
    if (options.mode != CliOptions::Mode::Update)
        return QStringLiteral(
            "--field-check runs its own identify, backup and update: give no --info, "
            "--read or --list-ports with it");
    options.mode = CliOptions::Mode::FieldCheck;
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
