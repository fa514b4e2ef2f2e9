#pragma once

#include <QCommandLineParser>
#include <QString>
#include <optional>

struct CliOptions;

// The options that read the R/W's flash: --read FILE (a firmware file of
// the R/W's user area, nothing erased or written), --backup FILE and
// --backup-dir DIR (the flash as it was, read before an update erases it),
// --verify-read (the written range read back and compared after the CRC
// verify). Kept apart from the other options so that each is one row.
struct ReadOptions {
    QString readPath;    // --read
    QString backupPath;  // --backup
    QString backupDir;   // --backup-dir: DIR/COM<n>-<ROM version>-<time>.mot
    bool verifyRead = false;

    bool backup() const { return !backupPath.isEmpty() || !backupDir.isEmpty(); }

    static void AddTo(QCommandLineParser& parser);
    // Takes the read options into options (options.mode becomes Read with
    // --read); the usage error's text when they do not fit the rest.
    static std::optional<QString> Apply(const QCommandLineParser& parser, CliOptions& options);
    // After every other option was checked: what the read options exclude.
    static std::optional<QString> Check(const CliOptions& options);
};
