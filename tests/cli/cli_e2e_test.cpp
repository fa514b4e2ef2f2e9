// nvq-hx08-update as a script runs it: a child process, the simulated R/W
// on a pseudo-terminal, the exit status and the log on stdout.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "cli/ProgressBar.h"
#include "sim/Simulator.h"

namespace {

struct Result {
    int exitCode = -1;
    QStringList out;
    QString err;
};

class CliTest : public ::testing::Test {
  protected:
    void StartDevice(nvqsim::SimulatorOptions options = {}) {
        sim = std::make_unique<nvqsim::Simulator>(options);
        sim->start();
    }

    Result Run(const QStringList& arguments, bool withPorts = true) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("NVQ_PORTS_ONLY", "1");
        env.insert("NVQ_PORTS", withPorts && sim
                                    ? QString::fromStdString("COM7=" + sim->slavePath())
                                    : QString());
        process.setProcessEnvironment(env);
        process.start(NVQ_CLI, arguments);
        EXPECT_TRUE(process.waitForFinished(120000));
        Result result;
        result.exitCode = process.exitCode();
        result.out = QString::fromUtf8(process.readAllStandardOutput()).split('\n');
        if (!result.out.isEmpty() && result.out.last().isEmpty()) result.out.removeLast();
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    std::unique_ptr<nvqsim::Simulator> sim;
};

TEST_F(CliTest, UpdatesTheRwAndExitsZero) {
    StartDevice();
    const Result r = Run({"COM7"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList expected = {"ROM Version : V01.05.00",
                                  "Find R/W ",
                                  "PORT   : 7",
                                  "Speed  : 57600",
                                  "Module : NVQ-H7Z2 ",
                                  "",
                                  "書込設定   : OK",
                                  "ID照合     : OK",
                                  "イレース   : OK",
                                  "ライト     : OK",
                                  "ベリファイ : OK",
                                  "ROM Verision : V02.01.00",
                                  "アップデートが正常に終了しました。",
                                  ""};
    EXPECT_EQ(r.out, expected);
    // Not a terminal: no progress bar drawing.
    EXPECT_FALSE(r.err.contains('\r'));
    EXPECT_EQ(sim->firmwareVersion(), "V02.01.00");
}

TEST_F(CliTest, UpdatesAnRx630) {
    nvqsim::SimulatorOptions options;
    options.flavour = nvqsim::Flavour::Rx630;
    StartDevice(options);
    const Result r = Run({"--cpu", "rx630", "COM7"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString() << r.out.join('\n').toStdString();
    EXPECT_EQ(sim->firmwareVersion(), "V02.01.00");
}

TEST_F(CliTest, TakesADevicePath) {
    StartDevice();
    const Result r = Run({QString::fromStdString(sim->slavePath())}, false);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString() << r.out.join('\n').toStdString();
    EXPECT_TRUE(r.out.contains("アップデートが正常に終了しました。"));
}

TEST_F(CliTest, FailuresExitOne) {
    StartDevice();
    sim->addFault("boot:9F:wrong-crc");
    const Result ng = Run({"--auto-check"});
    EXPECT_EQ(ng.exitCode, 1);
    EXPECT_TRUE(ng.out.contains("アップデートに失敗しました。"));
    EXPECT_TRUE(ng.err.contains("NG"));

    const Result none = Run({"COM7"}, false);  // no such port
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.out.contains("R/Wモジュールが見つかりませんでした。"));
    EXPECT_TRUE(none.err.contains("COM7がオープン出来ません!!"));
}

TEST_F(CliTest, AnImageThatDoesNotLoadStopsBeforeAnythingIsSent) {
    StartDevice();
    QTemporaryDir dir;
    const QString bin = dir.filePath("firmware.bin");
    QFile file(bin);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a firmware file");
    file.close();
    const Result r = Run({"--image", bin, "COM7"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, QStringList({"NG: Read ROM Data"}));
    for (const auto& entry : sim->trace())
        EXPECT_NE(entry.direction, nvqsim::TraceDirection::FromHost);
}

TEST_F(CliTest, UsageAndHelp) {
    const Result help = Run({"--help"}, false);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.join('\n').contains("--auto-check"));
    for (const QStringList& args :
         {QStringList{}, QStringList{"--bogus", "COM7"}, QStringList{"COM1", "COM2"},
          QStringList{"--image"}, QStringList{"--rewrite", "--auto-check"},
          QStringList{"--cpu", "rx999", "COM7"}, QStringList{"--image", "", "COM7"},
          QStringList{"--image=", "COM7"}}) {
        const Result r = Run(args, false);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("Usage")) << args.join(' ').toStdString();
    }
}

TEST(ProgressBar, TimeLeftFollowsTheRateSoFar) {
    EXPECT_EQ(ProgressBar::SecondsLeft(0, 0), -1);
    EXPECT_EQ(ProgressBar::SecondsLeft(10000, 50), 10);
    EXPECT_EQ(ProgressBar::SecondsLeft(1000, 25), 3);
    EXPECT_EQ(ProgressBar::SecondsLeft(5000, 100), 0);
}

}  // namespace
