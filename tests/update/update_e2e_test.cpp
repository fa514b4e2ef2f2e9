// The whole update run through the real controller, over a pseudo-terminal,
// against the simulated R/W.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QThread>
#include <map>
#include <memory>
#include <string>

#include "controller/TFlashWrRXCont.h"
#include "resources/DemoFirmware.h"
#include "resources/Resources.h"
#include "sim/Simulator.h"
#include "support/MemoLines.h"
#include "support/PtyLine.h"
#include "update/RecordingView.h"
#include "update/UpdateRun.h"

namespace {

constexpr int kSimCom = 7;

struct Flavour {
    const char* name;
    nvqsim::Flavour simFlavour;
    int32_t cpuType;
};

class UpdateRunTest : public ::testing::TestWithParam<Flavour> {
  protected:
    void StartDevice(nvqsim::SimulatorOptions options = {}) {
        options.flavour = GetParam().simFlavour;
        sim = std::make_unique<nvqsim::Simulator>(options);
        sim->start();
        qputenv("NVQ_PORTS_ONLY", "1");
        qputenv("NVQ_PORTS", QByteArray("COM7=") + QByteArray::fromStdString(sim->slavePath()));

        OPTION_DATA settings;
        settings.Port = kSimCom;
        settings.fCPUType = GetParam().cpuType;
        cont = std::make_unique<TFlashWrRXCont>(nullptr, &memo, settings, AccessCodes::Demo());
        cont->SetMessageBox([this](const QString& text) { boxes << text; });
        cont->image.LoadEmbedded(LoadResource(kHexData1));
        cont->RWReady = 1;
        windowOption = cont->Option;
        main.ResWaitTime = 300;
        run = std::make_unique<UpdateRun>(*cont, windowLog, windowOption, main, view);
    }

    int CountFrames(const std::string& prefix) const {
        int n = 0;
        for (const auto& entry : sim->trace()) {
            if (entry.direction == nvqsim::TraceDirection::FromHost &&
                entry.text.rfind(prefix, 0) == 0)
                ++n;
        }
        return n;
    }

    QStringList ResultLines() const { return memo.lines; }

    MemoLines memo;
    Log windowLog{&memo};
    OPTION_DATA windowOption;
    MainSettings main;
    RecordingView view;
    QStringList boxes;
    std::unique_ptr<nvqsim::Simulator> sim;
    std::unique_ptr<TFlashWrRXCont> cont;
    std::unique_ptr<UpdateRun> run;
};

const QString kVersionLine =
    QStringLiteral("ROM Verision : ") + QLatin1String(demo_firmware::kDemoVersion);

// The advice lines as the run writes them, by what they lead to.
const QStringList kCheckConnectionAdvice = {
    "R/Wの接続、設定を確認してください。", "ソフトを終了し、R/Wの電源を入れ直してください。",
    "再度ソフトを起動し、もう一度書き込みを行ってください。"};
const QStringList kWriteAgainAdvice = {"ソフトを終了し、R/Wの電源を入れ直してください。",
                                       "再度ソフトを起動し、もう一度書き込みを行ってください。"};
const QStringList kRewriteAdvice = {
    "ソフトを終了し、R/Wの電源を入れ直してください。",
    "再度ソフトを起動し、［再書込み行う］にチェックを入れてもう一度書き込みを行ってください。"};

TEST_P(UpdateRunTest, SuccessfulRun) {
    StartDevice();
    windowLog.flags().fDispDebugInfo = 1;
    cont->log.flags().fDispDebugInfo = 1;
    run->TB_WriteClick();

    QStringList forced;
    for (const QString& line : memo.lines) {
        if (!line.contains("Erase") && !line.startsWith("User ROM") && !line.startsWith("OK: ") &&
            !line.startsWith("CRC") && !line.startsWith("SPEED") && !line.startsWith("FREQ") &&
            !line.startsWith("逓倍比") && !line.startsWith("ACK") &&
            !line.startsWith("Time Over") && !line.startsWith("エラーコード") &&
            !line.contains("flow control off"))
            forced << line;
    }
    const QStringList expected = {"",
                                  "書込設定   : OK",
                                  "ID照合     : OK",
                                  "イレース   : OK",
                                  "ライト     : OK",
                                  "ベリファイ : OK",
                                  kVersionLine,
                                  "アップデートが正常に終了しました。",
                                  ""};
    EXPECT_EQ(forced, expected) << memo.joined().toStdString();
    EXPECT_EQ(view.titles,
              QStringList({"", "", "", "ID照合", "イレース", "ライト", "ベリファイ", "", ""}));
    EXPECT_EQ(view.steps, QStringList({"書き込み開始...", "書込設定中...", "ID照合中...",
                                       "イレース中...", "ライト中...", "ベリファイ中..."}));
    // Each text with the stage it stands for, and every stage the run entered,
    // also those it shows no text for.
    using S = RunStage;
    EXPECT_EQ(view.stepStages, std::vector<RunStage>({S::PortOpen, S::Connect, S::IdCheck, S::Erase,
                                                      S::Write, S::Verify}));
    EXPECT_EQ(view.stages,
              std::vector<RunStage>({S::PortOpen, S::ProgramMode, S::Connect, S::IdCheck, S::Erase,
                                     S::Write, S::Verify, S::BootExit, S::RomVersion}));
    EXPECT_EQ(view.notes, QStringList({"書き込み中は、電源を切らないでください",
                                       "アップデートが正常に終了しました"}));
    // The window stays disabled while the steps run, and is enabled at the end.
    EXPECT_EQ(view.mainEnabledChanges, std::vector<bool>({false, true}));
    EXPECT_EQ(view.stepsWhileEnabled, 0);
    EXPECT_EQ(view.gaugeByTitle["イレース"], 100);
    EXPECT_EQ(view.gaugeByTitle["ライト"], 100);
    EXPECT_EQ(view.gauge.back(), 0);
    // The write pass shows every unit's address, up to the last below the kept top.
    EXPECT_EQ(view.addresses.size(), 960);
    EXPECT_EQ(view.addresses.value(0), "FFFC0000");
    EXPECT_EQ(view.addresses.value(959), "FFFFBF00");
    EXPECT_EQ(view.verdict, "OK");
    EXPECT_TRUE(view.verdictOk);
    EXPECT_EQ(view.note, "アップデートが正常に終了しました");
    ASSERT_EQ(view.sounds.size(), 1u);
    EXPECT_EQ(view.sounds[0], UpdateView::Sound::Ring);
    EXPECT_TRUE(view.commandsEnabled);
    EXPECT_TRUE(view.mainEnabled);
    EXPECT_EQ(view.dialogsOpened, 1);
    EXPECT_EQ(view.dialogsFinished, 1);
    EXPECT_EQ(run->FailStage, RunStage::None);
    EXPECT_EQ(sim->firmwareVersion(), demo_firmware::kDemoVersion);
    EXPECT_FALSE(cont->link.IsOpen());

    // The device's flash now holds the image below the kept top 16 KiB.
    const std::vector<uint8_t> flash = sim->readFlash(0xFFFC0000u, demo_firmware::kProgrammedSize);
    ASSERT_EQ(flash.size(), demo_firmware::kProgrammedSize);
    EXPECT_TRUE(std::equal(flash.begin(), flash.end(), cont->image.RomData().begin()));

    // Erasure: 120 address erasures and the closing one on the RX231, blocks
    // 4..29 and 0xFF on the RX63x, each logged.
    if (GetParam().cpuType == kCpuRX231) {
        EXPECT_EQ(CountFrames("59 04"), 121);
        EXPECT_EQ(CountFrames("59 04 FF FF FF FF"), 1);
        EXPECT_EQ(CountFrames("58 01"), 0);
    } else {
        EXPECT_EQ(CountFrames("58 01"), 27);
        EXPECT_EQ(CountFrames("58 01 04 "), 1);
        EXPECT_EQ(CountFrames("58 01 1D "), 1);
        EXPECT_EQ(CountFrames("58 01 1E "), 0);
        EXPECT_EQ(CountFrames("58 01 FF "), 1);
        EXPECT_EQ(CountFrames("59 04"), 0);
        QStringList erased;
        for (const QString& line : memo.lines) {
            if (line.endsWith("Erase 成功")) erased << line;
        }
        ASSERT_EQ(erased.size(), 26);
        EXPECT_EQ(erased.first(), "4Erase 成功");
        EXPECT_EQ(erased.last(), "29Erase 成功");
    }
    // Units of all 0xFF are not sent; the top 16 KiB never are.
    int dataUnits = 0;
    for (size_t off = 0; off < demo_firmware::kProgrammedSize; off += 256) {
        const auto* unit = cont->image.RomData().data() + off;
        if (std::any_of(unit, unit + 256, [](uint8_t b) { return b != 0xFF; })) ++dataUnits;
    }
    EXPECT_LT(dataUnits, 960);
    EXPECT_EQ(CountFrames("50 "), dataUnits + 1);
    EXPECT_EQ(CountFrames("50 FF FF C"), 0);
}

TEST_P(UpdateRunTest, FactoryInitAfterTheUpdate) {
    StartDevice();
    main.fInit = 1;
    run->RunUpdate();
    const QStringList lines = ResultLines();
    const qsizetype version = lines.indexOf(kVersionLine);
    ASSERT_GE(version, 2) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[version - 2], "FLASH DATA : OK");
    EXPECT_EQ(lines[version - 1], "");
    EXPECT_EQ(view.verdict, "OK");
}

TEST_P(UpdateRunTest, BlankDeviceIsNotErased) {
    nvqsim::SimulatorOptions options;
    options.initialFlash = nvqsim::InitialFlash::Blank;
    StartDevice(options);
    windowLog.flags().fDispDebugInfo = 1;
    cont->log.flags().fDispDebugInfo = 1;
    run->RunUpdate();
    EXPECT_TRUE(memo.lines.contains("User ROM : BLANK"));
    EXPECT_EQ(CountFrames("48"), 0);  // no erase selection
    EXPECT_EQ(view.gaugeByTitle["イレース"], 0);
    EXPECT_EQ(view.gaugeByTitle["ライト"], 100);
    EXPECT_EQ(view.verdict, "OK");
}

TEST_P(UpdateRunTest, AnImageOfAllFFSendsOnlyTheClosingFrame) {
    StartDevice();
    cont->image.Seek(0);
    cont->image.LoadEmbedded(QByteArray(262144, '\xFF'));
    run->RunUpdate();
    EXPECT_EQ(CountFrames("43"), 1);  // the user area's programming selection
    EXPECT_EQ(CountFrames("50 "), 1);
    EXPECT_EQ(CountFrames("50 FF FF FF FF"), 1);
    EXPECT_EQ(view.gaugeByTitle["ライト"], 100);
    // The erased device's CRC is the blank image's: the run ends OK.
    EXPECT_EQ(view.verdict, "OK") << memo.joined().toStdString();
}

TEST_P(UpdateRunTest, RefusedIdCodeTriesBothCodesOnce) {
    StartDevice();
    sim->setIdProtection(true);
    sim->setIdCodes("OTHER-CODE-00001", "OTHER-CODE-00002");
    run->RunUpdate();
    EXPECT_TRUE(ResultLines().contains("ID照合     : NG"));
    EXPECT_EQ(run->FailStage, RunStage::IdCheck);
    EXPECT_EQ(CountFrames("60 10"), 2);
}

// Keeps every line ever written, also those the 1,000-line rule cleared.
class HistoryMemo : public MemoLines {
  public:
    void appendLine(const QString& text) override {
        MemoLines::appendLine(text);
        history << text;
    }
    QStringList history;
};

TEST_P(UpdateRunTest, NoAccessCodeInTheLogWithEveryTraceOn) {
    HistoryMemo everything;
    windowLog.setMemo(&everything);
    nvqsim::SimulatorOptions options;
    options.idProtection = true;
    // Only the second code opens the boot program: both go out on the line.
    options.codes.idCode1 = "SOMETHING-ELSE-1";
    StartDevice(options);
    windowLog.flags() = {1, 1, 1};
    cont->log.flags() = {1, 1, 1};
    cont->log.setMemo(&everything);
    run->RunUpdate();
    const QString log = everything.history.join('\n');
    ASSERT_EQ(view.verdict, "OK") << everything.joined().toStdString();
    EXPECT_GT(everything.history.size(), 1000);
    const AccessCodes codes = AccessCodes::Demo();
    for (const auto& code :
         {std::string(codes.ProgModeCode.data(), 9), std::string(codes.IdCode1.data(), 16),
          std::string(codes.IdCode2.data(), 16)}) {
        const QByteArray text = QByteArray::fromStdString(code);
        EXPECT_FALSE(log.contains(QString::fromLatin1(text))) << code;
        // The hex byte list of the code, and of any 8-byte run of it (a frame
        // dump could split a code across a line only at its end).
        for (qsizetype i = 0; i + 8 <= text.size(); ++i) {
            EXPECT_FALSE(log.contains(QString::fromLatin1(text.mid(i, 8).toHex(' ').toUpper())))
                << code << " at " << i;
        }
    }
    EXPECT_TRUE(log.contains("TX: 60 10 ** "));  // the ID frame went out, masked
}

TEST_P(UpdateRunTest, ReWriteModeRecoversAfterAFailedWritePass) {
    StartDevice();
    sim->addFault("boot:50:error=53@40");
    run->RunUpdate();
    ASSERT_EQ(run->FailStage, RunStage::Write);

    // The user switches the R/W off and on: its half-written firmware no
    // longer answers, so it sits in its boot program. Re-write mode goes on
    // without the R/W's answer to the program-mode command.
    sim->clearFaults();
    sim->setRwSilent(true);
    sim->powerCycle();
    cont->ReWriteMode = 1;
    memo.clear();
    run->RunUpdate();

    EXPECT_EQ(view.verdict, "OK") << memo.joined().toStdString();
    EXPECT_TRUE(memo.lines.contains(kVersionLine));
    EXPECT_EQ(sim->firmwareVersion(), demo_firmware::kDemoVersion);
    const std::vector<uint8_t> flash = sim->readFlash(0xFFFC0000u, demo_firmware::kProgrammedSize);
    ASSERT_EQ(flash.size(), demo_firmware::kProgrammedSize);
    EXPECT_TRUE(std::equal(flash.begin(), flash.end(), cont->image.RomData().begin()));
    EXPECT_FALSE(view.commandsEnabled);  // after a good run in re-write mode
}

const Flavour kFlavours[] = {{"RX231", nvqsim::Flavour::Rx231, kCpuRX231},
                             {"RX630", nvqsim::Flavour::Rx630, kCpuRX630}};

INSTANTIATE_TEST_SUITE_P(Flavours, UpdateRunTest, ::testing::ValuesIn(kFlavours),
                         [](const auto& info) { return std::string(info.param.name); });

class UpdateRunRx231Test : public UpdateRunTest {};

// Every way a run can fail, each with the verdict, the stage, the step's NG
// line, the advice and the window's state that follow.
struct FailureRow {
    const char* name;
    const char* fault;  // a simulator fault rule, or empty
    RunStage stage;
    const char* ngLine;  // the failed step's line, or empty (the verify has none)
    const QStringList* advice;
    bool writeError = false;  // the run ended on an error of the line
    bool factoryInit = false;
    bool portMissing = false;
};

TEST_P(UpdateRunRx231Test, FailurePaths) {
    const FailureRow rows[] = {
        {"port", "", RunStage::None, "NG: Port Open", &kCheckConnectionAdvice, false, false, true},
        {"program_mode_ignored", "rw:N9B:silence", RunStage::None, "書込設定   : NG",
         &kCheckConnectionAdvice},
        {"id_check", "boot:40:error", RunStage::IdCheck, "ID照合     : NG", &kWriteAgainAdvice},
        {"erase", "boot:48:error=54", RunStage::Erase, "イレース   : NG", &kRewriteAdvice},
        {"erase_hangup", "boot:48:hangup", RunStage::Erase, "書き込みエラー", &kRewriteAdvice,
         true},
        {"write", "boot:50:error=53@3", RunStage::Write, "ライト     : NG", &kRewriteAdvice},
        {"write_hangup", "boot:50:hangup@10", RunStage::Write, "書き込みエラー", &kRewriteAdvice,
         true},
        {"verify", "boot:9F:wrong-crc", RunStage::Verify, "", &kWriteAgainAdvice},
        {"rom_version_silent", "rw:O90:silence", RunStage::None, "NG : Get ROM Version",
         &kCheckConnectionAdvice},
        // The boot program never got the exit command: it answers the R/W's
        // frame with its own bytes, which are no version.
        {"boot_exit_lost", "boot:9D:silence", RunStage::None, "NG : Get ROM Version",
         &kCheckConnectionAdvice},
        {"factory_init", "rw:N71:error", RunStage::None, "FLASH DATA : NG", &kCheckConnectionAdvice,
         false, true},
    };
    // Why the failed step's last exchange failed, where it was one with the
    // boot program (the start of the text: CRCs differ from image to image).
    const std::map<std::string, QString> reasons = {
        {"program_mode_ignored", "command 00: no answer in 1500 ms"},
        {"id_check", "command 40: a wrong answer (got C0, want 06)"},
        {"erase", "command 48: the error answer C8 54 (want 06)"},
        {"write", "command 50: the error answer D0 53 (want 06)"},
        {"verify", "command 9F: the boot program's CRC "},
    };
    for (const FailureRow& row : rows) {
        SCOPED_TRACE(row.name);
        memo.clear();
        view = RecordingView{};
        boxes.clear();
        StartDevice();
        if (*row.fault != '\0') sim->addFault(row.fault);
        main.fInit = row.factoryInit ? 1 : 0;
        if (row.portMissing) {
            cont->link.Configure(LineSettings::Standard(
                PtyPort("/tmp/nvq-update-test-no-such-device", kSimCom), 57600, cont->Option));
        }
        run->TB_WriteClick();

        const QStringList lines = ResultLines();
        EXPECT_EQ(view.verdict, "NG") << lines.join('\n').toStdString();
        EXPECT_FALSE(view.verdictOk);
        EXPECT_EQ(run->FailStage, row.stage);
        EXPECT_EQ(NeedsRewrite(run->FailStage), row.advice == &kRewriteAdvice);
        const auto reason = reasons.find(row.name);
        if (reason != reasons.end()) {
            EXPECT_TRUE(run->failReason().WithCommand().startsWith(reason->second))
                << run->failReason().WithCommand().toStdString();
        } else if (!row.writeError) {
            EXPECT_FALSE(run->failReason().failed())
                << run->failReason().WithCommand().toStdString();
        }
        if (*row.ngLine != '\0') {
            EXPECT_TRUE(lines.contains(row.ngLine));
        }
        if (row.stage == RunStage::Verify) {
            // A failed verify writes no line of its own: the verdict follows
            // the write's OK line.
            const qsizetype written = lines.indexOf("ライト     : OK");
            ASSERT_GE(written, 0) << lines.join('\n').toStdString();
            EXPECT_EQ(lines.mid(written + 1, 2), QStringList({"アップデートに失敗しました。", ""}))
                << lines.join('\n').toStdString();
        }
        // The new firmware's version shows only when it answered.
        EXPECT_EQ(lines.contains(kVersionLine), row.factoryInit);
        ASSERT_GE(lines.size(), row.advice->size() + 2);
        EXPECT_EQ(lines.mid(lines.size() - row.advice->size() - 2),
                  QStringList({"アップデートに失敗しました。", ""}) + *row.advice);
        EXPECT_EQ(view.note, "アップデートに失敗しました");
        ASSERT_EQ(view.sounds.size(), 1u);
        EXPECT_EQ(view.sounds[0], UpdateView::Sound::Alarm);
        EXPECT_EQ(view.writeErrors.size(), row.writeError ? 1 : 0);
        // The window is usable again; the update commands wait for a restart.
        EXPECT_TRUE(view.mainEnabled);
        EXPECT_FALSE(view.commandsEnabled);
        EXPECT_EQ(view.dialogsFinished, 1);
        EXPECT_EQ(boxes.size(), row.portMissing ? 1 : 0);
        // Nothing is closed behind a failed flash step.
        if (row.stage != RunStage::None) {
            EXPECT_EQ(CountFrames("9D"), 0);
        }
    }
}

// A failed ID check keeps what the boot program did, so that the report
// says "refused" only when it answered with its error: silence, another
// answer and a lost line are causes of their own.
TEST_P(UpdateRunRx231Test, AFailedIdCheckKeepsItsCause) {
    struct Row {
        const char* name;
        const char* fault;
        bool idProtection;
        const char* idCodes;  // both codes the device accepts, or none: the demo ones
        BootIdCheck::Failure failure;
        bool lineError;
    };
    const Row rows[] = {
        {"state_unanswered", "boot:40:silence", false, nullptr, BootIdCheck::Failure::NoStateAnswer,
         false},
        {"state_refused", "boot:40:error", false, nullptr, BootIdCheck::Failure::UnexpectedState,
         false},
        {"codes_refused", "", true, "OTHER-CODE-00001", BootIdCheck::Failure::CodeRefused, false},
        {"codes_unanswered", "boot:60:silence", true, nullptr,
         BootIdCheck::Failure::CodeNotAnswered, false},
        {"line_lost", "boot:40:hangup", false, nullptr, BootIdCheck::Failure::None, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StartDevice();
        if (*row.fault != '\0') sim->addFault(row.fault);
        sim->setIdProtection(row.idProtection);
        if (row.idCodes != nullptr) sim->setIdCodes(row.idCodes, row.idCodes);
        EXPECT_FALSE(run->RunUpdate());
        EXPECT_EQ(run->FailStage, RunStage::IdCheck);
        EXPECT_EQ(run->idCheckFailure(), row.failure);
        EXPECT_EQ(!run->lineError().isEmpty(), row.lineError) << run->lineError().toStdString();
        EXPECT_FALSE(run->programModeRefused());
    }
}

TEST_P(UpdateRunRx231Test, EraseFailureAtTheFourthBlock) {
    StartDevice();
    sim->addFault("boot:59:error=51@4");
    windowLog.flags().fDispDebugInfo = 1;
    cont->log.flags().fDispDebugInfo = 1;
    run->RunUpdate();
    EXPECT_EQ(run->FailStage, RunStage::Erase);
    EXPECT_TRUE(memo.lines.contains("3Erase 失敗 : 0x00000003"));
    EXPECT_TRUE(memo.lines.contains("NG: 消去"));
    EXPECT_TRUE(memo.lines.contains("イレース   : NG"));
    // Three of 120 blocks done: the gauge stood at 2.
    ASSERT_GE(view.gauge.size(), 2u);
    EXPECT_EQ(view.maxGauge, 2);
    EXPECT_EQ(CountFrames("59 04 FF FF A0 00"), 1);
    EXPECT_EQ(CountFrames("59 04 FF FF FF FF"), 1);  // the closing erasure still goes out
}

TEST_P(UpdateRunRx231Test, NothingHappensWithoutAnImage) {
    StartDevice();
    cont->image.RomDataReady = 0;
    run->TB_WriteClick();
    EXPECT_EQ(memo.lines,
              QStringList({"ＲＯＭデータがありません。読み込んでから再実行してください"}));
    EXPECT_EQ(view.dialogsOpened, 0);
    EXPECT_FALSE(cont->link.IsOpen());
    EXPECT_TRUE(sim->trace().empty() || CountFrames("02") == 0);
}

TEST_P(UpdateRunRx231Test, RefusedWhenTheDetectionDidNotAllowIt) {
    StartDevice();
    cont->RWReady = 0;
    cont->RWErrorText = "R/Wモジュールが見つかりませんでした。";
    run->TB_WriteClick();
    EXPECT_EQ(view.rwErrors, QStringList({"R/Wモジュールが見つかりませんでした。"}));
    EXPECT_TRUE(memo.lines.isEmpty());
    EXPECT_EQ(view.dialogsOpened, 0);
}

// The headless front end stops an update on a signal by asking the line to
// stop before its next frame. The run then ends as interrupted: no write
// error box; the stage reached and whether the program-mode command went
// out tell the front end what to advise.
class StoppingView : public RecordingView {
  public:
    explicit StoppingView(SerialLink& link) : link_(link) {}
    void OpenResultDialog() override {
        RecordingView::OpenResultDialog();
        if (stopAtStart) link_.RequestStopBeforeNextFrame();
    }
    void SetGauge(int percent) override {
        RecordingView::SetGauge(percent);
        if (title == stopInTitle && percent >= 10) link_.RequestStopBeforeNextFrame();
    }
    bool stopAtStart = false;
    QString stopInTitle;

  private:
    SerialLink& link_;
};

TEST_P(UpdateRunRx231Test, AStopBeforeTheNextFrameEndsTheRunAsInterrupted) {
    StartDevice();
    StoppingView during(cont->link);
    during.stopInTitle = "ライト";
    UpdateRun stopped(*cont, windowLog, windowOption, main, during);
    EXPECT_FALSE(stopped.RunUpdate());
    EXPECT_TRUE(stopped.interrupted());
    EXPECT_TRUE(stopped.programModeSent());
    EXPECT_EQ(stopped.FailStage, RunStage::Write);
    EXPECT_EQ(stopped.stage(), RunStage::Write);
    EXPECT_EQ(stopped.currentStep(), "ライト");
    EXPECT_TRUE(during.writeErrors.isEmpty());
    EXPECT_EQ(during.verdict, "NG");
    const QStringList lines = ResultLines();
    EXPECT_TRUE(
        lines.contains("Interrupted during ライト: the exchange under way was finished, "
                       "nothing more was sent to the R/W"));
    EXPECT_EQ(lines.mid(lines.size() - kRewriteAdvice.size()), kRewriteAdvice);
    // The last programming frame was answered, and none followed it. The
    // simulator notes its answer after the bytes left, so on a loaded
    // machine the note may come a moment after the run read the answer.
    std::vector<nvqsim::TraceEntry> trace = sim->trace();
    for (int waited = 0; waited < 2000 && !trace.empty() &&
                         trace.back().direction == nvqsim::TraceDirection::FromHost;
         waited += 10) {
        QThread::msleep(10);
        trace = sim->trace();
    }
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back().direction, nvqsim::TraceDirection::ToHost);
    EXPECT_LT(during.gaugeByTitle["ライト"], 20);

    // Asked before the program-mode command: the R/W is not touched, and
    // the run shows no verdict.
    cont->link.ClearStop();
    memo.clear();
    sim->powerCycle();
    const size_t framesBefore = sim->trace().size();
    StoppingView before(cont->link);
    before.stopAtStart = true;
    UpdateRun untouched(*cont, windowLog, windowOption, main, before);
    EXPECT_FALSE(untouched.RunUpdate());
    EXPECT_TRUE(untouched.interrupted());
    EXPECT_FALSE(untouched.programModeSent());
    EXPECT_EQ(before.verdict, "");
    EXPECT_EQ(memo.lines, QStringList({"",
                                       "Interrupted before the program-mode command: the R/W "
                                       "was not changed"}));
    EXPECT_EQ(sim->trace().size(), framesBefore);
    cont->link.ClearStop();
}

INSTANTIATE_TEST_SUITE_P(Rx231, UpdateRunRx231Test, ::testing::Values(kFlavours[0]),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
