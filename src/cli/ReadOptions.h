#pragma once

#include <QString>
#include <optional>

#include "cli/OptionRow.h"

struct CliOptions;

// The options that read the R/W's flash: --read FILE (a firmware file of
// the R/W's user area, nothing erased or written), --backup FILE and
// --backup-dir DIR (the flash as it was, read before an update erases it),
// --verify-read (the written range read back and compared after the CRC
// verify). Their rows are in the option table; these are the rows' readers
// and what the options exclude.
struct ReadOptions {
    QString readPath;    // --read
    QString backupPath;  // --backup
    QString backupDir;   // --backup-dir: DIR/COM<n>-<ROM version>-<time>.mot
    bool verifyRead = false;

    bool backup() const { return !backupPath.isEmpty() || !backupDir.isEmpty(); }

    static std::optional<QString> TakeRead(const OptionValue& value, CliOptions& options);
    static std::optional<QString> TakeBackup(const OptionValue& value, CliOptions& options);
    static std::optional<QString> TakeBackupDir(const OptionValue& value, CliOptions& options);
    static std::optional<QString> TakeVerifyRead(const OptionValue& value, CliOptions& options);

    // After --info and --list-ports chose their modes: --read is a mode of
    // its own (options.mode becomes Read), and one backup is named one way.
    static std::optional<QString> ChooseMode(CliOptions& options);
    // After every other option was checked: what the read options exclude.
    static std::optional<QString> Check(const CliOptions& options);
};
