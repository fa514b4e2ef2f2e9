// The update run's result window, the waiting window and the re-write
// settings, driven through Qt Test input as the user would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "dialogs/TConfErrDlg.h"
#include "dialogs/TConfigDlg.h"
#include "dialogs/TConfirm1Dlg.h"
#include "dialogs/TGuage1Dlg.h"
#include "dialogs/TOpenCom1Dlg.h"
#include "dialogs/TPortSetDlg.h"

namespace {

constexpr int kRescueMs = 5000;

// The state the update run leaves the result window in while it works.
void ShowAsRunning(TConfirm1Dlg& dialog) {
    dialog.OKBtn->setEnabled(false);
    dialog.Label1->clear();
    dialog.Label2->clear();
    dialog.setEnabled(false);
    dialog.SetLabel1Size(18);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.Label2->setText(QStringLiteral("書き込み中は、電源を切らないでください"));
    dialog.Label1->setText(QStringLiteral("書き込み開始..."));
}

void ShowResult(TConfirm1Dlg& dialog, bool ok) {
    dialog.SetLabel1Size(72);
    dialog.Label1->setText(ok ? QStringLiteral("OK") : QStringLiteral("NG"));
    dialog.SetLabel1Color(ok ? Qt::blue : Qt::red);
    dialog.setEnabled(true);
    dialog.OKBtn->setEnabled(true);
}

// Runs WaitForConfirm with a rescue: a wait that does not end by itself is
// ended after kRescueMs and reported.
bool WaitEndedByItself(TConfirm1Dlg& dialog) {
    bool rescued = false;
    QTimer rescue;
    rescue.setSingleShot(true);
    QObject::connect(&rescue, &QTimer::timeout, &dialog, [&] {
        rescued = true;
        dialog.OKBtnClick();
    });
    rescue.start(kRescueMs);
    dialog.WaitForConfirm();
    return !rescued;
}

// A close request as the window system delivers it (close box, Alt+F4): a
// spontaneous close event, which QWidget::close() never sends.
void RequestCloseFromWindowSystem(QWidget& widget) {
    QCloseEvent event;
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(&widget, &event);
}

}  // namespace

TEST(TConfirm1Dlg, WhileRunningItIsDisabledStaysOnTopAndCannotBeClosedOrConfirmed) {
    TConfirm1Dlg dialog;
    ShowAsRunning(dialog);
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(dialog.isEnabled());
    EXPECT_FALSE(dialog.OKBtn->isEnabled());

    QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    RequestCloseFromWindowSystem(dialog);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.ConfirmWaiting, 1);

    // Nobody can confirm a disabled dialog, so waiting on it must not hang.
    EXPECT_TRUE(WaitEndedByItself(dialog));
    EXPECT_EQ(dialog.ConfirmWaiting, 1);
}

TEST(TConfirm1Dlg, WaitForConfirmReturnsOnConfirmOrOnClose) {
    struct Row {
        const char* name;
        std::function<void(TConfirm1Dlg&)> userAction;
    };
    const Row rows[] = {
        {"確認 clicked", [](TConfirm1Dlg& d) { QTest::mouseClick(d.OKBtn, Qt::LeftButton); }},
        {"Enter on the default button",
         [](TConfirm1Dlg& d) { QTest::keyClick(&d, Qt::Key_Return); }},
        {"close box", [](TConfirm1Dlg& d) { RequestCloseFromWindowSystem(d); }},
        {"Escape", [](TConfirm1Dlg& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
    };
    for (const Row& row : rows) {
        TConfirm1Dlg dialog;
        ShowAsRunning(dialog);
        ShowResult(dialog, false);
        QTimer::singleShot(50, &dialog, [&] { row.userAction(dialog); });
        EXPECT_TRUE(WaitEndedByItself(dialog)) << row.name;
        EXPECT_EQ(dialog.ConfirmWaiting, 0) << row.name;
        EXPECT_FALSE(dialog.isVisible()) << row.name;
    }
}

TEST(TConfirm1Dlg, ShowingAgainWaitsAgain) {
    TConfirm1Dlg dialog;
    ShowAsRunning(dialog);
    ShowResult(dialog, true);
    QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
    ASSERT_EQ(dialog.ConfirmWaiting, 0);
    dialog.WaitForConfirm();  // already confirmed: returns at once

    dialog.show();
    EXPECT_EQ(dialog.ConfirmWaiting, 1);
}

TEST(TGuage1Dlg, CancelOnlyClearsTheFlagAndTheUserCannotCloseIt) {
    TGuage1Dlg dialog;
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowSystemMenuHint));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.GuageRunning, 1);

    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    EXPECT_EQ(dialog.GuageRunning, 0);
    EXPECT_TRUE(dialog.isVisible());

    QTest::keyClick(&dialog, Qt::Key_Escape);
    RequestCloseFromWindowSystem(dialog);
    EXPECT_TRUE(dialog.isVisible());

    // Its user closes it; shown again, it runs again.
    EXPECT_TRUE(dialog.close());
    EXPECT_FALSE(dialog.isVisible());
    dialog.show();
    EXPECT_EQ(dialog.GuageRunning, 1);
}

TEST(TConfErrDlg, InstructionsAndButtons) {
    TConfErrDlg dialog;
    const QStringList lines = dialog.Memo1->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines[0], QStringLiteral("書き込みに失敗した場合"));
    EXPECT_EQ(lines[4], QString());
    EXPECT_EQ(lines[5], QStringLiteral("ベリファイに失敗した場合"));
    for (int item : {1, 2, 3, 6, 7, 8}) {
        EXPECT_TRUE(lines[item].startsWith(QChar(0x3000))) << item;
        EXPECT_EQ(lines[item].at(1), QChar(0x30FB)) << item;  // "・"
    }
    EXPECT_TRUE(dialog.Memo1->isReadOnly());

    struct Row {
        const char* name;
        QPushButton* button;
        int result;
    };
    for (const Row& row : {Row{"設定", dialog.OKBtn, QDialog::Accepted},
                           Row{"キャンセル", dialog.CancelBtn, QDialog::Rejected}}) {
        QTimer::singleShot(0, row.button, [&] { QTest::mouseClick(row.button, Qt::LeftButton); });
        EXPECT_EQ(dialog.exec(), row.result) << row.name;
    }
}

namespace {

int32_t gReWrite = 0;

struct FixedDialogRow {
    const char* name;
    std::function<std::unique_ptr<QDialog>()> make;
};

}  // namespace

// Dialogs with a fixed border offer no minimise or maximise, and one that a
// window manager minimises anyway comes straight back: a result left
// iconified behind the disabled main window would look like a hang.
TEST(FixedDialogs, CannotBeMinimisedOrMaximised) {
    const FixedDialogRow rows[] = {
        {"TConfirm1Dlg", [] { return std::make_unique<TConfirm1Dlg>(); }},
        {"TGuage1Dlg", [] { return std::make_unique<TGuage1Dlg>(); }},
        {"TConfErrDlg", [] { return std::make_unique<TConfErrDlg>(); }},
        {"TOpenCom1Dlg", [] { return std::make_unique<TOpenCom1Dlg>(gReWrite, [] {}); }},
        {"TConfigDlg", [] { return std::make_unique<TConfigDlg>(); }},
        {"TPortSetDlg", [] { return std::make_unique<TPortSetDlg>(); }},
    };
    for (const FixedDialogRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<QDialog> dialog = row.make();
        EXPECT_FALSE(dialog->windowFlags() & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(dialog->windowFlags() & Qt::WindowMaximizeButtonHint);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        for (Qt::WindowState state : {Qt::WindowMinimized, Qt::WindowMaximized}) {
            dialog->setWindowState(state);
            EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->windowState() == Qt::WindowNoState; },
                                        kRescueMs));
            EXPECT_TRUE(dialog->isVisible());
        }
    }
}

// Under "NG" the dialog names the step that failed; nothing shows before.
TEST(TConfirm1Dlg, NamesTheFailedStepUnderTheVerdict) {
    TConfirm1Dlg dialog;
    ShowAsRunning(dialog);
    EXPECT_FALSE(dialog.STFailStep->isVisible());
    ShowResult(dialog, false);
    dialog.SetFailedStep(QStringLiteral("ベリファイで失敗しました"));
    EXPECT_TRUE(dialog.STFailStep->isVisible());
    EXPECT_EQ(dialog.STFailStep->text(), "ベリファイで失敗しました");
    // Between the verdict and "確認", inside the dialog.
    EXPECT_GE(dialog.STFailStep->y(), dialog.Label1->geometry().bottom());
    EXPECT_LE(dialog.STFailStep->geometry().bottom(), dialog.OKBtn->y());
    EXPECT_GE(dialog.STFailStep->width(), dialog.STFailStep->sizeHint().width());
    dialog.SetFailedStep(QString());
    EXPECT_FALSE(dialog.STFailStep->isVisible());
}
