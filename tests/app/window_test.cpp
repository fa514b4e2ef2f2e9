// The main window: its menus and controls as built, the settings and the
// controller at start-up, the first showing, the update command's gate, the
// port commands over a pty and the closing.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSoundEffect>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "WindowFixture.h"
#include "app/MainWindowView.h"
#include "app/UpdateSounds.h"
#include "resources/Resources.h"
#include "support/Eventually.h"
#include "support/PtyLine.h"
#include "support/PtyPair.h"

namespace {

// The literals in this file are UTF-8, so the Japanese texts are decoded as such before they are
// compared with what the widgets hold.
QString U(const char* text) { return QString::fromUtf8(text); }

// Captions of a menu's items in order, submenus flattened; separators as "-".
QStringList Captions(const QMenu* menu, bool names = false) {
    // Built depth first: a submenu adds its own entry with ">", then its items, then a closing
    // "<". With names set, "Open/Close" gives "MnOpenClose>", "Open1", "Clsoe1", "<", so one flat
    // list pins both the order and the nesting.
    QStringList out;
    for (QAction* item : menu->actions()) {
        if (item->isSeparator()) {
            out << QStringLiteral("-");
        } else if (item->menu() != nullptr) {
            // With names set, a submenu's name is read from the QMenu, not from the action that
            // opens it; plain items carry the name on the action itself.
            out << (names ? item->menu()->objectName() : item->text()) + QStringLiteral(">");
            out << Captions(item->menu(), names);
            out << QStringLiteral("<");
        } else {
            out << (names ? item->objectName() : item->text());
        }
    }
    return out;
}

// How many of this process's descriptors are open on the device.
int OpenDescriptorsOn(const QString& device) {
    int count = 0;
    // Linux keeps one symbolic link per open descriptor in /proc/self/fd. QDir::System is needed
    // because the links to terminals lead to device files, which QDir::Files alone leaves out.
    for (const QFileInfo& fd :
         QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files)) {
        // The target is compared as a full path, so the caller passes the device's own path, not a
        // link to it. A PtyPair holds one descriptor on its slave path itself: 1 means the port is
        // closed, 2 that the link has it open.
        if (fd.symLinkTarget() == device) ++count;
    }
    return count;
}

}  // namespace

TEST_F(WindowTest, MainMenuInOrderWithTheMaintenanceMenusHidden) {
    struct TopRow {
        const char* caption;
        bool visible;
    };
    const TopRow expected[] = {
        {"ファイル(&F)", true}, {"コマンド", false},  {"設定", false},
        {"ファーム(&E)", true}, {"ヘルプ(&H)", true},
    };
    const QList<QAction*> top = form->menuBar()->actions();
    // The size is asserted, not just expected, because the loop below indexes the expected rows by
    // the menu bar's own count.
    ASSERT_EQ(top.size(), static_cast<qsizetype>(std::size(expected)));
    for (qsizetype i = 0; i < top.size(); ++i) {
        EXPECT_EQ(top[i]->text(), U(expected[i].caption));
        // QAction::isVisible() tells whether the entry is switched on, not whether it is on the
        // screen, so it can be checked here without showing the window.
        EXPECT_EQ(top[i]->isVisible(), expected[i].visible) << expected[i].caption;
    }
    // Ties the positions in the bar to the form's members, through which other tests reach these
    // menus.
    EXPECT_EQ(top[1]->menu(), form->MnCmd);
    EXPECT_EQ(top[2]->menu(), form->MnConfig);
    EXPECT_EQ(top[3]->menu(), form->MnFarm);

    EXPECT_EQ(Captions(form->MnFile), QStringList{U("終了(&X)")});
    EXPECT_EQ(Captions(form->MnFarm), QStringList{U("アップデート")});
    EXPECT_EQ(Captions(form->MnHelp), QStringList{U("バージョン情報(&A)...")});
    EXPECT_EQ(Captions(form->MnConfig),
              (QStringList{U("環境設定..."), U("COMポートの設定..."), "Open/Close>", "Open",
                           "Clsoe", "<", U("Romバージョン取得"), U("Bootモードへ"), U("初期化"),
                           U("工場出荷時設定取得"), U("工場出荷時設定"), U("パワー値の取得")}));
    // The same walk by object name. The names matter apart from the captions because tests look
    // items up with findChild, which goes by object name.
    EXPECT_EQ(
        Captions(form->MnConfig, true),
        (QStringList{"MnSetConfig", "MnSetCOMPort", "MnOpenClose>", "Open1", "Clsoe1", "<", "Rom1",
                     "Boot1", "MnInit", "MngetInitData", "mnSetFactInit", "MnGetPower"}));
}

// The service menus stay hidden unless a service engineer asks for them
// (nvq-hx08 --service), which its help names.
TEST_F(WindowTest, ServiceShowsTheHiddenMenus) {
    EXPECT_FALSE(form->MnCmd->menuAction()->isVisible());
    EXPECT_FALSE(form->MnConfig->menuAction()->isVisible());
    form->ShowServiceMenus();
    EXPECT_TRUE(form->MnCmd->menuAction()->isVisible());
    EXPECT_TRUE(form->MnConfig->menuAction()->isVisible());

    // The option is checked on the built program in a process of its own, since the form in this
    // test never sees a command line.
    QProcess program;
    program.start(NVQ_APP, {"--help"});
    // False if the program did not start or did not end within ten seconds; the exit code and the
    // output mean something only after this.
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(program.readAllStandardOutput()).contains("--service"));
}

TEST_F(WindowTest, CommandMenuHoldsEveryBootModeCommandInItsOrder) {
    // clang-format off
    const QStringList names{
        "MnBitRate", "N4>", "MnSupportDevice", "MnDeviceSelect", "MnClockInfo", "MnSelectClockMode",
        "MnTeibaiInfo", "MnGetClockInfo", "MnBootAreaInfo", "MnUserAreaInfo", "MnEraseBlockInfo",
        "MnWriteSizeinfo", "MnDataAreaChk", "MnDataAreaInfo", "MnSelectBitRate", "MnEraseStatusSet",
        "MnBootProgInfo", "<", "MnRX210_IDCheck", "N18>", "MnSelUserBootArea", "MnSelUSerArea",
        "MnWrite256Bytes", "MnSelErase", "MnBlockErase", "MnMemRead", "MnUserBootSumCheck",
        "MnUserAreaSumCheck", "MnDataSumCheck", "MnUserBootBlankCheck", "MnUserAreaBlankCheck",
        "MnReadLockBitStatus", "MnProgLockBit", "MnEnLockBit", "MnDisaLockBit", "<", "-", "MnReadSts",
        "MnVer1", "-", "MnErase", "MnClrSts", "MnIDCheck", "-", "MnSetProgMode", "MnSetReStart", "-",
        "MnCRC1", "MnCmdCheck", "-", "MnReadFirmware"};
    // clang-format on
    EXPECT_EQ(Captions(form->MnCmd, true), names);
    // Same walk and same order as the names above, so an index means the same item in both lists:
    // 1 is "N4>" and 19 is "N18>", the two submenus checked at the end.
    const QStringList captions = Captions(form->MnCmd);
    // The captions of the command table, as they read in the menu.
    const char* const some[][2] = {
        {"MnBitRate", "ビットレート合わせ込み"},
        {"MnDeviceSelect", "デバイス選択"},
        {"MnEraseBlockInfo", "消去ブロック情報問い合わせ"},
        {"MnRX210_IDCheck", "ID コードチェック"},
        {"MnIDCheck", "ＩＤチェック"},
        {"MnWrite256Bytes", "256バイト書き込み"},
        {"MnDisaLockBit", "ロックビット無効"},
        {"MnCmdCheck", "コマンドチェック"},
        {"MnReadFirmware", "ファームウェア読み出し..."},
    };
    for (const auto& [name, caption] : some) {
        // findChild searches all levels below MnCmd, so items inside the two submenus are found as
        // well as the top ones. The full-width "ＩＤチェック" and the half-width "ID コードチェック" are two
        // different items.
        const QAction* item = form->MnCmd->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(item, nullptr) << name;
        EXPECT_EQ(item->text(), U(caption));
    }
    EXPECT_EQ(captions.indexOf(U("N4")), -1);
    EXPECT_EQ(captions[1], U("問い合わせコマンド>"));
    EXPECT_EQ(captions[19], U("プログラム / イレーズホストコマンド>"));
}

TEST_F(WindowTest, ControlsAsBuilt) {
    EXPECT_EQ(form->windowTitle(), U("ファームウェアアップデート"));
    EXPECT_FALSE(form->STAddrItem->isVisible());
    EXPECT_EQ(form->CGauge1->value(), 0);
    EXPECT_EQ(form->CGauge1->minimum(), 0);
    EXPECT_EQ(form->CGauge1->maximum(), 100);
    EXPECT_EQ(form->TB_Write->toolTip(), U("ファームアップデート"));
    EXPECT_EQ(form->TB_Write->statusTip(), U("ファームアップデート"));
    EXPECT_TRUE(form->SPTMemo->isReadOnly());
    EXPECT_EQ(form->SPTMemo->font().pixelSize(), 13);
    EXPECT_EQ(form->STTitle->font().pointSize(), 24);
    EXPECT_EQ(form->STTitle->frameShadow(), QFrame::Sunken);
    EXPECT_TRUE(form->acceptDrops());

    const QKeySequence shortcuts[][2] = {
        {form->MnUpdate->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_U)},
        {form->MnClear->shortcut(), QKeySequence(Qt::Key_F4)},
        {form->MnProgram->shortcut(), QKeySequence(Qt::Key_F9)},
    };
    for (const auto& [have, want] : shortcuts)
        EXPECT_EQ(have, want) << want.toString().toStdString();
    EXPECT_EQ(Captions(form->PopupMenu1), (QStringList{U("クリア"), U("書込")}));

    // The status bar shows the hint of the item under the mouse.
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // The menu has to be open before one of its items can be made active; the item's status tip
    // reaches the status bar when it is highlighted, as with the mouse over it.
    form->menuBar()->setActiveAction(form->MnFarm->menuAction());
    ASSERT_TRUE(Eventually([&] { return form->MnFarm->isVisible(); }));
    form->MnFarm->setActiveAction(form->MnUpdate);
    EXPECT_EQ(form->StatusBar->currentMessage(), U("ファームアップデート"));
    // An open popup holds the mouse and keyboard, so it is closed before the window is torn down.
    form->MnFarm->close();
}

TEST_F(WindowTest, SettingsStartAtTheirDefaults) {
    const OPTION_DATA& o = form->Option;
    EXPECT_EQ(o.Port, 1);
    EXPECT_EQ(o.BaudRate, 57600);
    EXPECT_EQ(o.ParityBits, 0);
    EXPECT_EQ(o.FlowCont, 0);
    EXPECT_EQ(o.BpsMode, 3);
    EXPECT_EQ(o.teibai1, 4);
    EXPECT_EQ(o.teibai2, 2);
    // 13.56 has no exact binary form, so it is compared within a few units in the last place.
    EXPECT_FLOAT_EQ(o.freq, 13.56f);
    EXPECT_EQ(o.BPSspeed, 57600);
    EXPECT_EQ(o.fCPUType, 5);
    EXPECT_EQ(o.fROMSize, 11);
    EXPECT_EQ(form->Settings.ResWaitTime, 1000);
    EXPECT_EQ(form->Settings.fInit, 0);
    EXPECT_EQ(form->Settings.fInitScanMode, 0);
    // The form and its controller each log through a log member of their own, so the flags are
    // checked through both. With all of them 0, only lines added with force reach the memo.
    for (const DisplayFlags* flags : {&form->log.flags(), &form->FlashWrRXCont->log.flags()}) {
        EXPECT_EQ(flags->fDispDebugInfo, 0);
        EXPECT_EQ(flags->fDispTxInfo, 0);
        EXPECT_EQ(flags->fDispRecInfo, 0);
    }
}

TEST_F(WindowTest, ControllerHoldsTheEmbeddedImage) {
    const TFlashWrRXCont* cont = form->FlashWrRXCont;
    ASSERT_NE(cont, nullptr);
    EXPECT_EQ(cont->parent(), form.get());
    // The cast turns the widget pointer into the LogMemo pointer the log holds, so that both sides
    // of the comparison have the same type.
    EXPECT_EQ(cont->log.memo(), static_cast<LogMemo*>(form->SPTMemo));
    // The length is given, so the comparison takes exactly four characters and does not depend on
    // a terminator in the array.
    EXPECT_EQ(std::string(cont->Cpu.DeviceCode.data(), 4), "8a02");
    // From 0xFFFC0000 to 0xFFFFFFFF are 0x40000 = 262,144 bytes, the image size checked below. The
    // CRC area ends 0x4000 bytes before the end of the user area.
    EXPECT_EQ(cont->Cpu.UserAreaStart, 0xFFFC0000u);
    EXPECT_EQ(cont->Cpu.UserAreaEnd, 0xFFFFFFFFu);
    EXPECT_EQ(cont->Cpu.CrcAreaEnd, 0xFFFFBFFFu);
    const QByteArray embedded = LoadResource(kHexData1);
    ASSERT_EQ(cont->image.Size(), 262144u);
    EXPECT_TRUE(std::equal(cont->image.RomData().begin(), cont->image.RomData().end(),
                           reinterpret_cast<const uint8_t*>(embedded.constData())));
    // The image is ready from the start while the R/W is not: these are two separate conditions,
    // and an update run needs both.
    EXPECT_EQ(cont->image.RomDataReady, 1);
    EXPECT_EQ(cont->RWReady, 0);
    EXPECT_FALSE(cont->link.IsOpen());
    // The link names its port before it has ever been opened; COM1 agrees with the default Port of
    // 1.
    EXPECT_EQ(cont->link.PortName(), "COM1");
    ASSERT_NE(form->Sounds, nullptr);
    EXPECT_EQ(form->Sounds->RingSound->source(), QUrl("qrc:/" + QString(kSoundRing5)));
    EXPECT_EQ(form->Sounds->AlarmSound->source(), QUrl("qrc:/" + QString(kSoundAlarm1)));
}

TEST_F(WindowTest, FirstShowingSetsTheCaptionThenRunsTheDetectionOnce) {
    QStringList captionsSeen;
    // A recorder takes the place of the real search, so no port dialog opens. The list holds the
    // caption at the moment of each call and, by its length, the number of calls.
    form->setStartupDetection([&](TRXProgAppForm& f) {
        captionsSeen << f.windowTitle();
        EXPECT_TRUE(f.isVisible());
    });
    form->show();
    // The detection need not have run by the time show() returns, so the test lets events run
    // until it has.
    ASSERT_TRUE(Eventually([&] { return !captionsSeen.isEmpty(); }));
    EXPECT_EQ(form->windowTitle(), U("ファームウェアアップデート for NVQ-HX08(V1.10)"));
    form->hide();
    form->show();
    // Time for a second detection to arrive, should hiding and showing again have queued one; the
    // list must still hold a single entry.
    QTest::qWait(50);
    EXPECT_EQ(captionsSeen, QStringList{U("ファームウェアアップデート for NVQ-HX08(V1.10)")});
}

// A close during the search ("キャンセル" of the port dialog, or the close
// box): the search only reads, so it is stopped at its next wait, and the
// window closes once it has returned.
TEST_F(WindowTest, AClosingDuringTheSearchStopsItAtItsNextWaitThenClosesTheWindow) {
    PtyPair pty;
    // A QPointer turns null when its object is destroyed, so the test can watch the controller go
    // without touching freed memory.
    QPointer<TFlashWrRXCont> cont = form->FlashWrRXCont;
    bool stopped = false;
    form->setStartupDetection([&](TRXProgAppForm& f) {
        TFlashWrRXCont* running = f.FlashWrRXCont;
        ASSERT_EQ(running->link.OpenPort(PtyLine(pty.slavePath(), 57600, 1)), 1);
        // The close comes while the detection is still on the call stack and about to use the
        // link. The controller must therefore outlive close() and may be freed only once this
        // function has returned.
        f.close();
        EXPECT_EQ(f.FlashWrRXCont, running) << "kept while the search runs on it";
        try {
            // A silent line: a wait that ran out would return, not throw.
            running->link.WaitForCount(5000, 1);
        } catch (const LineStopped&) {
            stopped = true;
        }
    });
    form->show();
    // Null only after the detection has returned and the deferred closing has freed the
    // controller.
    ASSERT_TRUE(Eventually([&] { return cont.isNull(); }));
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(OpenDescriptorsOn(pty.slavePath()), 1);  // the pty's own end only
}

// While other work runs on the controller (its waits let any handler run),
// a command is refused instead of starting inside it.
TEST_F(WindowTest, ACommandDuringOtherWorkIsRefused) {
    int runs = 0;
    // A counter replaces the update run, so a command that got through would show in runs without
    // any traffic on a port.
    form->setUpdateRun([&](TRXProgAppForm&) { ++runs; });
    form->setStartupDetection([&](TRXProgAppForm& f) {
        // Triggered from inside the detection, which is where a handler would land if the user
        // clicked during one of its waits.
        for (QAction* command : {f.TB_Write, f.MnUpdate, f.MnProgram}) command->trigger();
        f.Open1->trigger();
    });
    form->show();
    ASSERT_TRUE(Eventually([&] { return form->windowTitle().contains("NVQ-HX08"); }));
    // The caption is set before the detection starts, so the wait above may end first. This pause
    // lets the detection run and trigger its commands.
    QTest::qWait(20);
    EXPECT_EQ(runs, 0);
    // Joined first, so that an empty list and a list of one empty string both count as an empty
    // memo.
    EXPECT_TRUE(MemoLines().join("").isEmpty()) << "Open ran inside the search";
    // The same command once the detection has returned. Nothing else has changed, so it was the
    // running work that held it back, and the refusal does not outlast it.
    form->TB_Write->trigger();
    EXPECT_EQ(runs, 1);
}

TEST_F(WindowTest, UpdateCommandsRefuseWithTheDetectionsMessageUntilTheRWIsReady) {
    // Puts the window's real update run in place; the message set next is what a failed search
    // would have left in the controller, and RWReady is still 0.
    MainWindowView::Install(*form);
    form->FlashWrRXCont->RWErrorText = U("R/Wモジュールが見つかりませんでした。");
    for (QAction* command : {form->TB_Write, form->MnUpdate, form->MnProgram}) command->trigger();
    ASSERT_EQ(boxes.size(), 3);
    for (const FormMessage& box : boxes) {
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_EQ(box.caption, U("エラー"));
        EXPECT_EQ(box.text, U("R/Wモジュールが見つかりませんでした。"));
        EXPECT_EQ(box.button, QMessageBox::Yes);
    }
    EXPECT_TRUE(MemoLines().join("").isEmpty());

    // Once ready, each command reaches the update run (which, without an
    // image, stops at its first step and says so).
    boxes.clear();
    form->FlashWrRXCont->RWReady = 1;
    // Keeps the run from going on to a port: it ends at the check for an image, and the line it
    // logs there, counted below, proves that each of the three commands got this far.
    form->FlashWrRXCont->image.RomDataReady = 0;
    for (QAction* command : {form->TB_Write, form->MnUpdate, form->MnProgram}) command->trigger();
    EXPECT_EQ(MemoLines().count(U("ＲＯＭデータがありません。読み込んでから再実行してください")),
              3);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(WindowTest, ShortcutsReachTheirHandlers) {
    form->show();
    // Shortcuts are delivered only to the active window, so being exposed on the screen is not
    // enough here.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    int runs = 0;
    form->setUpdateRun([&](TRXProgAppForm&) { ++runs; });
    form->FlashWrRXCont->RWReady = 1;
    QTest::keyClick(form.get(), Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(runs, 1);
    // With the focus in the memo the text widget sees the key first; F9 and F4 must still get
    // through to the window's actions.
    form->SPTMemo->setFocus();
    QTest::keyClick(form->SPTMemo, Qt::Key_F9);
    EXPECT_EQ(runs, 2);
    // Forced, because the debug display is off by default: an unforced line would leave the memo
    // empty and F4 would have nothing to clear.
    form->AddLog("a line", 1);
    QTest::keyClick(form->SPTMemo, Qt::Key_F4);
    EXPECT_EQ(form->SPTMemo->lineCount(), 0);
}

TEST_F(WindowTest, PopupMenuOpensOverTheWindowAndTheMemo) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // The memo is a scroll area, whose mouse events go to its viewport rather than to the memo
    // itself. The title label stands for the rest of the window.
    for (QWidget* area :
         {static_cast<QWidget*>(form->SPTMemo->viewport()), static_cast<QWidget*>(form->STTitle)}) {
        // The first point is relative to the widget, the second is the same spot on the screen,
        // where a popup is placed.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                area->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(area, &event);
        EXPECT_TRUE(Eventually([&] { return form->PopupMenu1->isVisible(); }))
            << area->objectName().toStdString();
        // Closed and seen to be closed before the next pass, which the menu left over from this
        // one would otherwise satisfy.
        form->PopupMenu1->close();
        EXPECT_TRUE(Eventually([&] { return !form->PopupMenu1->isVisible(); }));
    }
}

// The advice after a failed run is read in full without scrolling sideways.
TEST_F(WindowTest, LongLinesWrapInTheMemo) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->AddLog(U("再度ソフトを起動し、［再書込み行う］にチェックを入れてもう一度書き込みを"
                   "行ってください。"),
                 1);
    QApplication::processEvents();
    // A scroll range of 0 means that no text reaches beyond the visible width.
    EXPECT_EQ(form->SPTMemo->horizontalScrollBar()->maximum(), 0);
    // A wrapped line still counts as one: the count is of logged lines, not of rows on the screen,
    // and so is the memo's limit.
    EXPECT_EQ(form->SPTMemo->lineCount(), 1);
}

// While a run disables the window, the title and the gauge look as they do
// enabled: the progress stays readable.
TEST_F(WindowTest, TitleAndGaugeDoNotGreyOutWhileTheWindowIsDisabled) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // The text and the value are set before the pictures are taken, so that there is something in
    // them that could turn grey.
    form->STTitle->setText(U("ライト"));
    form->CGauge1->setValue(42);
    const QImage titleEnabled = form->STTitle->grab().toImage();
    const QImage gaugeEnabled = form->CGauge1->grab().toImage();
    form->setEnabled(false);
    // QImage compares pixel by pixel, so the slightest change of colour between the two states
    // fails the test.
    EXPECT_EQ(form->STTitle->grab().toImage(), titleEnabled);
    EXPECT_EQ(form->CGauge1->grab().toImage(), gaugeEnabled);
}

// A message box raised while the waiting box or the result dialog stays on
// top opens above it, owned by it.
TEST_F(WindowTest, AMessageBoxOpensAboveTheDialogThatStaysOnTop) {
    // The catcher would answer the box before it could be examined.
    catcher.Stop();
    QDialog onTop;
    // Set before show(), because changing the flags of a visible window hides it.
    onTop.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    onTop.show();
    form->setTopDialog(&onTop);
    QWidget* owner = nullptr;
    bool staysOnTop = false;
    QString yesText;
    // ShowRWError() does not return until its box is answered. The timer fires inside the box's
    // own event loop, reads what the test needs and then ends the box; without it the test would
    // hang.
    QTimer::singleShot(50, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        owner = box->parentWidget();
        staysOnTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        yesText = box->button(QMessageBox::Yes)->text();
        box->done(QMessageBox::Yes);
    });
    form->FlashWrRXCont->RWErrorText = U("R/Wモジュールが見つかりませんでした。");
    form->ShowRWError();
    // The dialog is a local of this test and the form outlives it, so the form must not keep the
    // pointer.
    form->setTopDialog(nullptr);
    EXPECT_EQ(owner, &onTop);
    EXPECT_TRUE(staysOnTop);
    EXPECT_EQ(yesText, U("はい"));
}

TEST_F(WindowTest, ClearEmptiesTheMemoAndKeepsTheFlags) {
    // With the debug display on, lines added without force are shown too. That makes "three" below
    // a second proof: it appears only if the flag survived the clearing.
    form->log.flags().fDispDebugInfo = 1;
    form->AddLog("one", 0);
    form->AddLog("two", 1);
    form->MnClear->trigger();
    EXPECT_EQ(form->SPTMemo->lineCount(), 0);
    EXPECT_TRUE(form->SPTMemo->toPlainText().isEmpty());
    EXPECT_EQ(form->log.flags().fDispDebugInfo, 1);
    form->AddLog("three", 0);
    EXPECT_EQ(MemoLines(), QStringList{"three"});
}

// One case of the rule that a line is shown when it is forced or when the debug display is on;
// only force 0 with debug 0 keeps it out.
struct ForceRow {
    const char* name;
    int32_t debug;
    int force;
    bool shown;
};

class WindowLog : public WindowTest, public ::testing::WithParamInterface<ForceRow> {};

TEST_P(WindowLog, LinesWithoutForceNeedTheDebugDisplay) {
    form->log.flags().fDispDebugInfo = GetParam().debug;
    form->AddLog("line", GetParam().force);
    EXPECT_EQ(form->SPTMemo->lineCount(), GetParam().shown ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Flags, WindowLog,
                         ::testing::Values(ForceRow{"ForcedDebugOff", 0, 1, true},
                                           ForceRow{"UnforcedDebugOff", 0, 0, false},
                                           ForceRow{"UnforcedDebugOn", 1, 0, true},
                                           ForceRow{"ForcedDebugOn", 1, 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, TheThousandthLineFindsAFullMemoAndStartsItAfresh) {
    // Forced, since the debug display is off and unforced lines would not count.
    for (int i = 1; i <= 999; ++i) form->AddLog(QString::number(i), 1);
    EXPECT_EQ(form->SPTMemo->lineCount(), 999);
    // The limit is looked at before a line is added. This line finds 999 and still fits, making
    // 1000; the next one finds 1000, so the memo is emptied and holds "1001" alone.
    form->AddLog("1000", 1);
    EXPECT_EQ(form->SPTMemo->lineCount(), 1000);
    EXPECT_EQ(MemoLines().size(), 1000);
    EXPECT_EQ(MemoLines().last(), "1000");
    form->AddLog("1001", 1);
    EXPECT_EQ(MemoLines(), QStringList{"1001"});
    EXPECT_EQ(form->SPTMemo->lineCount(), 1);
}

class WindowPort : public WindowTest {
  protected:
    void SetUp() override {
        // The base builds the form, which ChoosePort needs, so it runs first.
        WindowTest::SetUp();
        ChoosePort(7);  // not in the COM map
    }

    void UsePty() {
        // COM7 is mapped to the pty before it is chosen again. A test that skips UsePty() keeps a
        // COM7 that no device stands behind, which is how the open failure is provoked.
        qputenv("NVQ_PORTS", ("COM7=" + pty.slavePath()).toLocal8Bit());
        ChoosePort(7);
    }

    PtyPair pty;
};

TEST_F(WindowPort, OpenAtTheBootProgramsSpeedThenClose) {
    UsePty();
    form->Open1->trigger();
    SerialLink& link = form->FlashWrRXCont->link;
    ASSERT_TRUE(link.IsOpen());
    EXPECT_EQ(link.PortName(), "COM7");
    // The line really runs at 19,200 bit/s: ask the kernel.
    const int fd = ::open(pty.slavePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    // The speed belongs to the terminal, not to a descriptor, so this second descriptor reads what
    // the link has set. The 19,200 differs from the 57,600 that the settings hold by default.
    termios line{};
    ASSERT_EQ(tcgetattr(fd, &line), 0);
    ::close(fd);
    EXPECT_EQ(cfgetospeed(&line), B19200);

    // A byte that arrives is received; "Open" again reopens with an empty ring.
    pty.write(QByteArray("\x06", 1));
    // The byte has to be in the ring before the second "Open"; otherwise the count of 0 afterwards
    // would not show that the ring was emptied.
    ASSERT_TRUE(Eventually([&] { return link.RxCount() == 1; }));
    form->Open1->trigger();
    EXPECT_TRUE(link.IsOpen());
    EXPECT_EQ(link.RxCount(), 0u);
    // The pty's own descriptor and the link's. A reopening that kept the earlier descriptor would
    // make it 3.
    EXPECT_EQ(OpenDescriptorsOn(pty.slavePath()), 2);

    form->Clsoe1->trigger();
    EXPECT_FALSE(link.IsOpen());
    EXPECT_EQ(OpenDescriptorsOn(pty.slavePath()), 1);
    EXPECT_EQ(MemoLines(), (QStringList{"Open COM7 : OK", "Open COM7 : OK", "Clse COM Port"}));
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(WindowPort, OpenFailureShowsTheBoxAndLogsNG) {
    form->Open1->trigger();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(
        boxes[0].text,
        U("COM7がオープン出来ません!!\n\n  ポートを及びパラメータ設定を再確認してください。"));
    EXPECT_EQ(boxes[0].button, QMessageBox::Ok);
    EXPECT_EQ(MemoLines(), QStringList{"Open COM7 : NG"});
    // A failed open leaves the link closed, so later commands do not take it for a usable port.
    EXPECT_FALSE(form->FlashWrRXCont->link.IsOpen());
}

TEST_F(WindowPort, ClosingFreesTheControllerAndClosesItsPort) {
    UsePty();
    form->Open1->trigger();
    ASSERT_EQ(OpenDescriptorsOn(pty.slavePath()), 2);
    // Taken before the closing, because the form's own pointer is null afterwards and cannot tell
    // whether the object was freed or merely let go.
    QPointer<TFlashWrRXCont> cont = form->FlashWrRXCont;
    form->show();
    form->FileExit1->trigger();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->FlashWrRXCont, nullptr);
    // Down from 2 to 1: the link's descriptor went with the controller, although "Close" was never
    // used.
    EXPECT_EQ(OpenDescriptorsOn(pty.slavePath()), 1);
    EXPECT_EQ(form->Sounds, nullptr);
    EXPECT_TRUE(cont.isNull());
    // Commands that still reach the closed window do nothing.
    form->Open1->trigger();
    // The form object still exists after closing, so its actions can fire while FlashWrRXCont is
    // null; their handlers must check for that. The memo keeps just the line of the first opening.
    form->TB_Write->trigger();
    EXPECT_EQ(MemoLines(), QStringList{"Open COM7 : OK"});
    EXPECT_TRUE(boxes.isEmpty());
}
