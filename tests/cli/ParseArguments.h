#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "cli/CliOptions.h"

// The front end's command line as a shell hands it over: the program's name,
// then the arguments.
inline std::optional<CliOptions> Parse(const QStringList& arguments, QString* error) {
    return CliOptions::Parse(QStringList{"nvq-hx08-update"} + arguments, error);
}
