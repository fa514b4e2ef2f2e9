#include <QCoreApplication>

#include "cli/ExitStatus.h"
#include "cli/GangRun.h"

// Several R/Ws at once need worker processes that end with their parent and
// take its console events once each; the Windows build does not have them
// yet, so it refuses the command before anything is opened or sent.
int RunGang(const CliOptions&, std::FILE*, std::FILE* err) {
    std::fputs(
        "nvq-hx08-update: several ports at once (several PORTs, --all) are not available in the "
        "Windows build yet; update one R/W per command (nvq-hx08-update COM7)\n",
        err);
    return kExitUsage;
}
