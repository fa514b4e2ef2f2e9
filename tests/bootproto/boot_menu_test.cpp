// The command menu's handlers against the simulated R/W over a real pty: the
// connect-and-inquire walk in both flavours with every line it writes, the
// programming, erase, read, sum, blank and lock-bit items with the frames the
// device received, the ID code check with the test code, and a line that
// goes away under a handler.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "bootproto/BootCommandMenu.h"
#include "bootproto/BootProtocol.h"
#include "core/AccessCodes.h"
#include "core/CpuInfo.h"
#include "core/Log.h"
#include "core/MatchingBitRate.h"
#include "core/OptionData.h"
#include "serial/SerialLink.h"
#include "sim/Simulator.h"
#include "support/MemoLines.h"
#include "support/PtyLine.h"

namespace {

using nvqsim::Flavour;

class BootMenuTest : public ::testing::Test {
  protected:
    void StartSim(Flavour flavour, int32_t cpuType, bool idProtection = false) {
        nvqsim::SimulatorOptions options;
        options.flavour = flavour;
        options.rwSilent = true;  // the boot program from power-on
        options.idProtection = idProtection;
        sim = std::make_unique<nvqsim::Simulator>(options);
        sim->start();
        qputenv("NVQ_PORTS_ONLY", "1");
        qputenv("NVQ_PORTS", QByteArray::fromStdString(sim->portsEntry()));
        option.fCPUType = cpuType;
        settings.fCPUType = cpuType;
        cpu = CpuInfoFor(option.fCPUType, option.fROMSize);
    }

    void TearDown() override {
        link.ClosePort();
        if (sim) sim->stop();
    }

    // The connection as the update run makes it, so that the target waits
    // for programming and erase commands (status 0x3F).
    void Connect() {
        ASSERT_EQ(link.OpenPort(SimLine(kMatchingBitRate)), 1);
        ASSERT_EQ(boot.connection.ConnectBootMode(), 1);
        ASSERT_EQ(boot.idCheck.RunIdCheck(), 1);
        ASSERT_EQ(sim->bootStatus(), 0x3F);
    }

    // Frames the device received, as its trace shows them, from the n-th on.
    std::vector<std::string> HostFrames(size_t from = 0) const {
        std::vector<std::string> frames;
        for (const nvqsim::TraceEntry& e : sim->trace()) {
            if (e.direction == nvqsim::TraceDirection::FromHost) frames.push_back(e.text);
        }
        frames.erase(frames.begin(),
                     frames.begin() + static_cast<std::ptrdiff_t>(std::min(from, frames.size())));
        return frames;
    }

    void ShowDetails() { windowLog.flags().fDispDebugInfo = 1; }

    // The simulated device's port at a standard rate.
    LineSettings SimLine(int32_t rate, int number = kComNumber) const {
        return PtyLine(QString::fromStdString(sim->slavePath()), rate, number);
    }

    MemoLines memo;
    Log controllerLog{&memo};  // error codes and traces of the routines
    Log windowLog{&memo};      // the menu's lines
    SerialLink link{controllerLog};
    OPTION_DATA option;    // the controller's copy of the settings
    OPTION_DATA settings;  // the main window's
    CpuInfo cpu = CpuInfoFor(option.fCPUType, option.fROMSize);
    AccessCodes codes = AccessCodes::Demo();
    BootProtocol boot{link, controllerLog, option, cpu, codes, [] { return uint16_t{0}; }};
    // The boot session's OpenForMatching, as the window passes it.
    int reopened = 0;
    BootCommandMenu menu{boot, windowLog, settings, codes, [this] {
                             ++reopened;
                             return link.OpenPort(SimLine(kMatchingBitRate));
                         }};
    std::unique_ptr<nvqsim::Simulator> sim;
};

const QString kDash = "--------------------------";

TEST_F(BootMenuTest, CommandCheckWalksAnRX231ToTheProgrammingState) {
    StartSim(Flavour::Rx231, kCpuRX231);
    ShowDetails();
    menu.MnCmdCheckClick();

    // clang-format off
    EXPECT_EQ(memo.lines, QStringList({
        "OK: ビットレート合わせ込み",
        "OK: サポートデバイス問い合わせ ", "デバイス数: 1",
        "文字数: 9", "デバイスコード: 8a02", "品名: RX231",
        "OK: デバイス選択",
        "OK: クロックモード問い合わせ ", "クロックモード: 0",
        "OK: クロックモード選択",
        "OK: 逓倍比問い合わせ", "クロック数: 2",
        "逓倍比種類: 4", "逓倍比: 1", "逓倍比: 2", "逓倍比: 4", "逓倍比: 8",
        "逓倍比種類: 4", "逓倍比: 1", "逓倍比: 2", "逓倍比: 4", "逓倍比: 8",
        "OK: 動作周波数問い合わせ", "クロック数: 2",
        "最小周波数: 1.00MHz", "最大周波数: 54.00MHz",
        "最小周波数: 1.00MHz", "最大周波数: 32.00MHz",
        "OK: 新ビットレート選択",
        "OK: ユーザブート領域情報問い合わせ", "領域数: 0",
        "OK: ユーザ領域情報問い合わせ ユーザ領域の個数", "領域数: 1",
        "1" + kDash, "領域先頭アドレス: 0xFFFC0000", "領域最終アドレス: 0xFFFFFFFF",
        "OK: データ領域有無問い合わせ", "データ領域あり",
        "OK: データ領域情報問い合わせ", "領域数: 1",
        "データ領域先頭アドレス: 0x00100000", "データ領域最終アドレス: 0x00101FFF",
        "OK: 消去ブロック情報問い合わせ", "領域数: 1",
        "1" + kDash, "領域先頭アドレス: 0xFFFC0000", "領域最終アドレス: 0xFFFFFFFF",
        "OK: // 書き込みサイズ問い合わせ", "書き込みサイズ: 256",
        "OK: 書き込み消去ステータス遷移",
    }));
    // clang-format on
    EXPECT_EQ(reopened, 1);
    EXPECT_EQ(link.BitRate(), 57600);
    EXPECT_EQ(sim->bootStatus(), 0x3F);
    // The RX231 setting sends the settings' frequency and ratios all the
    // same (the RX231 boot program ignores the frequency).
    const auto frames = HostFrames();
    EXPECT_NE(std::find(frames.begin(), frames.end(), "3F 07 02 40 05 4C 02 04 02 1F"),
              frames.end());

    memo.clear();
    EXPECT_EQ(menu.MnBootProgInfoClick(), 1);
    EXPECT_EQ(memo.lines,
              QStringList({"OK: ブートプログラムステータス問い合わせ",
                           "ステータス: 書き込み消去ホストコマンド待ち", "エラー: エラーなし"}));
}

// The device code of the item is 8a02 whatever the setting: an RX630 refuses
// it, and every later step of the walk still runs and reports.
TEST_F(BootMenuTest, CommandCheckOnAnRX630GoesOnAfterEachNg) {
    StartSim(Flavour::Rx630, kCpuRX630);
    menu.MnCmdCheckClick();

    // Only the NG lines show while the debug display is off. The matching
    // and the inquiries succeed: the boot program answers inquiries before
    // a device is selected, as RX boot programs do; the selections and the
    // transition that need the device are refused.
    EXPECT_EQ(memo.lines, QStringList({
                              "NG: デバイス選択",
                              "NG: クロックモード選択",
                              "NG: 新ビットレート選択",
                              "NG: 書き込み消去ステータス遷移",
                          }));
    const auto frames = HostFrames();
    ASSERT_GE(frames.size(), 6u);
    EXPECT_EQ(frames[4], "20");
    EXPECT_EQ(frames[5], "10 04 38 61 30 32 F1");

    memo.clear();
    ShowDetails();
    controllerLog.flags().fDispDebugInfo = 1;
    EXPECT_EQ(menu.MnDeviceSelectClick(), 0);
    EXPECT_EQ(memo.lines, QStringList({"エラーコード: 21", "NG: デバイス選択"}));
    memo.clear();
    EXPECT_EQ(menu.MnBootProgInfoClick(), 1);
    EXPECT_EQ(memo.lines,
              QStringList({"OK: ブートプログラムステータス問い合わせ",
                           "ステータス: デバイス選択待ち", "エラー: デバイスコード不一致エラー"}));
}

uint32_t ByteTotal(const std::vector<uint8_t>& bytes) {
    return std::accumulate(bytes.begin(), bytes.end(), uint32_t{0});
}

TEST_F(BootMenuTest, FlashItemsOnAnRX630) {
    StartSim(Flavour::Rx630, kCpuRX630);
    Connect();
    const size_t before = HostFrames().size();
    ShowDetails();
    controllerLog.flags().fDispDebugInfo = 1;  // error codes
    memo.clear();

    EXPECT_EQ(menu.MnSelUSerAreaClick(), 1);
    EXPECT_EQ(menu.MnWrite256BytesClick(), 1);
    EXPECT_EQ(menu.MnSelUserBootAreaClick(), 1);
    EXPECT_EQ(menu.MnWrite256BytesClick(), 1);
    EXPECT_EQ(menu.MnSelEraseClick(), 1);
    EXPECT_EQ(menu.MnBlockEraseClick(), 1);
    EXPECT_EQ(menu.MnMemReadClick(), 1);
    // The data read are not shown; the answer is in BootRespBuf.
    const auto& answer = boot.exchange.BootRespBuf;
    EXPECT_EQ(std::vector<uint8_t>(answer.begin(), answer.begin() + 5),
              (std::vector<uint8_t>{0x52, 0x00, 0x00, 0x01, 0x00}));
    EXPECT_EQ(std::vector<uint8_t>(answer.begin() + 5, answer.begin() + 261),
              sim->readFlash(0xFFFA0000u, 256));
    EXPECT_EQ(menu.MnUserBootSumCheckClick(), 1);
    EXPECT_EQ(menu.MnUserAreaSumCheckClick(), 1);
    EXPECT_EQ(menu.MnDataSumCheckClick(), 1);
    EXPECT_EQ(menu.MnUserBootBlankCheckClick(), 1);
    EXPECT_EQ(menu.MnUserAreaBlankCheckClick(), 0);  // the factory firmware is there
    EXPECT_EQ(menu.MnReadLockBitStatusClick(), 1);
    EXPECT_EQ(menu.MnProgLockBitClick(), 1);
    EXPECT_EQ(menu.MnReadLockBitStatusClick(), 1);
    EXPECT_EQ(menu.MnDisaLockBitClick(), 1);
    EXPECT_EQ(menu.MnEnLockBitClick(), 1);

    // The sums of the flash as it stands: an erased user boot area (16 KiB)
    // and data area (32 KiB), the old firmware in the 512 KiB user area.
    const QString userSum = Hex8(ByteTotal(sim->readFlash(0xFFF80000u, 0x80000)));
    // clang-format off
    EXPECT_EQ(memo.lines, QStringList({
        "OK: ユーザ領域書き込み選択",
        "OK: 256バイト書き込み",
        "OK: ユーザブート領域書き込み選択",
        "OK: 256バイト書き込み",
        "OK: 消去選択",
        "OK: ブロック消去",
        "OK: メモリリード",
        "OK: ユーザブート領域サムチェック", "サムチェック: 0x003FC000",
        "OK: ユーザ領域サムチェック", "サムチェック: 0x" + userSum,
        "OK: データ領域チェックサム", "サムチェック: 0x007F8000",
        "OK: ユーザブート領域ブランクチェック",
        "エラーコード: 52", "NG: ユーザ領域ブランクチェック",
        "OK: リードロックビットステータス", "ステータス: 64", "アンロック状態",
        "OK: ロックビットプログラム",
        "OK: リードロックビットステータス", "ステータス: 0", "ロック状態",
        "OK: ロックビット無効",
        "OK: ロックビット有効",
    }));
    EXPECT_EQ(HostFrames(before), (std::vector<std::string>{
        "43", "50 FF FF FF FF B4",
        "42", "50 FF FF FF FF B4",
        "48", "58 01 FF A8",
        "FF 09 01 FF FA 00 00 00 00 01 00 FD",
        "4A", "4B", "61", "4C", "4D",
        "71 04 01 FE FF FF 8E",
        "77 04 01 FE FF FF 88",
        "71 04 01 FE FF FF 8E",
        "75", "7A",
    }));
    // clang-format on
}

// What the RX231 lacks (user boot area, lock bits, flash at 0xFFFA0000)
// is refused, and the items say NG.
TEST_F(BootMenuTest, FlashItemsTheRX231Refuses) {
    StartSim(Flavour::Rx231, kCpuRX231);
    Connect();
    controllerLog.flags().fDispDebugInfo = 1;
    memo.clear();
    EXPECT_EQ(menu.MnSelUserBootAreaClick(), 0);
    EXPECT_EQ(menu.MnMemReadClick(), 0);
    EXPECT_EQ(menu.MnUserBootSumCheckClick(), 0);
    EXPECT_EQ(menu.MnReadLockBitStatusClick(), 0);
    EXPECT_EQ(menu.MnEnLockBitClick(), 0);
    // A wrong head of a data or memory-read answer logs no error code.
    EXPECT_EQ(memo.lines, QStringList({
                              "エラーコード: 80",
                              "NG: ユーザブート領域書き込み選択",
                              "NG: メモリリード",
                              "NG: ユーザブート領域サムチェック",
                              "エラーコード: 80",
                              "NG: リードロックビットステータス",
                              "エラーコード: 80",
                              "NG: ロックビット有効",
                          }));
}

// "ID コードチェック" and "ＩＤチェック" (one handler) send the test code, never
// IdCode1 or IdCode2, and the trace masks it like the other codes.
TEST_F(BootMenuTest, IdCheckItemsSendTheTestCode) {
    StartSim(Flavour::Rx630, kCpuRX630, true);
    ASSERT_EQ(link.OpenPort(SimLine(kMatchingBitRate)), 1);
    ASSERT_EQ(boot.connection.ConnectBootMode(), 1);
    ShowDetails();
    controllerLog.flags() = {1, 1, 1};
    memo.clear();

    EXPECT_EQ(menu.MnEraseStatusSetClick(), 1);  // 0x16: the target asks for an ID code
    EXPECT_EQ(menu.MnRX210_IDCheckClick(), 1);   // the device holds the demo test code
    EXPECT_EQ(sim->bootStatus(), 0x3F);
    EXPECT_EQ(menu.MnRX210_IDCheckClick(), 0);  // no longer awaited

    EXPECT_EQ(memo.lines.filter(QRegularExpression("^(OK|NG): ")),
              QStringList({"OK: 書き込み消去ステータス遷移", "OK: ID コードチェック",
                           "NG: ID コードチェック"}));
    // Both frames alike, the code and its SUM masked by the device's own trace.
    std::string masked = "60 10";
    for (int i = 0; i < 17; ++i) masked += " **";
    std::vector<std::string> idFrames;
    for (const std::string& frame : HostFrames()) {
        if (frame.rfind("60 10", 0) == 0) idFrames.push_back(frame);
    }
    EXPECT_EQ(idFrames, (std::vector<std::string>{masked, masked}));
    const QString text = memo.joined();
    EXPECT_TRUE(text.contains("TX: 60 10 ** ** ** ** ** ** ** ** ** ** ** ** ** ** ** ** ** "));
    EXPECT_FALSE(text.contains("A5 A5"));
    EXPECT_FALSE(text.contains("NVQ-DEMO"));
}

// A line that goes away under a handler: its NG line is written and the
// error reaches the caller, which shows it.
TEST_F(BootMenuTest, HungUpLineWritesTheNgLineAndPassesTheErrorOn) {
    StartSim(Flavour::Rx231, kCpuRX231);
    Connect();
    memo.clear();
    sim->addFault("boot:4F:hangup");
    EXPECT_ANY_THROW(menu.MnBootProgInfoClick());
    EXPECT_EQ(memo.lines, QStringList({"NG: ブートプログラムステータス問い合わせ"}));
    memo.clear();
    EXPECT_ANY_THROW(menu.MnSelUSerAreaClick());
    EXPECT_EQ(memo.lines, QStringList({"NG: ユーザ領域書き込み選択"}));
}

}  // namespace
