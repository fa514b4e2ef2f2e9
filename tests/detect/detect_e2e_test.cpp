// The start-up detection through the real controller, over pseudo-terminals,
// against the simulated R/W (and silent lines where no R/W answers).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "controller/TFlashWrRXCont.h"
#include "detect/RWDetection.h"
#include "sim/Simulator.h"
#include "support/MemoLines.h"
#include "support/PtyPair.h"

namespace {

// Stands in for the window: it answers the port dialog with the choice set by the test and records
// whatever the detection asks to have shown.
class ScriptedView : public DetectionView {
  public:
    PortDialogChoice RunPortDialog(const PortDialogSetup& s) override {
        setup = s;
        ++dialogsShown;
        // The callback runs after the setup is recorded and before the choice is returned, so a
        // test can change the controller as a tick in the open dialog would.
        if (onDialog) onDialog();
        return choice;
    }
    void CloseMainWindow() override { ++closes; }
    void OpenWaitingDialog(const QString& caption, const QString& message) override {
        ++waitingOpened;
        waitCaption = caption;
        // The opening message goes into the same list as the later ones, so messages[0] is the
        // heading and the first attempt is messages[1].
        messages << message;
    }
    void SetWaitingMessage(const QString& message) override { messages << message; }
    void CloseWaitingDialog() override { ++waitingClosed; }
    void SetUpdateCommandsEnabled(bool enabled) override { commandsEnabled = enabled; }
    void ShowRWError(const QString& text) override { errors << text; }
    void ProcessEvents() override {}

    PortDialogChoice choice;
    std::function<void()> onDialog;
    PortDialogSetup setup;
    int dialogsShown = 0;
    int closes = 0;
    int waitingOpened = 0;
    int waitingClosed = 0;
    QString waitCaption;
    QStringList messages;
    // Starts as true, so false proves that the detection switched the commands off, while true may
    // mean it never touched them.
    bool commandsEnabled = true;
    QStringList errors;
};

// Puts the real controller and detection between a simulated R/W and the scripted view. A test
// calls Start first, then sets the view's choice and runs the detection.
class DetectionTest : public ::testing::Test {
  protected:
    // The simulated R/W on COM<com>, silent lines on the other COM numbers.
    void Start(nvqsim::SimulatorOptions options, int simCom, const QList<int>& silentComs = {}) {
        sim = std::make_unique<nvqsim::Simulator>(options);
        sim->start();
        QByteArray ports =
            "COM" + QByteArray::number(simCom) + "=" + QByteArray::fromStdString(sim->slavePath());
        // Builds a map such as COM7=/dev/pts/4;COM3=/dev/pts/5. The pairs are kept in the fixture
        // so that the silent lines stay open for the whole test.
        for (int com : silentComs) {
            silent.push_back(std::make_unique<PtyPair>());
            ports += ";COM" + QByteArray::number(com) + "=" + silent.back()->slavePath().toUtf8();
        }
        qputenv("NVQ_PORTS_ONLY", "1");
        qputenv("NVQ_PORTS", ports);
        OPTION_DATA settings;
        settings.Port = simCom;
        cont = std::make_unique<TFlashWrRXCont>(nullptr, &memo, settings, AccessCodes::Demo());
        cont->SetMessageBox([this](const QString& text) { boxes << text; });
        windowOption = OPTION_DATA{};
        detection = std::make_unique<RWDetection>(*cont, windowOption, view);
    }

    // The port COM<n> stands for in the map, as the view resolves a choice.
    static ComMapEntry Port(int n) {
        // The map is read anew on each call, so Port is of use only after Start has set the
        // variables. The entry is returned by value because the map it was found in ends with this
        // call.
        const ComMap map = ComMap::FromSystem();
        const ComMapEntry* entry = map.find(n);
        return entry ? *entry : ComMap::Unlisted(n);
    }

    // Counts what the host sent that begins with these nine bytes. rfind with position 0 matches
    // at the start only, so the same bytes further along in a frame do not count.
    int RomVersionFrames() const {
        int n = 0;
        for (const auto& e : sim->trace()) {
            if (e.direction == nvqsim::TraceDirection::FromHost &&
                e.text.rfind("02 00 4F 02 90 00 03 E6 0D", 0) == 0)
                ++n;
        }
        return n;
    }

    // Members are destroyed from the last to the first, so the detection goes before the
    // controller, view and options it was given, and the controller before its memo. Keep this
    // order when adding one.
    MemoLines memo;
    OPTION_DATA windowOption;
    ScriptedView view;
    QStringList boxes;
    std::unique_ptr<nvqsim::Simulator> sim;
    std::vector<std::unique_ptr<PtyPair>> silent;
    std::unique_ptr<TFlashWrRXCont> cont;
    std::unique_ptr<RWDetection> detection;
};

TEST_F(DetectionTest, SelectedPortAt57600IsFoundAtTheFirstAttempt) {
    Start({}, 7);
    // The last field is 1, yet the first attempt runs at 57600: the search follows its own order
    // of rates.
    view.choice = {true, {Port(7)}, 0, false, 1};
    const int found = detection->SelectPortAtStartup(3);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(view.setup.caption, "シリアルポートのオープン");
    ASSERT_EQ(view.setup.ports.size(), 1);
    EXPECT_EQ(view.setup.ports[0].name(), "COM7");
    EXPECT_EQ(view.setup.ports[0].devicePath, QString::fromStdString(sim->slavePath()));
    EXPECT_EQ(view.setup.selectedPort, 0);
    EXPECT_EQ(view.setup.writeSpeedIndex, 3);
    EXPECT_EQ(view.setup.portSpeedIndex, 3);  // 57600
    EXPECT_EQ(view.messages,
              QStringList({"------- Check NVQ-HX08 R/W ----------", "Check PORT:7 57600bps"}));
    EXPECT_EQ(view.waitCaption, "しばらくお待ちください");
    EXPECT_EQ(view.waitingClosed, 1);
    EXPECT_EQ(memo.lines, QStringList({"ROM Version : V01.05.00", "Find R/W ", "PORT   : 7",
                                       "Speed  : 57600"}));
    // A successful search writes the port and rate it found back into the window's options.
    EXPECT_EQ(windowOption.Port, 7);
    EXPECT_EQ(windowOption.BaudRate, 57600);

    // The second step takes the result of the first and reads the module's name over the link the
    // search left open; only then is RWReady set.
    EXPECT_TRUE(detection->FinishRWDetection(found));
    EXPECT_EQ(cont->RWReady, 1);
    EXPECT_EQ(memo.lines.last(), "Module : NVQ-H7Z2 ");
    EXPECT_TRUE(view.errors.isEmpty());
    EXPECT_TRUE(cont->link.IsOpen());
}

TEST_F(DetectionTest, RwAt115200IsFoundAtTheFifthRate) {
    nvqsim::SimulatorOptions options;
    options.rwBitRate = 115200;
    Start(options, 7);
    EXPECT_EQ(detection->ScanOnePortForRW(Port(7)), 1);
    // A single port is tried at 57600, 38400, 9600, 19200 and 115200 in turn; mid(1) leaves out
    // the heading.
    EXPECT_EQ(view.messages.mid(1),
              QStringList({"Check PORT:7 57600bps", "Check PORT:7 38.4kbps", "Check PORT:7 9600bps",
                           "Check PORT:7 19.2kbps", "Check PORT:7 115.2kbps"}));
    EXPECT_EQ(memo.lines.last(), "Speed  : 115200");
}

TEST_F(DetectionTest, AutoCheckFindsTheRwOnTheThirdPortAfterFourteenFailedAttempts) {
    nvqsim::SimulatorOptions options;
    options.rwBitRate = 115200;
    Start(options, 9, {3, 5});
    // The debug display is off so that the failed attempts leave no lines in the memo, which is
    // compared whole below.
    cont->log.flags().fDispDebugInfo = 0;
    EXPECT_EQ(detection->ScanPortsForRW({Port(3), Port(5), Port(9)}), 1);
    // One heading and 3 ports at 5 rates each. COM3 and COM5 fail five times and COM9 four times,
    // 14 in all, before 115200 answers. This search starts at 9600, unlike the one for a single
    // port.
    EXPECT_EQ(view.messages.size(), 1 + 15);
    EXPECT_EQ(view.messages[1], "Check PORT:3 9600bps");
    EXPECT_EQ(view.messages.last(), "Check PORT:9 115.2kbps");
    EXPECT_EQ(memo.lines, QStringList({"ROM Version : V01.05.00", "Find R/W", "PORT   : 9",
                                       "Speed  : 115200"}));
    ASSERT_TRUE(detection->FinishRWDetection(1));
    EXPECT_EQ(memo.lines.last(), "Module : NVQ-H7Z2 ");
}

TEST_F(DetectionTest, ModelCheck) {
    struct Row {
        const char* reported;
        bool passes;
    };
    // A name that differs in one character fails, but the shortened "NVQ-H" passes.
    for (const Row row : {Row{"NVQ-H7Z2 ", true}, Row{"NVQ-H7Z3 ", false}, Row{"NVQ-H", true},
                          Row{"XYZ-H7Z2 ", false}}) {
        nvqsim::SimulatorOptions options;
        options.modelName = row.reported;
        Start(options, 7);
        ASSERT_EQ(detection->ScanOnePortForRW(Port(7)), 1) << row.reported;
        // Start renews the controller and the simulator for each row but not the view, so errors
        // from the row before would still be there.
        view.errors.clear();
        // True is returned even for a module that is turned down; the verdict is in RWReady and
        // the error text, and the commands stay enabled.
        EXPECT_TRUE(detection->FinishRWDetection(1));
        EXPECT_EQ(cont->RWReady, row.passes ? 1 : 0) << row.reported;
        if (row.passes) {
            EXPECT_TRUE(view.errors.isEmpty()) << row.reported;
        } else {
            EXPECT_EQ(view.errors,
                      QStringList(
                          {"対応外のR/Wモジュールです。お使いのRW対応のツールをお使いください。"}));
            EXPECT_EQ(cont->RWErrorText, view.errors.value(0));
        }
        EXPECT_TRUE(view.commandsEnabled);
    }
}

TEST_F(DetectionTest, NoRwAnywhere) {
    Start({}, 7, {3});
    // The simulator is silenced as well, so no port can answer, whichever one is tried.
    sim->setRwSilent(true);
    cont->log.flags().fDispDebugInfo = 1;
    view.choice = {true, {Port(3)}, 0, false, 1};
    const int found = detection->SelectPortAtStartup(3);
    EXPECT_EQ(found, 0);
    EXPECT_FALSE(detection->FinishRWDetection(found));
    EXPECT_EQ(cont->RWReady, 0);
    EXPECT_FALSE(view.commandsEnabled);
    EXPECT_EQ(cont->RWErrorText, "R/Wモジュールが見つかりませんでした。");
    const QStringList tail = memo.lines.mid(memo.lines.size() - 3);
    EXPECT_EQ(tail, QStringList({"R/Wモジュールが見つかりませんでした。",
                                 "R/Wの接続を確認してください。", ""}));
    // One timeout for each of the five rates; the debug display was switched on above to make them
    // visible.
    EXPECT_EQ(memo.lines.count("Time Over(10)"), 5);
}

TEST_F(DetectionTest, ReWriteModeSendsNothingAndAllowsTheUpdate) {
    Start({}, 7);
    view.onDialog = [this] { cont->ReWriteMode = 1; };  // ticked in the dialog
    view.choice = {true, {Port(7)}, 0, false, 4};
    // Here 0 means that no search took place, not that it failed: in this mode
    // FinishRWDetection(0) still returns true.
    EXPECT_EQ(detection->SelectPortAtStartup(3), 0);
    EXPECT_TRUE(detection->FinishRWDetection(0));
    EXPECT_EQ(cont->RWReady, 1);
    EXPECT_TRUE(memo.lines.contains("再書き込みモードで、ファームのアップデートを実行します。"));
    EXPECT_EQ(view.waitingOpened, 0);
    EXPECT_EQ(RomVersionFrames(), 0);
    EXPECT_TRUE(cont->link.IsOpen());
    // Without a search the rate comes from the dialog, whose speed index 4 stands for 115200.
    EXPECT_EQ(cont->link.BitRate(), 115200);
}

TEST_F(DetectionTest, CancelClosesTheWindowWithoutTouchingAPort) {
    Start({}, 7);
    view.choice.opened = false;
    EXPECT_EQ(detection->SelectPortAtStartup(3), 0);
    // A cancelled dialog returns 0 just like a search that found nothing; cancelled() is what
    // tells them apart.
    EXPECT_TRUE(detection->cancelled());
    EXPECT_EQ(view.closes, 1);
    EXPECT_EQ(view.waitingOpened, 0);
    EXPECT_FALSE(cont->link.IsOpen());
    EXPECT_TRUE(sim->trace().empty() || RomVersionFrames() == 0);
}

TEST_F(DetectionTest, EmptyPortListEndsNotFound) {
    Start({}, 7);
    view.choice = {true, {}, -1, true, 1};  // "Auto Check" ticked
    EXPECT_EQ(detection->SelectPortAtStartup(3), 0);
    EXPECT_EQ(view.waitingOpened, 1);
    EXPECT_EQ(view.waitingClosed, 1);
    view.choice.autoCheck = false;  // "Open" with nothing selected
    EXPECT_EQ(detection->SelectPortAtStartup(3), 0);
    // The counter still stands at 1 from the first call, so opening with nothing selected never
    // got as far as the waiting dialog.
    EXPECT_EQ(view.waitingOpened, 1);
    EXPECT_EQ(RomVersionFrames(), 0);
    EXPECT_FALSE(detection->FinishRWDetection(0));
}

// A port the map does not hold opens nothing, and the search goes on to
// the next port as it is given.
TEST_F(DetectionTest, APortOutsideTheMapFailsToOpenAndTheSearchGoesOn) {
    Start({}, 7);
    cont->log.flags().fDispDebugInfo = 1;
    EXPECT_EQ(detection->ScanPortsForRW({ComMap::Unlisted(4), Port(7)}), 1);
    // One waiting dialog spans the whole search; the port that fails to open does not close it
    // early.
    EXPECT_EQ(view.waitingClosed, 1);
    EXPECT_TRUE(memo.lines.contains("Check PORT:4"));
    EXPECT_EQ(memo.lines.last(), "Speed  : 57600");
}

}  // namespace
