#include "cli/ReadOptions.h"

#include "cli/CliOptions.h"
#include "cli/NativeName.h"
#include "image/ImageFileCheck.h"

namespace {

// The file a read is saved in: its extension names the format.
std::optional<QString> ImageFileFormatOf(const OptionValue& value) {
    if (ImageFormatOf(value.text)) return std::nullopt;
    return value.Refused(QStringLiteral("name a .MOT (S-records) or .HEX (Intel HEX) file"));
}

}  // namespace

std::optional<QString> ReadOptions::TakeRead(const OptionValue& value, CliOptions& options) {
    options.read.readPath = value.text;
    return ImageFileFormatOf(value);
}

std::optional<QString> ReadOptions::TakeBackup(const OptionValue& value, CliOptions& options) {
    options.read.backupPath = value.text;
    return ImageFileFormatOf(value);
}

std::optional<QString> ReadOptions::TakeBackupDir(const OptionValue& value, CliOptions& options) {
    options.read.backupDir = value.text;
    return std::nullopt;
}

std::optional<QString> ReadOptions::TakeVerifyRead(const OptionValue&, CliOptions& options) {
    options.read.verifyRead = true;
    return std::nullopt;
}

std::optional<QString> ReadOptions::ChooseMode(CliOptions& options) {
    const ReadOptions& read = options.read;
    if (!read.readPath.isEmpty()) {
        if (options.mode == CliOptions::Mode::ListPorts)
            return QStringLiteral("--read and --list-ports exclude each other");
        if (options.mode == CliOptions::Mode::Info)
            return QStringLiteral("--read and --info exclude each other");
        options.mode = CliOptions::Mode::Read;
    }
    if (!read.backupPath.isEmpty() && !read.backupDir.isEmpty())
        return QStringLiteral("--backup and --backup-dir exclude each other: give one");
    return std::nullopt;
}

std::optional<QString> ReadOptions::Check(const CliOptions& options) {
    const ReadOptions& read = options.read;
    if (options.mode == CliOptions::Mode::Read) {
        if (options.gang()) return QStringLiteral("--read saves one R/W's firmware: name one PORT");
        if (!options.image.isEmpty())
            return QStringLiteral("--read writes nothing to the R/W: --image does not apply");
        if (read.backup() || read.verifyRead)
            return QStringLiteral(
                "--read changes nothing: --backup, --backup-dir and --verify-read go with an "
                "update");
        if (options.main.fInit)
            return QStringLiteral("--read changes nothing: --init goes with an update");
        return std::nullopt;
    }
    if (options.mode == CliOptions::Mode::Info && (read.backup() || read.verifyRead))
        return QStringLiteral(
            "--info writes nothing: --backup, --backup-dir and --verify-read go with an update");
    if (!read.backupPath.isEmpty() && options.gang())
        return QStringLiteral(
            "--backup names one file: with several R/Ws, give --backup-dir DIR for one file "
            "per R/W");
    if (!read.backupDir.isEmpty() && HasForeignBytes(read.backupDir) && options.gang())
        return QStringLiteral(
                   "--backup-dir %1: the name is no UTF-8, and the workers of several R/Ws "
                   "cannot be given it")
            .arg(DisplayFileName(read.backupDir));
    return std::nullopt;
}
