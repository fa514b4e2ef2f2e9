// The port dialog of the start-up over simulated ports (NVQ_PORTS, map made
// of those entries only), driven with Qt Test input.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "dialogs/ModalAnswer.h"
#include "dialogs/PortListBox.h"
#include "dialogs/RadioGroup.h"
#include "dialogs/TConfErrDlg.h"
#include "dialogs/TOpenCom1Dlg.h"
#include "dialogs/TPortInfoDlg.h"
#include "platform/DeviceMonitor.h"

namespace {

class OpenComDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qputenv("NVQ_PORTS_ONLY", "1");
        SetPorts("COM7=/dev/pts/99;COM12=/tmp/x");
    }

    static void SetPorts(const char* ports) { qputenv("NVQ_PORTS", ports); }

    void Show() {
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }

    QStringList Entries() const {
        QStringList texts;
        for (int i = 0; i < dialog.LBComPort->count(); ++i)
            texts << dialog.LBComPort->item(i)->text();
        return texts;
    }

    QPoint EntryCenter(int row) const {
        return dialog.LBComPort->visualItemRect(dialog.LBComPort->item(row)).center();
    }

    int32_t reWriteMode = 0;
    int aboutBoxShown = 0;
    TOpenCom1Dlg dialog{reWriteMode, [this] { ++aboutBoxShown; }};
};

}  // namespace

TEST_F(OpenComDialogTest, ListsTheSimulatedPortsSortedAsWholeTextsWithEntry0Selected) {
    struct Row {
        const char* ports;
        QStringList expectedOrder;  // entry prefixes
    };
    // The enumerator delivers COM7 before COM12 and COM100 before COM12; the
    // list sorts whole texts, whatever order it is given.
    const Row rows[] = {
        {"COM7=/dev/pts/99;COM12=/tmp/x", {"COM12(", "COM7("}},
        {"COM7=/dev/pts/99;COM12=/tmp/x;COM100=/tmp/y;COM3=/tmp/z",
         {"COM100(", "COM12(", "COM3(", "COM7("}},
    };
    for (const Row& row : rows) {
        SetPorts(row.ports);
        Show();
        const QStringList entries = Entries();
        ASSERT_EQ(entries.size(), row.expectedOrder.size()) << row.ports;
        for (int i = 0; i < entries.size(); ++i) {
            EXPECT_TRUE(entries[i].startsWith(row.expectedOrder[i]))
                << row.ports << ": " << entries.join(" | ").toStdString();
        }
        EXPECT_EQ(dialog.LBComPort->currentRow(), 0) << row.ports;
        EXPECT_EQ(dialog.STComPort->text(), entries[0]) << row.ports;
        dialog.hide();
    }
    // The entry names the device behind the port.
    EXPECT_TRUE(Entries().contains("COM7(NVQ_PORTS /dev/pts/99)"))
        << Entries().join(" | ").toStdString();
    EXPECT_EQ(dialog.LBComPort->selectionMode(), QAbstractItemView::SingleSelection);
}

TEST_F(OpenComDialogTest, TheStartUpListIsReplacedWhenShown) {
    // What the start-up puts in before showing: the registry's names, its
    // remembered port selected and copied.
    dialog.LBComPort->addItems({"COM1", "COM3"});
    dialog.LBComPort->setCurrentRow(1);
    dialog.STComPort->setText("COM3");
    dialog.RGComSpeed->SetItemIndex(3);
    Show();
    EXPECT_EQ(dialog.LBComPort->count(), 2);
    EXPECT_EQ(dialog.LBComPort->currentRow(), 0);
    EXPECT_EQ(dialog.STComPort->text(), dialog.LBComPort->item(0)->text());
    EXPECT_FALSE(dialog.RGComSpeed->isVisible());
    EXPECT_EQ(dialog.RGComSpeed->ItemIndex(), 3);
}

TEST_F(OpenComDialogTest, ClickAndKeyboardCopyTheEntryIntoTheSelectedPort) {
    Show();
    QTest::mouseClick(dialog.LBComPort->viewport(), Qt::LeftButton, {}, EntryCenter(1));
    EXPECT_EQ(dialog.STComPort->text(), dialog.LBComPort->item(1)->text());

    QTest::keyClick(dialog.LBComPort, Qt::Key_Up);
    EXPECT_EQ(dialog.STComPort->text(), dialog.LBComPort->item(0)->text());

    // A Ctrl click on the selected entry does not leave the list without a choice.
    QTest::mouseClick(dialog.LBComPort->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      EntryCenter(0));
    EXPECT_EQ(dialog.LBComPort->selectedItems().size(), 1);
    EXPECT_EQ(dialog.STComPort->text(), dialog.LBComPort->item(0)->text());
}

TEST_F(OpenComDialogTest, CtrlDoubleClickTogglesTheWriteSpeedPair) {
    Show();
    struct Target {
        const char* name;
        QWidget* widget;
        QPoint where;
        bool counts;  // a double click there belongs to the list or the dialog
    };
    const Target targets[] = {
        {"list entry", dialog.LBComPort->viewport(), EntryCenter(0), true},
        {"list below the entries", dialog.LBComPort->viewport(), {10, 110}, true},
        {"free area of the dialog", &dialog, {300, 10}, true},
        {"selected-port display", dialog.STComPort, {5, 5}, false},
    };
    for (const Target& target : targets) {
        ASSERT_TRUE(dialog.StaticText1->isHidden()) << target.name;
        QTest::mouseDClick(target.widget, Qt::LeftButton, {}, target.where);
        EXPECT_TRUE(dialog.StaticText1->isHidden()) << target.name << " without Ctrl";

        QTest::mouseDClick(target.widget, Qt::LeftButton, Qt::ControlModifier, target.where);
        EXPECT_EQ(dialog.StaticText1->isVisible(), target.counts) << target.name;
        EXPECT_EQ(dialog.CB_WrSpeed->isVisible(), target.counts) << target.name;

        QTest::mouseDClick(target.widget, Qt::LeftButton, Qt::ControlModifier, target.where);
        EXPECT_TRUE(dialog.StaticText1->isHidden()) << target.name << " second time";
        EXPECT_TRUE(dialog.CB_WrSpeed->isHidden()) << target.name << " second time";
        EXPECT_TRUE(dialog.isVisible()) << target.name;
    }
}

TEST_F(OpenComDialogTest, DeviceChangeRebuildsTheListAndSelectsEntry0) {
    Show();
    QTest::mouseClick(dialog.LBComPort->viewport(), Qt::LeftButton, {}, EntryCenter(1));
    ASSERT_EQ(dialog.LBComPort->currentRow(), 1);

    // An adapter is plugged in: the monitor reports it.
    SetPorts("COM7=/dev/pts/99;COM12=/tmp/x;COM3=/dev/ttyUSB9");
    emit dialog.Monitor()->devicesChanged();
    const QStringList entries = Entries();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_TRUE(entries[1].startsWith("COM3(")) << entries.join(" | ").toStdString();
    EXPECT_EQ(dialog.LBComPort->currentRow(), 0);
    EXPECT_EQ(dialog.STComPort->text(), entries[0]);

    // Every adapter is removed.
    SetPorts("");
    dialog.DeviceChanged();
    EXPECT_EQ(dialog.LBComPort->count(), 0);
    EXPECT_EQ(dialog.LBComPort->currentRow(), -1);
    EXPECT_TRUE(dialog.LBComPort->selectedItems().isEmpty());
    EXPECT_EQ(dialog.STComPort->text(), TOpenCom1Dlg::kNoPort);
}

// With no port the dialog says so, and "Open" explains instead of ending
// the dialog into a search of nothing; plugging an adapter in fills the list.
TEST_F(OpenComDialogTest, NoPortOnThePcSaysSoAndOpenWaitsForOne) {
    SetPorts("");
    Show();
    EXPECT_EQ(dialog.LBComPort->count(), 0);
    EXPECT_EQ(dialog.LBComPort->currentRow(), -1);
    EXPECT_TRUE(dialog.LBComPort->selectedItems().isEmpty());
    EXPECT_EQ(dialog.STComPort->text(), TOpenCom1Dlg::kNoPort);

    QString told;
    ModalAnswer<QMessageBox> box([&told](QMessageBox* b) {
        told = b->text();
        b->accept();
    });
    QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
    EXPECT_TRUE(box.answered());
    EXPECT_EQ(told, TOpenCom1Dlg::kNoPortMessage);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);

    SetPorts("COM7=/dev/pts/99");
    emit dialog.Monitor()->devicesChanged();
    EXPECT_TRUE(dialog.STComPort->text().startsWith("COM7("));
    QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
}

TEST_F(OpenComDialogTest, ReWriteModeIsSetOnlyBySettei) {
    dialog.setWindowTitle(TOpenCom1Dlg::kCaption);
    Show();
    dialog.CBAutoCheck->setChecked(true);

    struct Step {
        const char* name;
        bool tick;
        bool confirm;  // 設定, otherwise キャンセル
        bool expectPreTicked;
        int32_t expectMode;
        bool expectAutoEnabled;
        bool expectAutoChecked;
        QString expectCaption;
    };
    const Step steps[] = {
        {"tick, cancel", true, false, false, 0, true, true, TOpenCom1Dlg::kCaption},
        {"tick, set", true, true, false, 1, false, false, TOpenCom1Dlg::kCaptionReWrite},
        {"untick, cancel", false, false, true, 1, false, false, TOpenCom1Dlg::kCaptionReWrite},
        {"untick, set", false, true, true, 0, true, false, TOpenCom1Dlg::kCaption},
    };
    for (const Step& step : steps) {
        bool preTicked = !step.expectPreTicked;
        ModalAnswer<TConfErrDlg> answer([&](TConfErrDlg* settings) {
            preTicked = settings->CBReWrite->isChecked();
            if (settings->CBReWrite->isChecked() != step.tick) {
                QTest::mouseClick(settings->CBReWrite, Qt::LeftButton);
            }
            QTest::mouseClick(step.confirm ? settings->OKBtn : settings->CancelBtn, Qt::LeftButton);
        });
        QTest::mouseClick(dialog.MnBtErr, Qt::LeftButton);
        ASSERT_TRUE(answer.answered()) << step.name;
        EXPECT_EQ(preTicked, step.expectPreTicked) << step.name;
        EXPECT_EQ(reWriteMode, step.expectMode) << step.name;
        EXPECT_EQ(dialog.CBAutoCheck->isEnabled(), step.expectAutoEnabled) << step.name;
        EXPECT_EQ(dialog.CBAutoCheck->isChecked(), step.expectAutoChecked) << step.name;
        EXPECT_EQ(dialog.windowTitle(), step.expectCaption) << step.name;
        EXPECT_TRUE(dialog.isVisible()) << step.name;
    }
}

TEST_F(OpenComDialogTest, VersionAndPortInformationButtons) {
    Show();
    QTest::mouseClick(dialog.Button2, Qt::LeftButton);
    EXPECT_EQ(aboutBoxShown, 1);

    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    auto* info = dialog.findChild<TPortInfoDlg*>();
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->isVisible());
    EXPECT_EQ(info->PortTable->rowCount(), 2);
    // The same window comes to the front again.
    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    EXPECT_EQ(dialog.findChildren<TPortInfoDlg*>().size(), 1);
}

TEST_F(OpenComDialogTest, OpenAndCancelEndTheDialog) {
    for (auto [button, result] : {std::pair{dialog.OKBtn, int(QDialog::Accepted)},
                                  std::pair{dialog.CancelBtn, int(QDialog::Rejected)}}) {
        QTimer::singleShot(0, button,
                           [button = button] { QTest::mouseClick(button, Qt::LeftButton); });
        EXPECT_EQ(dialog.exec(), result);
    }
}
