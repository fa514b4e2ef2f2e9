// nvq-hx08-update.exe, the Windows build of the headless front end, under
// Wine against the simulated R/W: the simulator's pseudo-terminal is Wine's
// COM7, so the program's own Windows line (CreateFile on \\.\COM7, the DCB,
// the reader thread) carries every byte, and its console event handling
// takes the Ctrl-C. Run by scripts/windows --test.
#include <QJsonArray>
#include <QRegularExpression>

#include "CliRun.h"

namespace {

uint16_t CarriedImageCrc() { return RawImageCrc(NVQ_DEMO_IMAGE); }

// Windows' C library ends lines with CR LF on a pipe, as Windows programs do.
QStringList LinesOf(const QByteArray& out) {
    return QString::fromUtf8(out).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
}

class WineCliTest : public CliFixture {
  protected:
    void SetUp() override {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("NVQ_WINDOWS_CLI"))
            << "run by scripts/windows --test, which names the Windows program";
    }

    // Switched off and on after a cut-off update: the half-written firmware
    // no longer answers, only re-write mode reaches the boot program.
    void PowerCycleWithoutFirmware() {
        sim->clearFaults();
        sim->setRwSilent(true);
        sim->powerCycle();
    }
};

TEST_F(WineCliTest, VersionIsTheBuildsVersion) {
    const CliResult r = Run({"--version"}, false);
    ASSERT_EQ(r.exitCode, 0) << r.Describe();
    EXPECT_TRUE(r.out.contains(NVQ_PRODUCT_VERSION)) << r.Describe();
}

// The whole update over Wine's COM7: the log's Japanese lines arrive as
// UTF-8, the device ends with the image's CRC and the new version.
TEST_F(WineCliTest, UpdatesTheRwToTheImagesCrc) {
    StartDevice();
    const CliResult r = Run(QStringList{"COM7"} + kFast);
    ASSERT_EQ(r.exitCode, 0) << r.Describe();
    const QStringList lines = LinesOf(r.out);
    EXPECT_TRUE(lines.contains("ライト     : OK")) << r.Describe();
    EXPECT_TRUE(lines.contains("アップデートが正常に終了しました。")) << r.Describe();
    EXPECT_EQ(Hex4(DeviceCrc()), Hex4(CarriedImageCrc()));
    EXPECT_EQ(sim->firmwareVersion(), "V02.01.00");
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("\\nOK: COM7 \\(.*COM7\\) updated to V02\\.01\\.00"))
            .match(r.err)
            .hasMatch())
        << r.err.toStdString();
}

// A programming frame refused in the write pass: NG with status 1 and the
// advice to use --rewrite; after a power cycle --rewrite writes the image.
TEST_F(WineCliTest, AWriteFaultIsNgAndRewriteRecovers) {
    nvqsim::SimulatorOptions options;
    options.faults.push_back(nvqsim::FaultRule::parse("boot:50:error@10"));
    StartDevice(options);
    const CliResult r = Run(QStringList{"COM7", "--json", "-"} + kFast);
    ASSERT_EQ(r.exitCode, 1) << r.Describe();
    const QJsonObject json = r.Json();
    EXPECT_EQ(json["stage"].toString(), "write");
    EXPECT_TRUE(json["needsRewrite"].toBool());
    EXPECT_TRUE(r.err.contains("nvq-hx08-update --rewrite --reset-wait 100 COM7"))
        << r.err.toStdString();

    PowerCycleWithoutFirmware();
    const CliResult again = Run(QStringList{"--rewrite", "COM7"} + kFast);
    ASSERT_EQ(again.exitCode, 0) << again.Describe();
    EXPECT_EQ(Hex4(DeviceCrc()), Hex4(CarriedImageCrc()));
}

// Ctrl-C during the write pass reaches the program as the console's Ctrl-C:
// the exchange under way ends whole, nothing more is sent, status 5, and
// --rewrite recovers the R/W.
TEST_F(WineCliTest, CtrlCDuringTheWriteStopsAfterTheExchange) {
    nvqsim::SimulatorOptions options;
    options.faults.push_back(nvqsim::FaultRule::parse("boot:50:late=20@100+"));
    StartDevice(options);
    const CliResult r = RunAndSignal(
        QStringList{"COM7", "--json", "-"} + kFast,
        [](const QString& err) { return err.contains(QLatin1String("write: 20 %")); }, SIGINT, 1,
        true, 60000);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 5) << r.Describe();
    EXPECT_TRUE(r.err.contains("Ctrl-C: finishing the exchange under way")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("nvq-hx08-update --rewrite --reset-wait 100 COM7"))
        << r.err.toStdString();
    EXPECT_EQ(r.Json()["result"].toString(), "interrupted");
    const std::vector<nvqsim::TraceEntry> trace = sim->trace();
    auto last = std::find_if(trace.rbegin(), trace.rend(), [](const nvqsim::TraceEntry& e) {
        return e.direction != nvqsim::TraceDirection::Note;
    });
    ASSERT_NE(last, trace.rend());
    EXPECT_EQ(last->direction, nvqsim::TraceDirection::ToHost) << "a frame was cut: " << last->text;

    PowerCycleWithoutFirmware();
    const CliResult again = Run(QStringList{"--rewrite", "COM7"} + kFast);
    ASSERT_EQ(again.exitCode, 0) << again.Describe();
    EXPECT_EQ(Hex4(DeviceCrc()), Hex4(CarriedImageCrc()));
}

// Two R/Ws at once: one worker process per port in the parent's Job
// Object, each reporting over its inherited pipe handle. COM8's write
// fault leaves COM7's update alone; the table and the JSON name each
// port's end.
TEST_F(WineCliTest, AGangOfTwoEndsEachPortOnItsOwn) {
    std::vector<std::unique_ptr<nvqsim::Simulator>> devices;
    QStringList ports;
    for (int i = 0; i < 2; ++i) {
        nvqsim::SimulatorOptions options;
        if (i == 1) options.faults.push_back(nvqsim::FaultRule::parse("boot:50:error@10"));
        devices.push_back(std::make_unique<nvqsim::Simulator>(options));
        devices.back()->start();
        ports << QStringLiteral("COM%1=%2")
                     .arg(7 + i)
                     .arg(QString::fromStdString(devices.back()->slavePath()));
    }
    extraEnv.append({"NVQ_PORTS", ports.join(';')});
    const CliResult r = Run(QStringList{"COM7", "COM8", "--json", "-"} + kFast, false);
    ASSERT_EQ(r.exitCode, 1) << r.Describe();
    const QJsonArray json = QJsonDocument::fromJson(r.out).array();
    ASSERT_EQ(json.size(), 2) << r.Describe();
    EXPECT_EQ(json[0].toObject()["result"].toString(), "ok");
    EXPECT_EQ(json[1].toObject()["result"].toString(), "failed");
    EXPECT_EQ(json[1].toObject()["stage"].toString(), "write");
    EXPECT_EQ(Hex4(nvqsim::crc16X25(devices[0]->readFlash(kCrcStart, kCrcLength))),
              Hex4(CarriedImageCrc()));
    EXPECT_EQ(devices[0]->firmwareVersion(), "V02.01.00");
    const QString err = QString(r.err).remove(QLatin1Char('\r'));
    EXPECT_TRUE(err.contains("\nCOM8: ライト     : NG\n")) << err.toStdString();
    EXPECT_TRUE(err.contains("1 of 2 R/Ws ended OK; not OK: COM8")) << err.toStdString();
    EXPECT_TRUE(err.contains("\n  nvq-hx08-update --rewrite --reset-wait 100 COM8\n"))
        << err.toStdString();
}

}  // namespace
