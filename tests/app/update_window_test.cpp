// The window as a user drives it: the port dialog at start-up finds the
// simulated R/W, the update button runs the update, the result dialog waits
// for "確認".
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "../dialogs/ModalAnswer.h"
#include "MessageBoxCatcher.h"
#include "app/LogMemoEdit.h"
#include "app/MainWindowView.h"
#include "app/TRXProgAppForm.h"
#include "controller/TFlashWrRXCont.h"
#include "core/CpuInfo.h"
#include "dialogs/PortListBox.h"
#include "dialogs/RadioGroup.h"
#include "dialogs/TConfirm1Dlg.h"
#include "dialogs/TOpenCom1Dlg.h"
#include "sim/Simulator.h"
#include "support/Eventually.h"

namespace {

// With NVQ_SCREENSHOT_DIR set (scripts/screenshots, under Xvfb), the part of
// the screen that shows these windows is saved there as a PNG.
void SaveScreenShot(std::initializer_list<QWidget*> windows, const char* name) {
    const QString dir = qEnvironmentVariable("NVQ_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QRect area;
    for (QWidget* w : windows) area = area.united(w->frameGeometry());
    QApplication::processEvents();
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(),
                                                                      area.width(), area.height());
    EXPECT_TRUE(shot.save(QDir(dir).filePath(QString::fromLatin1(name)))) << name;
}

class UpdateWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sim = std::make_unique<nvqsim::Simulator>();
        sim->start();
        qputenv("NVQ_PORTS_ONLY", "1");
        qputenv("NVQ_PORTS", QByteArray("COM7=") + QByteArray::fromStdString(sim->slavePath()));
        form = std::make_unique<TRXProgAppForm>();
        form->Settings.ResWaitTime = 300;
        MainWindowView::Install(*form);
    }

    QString Memo() const { return form->SPTMemo->toPlainText(); }

    QStringList boxes;
    MessageBoxCatcher catcher{[this](const FormMessage& m) { boxes << m.text; }};
    std::unique_ptr<nvqsim::Simulator> sim;
    std::unique_ptr<TRXProgAppForm> form;
};

TEST_F(UpdateWindowTest, FindsTheSimulatedRwAndUpdatesIt) {
    ModalAnswer<TOpenCom1Dlg> open([](TOpenCom1Dlg* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "シリアルポートのオープン");
        ASSERT_GE(dialog->LBComPort->count(), 1);
        EXPECT_TRUE(dialog->LBComPort->item(0)->text().startsWith("COM7("));
        QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
    });
    form->show();
    ASSERT_TRUE(Eventually([&] { return form->FlashWrRXCont->RWReady == 1; }, 10000))
        << Memo().toStdString();
    EXPECT_TRUE(open.answered());
    EXPECT_TRUE(Memo().contains("Module : NVQ-H7Z2 "));
    EXPECT_TRUE(form->TB_Write->isEnabled());
    EXPECT_EQ(form->windowTitle(), "ファームウェアアップデート for NVQ-HX08(V1.10)");

    // "確認" once the verdict is up: the dialog stays until then.
    QPointer<TConfirm1Dlg> seen;
    QString verdict;
    QString note;
    QColor verdictColor;
    bool writeShot = false;
    bool noteFits = false;
    bool disabledWhileRunning = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<TConfirm1Dlg*>(w);
            if (dialog == nullptr || !dialog->isVisible()) continue;
            seen = dialog;
            if (!dialog->isEnabled()) disabledWhileRunning = true;
            // For the documentation (scripts/screenshots): the write pass
            // half done, then the verdict, as the screen shows them.
            if (!writeShot && form->STTitle->text() == "ライト" && form->CGauge1->value() >= 50) {
                writeShot = true;
                SaveScreenShot({form.get(), dialog}, "update-run-write.png");
            }
            if (dialog->isEnabled() && dialog->OKBtn->isEnabled()) {
                SaveScreenShot({form.get(), dialog}, "update-run-ok.png");
                verdict = dialog->Label1->text();
                verdictColor = dialog->Label1->palette().color(QPalette::WindowText);
                note = dialog->Label2->text();
                noteFits = dialog->Label2->width() >= dialog->Label2->sizeHint().width();
                QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
            }
        }
    });
    poll.start();
    form->TB_Write->trigger();
    poll.stop();

    EXPECT_EQ(verdict, "OK");
    EXPECT_EQ(verdictColor, QColor(Qt::blue));
    EXPECT_EQ(note, "アップデートが正常に終了しました");
    EXPECT_TRUE(noteFits);
    EXPECT_TRUE(disabledWhileRunning);
    EXPECT_TRUE(seen.isNull());  // freed after "確認"
    EXPECT_TRUE(Memo().contains("アップデートが正常に終了しました。"));
    EXPECT_TRUE(Memo().contains("ROM Verision : V02.01.00"));
    EXPECT_EQ(form->CGauge1->value(), 0);
    EXPECT_TRUE(form->isEnabled());
    EXPECT_TRUE(form->TB_Write->isEnabled());
    EXPECT_EQ(form->FailStage, RunStage::None);
    EXPECT_EQ(sim->firmwareVersion(), "V02.01.00");
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
}

TEST_F(UpdateWindowTest, CancelEndsTheProgramWithoutTouchingAPort) {
    ModalAnswer<TOpenCom1Dlg> cancel(
        [](TOpenCom1Dlg* dialog) { QTest::mouseClick(dialog->CancelBtn, Qt::LeftButton); });
    form->show();
    ASSERT_TRUE(Eventually([&] { return form->FlashWrRXCont == nullptr; }, 5000));
    EXPECT_TRUE(cancel.answered());
    EXPECT_FALSE(form->isVisible());
    for (const auto& entry : sim->trace())
        EXPECT_NE(entry.direction, nvqsim::TraceDirection::FromHost) << entry.text;
}

TEST_F(UpdateWindowTest, NotFoundLocksTheUpdateCommands) {
    sim->setRwSilent(true);
    sim->powerCycle();
    ModalAnswer<TOpenCom1Dlg> open(
        [](TOpenCom1Dlg* dialog) { QTest::mouseClick(dialog->OKBtn, Qt::LeftButton); });
    form->show();
    ASSERT_TRUE(Eventually([&] { return Memo().contains("R/Wの接続を確認してください。"); }, 15000))
        << Memo().toStdString();
    EXPECT_FALSE(form->TB_Write->isEnabled());
    EXPECT_FALSE(form->MnFarm->menuAction()->isEnabled());
    EXPECT_FALSE(form->MnUpdate->isEnabled());  // Ctrl+U does not fire either
    // "書込" still answers, with the reason.
    form->MnProgram->trigger();
    EXPECT_EQ(boxes, QStringList({"R/Wモジュールが見つかりませんでした。"}));
}

TEST_F(UpdateWindowTest, F9WhileAFailedRunShowsItsResultStartsNoSecondRun) {
    ModalAnswer<TOpenCom1Dlg> open(
        [](TOpenCom1Dlg* dialog) { QTest::mouseClick(dialog->OKBtn, Qt::LeftButton); });
    form->show();
    ASSERT_TRUE(Eventually([&] { return form->FlashWrRXCont->RWReady == 1; }, 10000));
    sim->addFault("boot:9F:wrong-crc");

    int verdicts = 0;
    QString failedStep;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<TConfirm1Dlg*>(w);
            if (dialog == nullptr || !dialog->isVisible() || !dialog->OKBtn->isEnabled()) continue;
            ++verdicts;
            if (dialog->STFailStep->isVisible()) failedStep = dialog->STFailStep->text();
            // The window is enabled again after a failure: "書込" is there.
            EXPECT_TRUE(form->isEnabled());
            form->MnProgram->trigger();
            QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
        }
    });
    poll.start();
    form->MnProgram->trigger();
    poll.stop();

    EXPECT_EQ(verdicts, 1);
    EXPECT_EQ(Memo().count("アップデートに失敗しました。"), 1);
    EXPECT_EQ(form->FailStage, RunStage::Verify);
    // The whole image went in: restart and write again, without re-write
    // mode, as the re-write dialog's own text says; the verdict names the step.
    EXPECT_TRUE(
        Memo().endsWith("アップデートに失敗しました。\n\n"
                        "ソフトを終了し、R/Wの電源を入れ直してください。\n"
                        "再度ソフトを起動し、もう一度書き込みを行ってください。"))
        << Memo().toStdString();
    EXPECT_EQ(failedStep, "ベリファイで失敗しました");
}

// Finds the R/W through the port dialog, as a user does at start-up.
void FindTheRw(TRXProgAppForm& form) {
    ModalAnswer<TOpenCom1Dlg> open(
        [](TOpenCom1Dlg* dialog) { QTest::mouseClick(dialog->OKBtn, Qt::LeftButton); });
    form.show();
    ASSERT_TRUE(Eventually([&] { return form.FlashWrRXCont->RWReady == 1; }, 10000));
}

TConfirm1Dlg* VisibleResultDialog() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<TConfirm1Dlg*>(w);
        if (dialog != nullptr && dialog->isVisible()) return dialog;
    }
    return nullptr;
}

// The window manager's close box during the write pass: refused, so the
// flash is not left half-written; the run ends with its own verdict. Meanwhile
// the result dialog leaves the title and the gauge in sight.
TEST_F(UpdateWindowTest, ACloseDuringTheRunIsRefusedAndTheProgressStaysInSight) {
    FindTheRw(*form);
    bool closeTried = false;
    bool closeAccepted = false;
    bool progressCovered = false;
    QString refusal;
    int gaugeSeen = 0;
    QString verdict;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        TConfirm1Dlg* dialog = VisibleResultDialog();
        if (dialog == nullptr) return;
        const QRect title(form->STTitle->mapToGlobal(QPoint(0, 0)), form->STTitle->size());
        const QRect gauge(form->CGauge1->mapToGlobal(QPoint(0, 0)), form->CGauge1->size());
        if (dialog->frameGeometry().intersects(title) || dialog->frameGeometry().intersects(gauge))
            progressCovered = true;
        if (form->STTitle->text() == "ライト") {
            gaugeSeen = std::max(gaugeSeen, form->CGauge1->value());
            if (!closeTried && form->CGauge1->value() >= 10) {
                closeTried = true;
                closeAccepted = form->close();
                refusal = form->StatusBar->currentMessage();
            }
        }
        if (dialog->isEnabled() && dialog->OKBtn->isEnabled()) {
            verdict = dialog->Label1->text();
            QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
        }
    });
    poll.start();
    form->TB_Write->trigger();
    poll.stop();

    ASSERT_TRUE(closeTried);
    EXPECT_FALSE(closeAccepted);
    EXPECT_EQ(refusal, "書き込み中は終了できません。結果が表示されるまでお待ちください");
    EXPECT_EQ(verdict, "OK") << Memo().toStdString();
    EXPECT_TRUE(form->isVisible());
    ASSERT_NE(form->FlashWrRXCont, nullptr);
    EXPECT_EQ(sim->firmwareVersion(), "V02.01.00");
    EXPECT_FALSE(progressCovered);
    EXPECT_GE(gaugeSeen, 10);
    // Once the run is over the window closes as usual.
    EXPECT_TRUE(form->close());
    EXPECT_EQ(form->FlashWrRXCont, nullptr);
}

// A re-write run of the window talks at the rate chosen in the port dialog:
// the run takes the port and rate the detection left in the controller, not
// the window's own copy (57,600 bit/s), which an R/W at 115,200 would not
// understand.
TEST_F(UpdateWindowTest, AReWriteRunUsesThePortAndRateChosenInTheDialog) {
    form.reset();
    nvqsim::SimulatorOptions options;
    options.rwBitRate = 115200;
    sim = std::make_unique<nvqsim::Simulator>(options);
    sim->start();
    qputenv("NVQ_PORTS", QByteArray("COM7=") + QByteArray::fromStdString(sim->slavePath()));
    form = std::make_unique<TRXProgAppForm>();
    form->Settings.ResWaitTime = 300;
    MainWindowView::Install(*form);
    ASSERT_EQ(form->Option.BaudRate, 57600);

    form->FlashWrRXCont->ReWriteMode = 1;  // ticked in the dialog
    ModalAnswer<TOpenCom1Dlg> open([](TOpenCom1Dlg* dialog) {
        dialog->RGComSpeed->SetItemIndex(4);  // 115,200 bit/s
        QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
    });
    form->show();
    ASSERT_TRUE(Eventually([&] { return form->FlashWrRXCont->RWReady == 1; }, 10000));
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        TConfirm1Dlg* dialog = VisibleResultDialog();
        if (dialog != nullptr && dialog->isEnabled() && dialog->OKBtn->isEnabled())
            QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
    });
    poll.start();
    form->TB_Write->trigger();
    poll.stop();
    EXPECT_TRUE(Memo().contains("アップデートが正常に終了しました。")) << Memo().toStdString();
    EXPECT_EQ(sim->firmwareVersion(), "V02.01.00");
}

// After a good run in re-write mode the firmware menu stays disabled, also
// once the window is enabled again.
TEST_F(UpdateWindowTest, AfterAGoodRunInReWriteModeTheUpdateCommandsStayDisabled) {
    FindTheRw(*form);
    form->FlashWrRXCont->ReWriteMode = 1;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        TConfirm1Dlg* dialog = VisibleResultDialog();
        if (dialog != nullptr && dialog->isEnabled() && dialog->OKBtn->isEnabled())
            QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
    });
    poll.start();
    form->TB_Write->trigger();
    poll.stop();
    ASSERT_TRUE(Memo().contains("アップデートが正常に終了しました。")) << Memo().toStdString();
    // The log says why the update button is now off.
    EXPECT_TRUE(
        Memo().contains("アップデートが正常に終了しました。\n\n"
                        "再書込みモードでのアップデートが終了しました。続けてアップデートす"
                        "るには、ソフトを再起動してください。"))
        << Memo().toStdString();
    EXPECT_TRUE(form->isEnabled());
    EXPECT_FALSE(form->TB_Write->isEnabled());
    EXPECT_FALSE(form->MnFarm->menuAction()->isEnabled());
    EXPECT_FALSE(form->MnUpdate->isEnabled());
}

// Closing the window while the search waits on a silent R/W: the search
// stops at its next wait and the program ends at once, not after the
// remaining attempts.
TEST_F(UpdateWindowTest, AClosingDuringTheSearchEndsItPromptly) {
    sim->setRwSilent(true);
    sim->powerCycle();
    ModalAnswer<TOpenCom1Dlg> open(
        [](TOpenCom1Dlg* dialog) { QTest::mouseClick(dialog->OKBtn, Qt::LeftButton); });
    QTimer::singleShot(1500, form.get(), [&] { form->close(); });
    form->show();
    // The window goes without the search's verdict: the search stopped at
    // the wait under way instead of running out its attempts.
    ASSERT_TRUE(Eventually([&] { return form->FlashWrRXCont == nullptr; }, 10000));
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(Memo().contains("R/Wモジュールが見つかりませんでした。"));
}

// A service engineer's walk through the menus: "Bootモードへ" switches the
// R/W, "ビットレート合わせ込み" meets its boot program, "サポートデバイス"
// asks what it is.
TEST_F(UpdateWindowTest, TheServiceMenuRunsAnInquiry) {
    FindTheRw(*form);
    form->ShowServiceMenus();
    form->log.flags().fDispDebugInfo = 1;
    auto item = [&](const char* name) {
        QAction* action = form->MnCmd->findChild<QAction*>(name);
        EXPECT_NE(action, nullptr) << name;
        if (action != nullptr) action->trigger();
    };
    form->Boot1->trigger();
    QTest::qWait(static_cast<int>(form->Settings.ResWaitTime));
    item("MnBitRate");
    // With the debug display off the status bar shows that the item ran.
    EXPECT_EQ(form->StatusBar->currentMessage(), "ビットレート合わせ込み : OK");
    item("MnSupportDevice");
    // Each inquiry item runs its own handler, not only under its caption.
    item("MnEraseBlockInfo");
    EXPECT_EQ(form->StatusBar->currentMessage(), "消去ブロック情報問い合わせ : OK");
    item("MnReadSts");  // a command of the menu that does nothing
    EXPECT_EQ(form->StatusBar->currentMessage(), "ステータスリード : 終了");
    const QStringList lines = Memo().split('\n');
    EXPECT_TRUE(lines.contains("OK: ビットレート合わせ込み")) << Memo().toStdString();
    EXPECT_TRUE(lines.contains("OK: サポートデバイス問い合わせ "));
    EXPECT_TRUE(lines.contains("デバイス数: 1"));
    EXPECT_TRUE(lines.contains("デバイスコード: 8a02"));
    EXPECT_TRUE(lines.contains("OK: 消去ブロック情報問い合わせ"));
    EXPECT_FALSE(lines.contains("OK: ユーザ領域情報問い合わせ ユーザ領域の個数"));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
}

TEST_F(UpdateWindowTest, MaintenanceMenuItemsTalkToTheRw) {
    // The port as the detection leaves it: open at the R/W's bit rate.
    const ComMap map = ComMap::FromSystem();
    ASSERT_NE(map.find(7), nullptr);
    ASSERT_EQ(form->FlashWrRXCont->OpenLine(*map.find(7), 57600), 1);
    form->Rom1->trigger();
    EXPECT_EQ(form->StatusBar->currentMessage(), "Romバージョン取得 : OK");
    form->MngetInitData->trigger();
    form->MnGetPower->trigger();
    EXPECT_EQ(form->StatusBar->currentMessage(), "パワー値の取得 : OK");
    const QStringList lines = Memo().split('\n');
    EXPECT_TRUE(lines.contains("ROM Verision : V01.05.00")) << Memo().toStdString();
    const qsizetype fact = lines.indexOf("EEPROM_FACTALLDATA : OK");
    ASSERT_GE(fact, 0) << Memo().toStdString();
    EXPECT_EQ(lines.value(fact + 1).size(), 372);  // 124 bytes as a hex byte list
    EXPECT_TRUE(lines.contains("Set PowerRef : OK"));
    EXPECT_TRUE(sim->transmitterOn());
}

// A small R/W (32 KiB user area) on COM7, with the window set to its ROM size
// and to 115,200 bit/s in the boot program, found at start-up.
class ReadWindowTest : public UpdateWindowTest {
  protected:
    static constexpr uint32_t kSmallStart = 0xFFFF8000u;
    static constexpr uint32_t kSmallSize = 0x8000u;

    void StartSmallRw(std::vector<std::string> faults = {}) {
        form.reset();
        nvqsim::SimulatorOptions options;
        options.romSize = kSmallSize;
        for (const std::string& fault : faults)
            options.faults.push_back(nvqsim::FaultRule::parse(fault));
        sim = std::make_unique<nvqsim::Simulator>(options);
        sim->start();
        qputenv("NVQ_PORTS", QByteArray("COM7=") + QByteArray::fromStdString(sim->slavePath()));
        form = std::make_unique<TRXProgAppForm>();
        form->Settings.ResWaitTime = 300;
        form->Option.fROMSize = static_cast<int32_t>(RomSizeList().indexOf("32K"));
        form->Option.BPSspeed = 115200;
        form->FlashWrRXCont->Option = form->Option;
        form->FlashWrRXCont->SetCpuInfo(form->Option.fCPUType, form->Option.fROMSize);
        MainWindowView::Install(*form);
        FindTheRw(*form);
        form->ShowServiceMenus();
    }

    // "ファームウェア読み出し..." with the save dialog answered with path.
    void ReadInto(const QString& path) {
        ModalAnswer<QFileDialog> save([path](QFileDialog* dialog) {
            EXPECT_EQ(dialog->windowTitle(), "ファームウェアの保存");
            // Typed into the name field, as a user does (selectFile selects
            // only once the folder has been read).
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(path);
            // The dialog's own accept: as "保存" takes the typed name.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        form->MnReadFirmware->trigger();
        EXPECT_TRUE(save.answered());
    }

    QTemporaryDir dir;
};

// The read item saves the R/W's flash as the file chosen in the save dialog,
// with the gauge under way and the log lines of a run; the file dropped on
// the window is the image the R/W holds, byte for byte.
TEST_F(ReadWindowTest, SavesTheFlashAndTheDroppedFileIsTheRwsImage) {
    StartSmallRw();
    EXPECT_EQ(form->MnReadFirmware->parent(), form->MnCmd);
    const QString path = dir.filePath("rw.mot");
    int highestGauge = 0;
    bool readTitle = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        highestGauge = std::max(highestGauge, form->CGauge1->value());
        readTitle |= form->STTitle->text() == "メモリリード";
    });
    poll.start();
    ReadInto(path);
    poll.stop();

    EXPECT_EQ(boxes, QStringList{"ファームウェアを保存しました。\n" + path});
    EXPECT_EQ(form->StatusBar->currentMessage(), "ファームウェア読み出し : OK");
    const QStringList lines = Memo().split('\n');
    EXPECT_TRUE(lines.contains("メモリリード : OK")) << Memo().toStdString();
    EXPECT_TRUE(lines.contains("ファイル保存 : OK  " + path));
    EXPECT_TRUE(readTitle);
    EXPECT_GE(highestGauge, 50);
    EXPECT_EQ(form->CGauge1->value(), 0);
    EXPECT_TRUE(form->isEnabled());
    EXPECT_EQ(sim->mode(), nvqsim::DeviceMode::RwFirmware);

    form->WMDropFiles({path});
    const std::vector<uint8_t> flash = sim->readFlash(kSmallStart, kSmallSize);
    const std::vector<uint8_t>& image = form->FlashWrRXCont->image.RomData();
    // The image starts at the user area's start, whatever the ROM size.
    ASSERT_GE(image.size(), flash.size());
    EXPECT_TRUE(std::equal(flash.begin(), flash.end(), image.begin()));
    EXPECT_EQ(form->FlashWrRXCont->image.RomDataReady, 1);
}

// A wrong answer in the middle of the read: no file, the box names the
// address and why, the R/W is back in its firmware. A name with another
// extension is refused before anything is sent.
TEST_F(ReadWindowTest, ABadAnswerOrAnotherExtensionLeavesNoFile) {
    StartSmallRw({"boot:FF:wrong-sum@2"});
    const QString path = dir.filePath("rw.hex");
    ReadInto(path);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("メモリリードに失敗しました（0xFFFF8400："))
        << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains("ファイルは作成していません。")) << boxes[0].toStdString();
    EXPECT_EQ(form->StatusBar->currentMessage(), "ファームウェア読み出し : NG");
    EXPECT_TRUE(Memo().split('\n').contains("メモリリード : NG"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(sim->mode(), nvqsim::DeviceMode::RwFirmware);

    boxes.clear();
    const int framesBefore = static_cast<int>(sim->trace().size());
    ReadInto(dir.filePath("rw.bin"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("保存するファイルの拡張子は .mot か .hex にしてください。"))
        << boxes[0].toStdString();
    EXPECT_EQ(static_cast<int>(sim->trace().size()), framesBefore);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

}  // namespace
