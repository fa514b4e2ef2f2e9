// The exchange layer's waits over a real tty: answers read by their expected
// length, error answers, wrong SUMs and lengths from the line that must never
// reach past the buffer the answer lands in, and why each wait failed.
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "BootLineFixture.h"
#include "serial/CheckTimeOut.h"

namespace {

using std::chrono::milliseconds;

// Long enough never to be reached when the answer is complete.
constexpr milliseconds kLongWait{5000};
// For the cases that must run into their time-out.
constexpr milliseconds kShortWait{300};

// The time-out clock stands still while one lives: a wait then ends only by
// its answer, so one that returns shows that it did not wait for its time.
class FrozenClock {
  public:
    FrozenClock() {
        SetTickSource([] { return 0u; });
    }
    // The tick source is shared by the whole process, so it has to be given up here: a later test
    // that must run into kShortWait would otherwise wait on a clock that never moves.
    ~FrozenClock() { SetTickSource({}); }
    // A copy's destructor would clear the source while the first object still counts on it.
    FrozenClock(const FrozenClock&) = delete;
    FrozenClock& operator=(const FrozenClock&) = delete;
};

class BootExchangeTest : public BootLineTest {
  protected:
    // The two flags are cleared after ShowEverything, which would otherwise turn them on again.
    // Without the traces of received and sent bytes a test can expect an empty memo.
    void SetUp() override {
        BootLineTest::SetUp();
        ShowEverything();
        log.flags().fDispRecInfo = 0;
        log.flags().fDispTxInfo = 0;
    }
    // The bytes are on the line before the wait begins. That suits the Wait calls made directly;
    // an exchange through SendBootCommand drops earlier bytes and needs AnswerAfter instead.
    void Deliver(const QByteArray& bytes) { pty->write(bytes); }
    // Returns at once; the timer fires while the following wait lets Qt events run. The bytes are
    // captured by value because the caller's temporary is gone by then.
    void DeliverLater(int ms, const QByteArray& bytes) {
        QTimer::singleShot(ms, &link, [this, bytes] { pty->write(bytes); });
    }
    // A data answer RESP, SIZE, DATA, SUM with a correct SUM (SUM computed here,
    // independently of the layer: the bytes must add up to 0).
    static QByteArray DataAnswer(uint8_t resp, int size) {
        QByteArray answer;
        answer.append(static_cast<char>(resp));
        answer.append(static_cast<char>(size));
        // Steps of 7 cut to a byte give 01, 08, 0F and so on, with no repeat within 256 bytes, so
        // a lost or shifted byte shows in a comparison.
        for (int i = 0; i < size; ++i) answer.append(static_cast<char>(i * 7 + 1));
        int total = 0;
        // The cast matters where char is signed: bytes from 80 up would otherwise count as
        // negative.
        for (char c : answer) total += static_cast<uint8_t>(c);
        // For RESP 30 and size 0 the total is 48, so SUM is 208, D0. The outer remainder turns 256
        // into 0 when the total is already a multiple of 256.
        answer.append(static_cast<char>((256 - total % 256) % 256));
        return answer;
    }
    QStringList ErrorLines() const { return memo.lines.filter("エラーコード"); }
};

struct AckRow {
    // Becomes part of the test's name, so it may hold letters, digits and underscores and must be
    // unique in its suite.
    const char* name;
    QByteArray answer;
    int result;
    QStringList logged;
    BootReason::Kind kind;
    const char* reason;  // the reason's text
};

class WaitBootAckTest : public BootExchangeTest, public ::testing::WithParamInterface<AckRow> {};

TEST_P(WaitBootAckTest, ReadsTheAckOrTheErrorCode) {
    const AckRow& row = GetParam();
    Deliver(row.answer);
    // The short wait serves all rows because two of them end by time-out, and its 300 ms appears
    // in their reason text.
    EXPECT_EQ(boot.exchange.WaitBootAck(0x06, kShortWait), row.result);
    EXPECT_EQ(ErrorLines(), row.logged);
    EXPECT_EQ(boot.exchange.lastReason().kind, row.kind);
    EXPECT_EQ(boot.exchange.lastReason().Text(), QLatin1String(row.reason));
}

// A first byte other than 06 is taken as the head of an error answer, here 90 or C3, and the next
// byte as its code, logged as two hex digits. A head without a code is still an ErrorAnswer, while
// silence is NoAnswer.
INSTANTIATE_TEST_SUITE_P(
    Answers, WaitBootAckTest,
    ::testing::Values(
        AckRow{"ack_06", Hex("06"), 1, {}, BootReason::Kind::None, "answered as awaited"},
        AckRow{"error_90_21",
               Hex("90 21"),
               0,
               {"エラーコード: 21"},
               BootReason::Kind::ErrorAnswer,
               "the error answer 90 21 (want 06)"},
        AckRow{"error_C3_0A",
               Hex("C3 0A"),
               0,
               {"エラーコード: 0A"},
               BootReason::Kind::ErrorAnswer,
               "the error answer C3 0A (want 06)"},
        // The error code never came: no line.
        AckRow{"error_without_code_90",
               Hex("90"),
               0,
               {},
               BootReason::Kind::ErrorAnswer,
               "the answer 90 (want 06), and no error code after it in 300 ms"},
        AckRow{"silence", QByteArray(), 0, {}, BootReason::Kind::NoAnswer, "no answer in 300 ms"}),
    [](const auto& info) { return std::string(info.param.name); });

// The flag governs the log line and not the result: 90 21 still makes the wait return 0.
TEST_F(BootExchangeTest, ErrorCodeIsADebugLineOnly) {
    log.flags().fDispDebugInfo = 0;
    Deliver(Hex("90 21"));
    EXPECT_EQ(boot.exchange.WaitBootAck(0x06, kShortWait), 0);
    EXPECT_TRUE(memo.lines.isEmpty());
}

TEST_F(BootExchangeTest, AckIsTakenAsSoonAsItArrives) {
    const FrozenClock frozen;
    // Qt's timer runs on its own clock, so the frozen tick source does not hold it back. A wait
    // that overlooked the ack would hang here instead of failing.
    DeliverLater(100, Hex("06"));
    EXPECT_EQ(boot.exchange.WaitBootAck(0x06, kLongWait), 1);
}

// Answers of every length class, the body arriving after the head.
struct LengthRow {
    const char* name;
    int size;
};

class WaitBootResponseLengthTest : public BootExchangeTest,
                                   public ::testing::WithParamInterface<LengthRow> {};

// The wait has to work out the full length from the two head bytes and then stay for the rest:
// SIZE 7F means 127 + 3 = 130 bytes, FF means 258. With size 0 the late part is the SUM alone.
TEST_P(WaitBootResponseLengthTest, ReadsTheWholeAnswerBySize) {
    const QByteArray answer = DataAnswer(0x30, GetParam().size);
    Deliver(answer.left(2));
    DeliverLater(100, answer.mid(2));
    std::array<uint8_t, kMaxDataAnswer> buffer{};
    int outLen = -1;
    EXPECT_EQ(boot.exchange.WaitBootResponse(0x30, kLongWait, outLen, buffer), 1);
    // Must stop the test on a mismatch: the next line uses outLen as a length, and QByteArray
    // takes a negative one as a request to look for a terminating zero.
    ASSERT_EQ(outLen, GetParam().size + 3);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(buffer.data()), outLen), answer);
    EXPECT_EQ(link.RxCount(), 0u);
}

// 7F and 80 lie on either side of the signed char limit; a SIZE read as signed would turn 80 into
// -128 and FF into -1.
INSTANTIATE_TEST_SUITE_P(Sizes, WaitBootResponseLengthTest,
                         ::testing::Values(LengthRow{"size_0", 0}, LengthRow{"size_7F", 0x7F},
                                           LengthRow{"size_80", 0x80}, LengthRow{"size_FF", 0xFF}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BootExchangeTest, DataAnswerSize0IsThreeBytes) {
    Deliver(Hex("30 00 D0"));
    std::array<uint8_t, kMaxDataAnswer> buffer{};
    int outLen = -1;
    EXPECT_EQ(boot.exchange.WaitBootResponse(0x30, kLongWait, outLen, buffer), 1);
    EXPECT_EQ(outLen, 3);
}

TEST_F(BootExchangeTest, WrongSumFailsAndConsumesTheAnswer) {
    QByteArray answer = DataAnswer(0x35, 9);
    // For RESP 35 and nine data bytes the correct SUM is BD, so BE goes out.
    answer[answer.size() - 1] = static_cast<char>(answer.back() + 1);
    Deliver(answer);
    std::array<uint8_t, kMaxDataAnswer> buffer{};
    int outLen = -1;
    EXPECT_EQ(boot.exchange.WaitBootResponse(0x35, kLongWait, outLen, buffer), 0);
    // Unlike a refused or short answer, one with a wrong SUM is read to its end: outLen is set to
    // 9 + 3 = 12 and the bytes are in the buffer, although the result is 0.
    EXPECT_EQ(outLen, 12);
    EXPECT_EQ(link.RxCount(), 0u);
    const BootReason& reason = boot.exchange.lastReason();
    EXPECT_EQ(reason.kind, BootReason::Kind::BadSum);
    EXPECT_EQ(reason.got, uint32_t{buffer[11]});
    // The SUM sent was one too high, so got is BE and want BD. The mask keeps the expectation in a
    // byte should got ever be 00.
    EXPECT_EQ(reason.want, (reason.got - 1) & 0xFF);
}

TEST_F(BootExchangeTest, WrongFirstByteFailsAtOnceAndLeavesTheBytes) {
    // An error answer to an inquiry: A0 + code instead of RESP 30.
    Deliver(Hex("A0 80"));
    std::array<uint8_t, kMaxDataAnswer> buffer{};
    int outLen = -1;
    const FrozenClock frozen;
    EXPECT_EQ(boot.exchange.WaitBootResponse(0x30, kLongWait, outLen, buffer), 0);
    EXPECT_EQ(outLen, -1);
    // Both bytes are still in the ring, so the first was looked at without being taken, and the
    // code 80 after it was neither read nor logged.
    EXPECT_EQ(link.RxCount(), 2u);
    EXPECT_TRUE(ErrorLines().isEmpty());
    EXPECT_EQ(boot.exchange.lastReason().Text(), "an answer that starts with A0 (want 30)");
}

TEST_F(BootExchangeTest, ShortAnswerTimesOut) {
    // SIZE 5 promises 8 bytes and 6 arrive: the head and four data bytes. The clock has to run
    // here, since the time-out is the only end to this wait.
    Deliver(DataAnswer(0x30, 5).left(6));
    std::array<uint8_t, kMaxDataAnswer> buffer{};
    int outLen = -1;
    EXPECT_EQ(boot.exchange.WaitBootResponse(0x30, kShortWait, outLen, buffer), 0);
    EXPECT_EQ(outLen, -1);
    EXPECT_EQ(boot.exchange.lastReason().Text(), "an answer cut short: 6 of 8 bytes in 300 ms");
}

TEST_F(BootExchangeTest, AnswerLongerThanTheCallersBufferIsRefusedNotWritten) {
    // The caller's buffer of 8 bytes sits between guard bytes.
    std::array<uint8_t, 8 + 2 * 16> storage{};
    storage.fill(0xA5);
    // Bytes 16 to 23 of the 40 are the caller's; the 16 on each side catch a write before or past
    // them.
    const std::span<uint8_t> buffer(storage.data() + 16, 8);
    Deliver(DataAnswer(0x30, 10));
    int outLen = -1;
    const FrozenClock frozen;
    EXPECT_EQ(boot.exchange.WaitBootResponse(0x30, kLongWait, outLen, buffer), 0);
    // Covers the middle too: of the 13 bytes not even the 8 that would fit may be written.
    EXPECT_TRUE(std::all_of(storage.begin(), storage.end(), [](uint8_t b) { return b == 0xA5; }));
    EXPECT_EQ(outLen, -1);
    EXPECT_EQ(boot.exchange.lastReason().Text(),
              "an answer of 13 bytes, longer than the 8 it may have");
}

struct ReadRow {
    const char* name;
    QByteArray head;  // 52 and SIZE
    int result;
    const char* reason;  // the reason's text
};

class WaitReadResponseTest : public BootExchangeTest,
                             public ::testing::WithParamInterface<ReadRow> {};

TEST_P(WaitReadResponseTest, SizeIsBoundedByBootRespBuf) {
    const ReadRow& row = GetParam();
    // A known pattern, so that the refused rows can show that nothing was stored.
    boot.exchange.BootRespBuf.fill(0xA5);
    // As much as BootRespBuf holds, and more: SUM correct for the 1,274-byte answer.
    QByteArray answer = row.head + QByteArray(1274, '\x01');
    // The total includes the row's own head, so a wrong first byte is not also a wrong SUM.
    int total = 0;
    for (char c : answer) total += static_cast<uint8_t>(c);
    answer.append(static_cast<char>((256 - total % 256) % 256));
    // With 64 bytes beyond the 1,280, an oversized read would find data to overrun the buffer
    // with. In the accepted row they must stay out of outLen.
    answer.append(QByteArray(64, '\x02'));
    Deliver(answer);
    int outLen = -1;
    const FrozenClock frozen;
    EXPECT_EQ(boot.exchange.WaitReadResponse(0x52, kLongWait, outLen), row.result);
    EXPECT_EQ(boot.exchange.lastReason().Text(), QLatin1String(row.reason));
    if (row.result == 1) {
        EXPECT_EQ(outLen, 1280);
        // Data fills 5 to 1278 and the SUM is at 1279, so this is the last data byte.
        EXPECT_EQ(boot.exchange.BootRespBuf[1278], 0x01);
    } else {
        EXPECT_EQ(outLen, -1);
        EXPECT_TRUE(std::all_of(boot.exchange.BootRespBuf.begin(), boot.exchange.BootRespBuf.end(),
                                [](uint8_t b) { return b == 0xA5; }));
    }
}

// The length is SIZE, high byte first, plus 6 for head and SUM: 04 FA is 1274, giving 1280. For
// FFFFFFFF the addition would wrap to 5 in 32 bits and pass the limit, so the reported length
// stops at 4294967295. For 80000000 it would be negative as a signed int.
INSTANTIATE_TEST_SUITE_P(
    Sizes, WaitReadResponseTest,
    ::testing::Values(ReadRow{"size_1274_fills_the_buffer", Hex("52 00 00 04 FA"), 1,
                              "answered as awaited"},
                      ReadRow{"size_1275", Hex("52 00 00 04 FB"), 0,
                              "an answer of 1281 bytes, longer than the 1280 it may have"},
                      ReadRow{"size_FFFFFFFF", Hex("52 FF FF FF FF"), 0,
                              "an answer of 4294967295 bytes, longer than the 1280 it "
                              "may have"},
                      ReadRow{"size_80000000", Hex("52 80 00 00 00"), 0,
                              "an answer of 2147483654 bytes, longer than the 1280 it "
                              "may have"},
                      ReadRow{"wrong_first_byte", Hex("FF 00 00 04 FA"), 0,
                              "an answer that starts with FF (want 52)"}),
    [](const auto& info) { return std::string(info.param.name); });

struct LockRow {
    const char* name;
    QByteArray answer;
    int result;
    // What the caller's variable must hold afterwards, on failure too.
    uint8_t status;
    QStringList logged;
};

class WaitLockStatusTest : public BootExchangeTest,
                           public ::testing::WithParamInterface<LockRow> {};

TEST_P(WaitLockStatusTest, ReadsTheStatusOrTheErrorCode) {
    const LockRow& row = GetParam();
    Deliver(row.answer);
    // A value found in none of the answers, so the silent row can prove that status was left
    // alone.
    uint8_t status = 0x99;
    EXPECT_EQ(boot.exchange.WaitLockStatus(kShortWait, status), row.result);
    EXPECT_EQ(status, row.status);
    EXPECT_EQ(ErrorLines(), row.logged);
}

// On an error answer status takes the code, 2A, or the head F1 itself if no code follows. The
// result therefore has to be checked before status is read as a lock state.
INSTANTIATE_TEST_SUITE_P(
    Answers, WaitLockStatusTest,
    ::testing::Values(LockRow{"locked_00", Hex("00"), 1, 0x00, {}},
                      LockRow{"unlocked_40", Hex("40"), 1, 0x40, {}},
                      LockRow{"error_F1_2A", Hex("F1 2A"), 0, 0x2A, {"エラーコード: 2A"}},
                      LockRow{"error_without_code_F1", Hex("F1"), 0, 0xF1, {}},
                      LockRow{"silence_keeps_status", QByteArray(), 0, 0x99, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BootExchangeTest, EveryExchangeDropsWhatCameBeforeIt) {
    // A late byte of an earlier exchange is on the line, not yet taken in.
    Deliver(Hex("90"));
    // Gives the byte time to reach the tty; sleeping runs no Qt events.
    std::this_thread::sleep_for(milliseconds(50));
    AnswerAfter(1, Hex("06"));
    // Were the 90 still there, it would be read as the head of an error answer and the result
    // would be 0.
    EXPECT_EQ(boot.exchange.SendBootCommand(0x43, 0x06), 1);
}

}  // namespace
