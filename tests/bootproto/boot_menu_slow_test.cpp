// "コマンドチェック" with no target on the line: every one of its fifteen
// commands runs into its time-out (about 1.6 s for the matching, about 1 s
// for each other command) and writes its NG line, in order. Slow by nature.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "BootLineFixture.h"
#include "bootproto/BootCommandMenu.h"
#include "core/MatchingBitRate.h"

namespace {

TEST_F(BootLineTest, SlowCommandCheckWithoutTargetWritesFifteenNgLinesInOrder) {
    // The window's log: the debug display is off, so only NG lines appear.
    Log windowLog{&memo};
    OPTION_DATA settings;
    int reopened = 0;
    BootCommandMenu menu(boot, windowLog, settings, codes, [&] {
        ++reopened;
        return link.OpenPort(PtyLine(pty->slavePath(), kMatchingBitRate, kComNumber));
    });

    QElapsedTimer clock;
    clock.start();
    menu.MnCmdCheckClick();
    const qint64 elapsed = clock.elapsed();

    EXPECT_EQ(memo.lines, QStringList({
                              "NG: ビットレート合わせ込み",
                              "NG: サポートデバイス問い合わせ ",
                              "NG: デバイス選択",
                              "NG: クロックモード問い合わせ ",
                              "NG: クロックモード選択",
                              "NG: 逓倍比問い合わせ",
                              "NG: 動作周波数問い合わせ",
                              "NG: 新ビットレート選択",
                              "NG: ユーザブート領域情報問い合わせ",
                              "NG: ユーザ領域情報問い合わせ ユーザ領域の個数",
                              "NG: データ領域有無問い合わせ",
                              "NG: データ領域情報問い合わせ",
                              "NG: 消去ブロック情報問い合わせ",
                              "NG: // 書き込みサイズ問い合わせ",
                              "NG: 書き込み消去ステータス遷移",
                          }));
    EXPECT_EQ(reopened, 1);
    // Each command waited for its answer: 1.6 s of matching and fourteen
    // time-outs of 1 s (a generous floor; no ceiling).
    EXPECT_GE(elapsed, 1600 + 14 * 1000 - 500);
    // Each command went out once, with the settings' new bit rate (57,600
    // bit/s, 13.56 MHz, ratios 4 and 2); 30 zeros and no 55 for the matching.
    EXPECT_EQ(Sent().toHex(' '), (QByteArray(30, '\0') + Hex("20"
                                                             "10 04 38 61 30 32 F1"
                                                             "21"
                                                             "11 01 00 EE"
                                                             "22 23"
                                                             "3F 07 02 40 05 4C 02 04 02 1F"
                                                             "24 25 2A 2B 25 27 40"))
                                     .toHex(' '));
}

}  // namespace
