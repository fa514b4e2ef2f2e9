// The boot program's answers as the command menu prints them: a table of
// answers (both microcontrollers' real answers, short, overlong and
// inconsistent ones) and the exact lines each gives.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>
#include <climits>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "bootproto/BootAnswerText.h"

// Checks how answers of a boot program turn into text lines, calling the formatting functions
// directly with byte buffers, so no serial port is involved. Answer() and Raw() build the buffers
// from hex text, Details() builds the expected lines, and each row of the decode table becomes a
// test of its own. The tests after the table cover failure lines, inquiry codes, status and error
// texts, checksums, lock bits and number forms. They share no changing state and can run in any
// order. PrintTo stays outside the unnamed namespace so that GoogleTest finds it by argument type
// and prints readable mismatches.
void PrintTo(const BootLogLine& line, std::ostream* os) {
    *os << '{' << line.text.toStdString() << ", " << line.force << '}';
}

namespace {

using Item = BootInquiryItem;

// "30 0B 01" → the bytes, then the SUM (two's complement of the byte sum),
// so that every answer looks as the boot program sends it.
std::vector<uint8_t> Answer(const char* hex) {
    // The spaces only group the digits for the reader. Every two digits give one byte, so
    // "38613032" and "38 61 30 32" mean the same four bytes.
    const QByteArray bytes = QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
    // Copying into uint8_t turns a possibly negative char into 0 to 255. The byte FE therefore
    // enters the sum as 254, which is also the ratio that ratios_high_byte_unsigned expects to
    // see.
    std::vector<uint8_t> answer(bytes.begin(), bytes.end());
    unsigned sum = 0;
    for (uint8_t b : answer) sum += b;
    // For "31 01 00" the sum is 0x32, so 0xCE is appended and all the bytes together add up to
    // 0x100. The outer remainder matters when the sum is already a multiple of 0x100: the
    // subtraction then gives 0x100, which has to become 0x00.
    answer.push_back(static_cast<uint8_t>((0x100 - sum % 0x100) % 0x100));
    return answer;
}

// The bytes as they stand (no SUM added).
std::vector<uint8_t> Raw(const char* hex) {
    // Rows use this form where the bytes must stay exactly as written: the SUM is already in the
    // text, as in "30 00 D0", bytes follow the SUM, or SIZE promises more than the buffer holds.
    const QByteArray bytes = QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
    // The iterators cannot convert to uint8_t, so the braces choose the vector's range constructor
    // and not a list of two elements.
    return {bytes.begin(), bytes.end()};
}

// OK and detail lines all carry force 0.
BootLogLines Details(const QStringList& texts) {
    // The force value is part of the comparison, so a decoded line with the right text but another
    // force still fails its row.
    BootLogLines lines;
    for (const QString& text : texts) lines.push_back({text, 0});
    return lines;
}

// The marker has to be a value no row wants to pass as a real length. A small negative number
// would not do, because devices_negative_outLen hands -5 to the decoder on purpose.
constexpr int kWhole = INT_MIN;  // outLen = the whole buffer

// One case of the table: the answer bytes, the length claimed for them, and every line the decoder
// must give, in order. A new case needs only a new row.
struct DecodeRow {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest demands for parameter names.
    const char* name;
    Item item;
    // Starts with the answer code and SIZE, followed by the data. With Answer() the SUM is the
    // last element, so it counts towards the size that kWhole stands for.
    std::vector<uint8_t> answer;
    // The length given to the decoder, which may disagree with the buffer. In
    // devices_outLen_cuts_the_record the buffer has 14 bytes but outLen is 8: the record announces
    // 9 characters from offset 4 and only 4 of them lie within the length, so the device is
    // reported as cut off. With 258 the same answer must decode in full, without reading past the
    // buffer.
    int outLen;
    // Only the texts, since Details() adds the force. Trailing spaces count: the heading for
    // supported devices ends in one, the heading for ratios does not.
    QStringList lines;
};

// The fixture keeps no state. It only carries the row type, and the suite instantiated below the
// table supplies the rows.
class DecodeTable : public ::testing::TestWithParam<DecodeRow> {};

// Runs once per row, so a failing answer is reported under its own name and the other rows still
// run.
TEST_P(DecodeTable, AnswerGivesItsLines) {
    const DecodeRow& row = GetParam();
    // The buffer holds exactly the answer, so that a read beyond it is a
    // sanitizer error.
    const int outLen = row.outLen == kWhole ? static_cast<int>(row.answer.size()) : row.outLen;
    EXPECT_EQ(DecodeInquiryAnswer(row.item, row.answer, outLen), Details(row.lines));
}

// Must stay above the table: both are initialised at program start in the order they are defined,
// and the area rows build their separators from this string. It is a QString because "1" + kDash
// would not compile with two plain literals.
const QString kDash = "--------------------------";

// clang-format off
const DecodeRow kDecodeRows[] = {
    // Supported devices.
    {"devices_RX231", Item::kSupportDevice, Answer("30 0B 01 09 38613032 5258323331"), kWhole,
     {"OK: サポートデバイス問い合わせ ", "デバイス数: 1", "文字数: 9", "デバイスコード: 8a02", "品名: RX231"}},
    {"devices_two_back_to_back", Item::kSupportDevice,
     Answer("30 15 02 09 37353035 5258363330 09 376E3035 5258363354"), kWhole,
     {"OK: サポートデバイス問い合わせ ", "デバイス数: 2",
      "文字数: 9", "デバイスコード: 7505", "品名: RX630",
      "文字数: 9", "デバイスコード: 7n05", "品名: RX63T"}},
    {"device_without_name", Item::kSupportDevice, Answer("30 06 01 04 38613032"), kWhole,
     {"OK: サポートデバイス問い合わせ ", "デバイス数: 1", "文字数: 4", "デバイスコード: 8a02", "品名: "}},
    {"device_record_shorter_than_a_code", Item::kSupportDevice,
     Answer("30 0A 02 02 3861 05 37353035 58"), kWhole,
     {"OK: サポートデバイス問い合わせ ", "デバイス数: 2",
      "文字数: 2", "デバイスコード: 8a", "品名: ",
      "文字数: 5", "デバイスコード: 7505", "品名: X"}},
    {"device_name_with_control_bytes", Item::kSupportDevice, Answer("30 0A 01 08 38613032 52000A7F"),
     kWhole,
     {"OK: サポートデバイス問い合わせ ", "デバイス数: 1", "文字数: 8", "デバイスコード: 8a02",
      "品名: R\\x00\\x0A\\x7F"}},
    {"devices_count_beyond_the_answer", Item::kSupportDevice,
     Answer("30 0B 03 09 38613032 5258323331"), kWhole,
     {"OK: サポートデバイス問い合わせ ", "デバイス数: 3", "文字数: 9", "デバイスコード: 8a02",
      "品名: RX231", "????: the answer ends before device 2 of 3"}},
    {"device_record_cut_short", Item::kSupportDevice, Answer("30 05 01 09 386130"), kWhole,
     {"OK: サポートデバイス問い合わせ ", "デバイス数: 1",
      "????: the answer ends before device 1 of 1"}},
    {"devices_size_0", Item::kSupportDevice, Raw("30 00 D0"), kWhole,
     {"OK: サポートデバイス問い合わせ ", "デバイス数: ????"}},
    {"devices_outLen_cuts_the_record", Item::kSupportDevice,
     Answer("30 0B 01 09 38613032 5258323331"), 8,
     {"OK: サポートデバイス問い合わせ ", "デバイス数: 1",
      "????: the answer ends before device 1 of 1"}},
    {"devices_outLen_beyond_the_buffer", Item::kSupportDevice,
     Answer("30 0B 01 09 38613032 5258323331"), 258,
     {"OK: サポートデバイス問い合わせ ", "デバイス数: 1", "文字数: 9", "デバイスコード: 8a02", "品名: RX231"}},
    // SIZE ends the data: the SUM and the bytes behind it are no device.
    {"devices_bytes_after_the_sum", Item::kSupportDevice,
     Raw("30 06 02 04 38613032 C9 04 37353035"), kWhole,
     {"OK: サポートデバイス問い合わせ ", "デバイス数: 2", "文字数: 4", "デバイスコード: 8a02", "品名: ",
      "????: the answer ends before device 2 of 2"}},
    {"devices_SIZE_beyond_the_buffer", Item::kSupportDevice, Raw("30 FF 01 09 3861"), kWhole,
     {"OK: サポートデバイス問い合わせ ", "デバイス数: 1",
      "????: the answer ends before device 1 of 1"}},
    {"devices_negative_outLen", Item::kSupportDevice, Answer("30 06 01 04 38613032"), -5,
     {"OK: サポートデバイス問い合わせ ", "デバイス数: ????"}},
    {"devices_empty_answer", Item::kSupportDevice, {}, kWhole,
     {"OK: サポートデバイス問い合わせ ", "デバイス数: ????"}},

    // Clock modes: only the first is shown.
    {"clock_mode_0", Item::kClockInfo, Answer("31 01 00"), kWhole,
     {"OK: クロックモード問い合わせ ", "クロックモード: 0"}},
    {"clock_modes_two", Item::kClockInfo, Answer("31 02 01 00"), kWhole,
     {"OK: クロックモード問い合わせ ", "クロックモード: 1"}},
    {"clock_modes_none", Item::kClockInfo, Raw("31 00 CF"), kWhole,
     {"OK: クロックモード問い合わせ ", "クロックモード: ????"}},

    // Multiplication ratios.
    {"ratios_RX63x", Item::kTeibaiInfo, Answer("32 0B 02 04 01020408 04 01020408"), kWhole,
     {"OK: 逓倍比問い合わせ", "クロック数: 2",
      "逓倍比種類: 4", "逓倍比: 1", "逓倍比: 2", "逓倍比: 4", "逓倍比: 8",
      "逓倍比種類: 4", "逓倍比: 1", "逓倍比: 2", "逓倍比: 4", "逓倍比: 8"}},
    {"ratios_2_then_1", Item::kTeibaiInfo, Answer("32 06 02 02 04 02 01 08"), kWhole,
     {"OK: 逓倍比問い合わせ", "クロック数: 2", "逓倍比種類: 2", "逓倍比: 4", "逓倍比: 2",
      "逓倍比種類: 1", "逓倍比: 8"}},
    {"ratios_high_byte_unsigned", Item::kTeibaiInfo, Answer("32 03 01 01 FE"), kWhole,
     {"OK: 逓倍比問い合わせ", "クロック数: 1", "逓倍比種類: 1", "逓倍比: 254"}},
    {"ratios_types_beyond_the_answer", Item::kTeibaiInfo, Answer("32 04 03 02 04 02"), kWhole,
     {"OK: 逓倍比問い合わせ", "クロック数: 3", "逓倍比種類: 2", "逓倍比: 4", "逓倍比: 2",
      "????: the answer ends before clock type 2 of 3"}},
    {"ratios_list_cut_short", Item::kTeibaiInfo, Answer("32 04 01 04 01 02"), kWhole,
     {"OK: 逓倍比問い合わせ", "クロック数: 1", "????: the answer ends before clock type 1 of 1"}},
    {"ratios_none", Item::kTeibaiInfo, Answer("32 01 00"), kWhole,
     {"OK: 逓倍比問い合わせ", "クロック数: 0"}},

    // Operating frequencies in 0.01 MHz, "###.00".
    {"frequencies_RX231", Item::kGetClockInfo, Answer("33 09 02 0064 1518 0064 0C80"), kWhole,
     {"OK: 動作周波数問い合わせ", "クロック数: 2",
      "最小周波数: 1.00MHz", "最大周波数: 54.00MHz", "最小周波数: 1.00MHz", "最大周波数: 32.00MHz"}},
    {"frequencies_RX63x", Item::kGetClockInfo, Answer("33 09 02 0320 2710 0320 1388"), kWhole,
     {"OK: 動作周波数問い合わせ", "クロック数: 2",
      "最小周波数: 8.00MHz", "最大周波数: 100.00MHz", "最小周波数: 8.00MHz", "最大周波数: 50.00MHz"}},
    {"frequencies_below_1MHz_and_top", Item::kGetClockInfo, Answer("33 09 02 0032 04B0 0000 FFFF"),
     kWhole,
     {"OK: 動作周波数問い合わせ", "クロック数: 2",
      "最小周波数: .50MHz", "最大周波数: 12.00MHz", "最小周波数: .00MHz", "最大周波数: 655.35MHz"}},
    {"frequencies_second_clock_cut_short", Item::kGetClockInfo, Answer("33 07 02 0320 2710 0320"),
     kWhole,
     {"OK: 動作周波数問い合わせ", "クロック数: 2", "最小周波数: 8.00MHz", "最大周波数: 100.00MHz",
      "????: the answer ends before clock 2 of 2"}},

    // Areas, three items over two inquiries.
    {"user_boot_area_RX63x", Item::kBootAreaInfo, Answer("34 09 01 FF7FC000 FF7FFFFF"), kWhole,
     {"OK: ユーザブート領域情報問い合わせ", "領域数: 1", "1" + kDash,
      "領域先頭アドレス: 0xFF7FC000", "領域最終アドレス: 0xFF7FFFFF"}},
    {"user_boot_area_none", Item::kBootAreaInfo, Answer("34 01 00"), kWhole,
     {"OK: ユーザブート領域情報問い合わせ", "領域数: 0"}},
    {"user_area_RX231", Item::kUserAreaInfo, Answer("35 09 01 FFFC0000 FFFFFFFF"), kWhole,
     {"OK: ユーザ領域情報問い合わせ ユーザ領域の個数", "領域数: 1", "1" + kDash,
      "領域先頭アドレス: 0xFFFC0000", "領域最終アドレス: 0xFFFFFFFF"}},
    {"user_areas_two", Item::kUserAreaInfo, Answer("35 11 02 FFF80000 FFFBFFFF 00000100 0000FFFF"),
     kWhole,
     {"OK: ユーザ領域情報問い合わせ ユーザ領域の個数", "領域数: 2",
      "1" + kDash, "領域先頭アドレス: 0xFFF80000", "領域最終アドレス: 0xFFFBFFFF",
      "2" + kDash, "領域先頭アドレス: 0x00000100", "領域最終アドレス: 0x0000FFFF"}},
    {"erase_blocks_are_the_user_areas", Item::kEraseBlockInfo, Answer("35 09 01 FFF80000 FFFFFFFF"),
     kWhole,
     {"OK: 消去ブロック情報問い合わせ", "領域数: 1", "1" + kDash,
      "領域先頭アドレス: 0xFFF80000", "領域最終アドレス: 0xFFFFFFFF"}},
    {"areas_beyond_the_answer", Item::kEraseBlockInfo, Answer("35 0B 02 FFF80000 FFFFFFFF FFF8"),
     kWhole,
     {"OK: 消去ブロック情報問い合わせ", "領域数: 2", "1" + kDash,
      "領域先頭アドレス: 0xFFF80000", "領域最終アドレス: 0xFFFFFFFF",
      "????: the answer ends before area 2 of 2"}},

    // Programming size.
    {"programming_size_256", Item::kWriteSizeinfo, Answer("37 02 0100"), kWhole,
     {"OK: // 書き込みサイズ問い合わせ", "書き込みサイズ: 256"}},
    {"programming_size_one_byte", Item::kWriteSizeinfo, Answer("37 01 01"), kWhole,
     {"OK: // 書き込みサイズ問い合わせ", "書き込みサイズ: ????"}},

    // Data area.
    {"data_area_exists", Item::kDataAreaChk, Answer("3A 01 21"), kWhole,
     {"OK: データ領域有無問い合わせ", "データ領域あり"}},
    {"data_area_none", Item::kDataAreaChk, Answer("3A 01 00"), kWhole,
     {"OK: データ領域有無問い合わせ", "データ領域なし"}},
    {"data_area_other_byte", Item::kDataAreaChk, Answer("3A 01 20"), kWhole,
     {"OK: データ領域有無問い合わせ", "データ領域なし"}},
    {"data_area_byte_missing", Item::kDataAreaChk, Raw("3A 00 C6"), kWhole,
     {"OK: データ領域有無問い合わせ", "????"}},
    {"data_area_RX231", Item::kDataAreaInfo, Answer("3B 09 01 00100000 00101FFF"), kWhole,
     {"OK: データ領域情報問い合わせ", "領域数: 1",
      "データ領域先頭アドレス: 0x00100000", "データ領域最終アドレス: 0x00101FFF"}},
    {"data_areas_two_first_only", Item::kDataAreaInfo,
     Answer("3B 11 02 00100000 00107FFF 00200000 00200FFF"), kWhole,
     {"OK: データ領域情報問い合わせ", "領域数: 2",
      "データ領域先頭アドレス: 0x00100000", "データ領域最終アドレス: 0x00107FFF"}},
    {"data_areas_none", Item::kDataAreaInfo, Answer("3B 01 00"), kWhole,
     {"OK: データ領域情報問い合わせ", "領域数: 0"}},
    {"data_area_cut_short", Item::kDataAreaInfo, Answer("3B 05 01 00100000"), kWhole,
     {"OK: データ領域情報問い合わせ", "領域数: 1", "????: the answer ends before area 1 of 1"}},

    // Boot program status.
    {"status_3F_no_error", Item::kBootProgInfo, Answer("5F 02 3F 00"), kWhole,
     {"OK: ブートプログラムステータス問い合わせ", "ステータス: 書き込み消去ホストコマンド待ち",
      "エラー: エラーなし"}},
    {"status_1F_bit_rate_error", Item::kBootProgInfo, Answer("5F 02 1F 24"), kWhole,
     {"OK: ブートプログラムステータス問い合わせ",
      "ステータス: 書き込み消去ホストコマンド待ち状態への遷移待ち（ビットレート選択完了）",
      "エラー: ビットレート選択不可エラー"}},
    {"status_and_error_outside_the_tables", Item::kBootProgInfo, Answer("5F 02 20 61"), kWhole,
     {"OK: ブートプログラムステータス問い合わせ", "ステータス: ????", "エラー: ????"}},
    {"status_error_byte_missing", Item::kBootProgInfo, Answer("5F 01 31"), kWhole,
     {"OK: ブートプログラムステータス問い合わせ",
      "ステータス: ユーザ領域の消去中/ユーザブート領域の消去中", "エラー: ????"}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Answers, DecodeTable, ::testing::ValuesIn(kDecodeRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Failure lines carry force 1 where the lines of a decoded answer carry 0, and this test holds
// that difference for each item listed.
TEST(BootAnswerText, NgLinesAreAlwaysShown) {
    // The texts must match to the character, including the space that ends the first two and the
    // "//" in the programming size line. User areas and erase blocks share an inquiry code but
    // still need different texts here.
    const std::vector<std::pair<Item, QString>> rows = {
        {Item::kSupportDevice, "NG: サポートデバイス問い合わせ "},
        {Item::kClockInfo, "NG: クロックモード問い合わせ "},
        {Item::kTeibaiInfo, "NG: 逓倍比問い合わせ"},
        {Item::kGetClockInfo, "NG: 動作周波数問い合わせ"},
        {Item::kBootAreaInfo, "NG: ユーザブート領域情報問い合わせ"},
        {Item::kUserAreaInfo, "NG: ユーザ領域情報問い合わせ ユーザ領域の個数"},
        {Item::kEraseBlockInfo, "NG: 消去ブロック情報問い合わせ"},
        {Item::kWriteSizeinfo, "NG: // 書き込みサイズ問い合わせ"},
        {Item::kDataAreaChk, "NG: データ領域有無問い合わせ"},
        {Item::kDataAreaInfo, "NG: データ領域情報問い合わせ"},
        {Item::kBootProgInfo, "NG: ブートプログラムステータス問い合わせ"},
    };
    // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
    // comma inside the braces.
    for (const auto& [item, text] : rows) EXPECT_EQ(InquiryNgLine(item), (BootLogLine{text, 1}));
}

// These are the request codes. The answers in the decode table begin with the same code plus 0x10,
// for example 0x20 with 0x30 and 0x4F with 0x5F.
TEST(BootAnswerText, InquiryCodes) {
    EXPECT_EQ(BootInquiryCode(Item::kSupportDevice), 0x20);
    EXPECT_EQ(BootInquiryCode(Item::kBootAreaInfo), 0x24);
    EXPECT_EQ(BootInquiryCode(Item::kUserAreaInfo), 0x25);
    // Shares its code with the user areas, which is why the erase block rows of the table hold
    // answers that begin with 35.
    EXPECT_EQ(BootInquiryCode(Item::kEraseBlockInfo), 0x25);
    EXPECT_EQ(BootInquiryCode(Item::kWriteSizeinfo), 0x27);
    EXPECT_EQ(BootInquiryCode(Item::kBootProgInfo), 0x4F);
}

// Every code of the boot program's status and error tables, as the RX boot
// program's documentation names them, and "????" for every other byte.
TEST(BootAnswerText, StatusAndErrorTexts) {
    const std::map<uint8_t, QString> statuses = {
        {0x11, "デバイス選択待ち"},
        {0x12, "クロックモード選択待ち"},
        {0x13, "ビットレート選択待ち"},
        {0x1F, "書き込み消去ホストコマンド待ち状態への遷移待ち（ビットレート選択完了）"},
        {0x31, "ユーザ領域の消去中/ユーザブート領域の消去中"},
        {0x3F, "書き込み消去ホストコマンド待ち"},
        {0x4F, "書き込みデータ受信待ち"},
        {0x5F, "消去ブロック指定待ち"},
    };
    // Kept apart from the statuses because a byte can mean different things in each: 0x11 is a
    // wait for device selection as a status but a checksum error here. Zero is a known error code,
    // "no error", while as a status it is unknown.
    const std::map<uint8_t, QString> errors = {
        {0x00, "エラーなし"},
        {0x11, "サムチェックエラー"},
        {0x21, "デバイスコード不一致エラー"},
        {0x22, "クロックモード不一致エラー"},
        {0x24, "ビットレート選択不可エラー"},
        {0x25, "入力周波数エラー"},
        {0x26, "逓倍比エラー"},
        {0x27, "動作周波数エラー"},
        {0x29, "ブロック番号エラー"},
        {0x2A, "アドレスエラー"},
        {0x2B, "データ長エラー"},
        {0x51, "消去エラー"},
        {0x52, "未消去エラー"},
        {0x53, "書き込みエラー"},
        {0x54, "選択処理エラー"},
        {0x80, "コマンドエラー"},
        {0xFF, "ビットレート合わせ込み確認エラー"},
    };
    // The counter is an int because a uint8_t would wrap from 0xFF to 0 and the loop would never
    // end. As an int it also prints as a number in the failure message, so status 0x1F shows up as
    // "status 31".
    for (int code = 0; code <= 0xFF; ++code) {
        const auto byte = static_cast<uint8_t>(code);
        const auto status = statuses.find(byte);
        EXPECT_EQ(BootStatusText(byte), status != statuses.end() ? status->second : "????")
            << "status " << code;
        const auto error = errors.find(byte);
        EXPECT_EQ(BootErrorText(byte), error != errors.end() ? error->second : "????")
            << "error " << code;
    }
}

TEST(BootAnswerText, SumCheckLine) {
    // Seven bytes with the SUM: code, SIZE 4, four checksum bytes with the highest first, then the
    // SUM.
    const auto userArea = Answer("5B 04 0123ABCD");
    EXPECT_EQ(SumCheckLine(userArea, static_cast<int>(userArea.size())),
              (BootLogLine{"サムチェック: 0x0123ABCD", 0}));
    // Another answer code with the same layout gives the same kind of line, and the leading zeros
    // are kept so that eight digits appear.
    const auto dataArea = Answer("71 04 007F8000");
    EXPECT_EQ(SumCheckLine(dataArea, static_cast<int>(dataArea.size())).text,
              "サムチェック: 0x007F8000");
    const auto short2 = Answer("5A 02 0123");
    EXPECT_EQ(SumCheckLine(short2, static_cast<int>(short2.size())).text, "サムチェック: ????");
    // outLen stops before the last checksum byte.
    EXPECT_EQ(SumCheckLine(userArea, 5).text, "サムチェック: ????");
}

// The bit 0x40 alone decides between unlocked and locked. 0xBF has every other bit set and still
// reads as locked, while 0xFF reads as unlocked. The byte is printed as an unsigned decimal, so
// 0xFF gives 255 and not -1.
TEST(BootAnswerText, LockBitStatus) {
    EXPECT_EQ(LockBitStatusLines(0x40), Details({"ステータス: 64", "アンロック状態"}));
    EXPECT_EQ(LockBitStatusLines(0x00), Details({"ステータス: 0", "ロック状態"}));
    EXPECT_EQ(LockBitStatusLines(0xBF), Details({"ステータス: 191", "ロック状態"}));
    EXPECT_EQ(LockBitStatusLines(0xFF), Details({"ステータス: 255", "アンロック状態"}));
}

// Hex8 gives eight upper-case digits padded with zeros and no "0x", which the address lines put in
// front themselves. FrequencyText takes hundredths of a MHz.
TEST(BootAnswerText, NumberForms) {
    EXPECT_EQ(Hex8(0), "00000000");
    EXPECT_EQ(Hex8(0xFFFA0000u), "FFFA0000");
    EXPECT_EQ(Hex8(0x00100000u), "00100000");
    EXPECT_EQ(FrequencyText(1200), "12.00");
    EXPECT_EQ(FrequencyText(5000), "50.00");
    // Below 1 MHz nothing stands before the point, as the "###.00" form asks, so 50 gives ".50"
    // and not "0.50".
    EXPECT_EQ(FrequencyText(50), ".50");
    EXPECT_EQ(FrequencyText(1356), "13.56");
    // The two decimals are always filled: 5 hundredths must give ".05", since ".5" would read as
    // ten times as much.
    EXPECT_EQ(FrequencyText(5), ".05");
    EXPECT_EQ(FrequencyText(10000), "100.00");
}

}  // namespace
