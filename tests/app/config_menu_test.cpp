// "環境設定..." of the hidden "設定" menu: the dialog edits the window's
// settings, and a confirmed dialog reaches the controller at once.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include "../dialogs/ModalAnswer.h"
#include "WindowFixture.h"
#include "dialogs/TConfigDlg.h"

TEST_F(WindowTest, ConfigurationReachesTheController) {
    ModalAnswer<TConfigDlg> answer([](TConfigDlg* dialog) {
        dialog->CBDispDebugInfo->setChecked(true);
        dialog->CBSelCPU->setCurrentIndex(0);  // RX630
        dialog->CBRomSize->setCurrentText("1M");
        QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
    });
    form->MnSetConfig->trigger();
    ASSERT_TRUE(answer.answered());

    EXPECT_EQ(form->Option.fCPUType, kCpuRX630);
    EXPECT_EQ(form->Option.fROMSize, 16);
    TFlashWrRXCont& cont = *form->FlashWrRXCont;
    EXPECT_EQ(cont.Option.fCPUType, kCpuRX630);
    EXPECT_EQ(cont.Option.fROMSize, 16);
    EXPECT_EQ(cont.Cpu.UserAreaStart, 0xFFF00000u);
    EXPECT_EQ(QByteArray(cont.Cpu.DeviceCode.data(), 4), "7505");
    EXPECT_EQ(form->log.flags().fDispDebugInfo, 1);
    EXPECT_EQ(cont.log.flags().fDispDebugInfo, 1);

    // The controller's unforced lines show from now on.
    cont.AddLog("shown now", 0);
    EXPECT_TRUE(MemoLines().contains("shown now"));
}

TEST_F(WindowTest, CancelledConfigurationChangesNothing) {
    ModalAnswer<TConfigDlg> answer([](TConfigDlg* dialog) {
        dialog->CBDispDebugInfo->setChecked(true);
        dialog->CBSelCPU->setCurrentIndex(0);
        QTest::mouseClick(dialog->CancelBtn, Qt::LeftButton);
    });
    form->MnSetConfig->trigger();
    ASSERT_TRUE(answer.answered());
    EXPECT_EQ(form->Option.fCPUType, kCpuRX231);
    EXPECT_EQ(form->FlashWrRXCont->Option.fCPUType, kCpuRX231);
    EXPECT_EQ(form->FlashWrRXCont->log.flags().fDispDebugInfo, 0);
}
