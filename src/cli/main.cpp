// nvq-hx08-update: the firmware update without a window, for scripts and
// production lines.
#include <QCoreApplication>
#include <cstdio>

#include "cli/CliOptions.h"
#include "cli/ExitStatus.h"
#include "cli/GangRun.h"
#include "cli/HeadlessUpdate.h"
#include "cli/PortList.h"
#include "platform/Terminal.h"

int main(int argc, char** argv) {
    // A production log read through tee or tail -f shows each line as it
    // comes, not at exit.
    PrepareTerminalOutput();
    QCoreApplication app(argc, argv);
    QString error;
    const auto options = CliOptions::Parse(QCoreApplication::arguments(), &error);
    if (!options) {
        std::fprintf(stderr, "nvq-hx08-update: %s\nTry 'nvq-hx08-update --help' for more.\n",
                     error.toUtf8().constData());
        return kExitUsage;
    }
    switch (options->mode) {
        case CliOptions::Mode::Help:
            std::fputs(CliOptions::HelpText().toUtf8().constData(), stdout);
            return kExitOk;
        case CliOptions::Mode::Version:
            std::printf("%s\n", CliOptions::VersionText().toUtf8().constData());
            return kExitOk;
        case CliOptions::Mode::ListPorts:
            for (const QString& line : PortListLines(ComMap::FromSystem()))
                std::printf("%s\n", line.toUtf8().constData());
            return kExitOk;
        default:
            // Several R/Ws: one worker process per port, this program again.
            if (options->gang()) return RunGang(*options, stdout, stderr);
            return RunHeadlessUpdate(*options, stdout, stderr);
    }
}
