// A wire trace recorded by nvq-hx08-update (NVQ_WIRE_TRACE) against the
// simulated R/W, replayed by nvq-sim --replay against the same program: the
// recording holds no access code, replays green, and a host that does
// otherwise (another boot rate) or a trace that lacks a frame is caught at
// the byte where the two part, with its offset named.
#include <signal.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include "CliRun.h"

namespace {

// The codes the program reads from its environment, none of them the demo
// codes. The device's first ID code differs, so that the tool sends both.
const QString kProgCode = QStringLiteral("314159265");
const QString kIdCode1 = QStringLiteral("FIRST-ID-CODE-01");
const QString kIdCode2 = QStringLiteral("SECOND-IDCODE-02");

// nvq-sim --replay as a child process: the port it serves, its status and
// its stderr.
class ReplayDevice {
  public:
    ReplayDevice(const QString& trace, const QStringList& more = {}) {
        process_.start(NVQ_SIM_PATH, QStringList{"--replay", trace, "--fast", "--com", "7"} + more);
        EXPECT_TRUE(process_.waitForStarted());
        // "PORT /dev/pts/N" and "NVQ_PORTS COM7=/dev/pts/N".
        QByteArray out;
        while (out.count('\n') < 2 && process_.waitForReadyRead(10000))
            out += process_.readAllStandardOutput();
        const QList<QByteArray> lines = out.split('\n');
        EXPECT_GE(lines.size(), 2) << process_.readAllStandardError().toStdString();
        if (lines.size() >= 2 && lines[1].startsWith("NVQ_PORTS "))
            portsEntry_ = QString::fromUtf8(lines[1].mid(10));
    }
    ~ReplayDevice() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    const QString& portsEntry() const { return portsEntry_; }

    // Its status once it ended by itself (a divergence ends it at once), or
    // after SIGTERM (0: the whole trace was played).
    int End(bool terminate) {
        if (terminate && process_.state() == QProcess::Running)
            ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
        EXPECT_TRUE(process_.waitForFinished(30000));
        err_ = QString::fromUtf8(process_.readAllStandardError());
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }
    const QString& err() const { return err_; }

  private:
    QProcess process_;
    QString portsEntry_;
    QString err_;
};

// A small R/W keeps each run short: 32 KiB of flash on the RX231 (16 KiB
// written); the RX63x is updated from 384 KiB up.
struct Flavoured {
    nvqsim::Flavour flavour;
    const char* cpu;
    const char* romSize;
    uint32_t romBytes;

    uint32_t userStart() const { return static_cast<uint32_t>(0x100000000ull - romBytes); }
};

const Flavoured kRx231{nvqsim::Flavour::Rx231, "rx231", "32K", 32 * 1024};
const Flavoured kRx630{nvqsim::Flavour::Rx630, "rx630", "384K", 384 * 1024};

class WireTraceTest : public CliFixture, public ::testing::WithParamInterface<Flavoured> {
  protected:
    void SetUp() override {
        // The firmware image of the small R/W, as an S-record file.
        const uint32_t romBytes = GetParam().romBytes;
        QByteArray raw(romBytes, '\xFF');
        for (uint32_t i = 0; i < romBytes / 2; ++i)
            raw[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
        const QByteArray what = "@(#)NVQ-HX08 V02.00.00";
        raw.replace(0x100, what.size(), what);
        const QString bin = dir.filePath("fw.bin");
        QFile file(bin);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(raw), raw.size());
        file.close();
        image = dir.filePath("fw.mot");
        ASSERT_EQ(QProcess::execute(NVQ_SREC_CAT, {bin, "-binary", "-offset",
                                                   QString::number(GetParam().userStart()), "-o",
                                                   image, "-Motorola", "-address-length=4"}),
                  0);
        trace = dir.filePath("update.trace");
        extraEnv = {{"NVQ_PROG_MODE_CODE", kProgCode},
                    {"NVQ_ID_CODE1", kIdCode1},
                    {"NVQ_ID_CODE2", kIdCode2}};
    }

    QStringList Arguments(const QStringList& more = {}) const {
        return QStringList{"--cpu",   GetParam().cpu, "--rom-size", GetParam().romSize,
                           "--image", image,          "COM7"} +
               kFast + more;
    }

    // The update against the simulated R/W, recorded into `trace`.
    CliResult Record() {
        nvqsim::SimulatorOptions options;
        options.flavour = GetParam().flavour;
        options.romSize = GetParam().romBytes;
        options.idProtection = true;
        options.codes.progModeCode = kProgCode.toStdString();
        options.codes.idCode1 = "SOMETHING-ELSE-1";
        options.codes.idCode2 = kIdCode2.toStdString();
        StartDevice(options);
        extraEnv.append({"NVQ_WIRE_TRACE", trace});
        const CliResult r = Run(Arguments());
        extraEnv.removeLast();
        sim.reset();
        return r;
    }

    // The same program against the replay of `file`.
    CliResult Replay(ReplayDevice& device, const QStringList& more = {}) {
        extraEnv.append({"NVQ_PORTS", device.portsEntry()});
        const CliResult r = Run(Arguments(more), false);
        extraEnv.removeLast();
        return r;
    }

    QString ReadTrace() const {
        QFile file(trace);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QString::fromUtf8(file.readAll());
    }

    QString image;
    QString trace;
};

// The offset the replay names for the first differing host byte.
qint64 DivergedAt(const QString& err) {
    static const QRegularExpression offset(
        QStringLiteral("diverged from the trace at its byte offset (\\d+)"));
    const QRegularExpressionMatch m = offset.match(err);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

TEST_P(WireTraceTest, ARecordingHoldsNoCodeAndReplaysGreenAndAnotherBootRateIsCaught) {
    const CliResult recorded = Record();
    ASSERT_EQ(recorded.exitCode, 0) << recorded.Describe();
    const QString text = ReadTrace();
    ASSERT_TRUE(text.startsWith("nvq-wire-trace 1\n")) << text.left(200).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("# program nvq-hx08-update " NVQ_PRODUCT_VERSION)))
        << text.left(400).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("rom-size=") + GetParam().romSize))
        << text.left(400).toStdString();

    // The codes went out (the program-mode frame and both ID code frames
    // carry masked positions), but never their bytes: not as text, not as
    // the hex of the whole code or of any 4 bytes of it.
    EXPECT_GE(text.count(QStringLiteral(" ** ** ** **")), 3);
    for (const QString& code : {kProgCode, kIdCode1, kIdCode2}) {
        const QByteArray bytes = code.toLatin1();
        EXPECT_FALSE(text.contains(code)) << code.toStdString();
        for (qsizetype i = 0; i + 4 <= bytes.size(); ++i) {
            const QString hex = QString::fromLatin1(bytes.mid(i, 4).toHex(' ').toUpper());
            EXPECT_FALSE(text.contains(hex)) << code.toStdString() << " at " << i;
        }
    }

    {
        ReplayDevice device(trace);
        const CliResult replayed = Replay(device);
        EXPECT_EQ(replayed.exitCode, 0) << replayed.Describe();
        EXPECT_EQ(device.End(true), 0) << device.err().toStdString();
    }
    {
        ReplayDevice device(trace);
        const CliResult replayed = Replay(device, {"--boot-rate", "115200"});
        EXPECT_NE(replayed.exitCode, 0) << replayed.Describe();
        EXPECT_EQ(device.End(false), 4) << device.err().toStdString();
        EXPECT_GE(DivergedAt(device.err()), 0) << device.err().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Flavours, WireTraceTest, ::testing::Values(kRx231, kRx630),
                         [](const auto& info) { return std::string(info.param.cpu); });

class WireTraceEditTest : public WireTraceTest {};

// One write frame taken out of the trace (its tx line and the answer to it):
// the host sends the frame the trace lacks, and the replay names the offset,
// among all the host's bytes, of the first byte where it differs from the
// trace's next frame (the address).
TEST_P(WireTraceEditTest, AFrameRemovedFromTheTraceIsCaughtAtItsOffset) {
    ASSERT_EQ(Record().exitCode, 0);
    QStringList lines = ReadTrace().split('\n');
    const auto bytesOf = [&lines](qsizetype line) { return lines[line].split(' ').mid(2); };
    const auto isTx = [&lines](qsizetype line) { return lines[line].section(' ', 1, 1) == "tx"; };
    // The third write command of the boot program (0x50, its address, the
    // data) and the next one.
    int seen = 0;
    qint64 hostBytes = 0;
    qsizetype removed = -1;
    for (qsizetype i = 0; i < lines.size() && removed < 0; ++i) {
        if (!isTx(i)) continue;
        if (bytesOf(i).first() == "50" && ++seen == 3)
            removed = i;
        else
            hostBytes += bytesOf(i).size();
    }
    ASSERT_GT(removed, 0);
    const QStringList gone = bytesOf(removed);
    lines.removeAt(removed);
    while (removed < lines.size() && !isTx(removed)) lines.removeAt(removed);
    ASSERT_LT(removed, lines.size());
    const QStringList next = bytesOf(removed);
    ASSERT_EQ(next.first(), "50");
    qsizetype differs = 0;
    while (differs < gone.size() && differs < next.size() && gone[differs] == next[differs])
        ++differs;
    ASSERT_LT(differs, gone.size());
    const QString edited = dir.filePath("edited.trace");
    QFile file(edited);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(lines.join('\n').toUtf8());
    file.close();

    ReplayDevice device(edited);
    const CliResult replayed = Replay(device);
    EXPECT_NE(replayed.exitCode, 0) << replayed.Describe();
    EXPECT_EQ(device.End(false), 4) << device.err().toStdString();
    EXPECT_EQ(DivergedAt(device.err()), hostBytes + differs) << device.err().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Rx231, WireTraceEditTest, ::testing::Values(kRx231),
                         [](const auto& info) { return std::string(info.param.cpu); });

}  // namespace
