// Every frame the boot-mode routines put on the line, byte for byte. The
// expected bytes are typed from the boot program's frame descriptions (SUMs
// worked out by hand), never produced by the frame builder itself.
#include <QRegularExpression>
#include <functional>
#include <string>

#include "BootLineFixture.h"

namespace {

// One call and the complete traffic it may cause. The expected bytes hold the whole output, so a
// byte sent too many fails the row as well.
struct FrameRow {
    // Also the test's name: letters, digits and underscores, unique in the table.
    const char* name;
    // Goes to UseCpu before the call: 5 is the RX231, 6 the RX630. It decides which acknowledge
    // bytes are accepted.
    int32_t cpuType;
    std::function<int(BootProtocol&)> call;
    QByteArray answer;    // what the device answers at once
    QByteArray expected;  // what must go out
    int result;
};

// 256 times FF adds up to 0 modulo 256, so in a programming frame the SUM depends on the command
// and address alone: 50 FF FC 00 00 leaves 4B, hence B5.
QByteArray Blank256() { return QByteArray(256, '\xFF'); }

// Each byte equals its offset, so one look at a position shows whether the data landed in its
// place. The ramp adds 80 to a SUM: 52 00 00 01 00 gives 53, with the ramp D3, hence 2D.
QByteArray Ramp256() {
    QByteArray ramp;
    for (int i = 0; i < 256; ++i) ramp.append(static_cast<char>(i));
    return ramp;
}

// At namespace scope, so the rows' lambdas can use it without capturing anything and still match
// the std::function type after Rows has returned.
const std::array<uint8_t, 256> kBlankUnit = [] {
    std::array<uint8_t, 256> unit{};
    unit.fill(0xFF);
    return unit;
}();

// Takes the inquiry as a member pointer because the inquiries share one signature. Data and length
// are dropped here: these rows are about the request byte and the result.
int Inquire(BootProtocol& b, int (BootInquiries::*inquiry)(std::span<uint8_t>, int&)) {
    std::array<uint8_t, kMaxDataAnswer> buffer{};
    int outLen = 0;
    // The parentheses are needed, as a call binds tighter than the member pointer operator.
    return (b.inquiries.*inquiry)(buffer, outLen);
}

// Separate from Inquire because these methods belong to another class and take the length before
// the buffer.
int Sum(BootProtocol& b, int (BootFlashCommands::*sum)(int&, std::span<uint8_t>)) {
    std::array<uint8_t, kMaxDataAnswer> buffer{};
    int outLen = 0;
    return (b.flash.*sum)(outLen, buffer);
}

std::vector<FrameRow> Rows() {
    using BI = BootInquiries;
    using BF = BootFlashCommands;
    // Single-byte commands go out bare; the longer frames end in a SUM that brings all their bytes
    // to 0 modulo 256. A new row needs its SUM worked out by hand in the same way, or it would
    // test the frame builder against itself.
    return {
        // Device selection: the RX231 (8a02) acknowledges with 46, the others with 06.
        {"SelectDevice_RX231_10_04_38_61_30_32_F1", 5,
         [](BootProtocol& b) {
             // The four characters go out as 38 61 30 32. With 10 04 before them they add up to
             // 10F, so SUM is F1.
             return b.connection.SelectDevice({'8', 'a', '0', '2'});
         },
         Hex("46"), Hex("10 04 38 61 30 32 F1"), 1},
        {"SelectDevice_RX630_10_04_37_35_30_35_1B", 6,
         [](BootProtocol& b) {
             // 10 04 37 35 30 35 adds up to E5, so SUM is 1B.
             return b.connection.SelectDevice({'7', '5', '0', '5'});
         },
         Hex("06"), Hex("10 04 37 35 30 35 1B"), 1},
        {"SelectClockMode_11_01_00_EE", 6,
         [](BootProtocol& b) { return b.connection.SelectClockMode(0); }, Hex("06"),
         Hex("11 01 00 EE"), 1},
        // A refused new bit rate: the port keeps its speed, nothing more is sent.
        {"SelectNewBitRate_3F_07_02_40_05_4C_02_04_02_1F", 6,
         [](BootProtocol& b) { return b.connection.SelectNewBitRate(576, 1356, 4, 2); },
         Hex("BF 24"), Hex("3F 07 02 40 05 4C 02 04 02 1F"), 0},
        {"CheckIdCode_60_10_code_A1", 6,
         [](BootProtocol& b) {
             // SIZE 10 is the 16 code bytes. They and the head add up to 45F, so SUM is A1. On
             // this CPU type 26 is the acknowledgement.
             return b.idCheck.CheckIdCode(
                 {'N', 'V', 'Q', '-', 'D', 'E', 'M', 'O', '-', 'I', 'D', '-', '0', '0', '0', '1'});
         },
         Hex("26"), Hex("60 10 4E 56 51 2D 44 45 4D 4F 2D 49 44 2D 30 30 30 31 A1"), 1},
        {"CheckIdCode_RX231_acknowledges_06", 5,
         [](BootProtocol& b) {
             // The same code and the same frame as in the row before; what differs is the
             // acknowledgement, 06 on CPU type 5.
             return b.idCheck.CheckIdCode(
                 {'N', 'V', 'Q', '-', 'D', 'E', 'M', 'O', '-', 'I', 'D', '-', '0', '0', '0', '1'});
         },
         Hex("06"), Hex("60 10 4E 56 51 2D 44 45 4D 4F 2D 49 44 2D 30 30 30 31 A1"), 1},
        {"EnterProgEraseState_40", 6,
         [](BootProtocol& b) {
             // The method needs somewhere to put the state byte; this row checks the result and
             // not the byte.
             uint8_t s = 0;
             return b.idCheck.EnterProgEraseState(s);
         },
         Hex("26"), Hex("40"), 1},
        {"InquireDevices_20_answer_30_00_D0", 6,
         [](BootProtocol& b) { return Inquire(b, &BI::InquireDevices); }, Hex("30 00 D0"),
         Hex("20"), 1},
        {"InquireClockModes_21", 6,
         [](BootProtocol& b) { return Inquire(b, &BI::InquireClockModes); }, Hex("31 00 CF"),
         Hex("21"), 1},
        {"InquireMultRatios_22", 6,
         [](BootProtocol& b) { return Inquire(b, &BI::InquireMultRatios); }, Hex("32 00 CE"),
         Hex("22"), 1},
        {"InquireFrequencies_23", 6,
         [](BootProtocol& b) { return Inquire(b, &BI::InquireFrequencies); }, Hex("33 00 CD"),
         Hex("23"), 1},
        {"InquireUserBootArea_24", 6,
         [](BootProtocol& b) { return Inquire(b, &BI::InquireUserBootArea); }, Hex("34 00 CC"),
         Hex("24"), 1},
        {"InquireUserArea_25", 6, [](BootProtocol& b) { return Inquire(b, &BI::InquireUserArea); },
         Hex("35 00 CB"), Hex("25"), 1},
        {"InquireProgSize_27", 6, [](BootProtocol& b) { return Inquire(b, &BI::InquireProgSize); },
         Hex("37 00 C9"), Hex("27"), 1},
        {"InquireDataAreaExists_2A", 6,
         [](BootProtocol& b) { return Inquire(b, &BI::InquireDataAreaExists); }, Hex("3A 00 C6"),
         Hex("2A"), 1},
        {"InquireDataArea_2B", 6, [](BootProtocol& b) { return Inquire(b, &BI::InquireDataArea); },
         Hex("3B 00 C5"), Hex("2B"), 1},
        {"InquireBootStatus_4F", 6,
         [](BootProtocol& b) { return Inquire(b, &BI::InquireBootStatus); }, Hex("5F 02 3F 00 60"),
         Hex("4F"), 1},
        {"SelectUserBootProg_42", 6, [](BootProtocol& b) { return b.flash.SelectUserBootProg(); },
         Hex("06"), Hex("42"), 1},
        {"SelectUserProg_43", 6, [](BootProtocol& b) { return b.flash.SelectUserProg(); },
         Hex("06"), Hex("43"), 1},
        {"Program256_end_50_FF_FF_FF_FF_B4", 6,
         [](BootProtocol& b) { return b.flash.Program256(0xFFFFFFFFu, kBlankUnit); }, Hex("06"),
         Hex("50 FF FF FF FF B4"), 1},
        // A unit of all 0xFF still goes out whole: skipping is the write pass's choice.
        {"Program256_blank_unit_262_bytes", 6,
         [](BootProtocol& b) { return b.flash.Program256(0xFFFC0000u, kBlankUnit); }, Hex("06"),
         Hex("50 FF FC 00 00") + Blank256() + Hex("B5"), 1},
        {"SelectErase_48", 6, [](BootProtocol& b) { return b.flash.SelectErase(); }, Hex("06"),
         Hex("48"), 1},
        {"EraseBlock_end_58_01_FF_A8", 6, [](BootProtocol& b) { return b.flash.EraseBlock(0xFF); },
         Hex("06"), Hex("58 01 FF A8"), 1},
        // The bytes already add up to 0 modulo 256: SUM 00.
        {"EraseBlock_58_01_A7_00", 6, [](BootProtocol& b) { return b.flash.EraseBlock(0xA7); },
         Hex("06"), Hex("58 01 A7 00"), 1},
        {"EraseBlockAt_59_04_FF_FF_B8_00_ED", 5,
         [](BootProtocol& b) { return b.flash.EraseBlockAt(0xFFFFB800u); }, Hex("06"),
         Hex("59 04 FF FF B8 00 ED"), 1},
        {"ReadMemory_FF_09_01_FF_FA_00_00_00_00_01_00_FD", 6,
         [](BootProtocol& b) {
             int outLen = 0;
             // SIZE 09 covers the area 01, the address FF FA 00 00 and the length 00 00 01 00. The
             // frame adds up to 303, so SUM is FD.
             const int ok = b.flash.ReadMemory(1, 0xFFFA0000u, outLen, 256);
             // 262 is 5 head bytes, 256 data bytes and the SUM. Data starts at index 5, so the
             // ramp's byte 7F must be found 7F places further on.
             return ok && outLen == 262 && b.exchange.BootRespBuf[5 + 0x7F] == 0x7F ? 1 : 0;
         },
         Hex("52 00 00 01 00") + Ramp256() + Hex("2D"), Hex("FF 09 01 FF FA 00 00 00 00 01 00 FD"),
         1},
        // The answer to the memory read begins 52, not with the request's FF.
        {"ReadMemory_answer_beginning_FF_fails", 6,
         [](BootProtocol& b) {
             int outLen = 0;
             // The answer has the right length and a correct SUM, 80, which leaves its first byte
             // as the reason to fail.
             return b.flash.ReadMemory(1, 0xFFFA0000u, outLen, 256);
         },
         Hex("FF 00 00 01 00") + Ramp256() + Hex("80"), Hex("FF 09 01 FF FA 00 00 00 00 01 00 FD"),
         0},
        {"SumUserBootArea_4A", 6, [](BootProtocol& b) { return Sum(b, &BF::SumUserBootArea); },
         Hex("5A 04 00 01 02 03 9C"), Hex("4A"), 1},
        {"SumUserArea_4B", 6, [](BootProtocol& b) { return Sum(b, &BF::SumUserArea); },
         Hex("5B 00 A5"), Hex("4B"), 1},
        {"SumDataArea_61", 6, [](BootProtocol& b) { return Sum(b, &BF::SumDataArea); },
         Hex("71 00 8F"), Hex("61"), 1},
        {"BlankCheckUserBoot_4C", 6, [](BootProtocol& b) { return b.flash.BlankCheckUserBoot(); },
         Hex("06"), Hex("4C"), 1},
        {"BlankCheckUser_4D", 6, [](BootProtocol& b) { return b.flash.BlankCheckUser(); },
         Hex("06"), Hex("4D"), 1},
        {"ReadLockBit_71_04_01_FE_FF_FF_8E", 6,
         [](BootProtocol& b) {
             // Starts at a value other than the awaited 40, so a status that was never written
             // cannot pass.
             uint8_t status = 0xAA;
             return b.flash.ReadLockBit(0xFFFEFFFFu, status) && status == 0x40 ? 1 : 0;
         },
         Hex("40"), Hex("71 04 01 FE FF FF 8E"), 1},
        {"ProgramLockBit_77_04_01_FE_FF_FF_88", 6,
         [](BootProtocol& b) { return b.flash.ProgramLockBit(0xFFFEFFFFu); }, Hex("06"),
         Hex("77 04 01 FE FF FF 88"), 1},
        {"EnableLockBits_7A", 6, [](BootProtocol& b) { return b.flash.EnableLockBits(); },
         Hex("06"), Hex("7A"), 1},
        {"DisableLockBits_75", 6, [](BootProtocol& b) { return b.flash.DisableLockBits(); },
         Hex("06"), Hex("75"), 1},
        {"SendBootExit_9D", 6, [](BootProtocol& b) { return b.finish.SendBootExit(); }, Hex("9D"),
         Hex("9D"), 1},
        {"CheckRomCrc_9F", 6, [](BootProtocol& b) { return b.finish.CheckRomCrc(); },
         Hex("9F 12 34"), Hex("9F"), 1},
    };
}

class BootFramesTest : public BootLineTest, public ::testing::WithParamInterface<FrameRow> {};

TEST_P(BootFramesTest, SendsTheFrameAndTakesTheAnswer) {
    const FrameRow& row = GetParam();
    UseCpu(row.cpuType);
    // The CRC the CheckRomCrc row compares with, answered high byte first as 12 34. Set for all
    // rows, as the others do not depend on it.
    imageCrc = 0x1234;
    // Set up before the call, which blocks until its answer. The device answers once the full
    // frame length has arrived, so a frame that is too short gets no answer.
    AnswerAfter(static_cast<int>(row.expected.size()), row.answer);
    EXPECT_EQ(row.call(boot), row.result);
    // Compared as hex text so that a failure prints readable bytes.
    EXPECT_EQ(Sent().toHex(' '), row.expected.toHex(' '));
}

INSTANTIATE_TEST_SUITE_P(BootFrames, BootFramesTest, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<FrameRow>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(BootLineTest, NewBitRateSwitchesThePortAndConfirmsAtTheNewSpeed) {
    UseCpu(6);
    // The counts run on over the whole exchange: the first 06 comes after the 10-byte frame, the
    // second after byte 11, the confirmation.
    Script({{10, Hex("06")}, {11, Hex("06")}});
    // 115200 / 100 is 1152, and 12.288 times 100 is cut to 1228.
    const int ok = boot.connection.SelectNewBitRate(BootConnection::BitRateDiv100(115200),
                                                    BootConnection::FreqTimes100(12.288f), 4, 2);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(link.BitRate(), 115200);
    EXPECT_TRUE(link.IsOpen());
    // 115,200 bit/s as 1152 (04 80), 12.288 MHz as 1228 (04 CC); then 06 at the new speed.
    EXPECT_EQ(Sent().toHex(' '), Hex("3F 07 04 80 04 CC 02 04 02 5E 06").toHex(' '));
}

TEST_F(BootLineTest, IdCodeFrameIsMaskedInTheSendTrace) {
    ShowEverything();
    // 19 is 60, SIZE, the 16 code bytes and the SUM.
    AnswerAfter(19, Hex("26"));
    UseCpu(6);
    ASSERT_EQ(boot.idCheck.CheckIdCode(codes.IdCode1), 1);
    const QStringList sent = memo.lines.filter(QRegularExpression("^TX: "));
    // Stops the test if there is no such line, since front on an empty list is undefined.
    ASSERT_EQ(sent.size(), 1);
    // 17 masked bytes, not 16: the SUM is hidden with the code, from which it is computed. Every
    // byte is followed by a space, the last one included.
    EXPECT_EQ(sent.front(), "TX: 60 10 " + QString("** ").repeated(17));
}

}  // namespace

namespace {

// No answer is scripted, so the zeros go unanswered up to the limit of 30. The 55 that follows an
// answered zero must then be missing and the result be 0.
TEST_F(BootLineTest, MatchingWithoutAnAnswerSendsThirtyZerosAndNoConfirmation) {
    EXPECT_EQ(boot.connection.MatchBitRate(), 0);
    EXPECT_EQ(Sent(), QByteArray(30, '\0'));
}

struct StateRow {
    const char* name;
    int32_t cpuType;
    QByteArray answer;
};

class UnacceptedStateTest : public BootLineTest, public ::testing::WithParamInterface<StateRow> {};

// RunIdCheck sends 40 first and goes on to the code if the answer is the one its CPU type accepts.
// Otherwise the 40 must remain the only byte sent.
TEST_P(UnacceptedStateTest, IdCheckFailsWithoutSendingACode) {
    UseCpu(GetParam().cpuType);
    // Without this flag the NG line would not reach the memo.
    log.flags().fDispDebugInfo = 1;
    // For the no_answer row this delivers nothing, and the check has to end by its own time-out.
    AnswerAfter(1, GetParam().answer);
    EXPECT_EQ(boot.idCheck.RunIdCheck(), 0);
    EXPECT_EQ(Sent(), Hex("40"));
    // Compares the whole memo, so a failed state request gives exactly one line.
    EXPECT_EQ(memo.lines, QStringList({"NG: ID コードチェック"}));
}

// 26 is refused on type 5 although type 6 accepts it after 40, so an answer cannot be judged
// without the CPU type.
INSTANTIATE_TEST_SUITE_P(States, UnacceptedStateTest,
                         ::testing::Values(StateRow{"RX231_answers_26", 5, Hex("26")},
                                           StateRow{"RX630_answers_06", 6, Hex("06")},
                                           StateRow{"no_answer", 6, QByteArray()}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
