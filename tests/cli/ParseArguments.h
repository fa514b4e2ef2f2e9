#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "cli/CliOptions.h"
#include "cli/OptionRow.h"

// The front end's command line as a shell hands it over: the program's name,
// then the arguments.
inline std::optional<CliOptions> Parse(const QStringList& arguments, QString* error) {
    return CliOptions::Parse(QStringList{"nvq-hx08-update"} + arguments, error);
}

// One setting's value taken as the command line takes it (its row of the
// option table), into the settings given; false with *error on a refusal,
// the settings then as they were.
inline bool ApplySetting(const QString& name, const QString& value, OPTION_DATA& option,
                         MainSettings& main, QString* error) {
    const OptionRow* row = OptionRowNamed(name);
    if (row == nullptr || row->kind != OptionKind::Setting) {
        *error = QStringLiteral("--%1 is no setting").arg(name);
        return false;
    }
    CliOptions options;
    options.option = option;
    options.main = main;
    if (const auto why = row->Take(value, options)) {
        *error = *why;
        return false;
    }
    option = options.option;
    main = options.main;
    return true;
}
