// The port setting dialog and its handler over the real serial line: the
// handler opens a real pseudo-terminal through SerialLink, and a port whose
// device does not exist fails as an unplugged adapter would.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <memory>
#include <optional>

#include "core/Log.h"
#include "dialogs/ModalAnswer.h"
#include "dialogs/PortSetting.h"
#include "dialogs/TPortInfoDlg.h"
#include "dialogs/TPortSetDlg.h"
#include "platform/DeviceMonitor.h"
#include "serial/PortNames.h"
#include "serial/SerialLink.h"
#include "support/MemoLines.h"
#include "support/PtyPair.h"

namespace {

constexpr char kMissingDevice[] = "/tmp/nvq-dialogs-test-no-such-device";

// The port a COM name stands for in the map: the line's port before the handler runs.
ComMapEntry Entry(const QString& name) {
    const int number = PortNumberOfName(name);
    const ComMap map = ComMap::FromSystem();
    if (const ComMapEntry* entry = map.find(number)) return *entry;
    ComMapEntry unknown;
    unknown.number = number;
    return unknown;
}

class PortSettingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qputenv("NVQ_PORTS_ONLY", "1");
        qputenv("NVQ_PORTS", ("COM7=" + pty.slavePath() + ";COM12=" + kMissingDevice).toUtf8());
    }

    // Runs the handler; the user picks `choice` (nothing when empty) and
    // presses 設定 or キャンセル. Returns the handler's result.
    int Run(const QString& choice, bool confirm) {
        hooks.currentPortName = [this] { return link.PortName(); };
        hooks.openPort = [this](const ComMapEntry& port) {
            opened = port;
            return link.OpenPort(link.settings().WithPort(port));
        };
        hooks.addLog = [this](const QString& text) { logLines << text; };
        hooks.storePort = [this](int n) { stored = n; };
        ModalAnswer<TPortSetDlg> answer([&](TPortSetDlg* dialog) {
            boundTo = dialog->ChosenPort();
            if (!choice.isEmpty()) dialog->ComComboBox1->setCurrentText(choice);
            QTest::mouseClick(confirm ? dialog->OKBtn : dialog->CancelBtn, Qt::LeftButton);
        });
        const int result = RunPortSetting(nullptr, hooks);
        EXPECT_TRUE(answer.answered());
        return result;
    }

    PtyPair pty;
    MemoLines memo;
    Log log{&memo};
    SerialLink link{log};
    PortSettingHooks hooks;
    QStringList logLines;
    std::optional<int> stored;
    std::optional<ComMapEntry> opened;  // the port the handler resolved
    QString boundTo;
};

}  // namespace

TEST_F(PortSettingTest, TheBoxListsPortNamesAndShowsTheCurrentPort) {
    TPortSetDlg dialog;
    QStringList names;
    for (int i = 0; i < dialog.ComComboBox1->count(); ++i)
        names << dialog.ComComboBox1->itemText(i);
    EXPECT_EQ(names, QStringList({"COM7", "COM12"}));
    EXPECT_EQ(dialog.ChosenPort(), "COM7");  // item 0 until bound

    dialog.BindPort("COM12");
    EXPECT_EQ(dialog.ChosenPort(), "COM12");
    dialog.BindPort("COM3");  // not on this PC
    EXPECT_EQ(dialog.ChosenPort(), QString());
}

TEST_F(PortSettingTest, HandlerOutcomes) {
    struct Row {
        const char* name;
        const char* current;
        const char* choice;
        bool confirm;
        int result;
        QStringList log;
        std::optional<int> stored;
        bool open;
    };
    const Row rows[] = {
        {"another port that opens", "COM12", "COM7", true, 7, {"Open COM7 : OK"}, 7, true},
        {"the port in use", "COM7", "COM7", true, 0, {}, std::nullopt, false},
        {"a port that does not open",
         "COM7",
         "COM12",
         true,
         0,
         {"Open COM12 : NG"},
         std::nullopt,
         false},
        {"cancelled", "COM12", "COM7", false, 0, {}, std::nullopt, false},
        {"current port gone, none picked", "COM3", "", true, 0, {}, std::nullopt, false},
    };
    for (const Row& row : rows) {
        link.ClosePort();
        link.Configure(link.settings().WithPort(Entry(row.current)));
        logLines.clear();
        stored.reset();
        EXPECT_EQ(Run(row.choice, row.confirm), row.result) << row.name;
        EXPECT_EQ(logLines, row.log) << row.name;
        EXPECT_EQ(stored, row.stored) << row.name;
        EXPECT_EQ(link.IsOpen(), row.open) << row.name;
    }
}

TEST_F(PortSettingTest, OpenedPortCarriesBytesToTheDevice) {
    link.Configure(link.settings().WithPort(Entry("COM12")).WithRate(57600, false));
    ASSERT_EQ(Run("COM7", true), 7);
    EXPECT_EQ(boundTo, "COM12");
    // The choice reached the line resolved into the map's entry.
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->number, 7);
    EXPECT_EQ(opened->devicePath, pty.slavePath());
    const uint8_t probe[] = {0x02, 0x00, 0x4F, 0x03};
    link.SendBytes(probe, sizeof probe, true);
    EXPECT_EQ(pty.read(sizeof probe, 1000),
              QByteArray(reinterpret_cast<const char*>(probe), sizeof probe));
}

TEST_F(PortSettingTest, NoPortOnThePcChangesNothing) {
    qputenv("NVQ_PORTS", "");
    link.Configure(link.settings().WithPort(Entry("COM1")));
    EXPECT_EQ(Run("", true), 0);
    EXPECT_TRUE(logLines.isEmpty());
    EXPECT_FALSE(stored.has_value());
}

TEST_F(PortSettingTest, PortInformationListsTheMapAndFollowsDeviceChanges) {
    TPortSetDlg dialog;
    dialog.show();
    QTest::mouseClick(dialog.BTCheckPort, Qt::LeftButton);
    auto* info = dialog.findChild<TPortInfoDlg*>();
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->isVisible());
    EXPECT_TRUE(dialog.isVisible());
    QTableWidget* table = info->PortTable;
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, TPortInfoDlg::kColPort)->text(), "COM7");
    EXPECT_EQ(table->item(0, TPortInfoDlg::kColDevice)->text(), pty.slavePath());
    EXPECT_EQ(table->item(1, TPortInfoDlg::kColPort)->text(), "COM12");
    EXPECT_EQ(table->item(1, TPortInfoDlg::kColDevice)->text(), kMissingDevice);
    EXPECT_EQ(table->item(1, TPortInfoDlg::kColVendorId)->text(), QString());

    qputenv("NVQ_PORTS", "COM40=/dev/ttyUSB7");
    emit info->Monitor()->devicesChanged();
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, TPortInfoDlg::kColPort)->text(), "COM40");

    qputenv("NVQ_PORTS", "");
    QTest::mouseClick(info->BTRefresh, Qt::LeftButton);
    EXPECT_EQ(table->rowCount(), 0);
}
