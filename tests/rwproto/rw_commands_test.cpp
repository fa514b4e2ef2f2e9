// The R/W commands over a real kernel pty against a scripted R/W: the bytes
// of every frame, the answers as the host judges them, and the bounds that
// keep answers from the line inside their buffers.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <functional>
#include <thread>

#include "rwproto/RwLineFixture.h"

namespace {

// One exchange: send issues the command, answer is what the scripted R/W returns so that the
// command can finish, and frame and label are what must show up on the line and in the log. The
// name becomes part of the test's name, so it has to be unique and hold only letters, digits and
// underscores.
struct FrameRow {
    const char* name;
    std::function<int(RwCommands&)> send;
    const char* frame;  // typed from the protocol description
    QByteArray answer;
    const char* label;  // label line of the frame dump; nullptr: none
};

// The command code is the first data byte, so LEN counts it along with its argument and is 02 in
// the PowerValues frame.
const uint8_t kPowerRequest[] = {0x84, 0x00};
// 250 as a word with the low byte first: 0xFA + 0x00 x 256.
const uint8_t kRefPower250[] = {0xFA, 0x00};

// Two bytes for a word, counting up from 1, so 62 words give 1 to 124. With the three echo bytes
// and the seven frame bytes around them that makes an answer of 134 bytes, the 2 x count + 10 that
// a block read expects.
QByteArray EepromData(int words) {
    QByteArray data;
    for (int i = 0; i < words * 2; ++i) data.append(static_cast<char>(i + 1));
    return data;
}

// LEN counts the bytes between itself and ETX. WriteRefPower, for example, carries code 83, block
// FF, start word 29 (41), count 01 and the two bytes of 250: six in all. Reads and writes share
// code 83 and differ in the command letter, 4F or 4E. The dump label depends on the block as well,
// which is why blocks 255, 254 and 0 have rows of their own.
const FrameRow kFrames[] = {
    {"RomVersion", [](RwCommands& rw) { return rw.GetRomVersion(false); },
     "02 00 4F 02 90 00 03 E6 0D", ScriptedRw::Answer('0', Bytes("\x90V01.05.00")),
     "ＲＯＭのバージョン情報"},
    {"ModelName", [](RwCommands& rw) { return rw.GetModelName(false); }, "02 00 4F 01 93 03 E8 0D",
     ScriptedRw::Answer('0', Bytes("\x93NVQ-HX08 ")), "機種名（ModelName）の取得"},
    {"TxOn", [](RwCommands& rw) { return rw.TxOnOffCmd(1); }, "02 00 4E 02 9E 01 03 F4 0D",
     ScriptedRw::Answer('0', Bytes("\x9E\x01")), "TXON_OFF_CMD: "},
    {"EepromInit", [](RwCommands& rw) { return rw.EepromInitCmd(false); },
     "02 00 4E 01 71 03 C5 0D", ScriptedRw::Answer('0', Bytes("\x71")), "EEPROM_INIT_CMD: "},
    {"EepromInitScanMode", [](RwCommands& rw) { return rw.EepromInitCmd(true); },
     "02 00 4E 02 71 01 03 C7 0D", ScriptedRw::Answer('0', Bytes("\x71")), "EEPROM_INIT_CMD: "},
    {"PowerValues",
     [](RwCommands& rw) {
         // Exactly enough for an expected length of 15, because STX, 00 and the status are not
         // copied out.
         uint8_t answer[12];
         uint32_t expected = 15;
         return rw.PassThroughCmd('O', kPowerRequest, answer, expected);
     },
     "02 00 4F 02 84 00 03 DA 0D",
     ScriptedRw::Answer('0', Bytes("\x84\x00\xB4\x00\xFA\x00\x00\x00")), "PassThroughCmd: "},
    {"WriteRefPower", [](RwCommands& rw) { return rw.WriteEepromBlock(255, 41, 1, kRefPower250); },
     "02 00 4E 06 83 FF 29 01 FA 00 03 FF 0D", ScriptedRw::Answer('0', Bytes("\x83")),
     "EEPROM_ALLDATA TX: "},
    {"ReadAllData",
     [](RwCommands& rw) {
         // 62 words of two bytes. A smaller buffer would make the call return 0 before anything is
         // sent.
         uint8_t out[124];
         return rw.ReadEepromBlock(255, 1, 62, out);
     },
     "02 00 4F 04 83 FF 01 3E 03 19 0D",
     ScriptedRw::Answer('0', Bytes("\x83\x01\x3E") + EepromData(62)), "Read All EEPROM RX: "},
    {"ReadFactoryData",
     [](RwCommands& rw) {
         uint8_t out[124];
         return rw.ReadEepromBlock(254, 1, 62, out);
     },
     "02 00 4F 04 83 FE 01 3E 03 18 0D",
     ScriptedRw::Answer('0', Bytes("\x83\x01\x3E") + EepromData(62)),
     "Read Factory Init Data RX: "},
    {"WriteBlock0",
     [](RwCommands& rw) {
         const uint8_t words[4] = {0x11, 0x22, 0x33, 0x44};
         return rw.WriteEepromBlock(0, 1, 2, words);
     },
     "02 00 4E 08 83 00 01 02 11 22 33 44 03 8B 0D", ScriptedRw::Answer('0', Bytes("\x83")),
     "EEPROM_RDWR_CMD TX: "},
};

// GoogleTest builds a new fixture for each row, so queued replies and log lines do not carry over
// from one command to the next.
class FrameTest : public RwLineFixture, public ::testing::WithParamInterface<FrameRow> {};

TEST_P(FrameTest, SendsTheFrameByteForByteWithItsDump) {
    const FrameRow& row = GetParam();
    ShowEverything();
    // The reply has to be queued before the command goes out: send blocks this thread until the
    // answer is in or the wait ends, and a frame that finds the queue empty stays unanswered.
    device.answer(row.answer);
    EXPECT_EQ(row.send(rw), 1);
    // Fatal, because front() on an empty list is undefined.
    ASSERT_EQ(device.requests().size(), 1);
    EXPECT_EQ(device.requests().front().toHex(' ').toUpper(), QByteArray(row.frame));

    // Label line, the frame as a hex byte list, then the send trace.
    const QString list = QString::fromLatin1(row.frame) + ' ';
    // indexOf compares whole lines, so the trace line, which holds the same bytes behind "TX: ",
    // is not found in place of the dump. The result must be at least 1: -1 means no dump, and 0
    // would leave no room for the label line before it.
    const int at = memo.lines.indexOf(list);
    ASSERT_GE(at, 1) << memo.joined().toStdString();
    EXPECT_EQ(memo.lines[at - 1], QString::fromUtf8(row.label));
    EXPECT_EQ(memo.lines.value(at + 1), "TX: " + list);
}

INSTANTIATE_TEST_SUITE_P(RwFrames, FrameTest, ::testing::ValuesIn(kFrames),
                         [](const auto& info) { return std::string(info.param.name); });

// The code has to reach the line in clear but stay out of the log in each form it could take
// there: as text, as hex bytes, and through the SUM, which is computed from it.
TEST_F(RwLineFixture, ProgramModeFrameCarriesTheCodeThatNoLogLineShows) {
    ShowEverything();
    device.answer(ScriptedRw::Answer('0', Bytes("\x9B")));
    EXPECT_EQ(rw.SetProgMode(), 1);
    ASSERT_EQ(device.requests().size(), 1);
    // "271828182" is the demo code; the SUM is CF.
    EXPECT_EQ(device.requests().front().toHex(' ').toUpper(),
              "02 00 4E 0A 9B 32 37 31 38 32 38 31 38 32 03 CF 0D");

    // Eleven bytes are masked: the nine of the code, then ETX and SUM. LEN stays readable as 0A,
    // the command code plus nine.
    const QString masked = "02 00 4E 0A 9B ** ** ** ** ** ** ** ** ** ** ** 0D ";
    EXPECT_EQ(memo.lines.count("ST_PROG_MODE: "), 1);
    EXPECT_EQ(memo.lines.count(masked), 1);
    EXPECT_EQ(memo.lines.count("TX: " + masked), 1);
    EXPECT_TRUE(memo.lines.contains("ACK Recieve"));
    const QString all = memo.joined();
    EXPECT_FALSE(all.contains("271828182"));
    EXPECT_FALSE(all.contains("32 37 31 38 32 38 31 38 32"));
    EXPECT_FALSE(all.contains("03 CF"));
    EXPECT_EQ(link.BitRate(), 19200);
}

// The answer to the program-mode command counts for nothing in its result,
// but it is kept: a refusal by the R/W's firmware (a wrong code) tells the
// update why no boot program answers after it. Bytes that are no R/W
// answer refuse nothing.
TEST_F(RwLineFixture, TheProgramModeAnswerIsKept) {
    using Answer = RwCommands::ProgModeAnswer;
    // One reply to the program-mode command and the judgement that progModeAnswer() must report
    // after it.
    struct Row {
        const char* name;
        QByteArray reply;  // empty: silence
        Answer kept;
    };
    // Status '0' acknowledges and '2' refuses. The garbage row passes its length explicitly, since
    // it starts with a NUL and would otherwise end up empty.
    const Row rows[] = {
        {"acknowledged", ScriptedRw::Answer('0', Bytes("\x9B")), Answer::Acknowledged},
        {"refused", ScriptedRw::Answer('2', Bytes("\x9B")), Answer::Refused},
        {"garbage", QByteArray("\x00\xFF\x31\x00\xFF\x00", 6), Answer::None},
        {"silent", QByteArray(), Answer::None},
    };
    // The rows share one RwCommands, so their order matters: "garbage" follows "refused" and gives
    // None only if SetProgMode drops the judgement of the call before. The result stays 1
    // throughout, whatever was answered.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (!row.reply.isEmpty()) device.answer(row.reply);
        EXPECT_EQ(rw.SetProgMode(), 1);
        EXPECT_EQ(rw.progModeAnswer(), row.kept);
    }
}

// With fDispTxInfo set, the ROM version frame is dumped without its label line and without the
// "TX: " trace, while the model name and transmitter frames leave no line. Comparing the whole
// list catches an additional line as well as a missing one.
TEST_F(RwLineFixture, OnlyTheRomVersionDumpShowsWithoutTheDebugDisplay) {
    log.flags().fDispTxInfo = 1;
    device.answer(ScriptedRw::Answer('0', Bytes("\x90V01.05.00")));
    device.answer(ScriptedRw::Answer('0', Bytes("\x93NVQ-HX08 ")));
    device.answer(ScriptedRw::Answer('0', Bytes("\x9E\x01")));
    ASSERT_EQ(rw.GetRomVersion(false), 1);
    ASSERT_EQ(rw.GetModelName(false), 1);
    ASSERT_EQ(rw.TxOnOffCmd(1), 1);
    EXPECT_EQ(memo.lines, QStringList{"02 00 4F 02 90 00 03 E6 0D "});
}

// The answer serves twice: as it stands for the ROM version, and with its code byte replaced for
// the model name.
struct TextRow {
    const char* name;
    QByteArray answer;
    const char* text;  // RomVersion as text
};

// A full answer has 17 bytes: seven of frame, the code and nine of text. In the NUL row the
// literal is split after \0, because \05 would be read as a single octal escape. In the Shift-JIS
// row the nine bytes are three two-byte characters and three single ones, so the text is six
// characters long.
const TextRow kRomVersions[] = {
    {"Carried", ScriptedRw::Answer('0', Bytes("\x90V01.05.00")), "V01.05.00"},
    // The readers take any answer of the right length; the status is not theirs to judge.
    {"RefusedStatusStillAVersion", ScriptedRw::Answer('1', Bytes("\x90V02.00.01")), "V02.00.01"},
    // A NUL at answer position 9 ends the text after four characters.
    {"NulEndsTheText",
     ScriptedRw::Answer('0', Bytes("\x90V01.\0"
                                   "5.00")),
     "V01."},
    {"ShiftJis", ScriptedRw::Answer('0', Bytes("\x90\x83\x65\x83\x58\x83\x67V1 ")), "テストV1 "},
};

class RomVersionTest : public RwLineFixture, public ::testing::WithParamInterface<TextRow> {};

// Positions count from STX as 0, which puts the code at 4 and the text at 5 to 13.
TEST_P(RomVersionTest, TakesNineCharactersFromPositionFive) {
    const TextRow& row = GetParam();
    device.answer(row.answer);
    ASSERT_EQ(rw.GetRomVersion(true), 1);
    EXPECT_EQ(rw.RomVersionText(), QString::fromUtf8(row.text));
    // The field has a tenth byte for the terminator, which must be there even when the nine before
    // it are full.
    EXPECT_EQ(rw.RomVersion[9], '\0');
    EXPECT_EQ(memo.lines, QStringList{"ROM Version : " + QString::fromUtf8(row.text)});

    // The model name has the same shape.
    QByteArray model = row.answer;
    // Only the code byte changes. The SUM is still the one computed for 0x90, so this half of the
    // test also depends on GetModelName taking an answer with such a SUM.
    model[4] = '\x93';
    device.answer(model);
    ASSERT_EQ(rw.GetModelName(true), 1);
    EXPECT_EQ(rw.ModelNameText(), QString::fromUtf8(row.text));
    EXPECT_EQ(memo.lines.last(), "Module : " + QString::fromUtf8(row.text));
}

INSTANTIATE_TEST_SUITE_P(RwAnswers, RomVersionTest, ::testing::ValuesIn(kRomVersions),
                         [](const auto& info) { return std::string(info.param.name); });

// Unlike GetRomVersion, GetModelName leaves no "Time Over" line when its answer does not come in
// full. The debug display stays on, so the missing line cannot be put down to a flag; only the
// frame dumps are turned off.
TEST_F(RwLineFixture, ShortModelNameAnswerIsNotTakenAndLogsNothing) {
    ShowEverything();
    memo.clear();
    log.flags().fDispTxInfo = 0;
    // The full answer has 17 bytes, so this cuts off the CR.
    device.answer(ScriptedRw::Answer('0', Bytes("\x93NVQ-HX08 ")).left(16));
    // A copy, to show that a failed read keeps the name from before.
    const auto before = rw.ModelName;
    EXPECT_EQ(rw.GetModelName(true), 0);
    EXPECT_EQ(rw.ModelName, before);
    EXPECT_FALSE(memo.joined().contains("Module"));
    EXPECT_FALSE(memo.joined().contains("Time Over"));
}

// An answer with LEN 8 has 15 bytes. The first three are judged and dropped, the other 12, from
// LEN to CR, go to the buffer, and expected is rewritten from 15 to 12. The buffer is four bytes
// longer than that, and its 0xEE filling shows that the copy stops in time.
TEST_F(RwLineFixture, PassThroughCopiesTheAnswerAfterItsHeadAndNoFurther) {
    device.answer(ScriptedRw::Answer('0', Bytes("\x84\x00\xB4\x00\xFA\x00\x77\x88")));
    std::array<uint8_t, 16> answer;
    answer.fill(0xEE);
    uint32_t expected = 15;
    ASSERT_EQ(rw.PassThroughCmd('O', kPowerRequest, answer, expected), 1);
    EXPECT_EQ(expected, 12u);
    const std::array<uint8_t, 16> want = {0x08, 0x84, 0x00, 0xB4, 0x00, 0xFA, 0x00, 0x77,
                                          0x88, 0x03, 0x6E, 0x0D, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(answer, want);
}

// A refusal is recognised from the first three bytes. The remaining 12 are neither copied nor
// discarded, and expected keeps the value it came with, so a caller must not read it as a count of
// copied bytes after a 0.
TEST_F(RwLineFixture, RefusedPassThroughLeavesTheRestInTheRing) {
    device.answer(ScriptedRw::Answer('2', Bytes("\x84\x00\xB4\x00\xFA\x00\x77\x88")));
    std::array<uint8_t, 12> answer;
    answer.fill(0xEE);
    uint32_t expected = 15;
    EXPECT_EQ(rw.PassThroughCmd('O', kPowerRequest, answer, expected), 0);
    EXPECT_EQ(expected, 15u);
    EXPECT_EQ(link.RxCount(), 12u);
    EXPECT_EQ(answer[0], 0xEE);
}

// The bounds are checked before sending, so a call that cannot be completed must not reach the R/W
// at all. Each row breaks one limit and keeps the others.
TEST_F(RwLineFixture, CountsThatDoNotFitTheBuffersSendNothing) {
    std::array<uint8_t, 12> answer{};
    std::array<uint8_t, 124> words{};
    // One byte more than the 255 that LEN can express.
    const std::vector<uint8_t> tooMuchData(256, 0x41);
    struct Row {
        const char* name;
        std::function<int()> call;
    };
    const Row rows[] = {
        {"expected beyond the answer buffer",
         [&] {
             // 16 less the three head bytes leaves 13, one more than the buffer holds. The
             // variable is local to the call because PassThroughCmd takes it by reference and may
             // change it.
             uint32_t expected = 16;
             return rw.PassThroughCmd('O', kPowerRequest, answer, expected);
         }},
        {"expected shorter than the answer head",
         [&] {
             // Less than the three head bytes, so subtracting them would go below zero in an
             // unsigned count.
             uint32_t expected = 2;
             return rw.PassThroughCmd('O', kPowerRequest, answer, expected);
         }},
        {"more data than LEN carries",
         [&] {
             // Fits the answer buffer exactly, which leaves the request data as the only reason to
             // refuse.
             uint32_t expected = 15;
             return rw.PassThroughCmd('O', tooMuchData, answer, expected);
         }},
        {"read into a buffer shorter than 2 x count",
         [&] { return rw.ReadEepromBlock(255, 1, 63, words); }},
        {"write with fewer data than 2 x count",
         [&] { return rw.WriteEepromBlock(255, 1, 63, words); }},
        {"write of more words than a frame carries",
         [&] { return rw.WriteEepromBlock(255, 1, 126, std::vector<uint8_t>(252)); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.call(), 0);
    }
    // The R/W reads on its own thread, so a frame sent by mistake could arrive a little later than
    // the call returns. One wait after the loop covers the rows together.
    EXPECT_FALSE(device.waitForRequests(1, 200));
}

// The largest write that fits: four bytes of code, block, start word and count plus 250 of data
// make LEN 254. One word more would need 256, beyond what LEN can hold.
TEST_F(RwLineFixture, LongestWriteFrameGoesOutWhole) {
    // 125 words: LEN 254, a frame of 261 bytes.
    std::vector<uint8_t> words(250, 0x5A);
    device.answer(ScriptedRw::Answer('0', Bytes("\x83")));
    EXPECT_EQ(rw.WriteEepromBlock(3, 1, 125, words), 1);
    ASSERT_EQ(device.requests().size(), 1);
    const QByteArray frame = device.requests().front();
    EXPECT_EQ(frame.size(), 261);
    EXPECT_EQ(frame.left(8).toHex(' ').toUpper(), "02 00 4E FE 83 03 01 7D");
    // The data sum to 250 x 0x5A, which is E4 modulo 256. The bytes before them add 52 and ETX
    // adds 03, giving 39.
    EXPECT_EQ(frame.right(2).toHex(' ').toUpper(), "39 0D");
}

// An answer that a read of two words from word 1 of block 0 must turn down.
struct EchoRow {
    const char* name;
    QByteArray answer;
};

// The matching echo is 83 01 02: code, start word and count. The block number is not echoed. The
// first three rows alter one echo byte each, the fourth has the right echo but a refusing status,
// and the last is cut to 13 of its 14 bytes.
const EchoRow kWrongEchoes[] = {
    {"StartWord", ScriptedRw::Answer('0', Bytes("\x83\x02\x02\x10\x20\x30\x40"))},
    {"Count", ScriptedRw::Answer('0', Bytes("\x83\x01\x03\x10\x20\x30\x40"))},
    {"Code", ScriptedRw::Answer('0', Bytes("\x84\x01\x02\x10\x20\x30\x40"))},
    {"Refused", ScriptedRw::Answer('1', Bytes("\x83\x01\x02\x10\x20\x30\x40"))},
    // One byte short of 2 x count + 10.
    {"Short", ScriptedRw::Answer('0', Bytes("\x83\x01\x02\x10\x20\x30\x40")).left(13)},
};

class WrongEchoTest : public RwLineFixture, public ::testing::WithParamInterface<EchoRow> {};

// Nothing may be copied until the whole answer has been judged, so that a caller never finds half
// a block in its buffer.
TEST_P(WrongEchoTest, LeavesTheOutputBufferAsItWas) {
    device.answer(GetParam().answer);
    std::array<uint8_t, 6> out;
    out.fill(0xEE);
    EXPECT_EQ(rw.ReadEepromBlock(0, 1, 2, out), 0);
    EXPECT_EQ(out, (std::array<uint8_t, 6>{0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
}

INSTANTIATE_TEST_SUITE_P(RwEeprom, WrongEchoTest, ::testing::ValuesIn(kWrongEchoes),
                         [](const auto& info) { return std::string(info.param.name); });

// The buffer has room for three words but two are asked for, so the last two bytes must keep their
// filling.
TEST_F(RwLineFixture, ReadEepromBlockTakesExactlyTwiceCountBytes) {
    device.answer(ScriptedRw::Answer('0', Bytes("\x83\x01\x02\x10\x20\x30\x40")));
    std::array<uint8_t, 6> out;
    out.fill(0xEE);
    EXPECT_EQ(rw.ReadEepromBlock(0, 1, 2, out), 1);
    EXPECT_EQ(out, (std::array<uint8_t, 6>{0x10, 0x20, 0x30, 0x40, 0xEE, 0xEE}));
}

// A line that hangs up fails the write; the error reaches the caller without
// the access code in it, and the program mode still leaves 19,200 bit/s.
TEST(RwWriteError, ReachesTheCallerExceptForTheProbe) {
    PtyPair pty;
    MemoLines memo;
    Log log{&memo};
    log.flags() = {1, 1, 1};
    SerialLink link{log};
    const AccessCodes codes = AccessCodes::Demo();
    RwCommands rw{link, log, codes};
    // Opens at 57600 so that the 19200 checked at the end can only come from SetProgMode.
    ASSERT_EQ(link.OpenPort(PtyLine(pty.slavePath(), 57600)), 1);
    pty.hangUp();

    // The probe turns the write error into a plain 0, while the other commands let it through.
    EXPECT_EQ(rw.ProbeRomVersion(), 0);
    EXPECT_THROW(rw.GetRomVersion(true), PortWriteError);
    // Written out instead of using EXPECT_THROW because the message of the exception has to be
    // examined too.
    try {
        rw.SetProgMode();
        ADD_FAILURE() << "the write to a hung-up line succeeded";
    } catch (const PortWriteError& error) {
        EXPECT_EQ(QString::fromLocal8Bit(error.what()).contains("271828182"), false);
    }
    // The rate must change even though the exception cut the command short.
    EXPECT_EQ(link.BitRate(), 19200);
    EXPECT_FALSE(memo.joined().contains("271828182"));
}

// The port is never opened here, so the probe has to notice that by itself and return 0 without an
// exception.
TEST(RwClosedPort, ProbeSendsNothingAndAnswersAtOnce) {
    MemoLines memo;
    Log log{&memo};
    SerialLink link{log};
    const AccessCodes codes = AccessCodes::Demo();
    RwCommands rw{link, log, codes};
    // With every debug line on: a frame sent or a wait that ran out would
    // show.
    log.flags() = {1, 1, 1};
    EXPECT_EQ(rw.ProbeRomVersion(), 0);
    EXPECT_TRUE(memo.lines.isEmpty()) << memo.joined().toStdString();
}

}  // namespace

namespace {

// The first byte of an answer that came too late reaches the port after the
// host gave up; the next exchange must not take it for the start of its own
// answer, even when nothing let the port deliver it in between.
TEST_F(RwLineFixture, LateByteAfterATimeOutDoesNotShiftTheNextAnswer) {
    ShowEverything();
    // The host gives up after about a second, so a delay of 1100 ms puts the byte just behind the
    // time-out.
    device.answer(Bytes("\x02"), 1100);
    device.answer(ScriptedRw::Answer('0', Bytes("\x90V01.05.00")));
    EXPECT_EQ(rw.GetRomVersion(false), 0);
    EXPECT_TRUE(memo.lines.contains("Time Over(10)"));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // the byte is in, undelivered
    // If the stray 02 counted as the start of this answer, everything would sit one place further
    // on: position 5 would hold the code 90 instead of 'V', and the last character of the version
    // would be lost.
    ASSERT_EQ(rw.GetRomVersion(false), 1);
    EXPECT_EQ(rw.RomVersionText(), "V01.05.00");
}

}  // namespace
