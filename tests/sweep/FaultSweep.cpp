#include "sweep/FaultSweep.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <algorithm>

#include "resources/DemoFirmware.h"
#include "sim/Simulator.h"

namespace sweep {

namespace {

constexpr uint32_t kImageStart = 0xFFFC0000u;
// Long enough for a paced-free run with a second ID code and the slowest
// time-outs; a case that takes longer has hung.
constexpr int kRunLimitMs = 120000;
// The resets the run waits for are the front end's --reset-wait: the
// simulator restarts at once.
const QString kResetWait = QStringLiteral("100");

struct Step {
    const char* label;
    const char* code;
    std::vector<const char*> faults;
    bool rx63xOnly = false;
    bool rx231Only = false;
    bool beforeProgramMode = false;
};

// What answers each step, and the faults that make it fail. "@n" picks the
// n-th time the command goes out; "mid" and "last" stand for the data units.
std::vector<Step> Steps() {
    return {
        {"R/W version", "rw:O90", {"silence@1", "wrong-sum@1", "short@1"}, false, false, true},
        {"model", "rw:O93", {"silence", "short"}, false, false, true},
        {"program mode", "rw:N9B", {"silence", "error", "hangup"}},
        {"device", "boot:10", {"silence", "error", "late", "stray", "hangup"}},
        {"clock mode", "boot:11", {"silence", "error", "late", "hangup"}, true},
        {"new bit rate", "boot:3F", {"silence", "error", "late", "hangup"}},
        {"confirmation", "boot:06", {"silence", "error"}},
        {"prog/erase state", "boot:40", {"silence", "error", "late", "hangup"}},
        {"blank check", "boot:4D", {"hangup"}},
        {"erase RX231", "boot:59", {"silence@3", "error=51@3", "late@3", "hangup@3"}, false, true},
        {"erase RX63x", "boot:58", {"silence@3", "error=51@3", "late@3", "hangup@3"}, true},
        {"write first", "boot:50", {"silence@1", "error=53@1", "hangup@1"}},
        {"write middle", "boot:50", {"silence@mid", "error=53@mid", "hangup@mid"}},
        {"write last", "boot:50", {"silence@last", "error=53@last", "hangup@last"}},
        {"verify", "boot:9F", {"wrong-crc", "silence", "short", "hangup"}},
        {"boot exit", "boot:9D", {"silence", "error", "hangup"}},
        {"new version", "rw:O90", {"silence@2", "wrong-sum@2"}},
    };
}

QString Resolve(QString fault, int dataUnits) {
    fault.replace(QStringLiteral("@mid"), QStringLiteral("@%1").arg(std::max(1, dataUnits / 2)));
    fault.replace(QStringLiteral("@last"), QStringLiteral("@%1").arg(std::max(1, dataUnits)));
    return fault;
}

struct Flavoured {
    nvqsim::Flavour flavour;
    const char* name;
    const char* cpu;
};
const Flavoured kFlavours[] = {{nvqsim::Flavour::Rx231, "rx231", "rx231"},
                               {nvqsim::Flavour::Rx630, "rx630", "rx630"}};

struct CliRun {
    int exitStatus = -1;
    QJsonObject json;
    QString err;
    qint64 ms = 0;
};

CliRun RunCli(const QString& cliPath, const nvqsim::Simulator& sim, const QStringList& extra) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NVQ_PORTS_ONLY"), QStringLiteral("1"));
    env.insert(QStringLiteral("NVQ_PORTS"), QString::fromStdString(sim.portsEntry()));
    process.setProcessEnvironment(env);
    QStringList arguments = {QStringLiteral("COM7"), QStringLiteral("--json"), QStringLiteral("-"),
                             QStringLiteral("--reset-wait"), kResetWait};
    arguments += extra;
    QElapsedTimer clock;
    clock.start();
    process.start(cliPath, arguments);
    CliRun run;
    if (!process.waitForFinished(kRunLimitMs)) {
        process.kill();
        process.waitForFinished();
        run.err = QStringLiteral("did not end within %1 s").arg(kRunLimitMs / 1000);
        return run;
    }
    run.ms = clock.elapsed();
    run.exitStatus = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.json = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

bool FlashHoldsImage(const nvqsim::Simulator& sim, const QByteArray& image) {
    const std::vector<uint8_t> flash = sim.readFlash(kImageStart, demo_firmware::kProgrammedSize);
    return flash.size() == demo_firmware::kProgrammedSize &&
           std::equal(flash.begin(), flash.end(),
                      reinterpret_cast<const uint8_t*>(image.constData()));
}

}  // namespace

int DataUnitsOf(const QByteArray& image) {
    int units = 0;
    for (qsizetype off = 0; off + 256 <= static_cast<qsizetype>(demo_firmware::kProgrammedSize);
         off += 256) {
        const QByteArray unit = image.mid(off, 256);
        if (unit.count('\xFF') != unit.size()) ++units;
    }
    return units;
}

std::vector<SweepCase> AllCases(int dataUnits) {
    std::vector<SweepCase> cases;
    for (const Flavoured& f : kFlavours) {
        const bool rx231 = f.flavour == nvqsim::Flavour::Rx231;
        for (const Step& step : Steps()) {
            if ((step.rx63xOnly && rx231) || (step.rx231Only && !rx231)) continue;
            for (const char* kind : step.faults) {
                SweepCase c;
                c.flavour = f.flavour;
                c.cpu = QLatin1String(f.cpu);
                c.fault = Resolve(QLatin1String(step.code) + QLatin1Char(':') + QLatin1String(kind),
                                  dataUnits);
                c.name = QStringLiteral("%1 %2 %3")
                             .arg(QLatin1String(f.name), QLatin1String(step.label), c.fault);
                // A program-mode code the R/W refuses leaves it in its own
                // firmware: as untouched as a fault before the command.
                c.beforeProgramMode = step.beforeProgramMode ||
                                      (QLatin1String(step.code) == QLatin1String("rw:N9B") &&
                                       QLatin1String(kind) == QLatin1String("error"));
                cases.push_back(c);
            }
        }
    }
    return cases;
}

std::vector<SweepCase> CiCases(int dataUnits) {
    const QStringList picked = {
        "rx231 R/W version rw:O90:silence@1",     "rx231 model rw:O93:short",
        "rx231 program mode rw:N9B:silence",      "rx231 device boot:10:error",
        "rx231 new bit rate boot:3F:late",        "rx231 prog/erase state boot:40:hangup",
        "rx231 erase RX231 boot:59:error=51@3",   "rx231 write middle boot:50:hangup@mid",
        "rx231 verify boot:9F:wrong-crc",         "rx231 boot exit boot:9D:silence",
        "rx630 clock mode boot:11:error",         "rx630 erase RX63x boot:58:silence@3",
        "rx630 write last boot:50:error=53@last",
    };
    std::vector<SweepCase> cases;
    for (const SweepCase& c : AllCases(dataUnits)) {
        for (const QString& p : picked) {
            if (c.name == Resolve(p, dataUnits)) cases.push_back(c);
        }
    }
    return cases;
}

SweepOutcome RunCase(const SweepCase& sweepCase, const QString& cliPath, const QByteArray& image) {
    SweepOutcome out;
    nvqsim::SimulatorOptions options;
    options.flavour = sweepCase.flavour;
    nvqsim::Simulator sim(options);
    sim.start();
    sim.addFault(sweepCase.fault.toStdString());
    const QStringList cpu = {QStringLiteral("--cpu"), sweepCase.cpu};
    const std::vector<uint8_t> before = sim.readFlash(kImageStart, demo_firmware::kImageSize);

    const CliRun faulted = RunCli(cliPath, sim, cpu);
    out.exitStatus = faulted.exitStatus;
    out.result = faulted.json.value(QStringLiteral("result")).toString();
    out.stage = faulted.json.value(QStringLiteral("stage")).toString();
    out.seconds = static_cast<double>(faulted.ms) / 1000.0;
    out.deviceCrcRight = FlashHoldsImage(sim, image);
    out.flashUnchanged = sim.readFlash(kImageStart, demo_firmware::kImageSize) == before;

    const int expected = sweepCase.beforeProgramMode ? 3 : 1;
    QStringList problems;
    if (out.exitStatus == 0 && !out.deviceCrcRight)
        problems << QStringLiteral("OK with a wrong CRC on the device");
    else if (out.exitStatus != expected)
        problems << QStringLiteral("exit status %1, not %2").arg(out.exitStatus).arg(expected);
    if (faulted.json.isEmpty()) problems << QStringLiteral("no JSON result");
    if (sweepCase.beforeProgramMode && !out.flashUnchanged)
        problems << QStringLiteral("the flash changed although no program mode was ordered");

    // The technician's recovery: off and on, then re-write mode. A hang-up
    // took the line away; the R/W is still there, reached through a line
    // plugged in anew.
    sim.clearFaults();
    if (sim.hungUp()) {
        sim.stop();
        sim.start();
    }
    sim.powerCycle();
    const CliRun recovery = RunCli(cliPath, sim, cpu + QStringList{QStringLiteral("--rewrite")});
    out.recoveryStatus = recovery.exitStatus;
    out.recovered = recovery.exitStatus == 0 && FlashHoldsImage(sim, image);
    if (!out.recovered)
        problems << QStringLiteral("--rewrite ended with status %1").arg(recovery.exitStatus);
    out.problem = problems.join(QStringLiteral("; "));
    return out;
}

}  // namespace sweep
