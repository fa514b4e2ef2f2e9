// nvq-sim: the simulated NVQ-HX08 R/W on a pseudo-terminal, or the device's
// side of a recorded wire trace (--replay).
#include <signal.h>

#include <cstdio>
#include <ctime>
#include <exception>
#include <string>

#include "sim/CommandLine.h"
#include "sim/Simulator.h"
#include "sim/TraceReplayer.h"
#include "sim/WireTrace.h"

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitFailure = 1;
constexpr int kExitHungUp = 3;
// --replay: the host did something the trace has not.
constexpr int kExitDiverged = 4;
// --replay: stopped before the host had played the whole trace.
constexpr int kExitIncomplete = 5;
constexpr long kSignalPollNs = 200L * 1000 * 1000;
// A divergence is told at once: the replay looks more often.
constexpr long kReplayPollNs = 20L * 1000 * 1000;

void printPort(const std::string& slavePath, const std::string& portsEntry) {
    std::printf("PORT %s\nNVQ_PORTS %s\n", slavePath.c_str(), portsEntry.c_str());
    std::fflush(stdout);
}

// Waits for SIGINT/SIGTERM, asking `done` between; true when a signal came.
template <typename Done>
bool waitForStop(const sigset_t& stopSignals, long pollNs, Done done) {
    const timespec poll{0, pollNs};
    while (true) {
        const int signal = sigtimedwait(&stopSignals, nullptr, &poll);
        if (signal == SIGINT || signal == SIGTERM) return true;
        if (done()) return false;
    }
}

int runSimulator(const nvqsim::CommandLine& cl, const sigset_t& stopSignals) {
    nvqsim::Simulator simulator(cl.options);
    simulator.start();
    printPort(simulator.slavePath(), simulator.portsEntry());
    if (!cl.quiet) {
        const long long latency = cl.options.adapterLatency.count();
        std::fprintf(
            stderr, "nvq-sim: %s, R/W firmware %s at %u bit/s on %s%s\n",
            nvqsim::flavourName(cl.options.flavour), simulator.firmwareVersion().c_str(),
            cl.options.rwBitRate, simulator.slavePath().c_str(),
            latency > 0 ? (", adapter latency " + std::to_string(latency) + " ms").c_str() : "");
    }
    const bool signalled =
        waitForStop(stopSignals, kSignalPollNs, [&simulator] { return simulator.hungUp(); });
    simulator.stop();
    if (!signalled) {
        std::fprintf(stderr, "nvq-sim: the line was hung up\n");
        return kExitHungUp;
    }
    return 0;
}

int runReplay(const nvqsim::CommandLine& cl, const sigset_t& stopSignals) {
    nvqsim::WireTrace trace;
    try {
        trace = nvqsim::WireTrace::load(cl.replayPath);
    } catch (const nvqsim::WireTraceError& e) {
        if (e.line() > 0) {
            std::fprintf(stderr, "nvq-sim: %s:%d: %s\n", cl.replayPath.c_str(), e.line(), e.what());
        } else {
            std::fprintf(stderr, "nvq-sim: %s\n", e.what());
        }
        return kExitFailure;
    }

    using State = nvqsim::TraceReplayer::State;
    nvqsim::TraceReplayer replayer(trace, cl.fast, cl.options.comNumber);
    replayer.start();
    printPort(replayer.slavePath(), replayer.portsEntry());
    if (!cl.quiet) {
        std::fprintf(stderr, "nvq-sim: replaying %s (%s%s) on %s\n", cl.replayPath.c_str(),
                     replayer.describeTrace().c_str(), cl.fast ? ", answers at once" : "",
                     replayer.slavePath().c_str());
        if (replayer.traceHasParity())
            std::fprintf(stderr,
                         "nvq-sim: the trace's parity is not compared: a pseudo-terminal "
                         "keeps no parity\n");
    }
    const auto ended = [&replayer] {
        const State s = replayer.state();
        return s == State::Diverged || s == State::LineLost;
    };
    waitForStop(stopSignals, kReplayPollNs, ended);
    const State state = replayer.state();
    const std::string report = replayer.report();
    const int eventsAfterLoss = replayer.eventsAfterLoss();
    replayer.stop();
    switch (state) {
        case State::Diverged:
            std::fprintf(stderr, "nvq-sim: replay: %s\n", report.c_str());
            return kExitDiverged;
        case State::LineLost:
            if (eventsAfterLoss > 0) {
                std::fprintf(stderr,
                             "nvq-sim: replay: the line was lost as in the trace; the trace goes "
                             "on for %d more event(s), which a pseudo-terminal that hung up "
                             "cannot play\n",
                             eventsAfterLoss);
                return kExitIncomplete;
            }
            std::fprintf(stderr, "nvq-sim: replay: the line was lost, as in the trace\n");
            return 0;
        case State::Complete:
            return 0;
        case State::Playing:
            break;
    }
    std::fprintf(stderr, "nvq-sim: replay: %s\n", report.c_str());
    return kExitIncomplete;
}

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

    // The signals are taken synchronously; the serving thread must not
    // receive them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        return cl.replayPath.empty() ? runSimulator(cl, stopSignals) : runReplay(cl, stopSignals);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "nvq-sim: %s\n", e.what());
        return kExitFailure;
    }
}
