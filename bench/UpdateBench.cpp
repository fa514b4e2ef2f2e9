// The whole update run against the simulated R/W (unpaced, so the figures
// are the host's own overhead): waits that return as soon as the answer is
// in, against the same run with a fixed 10 ms sleep per poll as a plain
// "let the messages run, sleep, test" loop would do. The ratio is printed
// at the end.
#include <benchmark/benchmark.h>
#include <time.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <memory>

#include "controller/TFlashWrRXCont.h"
#include "core/LogMemo.h"
#include "platform/Tick.h"
#include "resources/Resources.h"
#include "serial/SerialLink.h"
#include "serial/TComPort.h"
#include "sim/Simulator.h"
#include "update/UpdateRun.h"
#include "update/UpdateView.h"

namespace {

class NoMemo : public LogMemo {
  public:
    int lineCount() const override { return 0; }
    void clear() override {}
    void appendLine(const QString&) override {}
};

class SilentView : public UpdateView {
  public:
    void SetMainWindowEnabled(bool) override {}
    void SetUpdateCommandsEnabled(bool) override {}
    void SetTitle(const QString&) override {}
    void SetGauge(int) override {}
    void SetAddress(const QString&) override {}
    void OpenResultDialog() override {}
    void SetResultStep(RunStage, const QString&) override {}
    void SetResultNote(const QString&) override {}
    void ShowVerdict(const QString&, bool ok) override { this->ok = ok; }
    void FinishResultDialog() override {}
    void ShowWriteError(const QString&, const QString&) override {}
    void PlaySound(Sound) override {}
    void SetStage(RunStage) override {}
    void ProcessEvents() override {}
    void ShowRWError(const QString&) override {}
    bool ok = false;
};

double g_seconds[2] = {0, 0};

// The port component with the plain "let the messages run, sleep, test" poll:
// every wait step takes its whole 10 ms, whatever arrives.
class FixedPollPort : public TComPort {
  public:
    void WaitForEvents(uint32_t ms) override {
        QCoreApplication::processEvents();
        SleepMs(ms);
        QCoreApplication::processEvents();
    }
};

// The port component that adds up the prescribed sleeps it was asked for
// (the part of a run no device can speed up).
class SleepCountingPort : public TComPort {
  public:
    void Sleep(uint32_t ms) override {
        sleptMs += ms;
        TComPort::Sleep(ms);
    }
    uint64_t sleptMs = 0;
};

// The simulated R/W offered as COM7, and a controller with the demo image
// that may update it.
struct Rig {
    explicit Rig(nvqsim::SimulatorOptions simOptions, int32_t workingRate = 57600,
                 LineBackend* line = nullptr)
        : sim(simOptions) {
        sim.start();
        qputenv("NVQ_PORTS_ONLY", "1");
        qputenv("NVQ_PORTS", QByteArray("COM7=") + QByteArray::fromStdString(sim.slavePath()));
        option.Port = 7;
        option.BPSspeed = workingRate;
        option.fCPUType = simOptions.flavour == nvqsim::Flavour::Rx231 ? kCpuRX231 : kCpuRX630;
        cont = std::make_unique<TFlashWrRXCont>(nullptr, &memo, option, AccessCodes::Demo(), line);
        cont->image.LoadEmbedded(LoadResource(kHexData1));
        cont->RWReady = 1;
    }

    nvqsim::Simulator sim;
    NoMemo memo;
    OPTION_DATA option;
    std::unique_ptr<TFlashWrRXCont> cont;
};

void RunUpdate(benchmark::State& state, bool fixedPolls) {
    for (auto _ : state) {
        state.PauseTiming();
        FixedPollPort fixedPollPort;
        Rig rig{nvqsim::SimulatorOptions{}, 57600, fixedPolls ? &fixedPollPort : nullptr};
        TFlashWrRXCont& cont = *rig.cont;
        Log windowLog(&rig.memo);
        MainSettings settings;
        settings.ResWaitTime = 100;
        SilentView view;
        UpdateRun run(cont, windowLog, rig.option, settings, view);
        state.ResumeTiming();

        QElapsedTimer clock;
        clock.start();
        run.RunUpdate();
        g_seconds[fixedPolls ? 1 : 0] = clock.elapsed() / 1000.0;
        if (!view.ok) state.SkipWithError("the update did not end with OK");
    }
}

// A polling wait of 1,000 ms on an open, silent line: its CPU time shows
// that waiting is not a busy loop.
void BM_IdleWait1000ms(benchmark::State& state) {
    nvqsim::Simulator sim;
    sim.start();
    qputenv("NVQ_PORTS_ONLY", "1");
    qputenv("NVQ_PORTS", QByteArray("COM7=") + QByteArray::fromStdString(sim.slavePath()));
    NoMemo memo;
    Log log(&memo);
    SerialLink link(log);
    LineSettings line;
    line.port.number = 7;
    line.port.devicePath = QString::fromStdString(sim.slavePath());
    line.bitRate = 57600;
    link.OpenPort(line);
    for (auto _ : state) benchmark::DoNotOptimize(link.WaitForCount(1000, 1));
}
BENCHMARK(BM_IdleWait1000ms)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_UpdateRun_WakeOnBytes(benchmark::State& state) { RunUpdate(state, false); }
void BM_UpdateRun_FixedTenMsPolls(benchmark::State& state) { RunUpdate(state, true); }

BENCHMARK(BM_UpdateRun_WakeOnBytes)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UpdateRun_FixedTenMsPolls)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The whole run against a paced device (every byte takes its wire time,
// erase and programming take the device's time), compared with the floor
// no tool can beat: the wire time of every byte the simulator saw go either
// way, the device's own time for each answer, and the sleeps the run
// prescribes. Also the share of the run the tool's thread spent on the CPU.
struct PacedFigures {
    double wallSeconds = 0;
    double floorSeconds = 0;
    double cpuSeconds = 0;
    bool ok = false;
};

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

PacedFigures RunPaced(int32_t workingRate, nvqsim::Flavour flavour = nvqsim::Flavour::Rx231) {
    nvqsim::SimulatorOptions options;
    options.pacing = true;
    options.flavour = flavour;
    SleepCountingPort line;
    Rig rig(options, workingRate, &line);
    TFlashWrRXCont& cont = *rig.cont;
    NoMemo& memo = rig.memo;
    OPTION_DATA& option = rig.option;
    nvqsim::Simulator& sim = rig.sim;
    Log windowLog(&memo);
    MainSettings settings;  // ResWaitTime as shipped: 1,000 ms
    SilentView view;
    UpdateRun run(cont, windowLog, option, settings, view);

    const size_t traceBefore = sim.trace().size();
    const double cpuBefore = ThreadCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    run.RunUpdate();
    PacedFigures figures;
    figures.wallSeconds = clock.nsecsElapsed() / 1e9;
    figures.cpuSeconds = ThreadCpuSeconds() - cpuBefore;
    figures.ok = view.ok;

    constexpr double kBitsPerByte = 10.0;  // start bit, 8 data bits, stop bit
    const std::vector<nvqsim::TraceEntry> trace = sim.trace();
    double floor = static_cast<double>(line.sleptMs) / 1000.0;
    for (size_t i = traceBefore; i < trace.size(); ++i) {
        const nvqsim::TraceEntry& e = trace[i];
        if (e.direction == nvqsim::TraceDirection::Note || e.bitRate == 0) continue;
        const double bytes = static_cast<double>(e.text.size() + 1) / 3.0;
        floor += bytes * kBitsPerByte / e.bitRate + static_cast<double>(e.busy.count()) / 1e6;
    }
    figures.floorSeconds = floor;
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_seconds[0] > 0 && g_seconds[1] > 0) {
        std::printf(
            "\nupdate run: fixed 10 ms polls take %.1fx the time of waits that wake on bytes (%.2f "
            "s vs %.2f s)\n",
            g_seconds[1] / g_seconds[0], g_seconds[1], g_seconds[0]);
    }
    if (qEnvironmentVariableIsSet("NVQ_BENCH_NO_PACED")) return 0;
    // The whole update at the default working rate and at --boot-rate
    // 115200, per flavour: how much of a run a faster boot rate saves.
    std::printf("\npaced device (nvq-sim --pace), demo image, reset wait 1000 ms:\n");
    for (const nvqsim::Flavour flavour : {nvqsim::Flavour::Rx231, nvqsim::Flavour::Rx630}) {
        double wall[2] = {0, 0};
        int i = 0;
        for (const int32_t rate : {57600, 115200}) {
            const PacedFigures f = RunPaced(rate, flavour);
            wall[i++] = f.wallSeconds;
            std::printf(
                "  %s %6d bit/s: %s, wall %.2f s, floor %.2f s, wall/floor %.3f, tool CPU %.2f s "
                "= %.1f %% of wall\n",
                nvqsim::flavourName(flavour), rate, f.ok ? "OK" : "NG", f.wallSeconds,
                f.floorSeconds, f.wallSeconds / f.floorSeconds, f.cpuSeconds,
                100.0 * f.cpuSeconds / f.wallSeconds);
        }
        std::printf("  %s: --boot-rate 115200 takes %.2f of the time at 57600 (%.2f s vs %.2f s)\n",
                    nvqsim::flavourName(flavour), wall[1] / wall[0], wall[1], wall[0]);
    }
    return 0;
}
