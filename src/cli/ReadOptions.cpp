#include "cli/ReadOptions.h"

#include "cli/CliOptions.h"
#include "cli/NativeName.h"
#include "image/ImageFileCheck.h"

namespace {

bool Set(const QCommandLineParser& parser, const char* name) {
    return parser.isSet(QLatin1String(name));
}

QString Value(const QCommandLineParser& parser, const char* name) {
    return parser.value(QLatin1String(name));
}

}  // namespace

void ReadOptions::AddTo(QCommandLineParser& parser) {
    const auto add = [&parser](const QStringList& names, const QString& text,
                               const QString& value = QString()) {
        parser.addOption(QCommandLineOption(names, text, value));
    };
    add({"read"},
        "Read mode: switch the R/W to program mode, read its whole user area through the "
        "boot program and save it as FILE, S-records (.MOT) or Intel HEX (.HEX) by its "
        "extension; then end the boot mode and check that the firmware answers again. "
        "Nothing is erased or written; FILE loads back with --image.",
        "FILE");
    add({"backup"},
        "With an update: read the R/W's user area after the ID check, before the erase, "
        "and save it as FILE (.MOT or .HEX). If the read or the file fails, the update "
        "stops before the erase: nothing erased (status 1).",
        "FILE");
    add({"backup-dir"}, "As --backup, one file per R/W in DIR: COM<n>-<ROM version>-<time>.mot.",
        "DIR");
    add({"verify-read"},
        "After the CRC verify, read the written range back and compare it byte for byte "
        "with the image; the first difference is a verify failure naming its address.");
}

std::optional<QString> ReadOptions::Apply(const QCommandLineParser& parser, CliOptions& options) {
    ReadOptions& read = options.read;
    for (const char* name : {"read", "backup", "backup-dir"}) {
        if (parser.optionNames().count(QLatin1String(name)) > 1)
            return QStringLiteral("--%1 is given more than once: give it once")
                .arg(QLatin1String(name));
        if (Set(parser, name) && Value(parser, name).isEmpty())
            return QStringLiteral("--%1 needs a value").arg(QLatin1String(name));
    }
    read.readPath = Value(parser, "read");
    read.backupPath = Value(parser, "backup");
    read.backupDir = Value(parser, "backup-dir");
    read.verifyRead = Set(parser, "verify-read");
    for (const auto& [name, path] :
         {std::pair{"--read", read.readPath}, std::pair{"--backup", read.backupPath}}) {
        if (!path.isEmpty() && !ImageFormatOf(path)) {
            return QStringLiteral("%1 %2: name a .MOT (S-records) or .HEX (Intel HEX) file")
                .arg(QLatin1String(name), DisplayFileName(path));
        }
    }
    if (!read.readPath.isEmpty()) {
        if (options.mode == CliOptions::Mode::ListPorts)
            return QStringLiteral("--read and --list-ports exclude each other");
        if (options.mode == CliOptions::Mode::Info)
            return QStringLiteral("--read and --info exclude each other");
        options.mode = CliOptions::Mode::Read;
    }
    if (!read.backupPath.isEmpty() && !read.backupDir.isEmpty())
        return QStringLiteral("--backup and --backup-dir exclude each other: give one");
    // A worker of several R/Ws names its backup itself.
    if (!read.backupDir.isEmpty())
        options.perPortArguments << QStringLiteral("--backup-dir") << read.backupDir;
    if (read.verifyRead) options.perPortArguments << QStringLiteral("--verify-read");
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
