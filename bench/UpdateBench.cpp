// The whole update run against the simulated R/W (unpaced, so the figures
// are the host's own overhead): waits that return as soon as the answer is
// in, against the same run with a fixed 10 ms sleep per poll as a plain
// "let the messages run, sleep, test" loop would do. Then against a paced
// device, as ratios to the floor no tool can beat, with an account of
// where the time over it goes; and behind a USB serial adapter's latency
// timer of 16 ms and of 1 ms. The ratios are printed at the end.
// NVQ_BENCH_NO_PACED=1 leaves the paced runs out, NVQ_BENCH_NO_LATENCY=1
// the adapter's; NVQ_BENCH_READ_ONLY=1 runs only the reads of the flash,
// NVQ_BENCH_ACCOUNT_ONLY=1 only the traced update and its account.
#include <benchmark/benchmark.h>
#include <time.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "SilentRun.h"
#include "bootproto/BootConnection.h"
#include "controller/TFlashWrRXCont.h"
#include "core/LogMemo.h"
#include "platform/Tick.h"
#include "resources/Resources.h"
#include "serial/SerialLink.h"
#include "serial/TComPort.h"
#include "sim/Simulator.h"
#include "update/BootSession.h"
#include "update/ReadRun.h"
#include "update/UpdateRun.h"
#include "update/UpdateView.h"

namespace {

using nvqbench::NoMemo;
using nvqbench::SilentView;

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
struct PacedRun {
    int32_t workingRate = 57600;
    nvqsim::Flavour flavour = nvqsim::Flavour::Rx231;
    // A USB serial adapter's latency timer between the device and the host.
    std::chrono::milliseconds adapterLatency{0};
    // Where the tool's wire trace goes, for the account of the time over the
    // floor; empty: no trace (it costs a write per event).
    QString wireTrace;
    // Read the R/W's firmware (the whole user area, as --read does) instead
    // of updating it.
    bool read = false;

    static PacedRun At(int32_t rate, nvqsim::Flavour flavour) {
        PacedRun run;
        run.workingRate = rate;
        run.flavour = flavour;
        return run;
    }
};

// The total of a category of times, and its median per event (the total
// shows what the run lost; the median, what a quiet machine loses).
struct Share {
    std::vector<double> seconds;
    void add(double value) { seconds.push_back(value); }
    double total() const {
        double sum = 0;
        for (const double v : seconds) sum += v;
        return sum;
    }
    double medianMs() const {
        if (seconds.empty()) return 0;
        std::vector<double> sorted = seconds;
        std::nth_element(sorted.begin(),
                         sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2),
                         sorted.end());
        return sorted[sorted.size() / 2] * 1000.0;
    }
};

struct PacedFigures {
    double wallSeconds = 0;
    double floorSeconds = 0;
    double cpuSeconds = 0;
    int answers = 0;  // the device's answers
    bool ok = false;
    std::vector<nvqsim::TraceEntry> deviceTrace;  // the run's part of the simulator's trace
    // How much later than its pacing the simulated device answered, per
    // answer: its own time (a thread woken in whole milliseconds on a
    // shared machine), which no tool can take back.
    Share late;
    double ratio() const { return wallSeconds / floorSeconds; }
    // Against the device as it really answered: the tool's own share.
    double ratioToDevice() const { return wallSeconds / (floorSeconds + late.total()); }
};

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

constexpr double kBitsPerByte = 10.0;  // start bit, 8 data bits, stop bit

// The bytes of a trace entry's hex text ("50 FF FC ...").
double EntryBytes(const nvqsim::TraceEntry& e) {
    return static_cast<double>(e.text.size() + 1) / 3.0;
}

double WireSeconds(double bytes, uint32_t bitRate) { return bytes * kBitsPerByte / bitRate; }

// The sleeps the update run prescribes, from the run's own constants and
// what the device heard: the reset wait after the program-mode command and
// after the boot exit, the settling after the port was reopened, the delay
// before the bit-rate matching and its spacing after every 0x00 sent, and
// the settling after the new bit rate was accepted.
double PrescribedSeconds(const MainSettings& settings,
                         const std::vector<nvqsim::TraceEntry>& deviceTrace) {
    int matchingZeros = 0;
    for (const nvqsim::TraceEntry& e : deviceTrace) {
        if (e.direction == nvqsim::TraceDirection::FromHost &&
            e.program == nvqsim::Protocol::Boot && e.text == "00")
            ++matchingZeros;
    }
    const auto ms = [](auto duration) { return static_cast<double>(duration.count()) / 1000.0; };
    return 2.0 * settings.ResWaitTime / 1000.0 + BootSession::kReopenSettleMs / 1000.0 +
           ms(BootConnection::kMatchStartDelay) +
           matchingZeros * ms(BootConnection::kMatchSpacing) +
           ms(BootConnection::kNewBitRateSettle);
}

// Each answer against the request before it: the time from the request
// until the answer left, less the request's and the answer's wire time and
// the device's busy time.
Share AnswerLateness(const std::vector<nvqsim::TraceEntry>& deviceTrace) {
    Share late;
    const nvqsim::TraceEntry* asked = nullptr;
    for (const nvqsim::TraceEntry& e : deviceTrace) {
        if (e.direction == nvqsim::TraceDirection::FromHost) asked = &e;
        if (e.direction != nvqsim::TraceDirection::ToHost || asked == nullptr) continue;
        const double paced = WireSeconds(EntryBytes(*asked), asked->bitRate) +
                             static_cast<double>(e.busy.count()) / 1e6 +
                             WireSeconds(EntryBytes(e), e.bitRate);
        late.add(std::max(0.0, e.seconds - asked->seconds - paced));
    }
    return late;
}

PacedFigures RunPaced(const PacedRun& paced) {
    nvqsim::SimulatorOptions options;
    options.pacing = true;
    options.flavour = paced.flavour;
    options.adapterLatency = paced.adapterLatency;
    Rig rig(options, paced.workingRate);
    TFlashWrRXCont& cont = *rig.cont;
    if (!paced.wireTrace.isEmpty())
        cont.link.RecordWireTrace(paced.wireTrace, WireRecorder::SettingsOf(rig.option));
    Log windowLog(&rig.memo);
    MainSettings settings;  // ResWaitTime as shipped: 1,000 ms
    SilentView view;
    UpdateRun update(cont, windowLog, rig.option, settings, view);
    ReadRun read(cont, windowLog, rig.option, settings, view);

    const size_t traceBefore = rig.sim.trace().size();
    const double cpuBefore = ThreadCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    bool ok = false;
    if (paced.read) {
        ok = read.Run() && read.data().size() == cont.Cpu.UserAreaEnd - cont.Cpu.UserAreaStart + 1;
    } else {
        update.RunUpdate();
        ok = view.ok;
    }
    PacedFigures figures;
    figures.wallSeconds = clock.nsecsElapsed() / 1e9;
    figures.cpuSeconds = ThreadCpuSeconds() - cpuBefore;
    figures.ok = ok;

    const std::vector<nvqsim::TraceEntry> trace = rig.sim.trace();
    figures.deviceTrace.assign(trace.begin() + static_cast<std::ptrdiff_t>(traceBefore),
                               trace.end());
    double floor = PrescribedSeconds(settings, figures.deviceTrace);
    for (const nvqsim::TraceEntry& e : figures.deviceTrace) {
        if (e.direction == nvqsim::TraceDirection::Note || e.bitRate == 0) continue;
        if (e.direction == nvqsim::TraceDirection::ToHost) ++figures.answers;
        floor += WireSeconds(EntryBytes(e), e.bitRate) + static_cast<double>(e.busy.count()) / 1e6;
    }
    figures.floorSeconds = floor;
    figures.late = AnswerLateness(figures.deviceTrace);
    return figures;
}

// Where the time over the floor goes, from the tool's wire trace and the
// simulator's trace of one run: the time from the tool's write call until
// the device had the frame, how much later than its pacing the device
// answered, the time from the device's answer until the tool had read it,
// the time from there to the tool's next frame, and the rest (the
// prescribed sleeps' overshoot, opening the port). The two traces' clocks
// are both monotonic but start apart; they are aligned on the frame that
// reached the device soonest.
struct HostEvent {
    double seconds = 0;
    bool tx = false;
    int bytes = 0;
};

std::vector<HostEvent> ReadWireTrace(const QString& path) {
    std::vector<HostEvent> events;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return events;
    while (!file.atEnd()) {
        const QList<QByteArray> fields = file.readLine().trimmed().split(' ');
        if (fields.size() < 3 || (fields[1] != "tx" && fields[1] != "rx")) continue;
        events.push_back(
            {fields[0].toDouble(), fields[1] == "tx", static_cast<int>(fields.size() - 2)});
    }
    return events;
}

void PrintAccount(const PacedFigures& f, const QString& wireTrace) {
    const std::vector<HostEvent> host = ReadWireTrace(wireTrace);
    std::vector<const nvqsim::TraceEntry*> requests;
    std::vector<const nvqsim::TraceEntry*> answers;
    for (const nvqsim::TraceEntry& e : f.deviceTrace) {
        if (e.direction == nvqsim::TraceDirection::FromHost) requests.push_back(&e);
        if (e.direction == nvqsim::TraceDirection::ToHost) answers.push_back(&e);
    }
    std::vector<const HostEvent*> writes;
    for (const HostEvent& e : host)
        if (e.tx) writes.push_back(&e);
    if (writes.size() != requests.size() || writes.empty()) {
        std::printf("    (no account: %zu frames in the wire trace, %zu at the device)\n",
                    writes.size(), requests.size());
        return;
    }
    double offset = 1e9;
    for (size_t i = 0; i < writes.size(); ++i)
        offset = std::min(offset, requests[i]->seconds - writes[i]->seconds);

    // Longer than this after an answer, the tool is in a prescribed sleep
    // (50 ms at least), not waiting for the answer: a wait that ends a poll
    // step late is 10 ms.
    constexpr double kPrescribedAtLeast = 2.5 * SerialLink::kPollMs / 1000.0;
    Share write;
    for (size_t i = 0; i < writes.size(); ++i)
        write.add(requests[i]->seconds - offset - writes[i]->seconds);
    const Share& late = f.late;
    Share wake;
    Share turnaround;
    size_t request = 0;
    size_t hostEvent = 0;
    int hostRead = 0;
    int deviceSent = 0;
    for (const nvqsim::TraceEntry* answer : answers) {
        while (request + 1 < requests.size() && requests[request + 1]->seconds <= answer->seconds)
            ++request;
        const nvqsim::TraceEntry& asked = *requests[request];
        // The tool has the answer once it has read as many bytes as the
        // device has sent.
        deviceSent += static_cast<int>(EntryBytes(*answer) + 0.5);
        while (hostEvent < host.size() && hostRead < deviceSent) {
            if (!host[hostEvent].tx) hostRead += host[hostEvent].bytes;
            ++hostEvent;
        }
        if (hostEvent == 0 || hostRead < deviceSent) break;
        // The matching's 0x00 is answered while the tool sleeps its spacing.
        if (asked.program == nvqsim::Protocol::Boot && asked.text == "00") continue;
        const double read = host[hostEvent - 1].seconds;
        const double woke = read - (answer->seconds - offset);
        if (woke >= 0 && woke < kPrescribedAtLeast) wake.add(woke);
        for (size_t next = hostEvent; next < host.size(); ++next) {
            if (!host[next].tx) continue;
            const double gap = host[next].seconds - read;
            if (gap < kPrescribedAtLeast) turnaround.add(gap);
            break;
        }
    }
    const double over = f.wallSeconds - f.floorSeconds;
    std::printf("    where the %.3f s over the floor go (%d answers; total, median per event):\n",
                over, f.answers);
    std::printf("      the device answering later than its pacing  %.3f s, %.3f ms\n", late.total(),
                late.medianMs());
    std::printf("      the tool's write call until the device had the frame  %.3f s, %.3f ms\n",
                write.total(), write.medianMs());
    std::printf("      the device's answer until the tool had read it  %.3f s, %.3f ms\n",
                wake.total(), wake.medianMs());
    std::printf("      the tool's read until its next frame  %.3f s, %.3f ms\n", turnaround.total(),
                turnaround.medianMs());
    std::printf("      the rest (the prescribed sleeps' overshoot, opening the port)  %.3f s\n",
                over - late.total() - write.total() - wake.total() - turnaround.total());
}

void PrintPaced(const char* what, const PacedFigures& f) {
    std::printf(
        "  %s: %s, wall %.2f s, floor %.2f s, wall/floor %.3f, tool CPU %.2f s = %.1f %% of wall\n"
        "    the device answered %.3f s later than its pacing (median %.3f ms): wall/(floor + "
        "that) %.3f\n",
        what, f.ok ? "OK" : "NG", f.wallSeconds, f.floorSeconds, f.ratio(), f.cpuSeconds,
        100.0 * f.cpuSeconds / f.wallSeconds, f.late.total(), f.late.medianMs(), f.ratioToDevice());
}

// Where the time over the floor goes, from the time stamps of a wire trace
// of the tool and the simulator's trace (one more run at 115,200 bit/s,
// with the trace's writes).
int PrintTracedAccount() {
    QTemporaryDir dir;
    const QString wireTrace = dir.filePath("update.trace");
    PacedRun traced = PacedRun::At(115200, nvqsim::Flavour::Rx231);
    traced.wireTrace = wireTrace;
    const PacedFigures f = RunPaced(traced);
    PrintPaced("RX231 115200 bit/s, wire trace recorded", f);
    PrintAccount(f, wireTrace);
    return f.ok ? 0 : 1;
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
    const bool accountOnly = qEnvironmentVariableIsSet("NVQ_BENCH_ACCOUNT_ONLY");
    if (accountOnly) return PrintTracedAccount();
    // Reading the whole 256 KiB user area (--read, the window's read item)
    // against the same floor: the program mode, the connection and ID
    // check, 256 requests of 1,024 bytes, the boot exit and the ROM version.
    std::printf(
        "\npaced device (nvq-sim --pace), reading the 256 KiB user area, reset wait 1000 ms:\n");
    for (const int32_t rate : {57600, 115200}) {
        PacedRun reading = PacedRun::At(rate, nvqsim::Flavour::Rx231);
        reading.read = true;
        const std::string what = "read RX231 " + std::to_string(rate) + " bit/s";
        PrintPaced(what.c_str(), RunPaced(reading));
    }
    if (qEnvironmentVariableIsSet("NVQ_BENCH_READ_ONLY")) return 0;
    // The whole update at the default working rate and at --boot-rate
    // 115200, per flavour: how much of a run a faster boot rate saves.
    std::printf("\npaced device (nvq-sim --pace), demo image, reset wait 1000 ms:\n");
    PacedFigures plain[2];
    for (const nvqsim::Flavour flavour : {nvqsim::Flavour::Rx231, nvqsim::Flavour::Rx630}) {
        PacedFigures f[2];
        int i = 0;
        for (const int32_t rate : {57600, 115200}) {
            f[i] = RunPaced(PacedRun::At(rate, flavour));
            const std::string what =
                std::string(nvqsim::flavourName(flavour)) + " " + std::to_string(rate) + " bit/s";
            PrintPaced(what.c_str(), f[i]);
            if (flavour == nvqsim::Flavour::Rx231) plain[i] = f[i];
            ++i;
        }
        std::printf("  %s: --boot-rate 115200 takes %.2f of the time at 57600 (%.2f s vs %.2f s)\n",
                    nvqsim::flavourName(flavour), f[1].wallSeconds / f[0].wallSeconds,
                    f[1].wallSeconds, f[0].wallSeconds);
    }

    PrintTracedAccount();

    if (qEnvironmentVariableIsSet("NVQ_BENCH_NO_LATENCY")) return 0;
    // A USB serial adapter between the R/W and the tool: every answer
    // reaches the tool on the next tick of the adapter's latency timer
    // (nvq-sim --latency): FTDI's default of 16 ms against the 1 ms of the
    // driver's low-latency mode, which the tool asks for when it opens the
    // port. A pseudo-terminal has no such timer, so the simulator plays it;
    // "on paper" is the number of answers times the mean wait for the next
    // tick (half the period).
    std::printf("\nadapter latency (nvq-sim --pace --latency MS), RX231, demo image:\n");
    int i = 0;
    for (const int32_t rate : {57600, 115200}) {
        const PacedFigures& none = plain[i++];
        PacedFigures withLatency[2];
        int j = 0;
        for (const int latency : {16, 1}) {
            PacedFigures& f = withLatency[j++];
            PacedRun behindAdapter = PacedRun::At(rate, nvqsim::Flavour::Rx231);
            behindAdapter.adapterLatency = std::chrono::milliseconds{latency};
            f = RunPaced(behindAdapter);
            const double paper = f.answers * latency / 2.0 / 1000.0;
            std::printf(
                "  %6d bit/s, latency %2d ms: %s, wall %.2f s, wall/floor %.3f (none: %.3f); "
                "%.2f s more than without, on paper %d answers x %.1f ms = %.2f s\n",
                rate, latency, f.ok ? "OK" : "NG", f.wallSeconds, f.ratio(), none.ratio(),
                f.wallSeconds - none.wallSeconds, f.answers, latency / 2.0, paper);
        }
        std::printf(
            "  %6d bit/s: low latency (1 ms) saves %.2f s of %.2f s against 16 ms (on paper "
            "%.2f s): the update takes %.3f of the time\n",
            rate, withLatency[0].wallSeconds - withLatency[1].wallSeconds,
            withLatency[0].wallSeconds, withLatency[0].answers * (16 - 1) / 2.0 / 1000.0,
            withLatency[1].wallSeconds / withLatency[0].wallSeconds);
    }
    return 0;
}
