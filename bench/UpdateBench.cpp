// The whole update run against the simulated R/W (unpaced, so the figures
// are the host's own overhead): waits that return as soon as the answer is
// in, against the same run with a fixed 10 ms sleep per poll as a plain
// "let the messages run, sleep, test" loop would do. The ratio is printed
// at the end.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <memory>

#include "controller/TFlashWrRXCont.h"
#include "core/LogMemo.h"
#include "platform/Tick.h"
#include "resources/Resources.h"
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
    void SetResultStep(const QString&) override {}
    void SetResultNote(const QString&) override {}
    void ShowVerdict(const QString&, bool ok) override { this->ok = ok; }
    void FinishResultDialog() override {}
    void ShowWriteError(const QString&, const QString&) override {}
    void PlaySound(Sound) override {}
    void ProcessEvents() override {}
    void ShowRWError(const QString&) override {}
    bool ok = false;
};

double g_seconds[2] = {0, 0};

void RunUpdate(benchmark::State& state, bool fixedPolls) {
    for (auto _ : state) {
        state.PauseTiming();
        nvqsim::Simulator sim;
        sim.start();
        qputenv("NVQ_PORTS_ONLY", "1");
        qputenv("NVQ_PORTS", QByteArray("COM7=") + QByteArray::fromStdString(sim.slavePath()));
        NoMemo memo;
        OPTION_DATA option;
        option.Port = 7;
        TFlashWrRXCont cont(nullptr, &memo, option, AccessCodes::Demo());
        cont.image.LoadEmbedded(LoadResource(kHexData1));
        cont.RWReady = 1;
        if (fixedPolls) {
            cont.link.setPollHook([](uint32_t ms) {
                QCoreApplication::processEvents();
                SleepMs(ms);
                QCoreApplication::processEvents();
            });
        }
        Log windowLog(&memo);
        MainSettings settings;
        settings.ResWaitTime = 100;
        SilentView view;
        UpdateRun run(cont, windowLog, option, settings, view);
        state.ResumeTiming();

        QElapsedTimer clock;
        clock.start();
        run.RunUpdate();
        g_seconds[fixedPolls ? 1 : 0] = clock.elapsed() / 1000.0;
        if (!view.ok) state.SkipWithError("the update did not end with OK");
    }
}

void BM_UpdateRun_WakeOnBytes(benchmark::State& state) { RunUpdate(state, false); }
void BM_UpdateRun_FixedTenMsPolls(benchmark::State& state) { RunUpdate(state, true); }

BENCHMARK(BM_UpdateRun_WakeOnBytes)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UpdateRun_FixedTenMsPolls)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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
    return 0;
}
