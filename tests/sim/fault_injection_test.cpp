// Faults injected into the simulated R/W's answers, from the API and as text.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "SimTestSupport.h"
#include "sim/FaultRule.h"

namespace {

using namespace simtest;
using nvqsim::FaultKind;
using nvqsim::FaultRule;
using nvqsim::Protocol;
using std::chrono::milliseconds;

TEST(FaultRuleText, ParsesEveryPart) {
    // The text reads protocol:command:kind, with an optional =value and @occurrence. In an rw
    // command a letter may precede the hex code, so O90 gives letter 'O' and code 0x90. Without a
    // plus sign the rule is for that one occurrence.
    const FaultRule a = FaultRule::parse("rw:O90:silence@2");
    EXPECT_EQ(a.protocol, Protocol::Rw);
    EXPECT_EQ(a.letter, 'O');
    EXPECT_EQ(a.code, 0x90);
    EXPECT_EQ(a.kind, FaultKind::Silence);
    EXPECT_EQ(a.occurrence, 2);
    EXPECT_FALSE(a.andLater);

    // The 0x prefix is optional on codes and values. "@3+" means the third occurrence and all
    // after it: 2 does not fire, 3 and 9 do.
    const FaultRule b = FaultRule::parse("boot:0x50:error=0x53@3+");
    EXPECT_EQ(b.protocol, Protocol::Boot);
    EXPECT_EQ(b.code, 0x50);
    EXPECT_EQ(b.kind, FaultKind::Error);
    EXPECT_EQ(b.value, 0x53);
    EXPECT_TRUE(b.andLater);
    EXPECT_FALSE(b.firesAt(2));
    EXPECT_TRUE(b.firesAt(3));
    EXPECT_TRUE(b.firesAt(9));

    EXPECT_EQ(FaultRule::parse("rw:83:extra=AA55").bytes, (Bytes{0xAA, 0x55}));
    // Without a value each kind falls back on a default, and for an error that depends on the
    // protocol: the character '1' (0x31) for rw, 0x80 for boot.
    EXPECT_EQ(FaultRule::parse("rw:83:error").value, '1');
    EXPECT_EQ(FaultRule::parse("boot:4F:error").value, 0x80);
    EXPECT_EQ(FaultRule::parse("boot:20:late").value, 1500);
    // Error codes are written in hex, as the protocol writes them.
    EXPECT_EQ(FaultRule::parse("boot:50:error=53").value, 0x53);
    // Read as decimal, 51 would be 0x33; the rule has to hold 0x51.
    EXPECT_EQ(FaultRule::parse("boot:58:error=51@5").value, 0x51);
    EXPECT_EQ(FaultRule::parse("rw:N9B:error=33").value, 0x33);
    EXPECT_EQ(FaultRule::parse("boot:20:short=4").value, 4);
    const FaultRule corrupt = FaultRule::parse("boot:FF:corrupt-byte=0xFFFC1234");
    EXPECT_EQ(corrupt.kind, FaultKind::CorruptByte);
    EXPECT_EQ(corrupt.address, 0xFFFC1234u);
    // The address is optional, so a missing one stays distinct from address 0. Such a rule picks
    // its byte by occurrence instead.
    EXPECT_FALSE(FaultRule::parse("boot:FF:corrupt-byte@2").address.has_value());
    EXPECT_EQ(FaultRule::parse("boot:FF:wrong-head").value, 0xFF) << "the request's own code";
    EXPECT_EQ(FaultRule::parse("boot:FF:wrong-head=D2").value, 0xD2);
    // describe() need not repeat the input, which may spell the same rule differently, with or
    // without 0x for instance. What must hold is that its text parses back into a rule with the
    // same description.
    for (const char* text :
         {"rw:O90:silence@2", "boot:50:error=0x53@3+", "rw:83:extra=AA55", "boot:9F:wrong-crc",
          "boot:00:stray=1200", "boot:FF:corrupt-byte=FFFC1234@2+", "boot:FF:corrupt-byte",
          "boot:FF:wrong-head=53"})
        EXPECT_EQ(FaultRule::parse(text).describe(),
                  FaultRule::parse(FaultRule::parse(text).describe()).describe())
            << text;
}

TEST(FaultRuleText, RejectsMalformedText) {
    // Several rows go just past a limit: code 190 and values 300 and 100 do not fit in a byte, ABC
    // has an odd number of digits, 123456789 has more than eight, and occurrences start at 1, so
    // @0 is refused. Others pair a kind with the wrong command: wrong-crc is valid for boot:9F but
    // not boot:50, and corrupt-byte for boot:FF but not boot:50.
    for (const char* text : {"",
                             "usb:90:silence",
                             "rw:Q90:silence",
                             "rw:O9:",
                             "rw:O190:silence",
                             "boot:50",
                             "boot:50:vanish",
                             "boot:50:silence=3",
                             "boot:50:error=300",
                             "boot:50:short=0",
                             "boot:50:extra=ABC",
                             "boot:50:late=-5",
                             "boot:50:silence@0",
                             "boot:50:silence@x",
                             "rw:O90:wrong-crc",
                             "boot:50:wrong-crc",
                             "boot:50:corrupt-byte",
                             "rw:O90:corrupt-byte",
                             "boot:FF:corrupt-byte=123456789",
                             "boot:FF:corrupt-byte=FFFC12G4",
                             "boot:FF:corrupt-byte=",
                             "boot:FF:wrong-head=100",
                             "boot:FF:wrong-head=x"}) {
        EXPECT_THROW(FaultRule::parse(text), std::invalid_argument) << text;
    }
}

// Every test gets a new session, so neither rules nor occurrence counts carry over. The reference
// c points into s, which therefore has to be declared first.
class RwFaults : public testing::Test {
  protected:
    SimSession s{options()};
    PtyClient& c = *s.client;
};

TEST_F(RwFaults, SilenceHitsOnlyTheNthOccurrence) {
    // The rule counts only the commands that match it: request one is answered, two is dropped,
    // three is answered again.
    s.sim->addFault("rw:O90:silence@2");
    EXPECT_EQ(c.exchange(kRomVersionFrame, 17).size(), 17u);
    EXPECT_TRUE(c.exchange(kRomVersionFrame, 1, milliseconds{300}).empty());
    EXPECT_EQ(c.exchange(kRomVersionFrame, 17).size(), 17u);
    EXPECT_EQ(c.exchange(kModelNameFrame, 17).size(), 17u) << "other commands are not counted";
}

TEST_F(RwFaults, AnswersChangedByFaults) {
    struct Row {
        const char* fault;
        std::size_t length;
    };
    // The undisturbed answer has 17 bytes. A plain short drops one (16), short=5 leaves 12, and
    // two extra bytes make 19; error and wrong-sum change content but not length.
    const Row rows[] = {{"rw:O90:error=0x31", 17},
                        {"rw:O90:short", 16},
                        {"rw:O90:short=5", 12},
                        {"rw:O90:extra=AA55", 19},
                        {"rw:O90:wrong-sum", 17}};
    for (const Row& r : rows) {
        s.sim->clearFaults();
        s.sim->addFault(r.fault);
        // Asking for one byte more than expected exposes an answer that is too long. The price is
        // that each row waits out the 300 ms.
        const Bytes a = c.exchange(kRomVersionFrame, r.length + 1, milliseconds{300});
        ASSERT_EQ(a.size(), r.length) << r.fault;
        // Bytes 5 to 8 lie within even the shortest answer here, 12 bytes, so this check fits
        // every row.
        EXPECT_EQ(std::string(a.begin() + 5, a.begin() + 9), "V01.") << r.fault;
        const std::string f = r.fault;
        if (f == "rw:O90:error=0x31") {
            // The injected error is a well-formed answer: the status byte changes and the sum is
            // made to match it.
            EXPECT_EQ(a[2], 0x31);
            EXPECT_TRUE(rwSumIsRight(a));
        }
        if (f == "rw:O90:extra=AA55") {
            EXPECT_EQ(Bytes(a.end() - 2, a.end()), (Bytes{0xAA, 0x55}));
        }
        if (f == "rw:O90:wrong-sum") {
            EXPECT_FALSE(rwSumIsRight(a));
        }
    }
}

TEST_F(RwFaults, RefusedProgramModeLeavesTheFirmwareRunning) {
    s.sim->addFault("rw:N9B:error=0x33");
    const Bytes a = c.exchange(progModeFrame(kDemoProgModeCode), 6);
    ASSERT_EQ(a.size(), 6u);
    EXPECT_EQ(a[2], 0x33);
    // A refusal must have no side effect: the device may not enter the boot program after telling
    // the host no.
    EXPECT_EQ(s.sim->mode(), nvqsim::DeviceMode::RwFirmware);
}

TEST_F(RwFaults, LateAnswerArrivesAfterTheHostsTimeOut) {
    s.sim->addFault("rw:O90:late=1200");
    // The clock starts before the request, so the 1200 ms below cover both waits. The first gives
    // up after 800 ms, and the second then collects the whole answer, which is delayed but not
    // lost.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(c.exchange(kRomVersionFrame, 1, milliseconds{800}).empty());
    const Bytes late = c.receive(17, milliseconds{3000});
    EXPECT_EQ(late.size(), 17u);
    EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds{1200});
}

// Switched off and on, the device has forgotten the answer it was about to
// give: nothing stale reaches the next run.
TEST_F(RwFaults, APowerCycleDropsALateAnswer) {
    s.sim->addFault("rw:O90:late=600");
    EXPECT_TRUE(c.exchange(kRomVersionFrame, 1, milliseconds{300}).empty());
    // Clearing the rule does not recall an answer already pending; the power cycle has to do that.
    // The host gave up at 300 ms of 600, so the 1000 ms wait below reaches well past the moment
    // the answer was due.
    s.sim->clearFaults();
    s.sim->powerCycle();
    EXPECT_TRUE(c.receive(1, milliseconds{1000}).empty());
}

TEST_F(RwFaults, HangUpFailsTheHostsNextRead) {
    s.sim->addFault("rw:N9B:hangup");
    // Sent without waiting for an answer, since the line goes down instead. The hang-up is then
    // checked from both ends, the client's read and the simulator's own state.
    c.send(progModeFrame(kDemoProgModeCode));
    EXPECT_TRUE(c.readFails());
    EXPECT_TRUE(s.sim->hungUp());
}

TEST(RwFaultsSilent, FirmwareThatNeverAnswersStartsInTheBootProgram) {
    auto o = options(Flavour::Rx231);
    // This is a start-up option and not a fault rule: the device is in the boot program from the
    // beginning.
    o.rwSilent = true;
    SimSession s(o);
    EXPECT_EQ(s.sim->mode(), nvqsim::DeviceMode::BootProgram);
    EXPECT_TRUE(s.client->exchange(kRomVersionFrame, 1, milliseconds{300}).empty());
    // The program-mode command goes unanswered, yet the boot program connects.
    EXPECT_TRUE(s.client->exchange(progModeFrame(kDemoProgModeCode), 1, milliseconds{300}).empty());
    ASSERT_TRUE(matchBitRate(*s.client));
    // The last byte makes the frame add up to zero in its low byte: 10 + 04 + 38 + 61 + 30 + 32 +
    // F1 = 0x200. A reply of 0x46 shows that the boot program is taking commands.
    EXPECT_EQ(s.client->exchange({0x10, 0x04, 0x38, 0x61, 0x30, 0x32, 0xF1}, 1), Bytes{0x46});
}

class BootFaults : public testing::Test {
  protected:
    SimSession s{options(Flavour::Rx630)};
    PtyClient& c = *s.client;
    // The tests below speak boot commands at once, so the session is brought to the command state
    // first. A failed assertion here keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(enterCommandState(s, Flavour::Rx630)); }
};

TEST_F(BootFaults, WrongCrc) {
    s.sim->addFault("boot:9F:wrong-crc");
    const Bytes range = s.sim->readFlash(kImageStart, kCrcLength);
    // Computed from the simulator's flash, independently of the answer. The exchange after
    // clearFaults() confirms this reference; without it, a wrong reference would also satisfy the
    // "not equal" check.
    const std::uint16_t crc = referenceCrc(range);
    const Bytes a = c.exchange({0x9F}, 3);
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0], 0x9F);
    EXPECT_NE((a[1] << 8) | a[2], crc);
    s.sim->clearFaults();
    // The CRC travels high byte first.
    EXPECT_EQ(c.exchange({0x9F}, 3), (Bytes{0x9F, static_cast<std::uint8_t>(crc >> 8),
                                            static_cast<std::uint8_t>(crc & 0xFF)}));
}

TEST_F(BootFaults, ErrorOnTheSecondUnitLeavesItUnwritten) {
    // Units are counted from the first program frame: 0xFFFFB000 is accepted, 0xFFFFB100 fails,
    // and 0xFFFFB200 succeeds again because the rule has no plus sign.
    s.sim->addFault("boot:50:error=0x53@2");
    const Bytes unit(256, 0x22);
    ASSERT_EQ(c.exchange({0x43}, 1), Bytes{0x06});
    EXPECT_EQ(c.exchange(programFrame(0xFFFFB000u, unit), 1), Bytes{0x06});
    // The error answer is the command code with its top bit set, 0x50 | 0x80 = 0xD0, followed by
    // the injected code.
    EXPECT_EQ(c.exchange(programFrame(0xFFFFB100u, unit), 2), (Bytes{0xD0, 0x53}));
    // The unit's data is 0x22, so flash that still reads 0xFF throughout proves that nothing was
    // written.
    EXPECT_EQ(s.sim->readFlash(0xFFFFB100u, 256), Bytes(256, 0xFF));
    EXPECT_EQ(c.exchange(programFrame(0xFFFFB200u, unit), 1), Bytes{0x06});
}

TEST_F(BootFaults, DataAnswerWithWrongSumAndStrayByte) {
    // Two rules on one command share its count: the first request gets the wrong sum, the second
    // the stray byte, and the third matches neither and is answered properly.
    s.sim->addFault("boot:4F:wrong-sum@1");
    s.sim->addFault("boot:4F:stray=300@2");
    const Bytes bad = c.exchange({0x4F}, 5);
    ASSERT_EQ(bad.size(), 5u);
    EXPECT_FALSE(bootSumIsRight(bad));
    // 150 ms is shorter than the stray byte's 300 ms delay, so nothing may have arrived yet.
    EXPECT_TRUE(c.exchange({0x4F}, 1, milliseconds{150}).empty());
    EXPECT_EQ(c.receive(5, milliseconds{1000}), Bytes{0x5F}) << "only the first byte, late";
    EXPECT_TRUE(bootSumIsRight(c.exchange({0x4F}, 5)));
}

// The memory read's bad answers, as a host's table of them needs them. The
// read is 256 bytes at 0xFFFFB000: answer 52 00 00 01 00, data, SUM.
TEST_F(BootFaults, BadReadAnswers) {
    const Bytes request = readFrame(0x01, 0xFFFFB000u, 256);
    const Bytes flash = s.sim->readFlash(0xFFFFB000u, 256);
    Bytes good = readAnswerHead(256);
    good.insert(good.end(), flash.begin(), flash.end());
    good.push_back(twosComplementSum(good));
    // Checks the undisturbed answer first, as every row below is derived from it: 5 head bytes +
    // 256 data bytes + 1 SUM = 262.
    ASSERT_EQ(c.exchange(request, 262), good);

    Bytes wrongHead = good;
    // With no value given, wrong-head repeats the request's own code, 0xFF. SUM stays that of the
    // good answer.
    wrongHead[0] = 0xFF;
    Bytes wrongSum = good;
    // One more than the right sum; a sum of 0xFF wraps to 0x00 and is still wrong.
    ++wrongSum.back();
    struct Row {
        const char* fault;
        Bytes answer;
    };
    // short=200 cuts from the end, 262 - 200 = 62 bytes. The error row's head is 0x52 | 0x80 =
    // 0xD2.
    const Row rows[] = {
        {"boot:FF:wrong-head", wrongHead},
        {"boot:FF:short", Bytes(good.begin(), good.end() - 1)},
        {"boot:FF:short=200", Bytes(good.begin(), good.begin() + 62)},
        {"boot:FF:wrong-sum", wrongSum},
        {"boot:FF:silence", {}},
        {"boot:FF:error=2A", {0xD2, 0x2A}},
    };
    for (const Row& r : rows) {
        s.sim->clearFaults();
        s.sim->addFault(r.fault);
        // Exactly the answer: a byte too many would spoil the next row.
        const std::size_t wanted = r.answer.empty() ? 1 : r.answer.size();
        // Silence can only be seen by waiting, so that row asks for one byte and gives up after
        // 200 ms. The others return once their bytes are in, and 2000 ms is just an upper limit.
        const milliseconds wait{r.answer.empty() ? 200 : 2000};
        EXPECT_EQ(c.exchange(request, wanted, wait), r.answer) << r.fault;
    }
    s.sim->clearFaults();
    // Asking for 263 bytes shows that nothing follows the 262 and that no row has left the two
    // sides out of step.
    EXPECT_EQ(c.exchange(request, 263, milliseconds{200}), good);
}

// One data byte of an otherwise well-formed read answer is wrong: head, SIZE
// and SUM agree with it, so only a comparison with what was written sees it.
// The rule names the address, or the n-th read (then its first byte).
TEST_F(BootFaults, CorruptByteAtTheAddressItNames) {
    // 0x200 bytes cover both reads below, so index 0x100 in this copy is address 0xFFFFB100.
    const Bytes flash = s.sim->readFlash(0xFFFFB000u, 0x200);
    s.sim->addFault("boot:FF:corrupt-byte=FFFFB123");

    const Bytes other = c.exchange(readFrame(0x01, 0xFFFFB000u, 256), 262);
    ASSERT_EQ(other.size(), 262u);
    EXPECT_TRUE(std::equal(flash.begin(), flash.begin() + 256, other.begin() + 5))
        << "a read that does not cover the address is right";

    const Bytes hit = c.exchange(readFrame(0x01, 0xFFFFB100u, 256), 262);
    ASSERT_EQ(hit.size(), 262u);
    EXPECT_EQ(Bytes(hit.begin(), hit.begin() + 5), readAnswerHead(256));
    EXPECT_TRUE(bootSumIsRight(hit));
    for (std::size_t i = 0; i < 256; ++i) {
        // 0xFFFFB123 is offset 0x23 of the read that starts at 0xFFFFB100, so it is hit[40] after
        // the five head bytes and flash[0x123] in the copy.
        if (i == 0x23) {
            EXPECT_NE(hit[5 + i], flash[0x100 + i]) << "the byte at 0xFFFFB123";
        } else {
            EXPECT_EQ(hit[5 + i], flash[0x100 + i]) << i;
        }
    }
    EXPECT_EQ(s.sim->readFlash(0xFFFFB000u, 0x200), flash) << "the flash itself is right";

    s.sim->clearFaults();
    // Without an address the rule goes by count. The reads made above do not count, because this
    // rule is new.
    s.sim->addFault("boot:FF:corrupt-byte@2");
    // A 16-byte read is answered with 5 + 16 + 1 = 22 bytes.
    const Bytes first = c.exchange(readFrame(0x01, 0xFFFFB000u, 16), 22);
    const Bytes second = c.exchange(readFrame(0x01, 0xFFFFB100u, 16), 22);
    ASSERT_EQ(first.size(), 22u);
    ASSERT_EQ(second.size(), 22u);
    EXPECT_TRUE(std::equal(flash.begin(), flash.begin() + 16, first.begin() + 5));
    EXPECT_NE(second[5], flash[0x100]) << "the second read's first byte, 0xFFFFB100";
    EXPECT_TRUE(std::equal(flash.begin() + 0x101, flash.begin() + 0x110, second.begin() + 6));
    EXPECT_TRUE(bootSumIsRight(second));
}

TEST(BootFaultsMatching, SilenceAndErrorInTheMatching) {
    SimSession s(options());
    s.sim->addFault("boot:00:silence@1");
    s.sim->addFault("boot:55:error@1");
    PtyClient& c = *s.client;
    ASSERT_EQ(c.exchange(progModeFrame(kDemoProgModeCode), 6).size(), 6u);
    c.setLine(kMatchRate);
    int sent = 0;
    Bytes first;
    // The limit of 30 ends the loop if the device never answers; the exact count is checked
    // afterwards.
    while (first.empty() && sent < 30) {
        first = c.exchange({0x00}, 1, milliseconds{50});
        ++sent;
    }
    EXPECT_EQ(sent, 4) << "the third 0x00 was lost on the line; the fourth completes the matching";
    // An error during the matching is the single byte 0xFF, unlike the two-byte error answers of
    // the commands.
    EXPECT_EQ(c.exchange({0x55}, 1), Bytes{0xFF});
}

TEST(AccessCodes, EnvironmentCodesAreCheckedAndNeverTraced) {
    setenv("NVQ_PROG_MODE_CODE", "123456789", 1);
    nvqsim::SimulatorOptions o = nvqsim::SimulatorOptions::fromEnvironment();
    // Removed as soon as the options have been read, so that later tests in this process do not
    // inherit the code.
    unsetenv("NVQ_PROG_MODE_CODE");
    SimSession s(o);
    PtyClient& c = *s.client;
    // The demo code is not the configured one, so the trace has to hide a code that does not match
    // as well as the one that does.
    for (const char* code : {kDemoProgModeCode, "123456789"}) {
        c.exchange(progModeFrame(code), 6);
    }
    EXPECT_EQ(s.sim->mode(), nvqsim::DeviceMode::BootProgram);
    for (const auto& e : s.sim->trace()) {
        // These are the first four characters of "123456789" as the hex pairs the trace prints.
        EXPECT_EQ(e.text.find("31 32 33 34"), std::string::npos) << e.format();
        EXPECT_EQ(e.text.find("32 37 31 38"), std::string::npos) << e.format();
    }

    setenv("NVQ_ID_CODE1", "too short", 1);
    // EXPECT_THROW lets the test go on after a failure, so the variable is removed either way.
    EXPECT_THROW(nvqsim::SimulatorOptions::fromEnvironment(), std::invalid_argument);
    unsetenv("NVQ_ID_CODE1");
}

}  // namespace
