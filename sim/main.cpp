// nvq-sim: the simulated NVQ-HX08 R/W on a pseudo-terminal.
#include <signal.h>

#include <cstdio>
#include <ctime>
#include <exception>
#include <string>

#include "sim/CommandLine.h"
#include "sim/Simulator.h"

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitFailure = 1;
constexpr int kExitHungUp = 3;
constexpr long kSignalPollNs = 200L * 1000 * 1000;

}  // namespace

int main(int argc, char** argv) {
    const nvqsim::CommandLine cl = nvqsim::CommandLine::parse(argc, argv);
    if (cl.help) {
        std::fputs(nvqsim::CommandLine::usage().c_str(), stdout);
        return 0;
    }
    if (cl.version) {
        std::printf("%s\n", nvqsim::CommandLine::versionText().c_str());
        return 0;
    }
    if (!cl.error.empty()) {
        std::fprintf(stderr, "nvq-sim: %s\n%s", cl.error.c_str(),
                     nvqsim::CommandLine::usage().c_str());
        return kExitUsage;
    }

    // The signals are taken synchronously below; the serving thread must not
    // receive them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        nvqsim::Simulator simulator(cl.options);
        simulator.start();
        std::printf("PORT %s\nNVQ_PORTS %s\n", simulator.slavePath().c_str(),
                    simulator.portsEntry().c_str());
        std::fflush(stdout);
        if (!cl.quiet) {
            const long long latency = cl.options.adapterLatency.count();
            std::fprintf(
                stderr, "nvq-sim: %s, R/W firmware %s at %u bit/s on %s%s\n",
                nvqsim::flavourName(cl.options.flavour), simulator.firmwareVersion().c_str(),
                cl.options.rwBitRate, simulator.slavePath().c_str(),
                latency > 0 ? (", adapter latency " + std::to_string(latency) + " ms").c_str()
                            : "");
        }

        const timespec poll{0, kSignalPollNs};
        while (true) {
            const int signal = sigtimedwait(&stopSignals, nullptr, &poll);
            if (signal == SIGINT || signal == SIGTERM) break;
            if (simulator.hungUp()) {
                std::fprintf(stderr, "nvq-sim: the line was hung up\n");
                simulator.stop();
                return kExitHungUp;
            }
        }
        simulator.stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "nvq-sim: %s\n", e.what());
        return kExitFailure;
    }
    return 0;
}
