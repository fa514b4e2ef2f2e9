#pragma once

#include <QCommandLineParser>
#include <QString>
#include <optional>

struct CliOptions;

// The options for a report from the field: --wire-trace FILE (every byte
// both ways, with time stamps, codes masked) and --field-check DIR (the
// first run against a real R/W recorded whole: identify, backup, update with
// read-back, identify again, each with its log, JSON and wire trace).
struct FieldOptions {
    QString wireTracePath;  // --wire-trace
    QString checkDir;       // --field-check

    static void AddTo(QCommandLineParser& parser);
    // Takes the options into options (options.mode becomes FieldCheck with
    // --field-check); the usage error's text when they do not fit.
    static std::optional<QString> Apply(const QCommandLineParser& parser, CliOptions& options);
    // After every other option was checked: what they exclude.
    static std::optional<QString> Check(const CliOptions& options);
};
