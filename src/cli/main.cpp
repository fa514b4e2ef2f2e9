// nvq-hx08-update: the firmware update without a window, for scripts and
// production lines.
#include <QCoreApplication>
#include <cstdio>

#include "cli/CliOptions.h"
#include "cli/HeadlessUpdate.h"
#include "core/AccessCodes.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString error;
    const auto options = CliOptions::Parse(QCoreApplication::arguments(), &error);
    if (!options) {
        std::fprintf(stderr, "nvq-hx08-update: %s\n\n%s", error.toUtf8().constData(),
                     CliOptions::Usage().toUtf8().constData());
        return 2;
    }
    if (options->help) {
        std::fputs(CliOptions::Usage().toUtf8().constData(), stdout);
        return 0;
    }
    if (options->version) {
        // The build's version, the one the window's about box shows.
        std::printf("nvq-hx08-update %s\n", NVQ_PRODUCT_VERSION);
        return 0;
    }
    try {
        return RunHeadlessUpdate(*options, stdout, stderr);
    } catch (const AccessCodeError& e) {
        std::fprintf(stderr, "nvq-hx08-update: %s\n", e.what());
        return 2;
    }
}
