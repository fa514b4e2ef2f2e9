// nvq-hx08-update: the firmware update without a window, for scripts and
// production lines.
#include <QCoreApplication>
#include <cstdio>

#include "cli/CliOptions.h"
#include "cli/ExitStatus.h"
#include "cli/FieldCheck.h"
#include "cli/GangRun.h"
#include "cli/HeadlessUpdate.h"
#include "cli/NativeName.h"
#include "cli/PortList.h"
#include "cli/RunHistory.h"
#include "cli/SettingsFile.h"
#include "platform/Terminal.h"

int main(int argc, char** argv) {
    // A production log read through tee or tail -f shows each line as it
    // comes, not at exit.
    PrepareTerminalOutput();
    QCoreApplication app(argc, argv);
    // The arguments as their bytes came: a file name that is no UTF-8 must
    // still name its file.
    const QStringList arguments = NativeArguments(argc, argv);
    QString error;
    // The station's settings files go before the command line.
    QList<SettingsFile::Entry> settings;
    const auto merged = SettingsFile::Merge(arguments, &settings, &error);
    const auto options = merged ? CliOptions::Parse(*merged, &error) : std::nullopt;
    if (!options) {
        std::fprintf(stderr, "nvq-hx08-update: %s\nTry 'nvq-hx08-update --help' for more.\n",
                     error.toUtf8().constData());
        return kExitUsage;
    }
    // An NVQ_PORTS entry that cannot be read would leave its port out of the
    // map without a word.
    const QString portsError = ComMap::NvqPortsError(qEnvironmentVariable("NVQ_PORTS"));
    if (!portsError.isEmpty() && options->mode != CliOptions::Mode::Help &&
        options->mode != CliOptions::Mode::Version) {
        std::fprintf(stderr, "nvq-hx08-update: NVQ_PORTS: %s\n", portsError.toUtf8().constData());
        return kExitUsage;
    }
    switch (options->mode) {
        case CliOptions::Mode::Help:
            std::fputs(CliOptions::HelpText().toUtf8().constData(), stdout);
            return kExitOk;
        case CliOptions::Mode::Version:
            std::printf("%s\n", CliOptions::VersionText().toUtf8().constData());
            return kExitOk;
        case CliOptions::Mode::ShowConfig:
            for (const QString& line : SettingsFile::ShowLines(settings))
                std::printf("%s\n", line.toUtf8().constData());
            return kExitOk;
        case CliOptions::Mode::History:
            return RunHistory::List(options->historyDb, options->historyFilter,
                                    options->jsonPath == QLatin1String("-"), stdout, stderr);
        case CliOptions::Mode::ListPorts: {
            const ComMap map = ComMap::FromSystem();
            if (options->jsonPath == QLatin1String("-")) {
                std::fputs(PortListJson(map).constData(), stdout);
                return kExitOk;
            }
            // A header for a person; a script reading a pipe gets the lines alone.
            if (IsTerminal(stdout)) std::printf("%s\n", PortListHeader().toUtf8().constData());
            for (const QString& line : PortListLines(map))
                std::printf("%s\n", line.toUtf8().constData());
            return kExitOk;
        }
        case CliOptions::Mode::FieldCheck: {
            FieldCheck check(QCoreApplication::applicationFilePath(), options->field.checkDir,
                             options->port->text(), options->perPortArguments);
            return check.Run(stderr);
        }
        default:
            // Several R/Ws: one worker process per port, this program again.
            if (options->gang()) return RunGang(*options, stdout, stderr);
            return RunHeadlessUpdate(*options, stdout, stderr);
    }
}
