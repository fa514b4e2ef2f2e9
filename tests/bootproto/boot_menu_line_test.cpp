// The command menu's items byte for byte over a pty, the test playing the
// device: the ID code check with the test code, the matching item's fresh
// ring, the new bit rate from the window's settings, the fixed device code.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <functional>

#include "BootLineFixture.h"
#include "bootproto/BootCommandMenu.h"
#include "core/MatchingBitRate.h"

namespace {

class BootMenuLineTest : public BootLineTest {
  protected:
    Log windowLog{&memo};
    OPTION_DATA settings;  // the main window's settings
    std::function<void()> afterReopen;
    // The boot session's OpenForMatching, as the window passes it.
    BootCommandMenu menu{
        boot, windowLog, settings, codes, [this] {
            const int open = link.OpenPort(PtyLine(pty->slavePath(), kMatchingBitRate, kComNumber));
            if (afterReopen) afterReopen();
            return open;
        }};
};

// 60, SIZE 16, the demo test code (the byte A5 sixteen times), SUM.
const char kTestCodeFrame[] = "60 10 A5A5A5A5 A5A5A5A5 A5A5A5A5 A5A5A5A5 40";

TEST_F(BootMenuLineTest, BothIdCheckItemsSendTheTestCodeMasked) {
    ShowEverything();
    windowLog.flags() = {1, 1, 1};
    Script({{19, Hex("06")}, {38, Hex("E0 61")}});
    // "ID コードチェック", then "ＩＤチェック": the same handler.
    EXPECT_EQ(menu.MnRX210_IDCheckClick(), 1);
    EXPECT_EQ(menu.MnRX210_IDCheckClick(), 0);
    EXPECT_EQ(Sent().toHex(' '), (Hex(kTestCodeFrame) + Hex(kTestCodeFrame)).toHex(' '));
    EXPECT_EQ(memo.lines.filter("TX: "),
              QStringList(2, "TX: 60 10 ** ** ** ** ** ** ** ** ** ** ** ** ** ** ** ** ** "));
    EXPECT_FALSE(memo.joined().contains("A5"));
    EXPECT_EQ(memo.lines.filter(QRegularExpression("^(OK|NG): ")),
              QStringList({"OK: ID コードチェック", "NG: ID コードチェック"}));
}

// Whatever the ring holds when the port is reopened (a byte of the R/W
// protocol, noise) is gone before the first 0x00 goes out.
TEST_F(BootMenuLineTest, MatchingStartsFromAnEmptyRingAt19200) {
    link.SetBitRate(57600);
    const uint8_t stray = 0xFF;
    afterReopen = [&] { link.ReceiveBytes(&stray, 1); };
    Script({{3, Hex("00")}, {4, Hex("E6")}});
    EXPECT_EQ(menu.MnBitRateClick(), 1);
    EXPECT_EQ(link.BitRate(), 19200);
    EXPECT_EQ(Sent().toHex(' '), Hex("00 00 00 55").toHex(' '));
}

// The window's settings, not the controller's, and no RX231 override.
TEST_F(BootMenuLineTest, NewBitRateFromTheWindowsSettings) {
    settings.BPSspeed = 115200;
    settings.freq = 12.288f;
    settings.teibai1 = 8;
    settings.teibai2 = 1;
    ASSERT_EQ(option.fCPUType, kCpuRX231);
    windowLog.flags().fDispDebugInfo = 1;
    Script({{10, Hex("06")}, {11, Hex("06")}});
    EXPECT_EQ(menu.MnSelectBitRateClick(), 1);
    EXPECT_EQ(Sent().toHex(' '), Hex("3F 07 04 80 04 CC 02 08 01 5B 06").toHex(' '));
    EXPECT_EQ(link.BitRate(), 115200);
    EXPECT_EQ(memo.lines, QStringList({"OK: 新ビットレート選択"}));
}

TEST_F(BootMenuLineTest, DeviceSelectionSends8a02OnAnRX630Setting) {
    UseCpu(kCpuRX630);
    windowLog.flags().fDispDebugInfo = 1;
    AnswerAfter(7, Hex("06"));
    EXPECT_EQ(menu.MnDeviceSelectClick(), 1);
    EXPECT_EQ(Sent().toHex(' '), Hex("10 04 38 61 30 32 F1").toHex(' '));
    EXPECT_EQ(memo.lines, QStringList({"OK: デバイス選択"}));
}

}  // namespace
