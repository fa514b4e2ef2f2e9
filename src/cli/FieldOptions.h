#pragma once

#include <QString>
#include <optional>

#include "cli/OptionRow.h"

struct CliOptions;

// The options for a report from the field: --wire-trace FILE (every byte
// both ways, with time stamps, codes masked) and --field-check DIR (the
// first run against a real R/W recorded whole: identify, backup, update with
// read-back, identify again, each with its log, JSON and wire trace). Their
// rows are in the option table; these are the rows' readers and what the
// options exclude.
struct FieldOptions {
    QString wireTracePath;  // --wire-trace
    QString checkDir;       // --field-check

    static std::optional<QString> TakeWireTrace(const OptionValue& value, CliOptions& options);
    static std::optional<QString> TakeFieldCheck(const OptionValue& value, CliOptions& options);

    // After the other modes were chosen: --field-check is a mode of its own
    // (options.mode becomes FieldCheck).
    static std::optional<QString> ChooseMode(CliOptions& options);
    // After every other option was checked: what they exclude.
    static std::optional<QString> Check(const CliOptions& options);
};
