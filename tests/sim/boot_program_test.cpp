// The boot program of the simulated R/W, spoken to over the pty after the
// program-mode command, in both flavours.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>

#include "SimTestSupport.h"

namespace {

using namespace simtest;
using nvqsim::DeviceMode;
using std::chrono::milliseconds;

const Bytes kEndOfProgramming{0x50, 0xFF, 0xFF, 0xFF, 0xFF, 0xB4};
const Bytes kEndOfErasure{0x58, 0x01, 0xFF, 0xA8};
const Bytes kAck{0x06};

const char* flavourTestName(const testing::TestParamInfo<Flavour>& info) {
    return nvqsim::flavourName(info.param);
}

std::uint8_t transitionAck(Flavour f) { return f == Flavour::Rx231 ? 0x06 : 0x26; }

Bytes status(PtyClient& c) { return c.exchange({0x4F}, 5); }

Bytes statusAnswer(std::uint8_t st, std::uint8_t err) {
    Bytes a{0x5F, 0x02, st, err};
    a.push_back(twosComplementSum(a));
    return a;
}

bool allErased(const Bytes& b) {
    return !b.empty() && std::all_of(b.begin(), b.end(), [](std::uint8_t x) { return x == 0xFF; });
}

std::string printable(const Bytes& b, std::size_t from, std::size_t n) {
    return {b.begin() + static_cast<std::ptrdiff_t>(from),
            b.begin() + static_cast<std::ptrdiff_t>(from + n)};
}

// Program mode and bit-rate matching only.
void enterBootAndMatch(SimSession& s) {
    ASSERT_EQ(s.client->exchange(progModeFrame(kDemoProgModeCode), 6).size(), 6u);
    ASSERT_TRUE(matchBitRate(*s.client));
}

class BootFlavour : public testing::TestWithParam<Flavour> {};

TEST_P(BootFlavour, WholeUpdateEndsInTheNewFirmwaresVersion) {
    const Flavour f = GetParam();
    SimSession s(options(f));
    PtyClient& c = *s.client;
    ASSERT_TRUE(enterCommandState(s, f));
    const Bytes topBefore = s.sim->readFlash(0xFFFFC000u, 0x4000);

    EXPECT_EQ(c.exchange({0x4D}, 2), (Bytes{0xCD, 0x52})) << "the factory firmware is not blank";
    ASSERT_EQ(c.exchange({0x48}, 1), kAck);
    if (f == Flavour::Rx231) {
        for (std::uint32_t i = 0, a = 0xFFFFB800u; i < 120; ++i, a -= 2048)
            ASSERT_EQ(c.exchange(bootFrame(0x59, bigEndian(a)), 1), kAck) << std::hex << a;
        ASSERT_EQ(c.exchange(bootFrame(0x59, bigEndian(0xFFFFFFFFu)), 1), kAck);
    } else {
        for (std::uint8_t block = 4; block <= 29; ++block)
            ASSERT_EQ(c.exchange(bootFrame(0x58, {block}), 1), kAck) << int(block);
        ASSERT_EQ(c.exchange(kEndOfErasure, 1), kAck);
    }
    EXPECT_TRUE(allErased(s.sim->readFlash(kImageStart, kCrcLength)));
    EXPECT_EQ(s.sim->readFlash(0xFFFFC000u, 0x4000), topBefore) << "the top 16 KiB stay";
    EXPECT_FALSE(allErased(topBefore));

    const Bytes image = newFirmwareImage("V02.00.00");
    ASSERT_EQ(c.exchange({0x43}, 1), kAck);
    int sent = 0;
    for (std::size_t off = 0; off < kCrcLength; off += 256) {
        const std::span<const std::uint8_t> unit(image.data() + off, 256);
        if (allErased(Bytes(unit.begin(), unit.end()))) continue;
        ASSERT_EQ(c.exchange(programFrame(kImageStart + static_cast<std::uint32_t>(off), unit), 1),
                  kAck)
            << off;
        ++sent;
    }
    ASSERT_GT(sent, 0);
    ASSERT_EQ(c.exchange(kEndOfProgramming, 1), kAck);
    EXPECT_EQ(s.sim->readFlash(kImageStart, kCrcLength),
              Bytes(image.begin(), image.begin() + kCrcLength));

    const std::uint16_t crc = referenceCrc(std::span<const std::uint8_t>(image.data(), kCrcLength));
    EXPECT_EQ(c.exchange({0x9F}, 3), (Bytes{0x9F, static_cast<std::uint8_t>(crc >> 8),
                                            static_cast<std::uint8_t>(crc & 0xFF)}));

    EXPECT_EQ(c.exchange({0x9D}, 1), Bytes{0x9D});
    EXPECT_EQ(s.sim->mode(), DeviceMode::RwFirmware);
    EXPECT_EQ(s.sim->listeningRate(), kRwRate);
    c.setLine(kRwRate);
    const Bytes v = c.exchange(kRomVersionFrame, 17);
    ASSERT_EQ(v.size(), 17u);
    EXPECT_EQ(printable(v, 5, 9), "V02.00.00");
}

TEST_P(BootFlavour, StatusFollowsTheConnection) {
    const Flavour f = GetParam();
    const bool rx231 = f == Flavour::Rx231;
    SimSession s(options(f));
    PtyClient& c = *s.client;
    enterBootAndMatch(s);
    EXPECT_EQ(status(c), statusAnswer(0x11, 0x00));

    const std::string device = rx231 ? "8a02" : f == Flavour::Rx630 ? "7505" : "7n05";
    ASSERT_EQ(c.exchange(bootFrame(0x10, Bytes(device.begin(), device.end())), 1),
              Bytes{static_cast<std::uint8_t>(rx231 ? 0x46 : 0x06)});
    if (!rx231) {
        EXPECT_EQ(status(c), statusAnswer(0x12, 0x00));
        const Bytes modes = c.exchange({0x21}, 4);
        ASSERT_EQ(modes, (Bytes{0x31, 0x01, 0x00, 0xCE}));
        ASSERT_EQ(c.exchange({0x11, 0x01, 0x00, 0xEE}, 1), kAck);
    }
    EXPECT_EQ(status(c), statusAnswer(0x13, 0x00));

    const Bytes frame = rx231 ? bootFrame(0x3F, {0x02, 0x40, 0x00, 0x00, 0x02, 0x02, 0x01})
                              : Bytes{0x3F, 0x07, 0x02, 0x40, 0x05, 0x4C, 0x02, 0x04, 0x02, 0x1F};
    ASSERT_EQ(c.exchange(frame, 1), kAck);
    EXPECT_EQ(s.sim->listeningRate(), 57600u);
    EXPECT_TRUE(c.exchange({0x06}, 1, milliseconds{300}).empty())
        << "0x06 at the old rate is noise";
    c.setLine(57600);
    ASSERT_EQ(c.exchange({0x06}, 1), kAck);
    EXPECT_EQ(status(c), statusAnswer(0x1F, 0x00));

    ASSERT_EQ(c.exchange({0x40}, 1), Bytes{transitionAck(f)});
    EXPECT_EQ(status(c), statusAnswer(0x3F, 0x00));
    ASSERT_EQ(c.exchange({0x43}, 1), kAck);
    EXPECT_EQ(status(c), statusAnswer(0x4F, 0x00));
    ASSERT_EQ(c.exchange(kEndOfProgramming, 1), kAck);
    ASSERT_EQ(c.exchange({0x48}, 1), kAck);
    EXPECT_EQ(status(c), statusAnswer(0x5F, 0x00));
    ASSERT_EQ(c.exchange(kEndOfErasure, 1), kAck);
    EXPECT_EQ(status(c), statusAnswer(0x3F, 0x00));
}

// The data of every inquiry's answer (after RESP and SIZE, before SUM), typed
// from the simulator's documented answers.
Bytes inquiryData(Flavour f, std::uint8_t code) {
    const bool rx231 = f == Flavour::Rx231;
    switch (code) {
        case 0x20:
            return rx231                 ? Bytes{1, 9, '8', 'a', '0', '2', 'R', 'X', '2', '3', '1'}
                   : f == Flavour::Rx630 ? Bytes{1, 9, '7', '5', '0', '5', 'R', 'X', '6', '3', '0'}
                                         : Bytes{1, 9, '7', 'n', '0', '5', 'R', 'X', '6', '3', 'T'};
        case 0x21:
            return {0x00};
        case 0x22:
            return {2, 4, 1, 2, 4, 8, 4, 1, 2, 4, 8};
        case 0x23:  // 1.00-54.00 and 1.00-32.00 MHz; 8.00-100.00 and 8.00-50.00 MHz
            return rx231 ? Bytes{2, 0x00, 0x64, 0x15, 0x18, 0x00, 0x64, 0x0C, 0x80}
                         : Bytes{2, 0x03, 0x20, 0x27, 0x10, 0x03, 0x20, 0x13, 0x88};
        case 0x24:
            return rx231 ? Bytes{0} : Bytes{1, 0xFF, 0x7F, 0xC0, 0x00, 0xFF, 0x7F, 0xFF, 0xFF};
        case 0x25:
            return rx231 ? Bytes{1, 0xFF, 0xFC, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}
                         : Bytes{1, 0xFF, 0xF8, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
        case 0x27:
            return {0x01, 0x00};
        case 0x2A:
            return {0x21};
        case 0x2B:
            return rx231 ? Bytes{1, 0x00, 0x10, 0x00, 0x00, 0x00, 0x10, 0x1F, 0xFF}
                         : Bytes{1, 0x00, 0x10, 0x00, 0x00, 0x00, 0x10, 0x7F, 0xFF};
        default:
            return {};
    }
}

// The whole answer to an inquiry: RESP, SIZE, data, SUM.
Bytes inquiryAnswer(Flavour f, std::uint8_t code) {
    const Bytes data = inquiryData(f, code);
    Bytes answer{static_cast<std::uint8_t>(code + 0x10), static_cast<std::uint8_t>(data.size())};
    answer.insert(answer.end(), data.begin(), data.end());
    answer.push_back(twosComplementSum(answer));
    return answer;
}

constexpr std::uint8_t kInquiries[] = {0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x27, 0x2A, 0x2B};

TEST_P(BootFlavour, InquiriesAnswerWhatTheMicrocontrollerHas) {
    const Flavour f = GetParam();
    SimSession s(options(f));
    ASSERT_TRUE(connectBoot(s, f));
    PtyClient& c = *s.client;

    for (const std::uint8_t code : kInquiries) {
        const Bytes expected = inquiryAnswer(f, code);
        EXPECT_EQ(c.exchange({code}, expected.size()), expected) << std::hex << int(code);
    }
    // Once the programming/erasure commands are awaited, the inquiries are
    // refused; the status inquiry still answers.
    ASSERT_EQ(c.exchange({0x40}, 1), Bytes{transitionAck(f)});
    EXPECT_EQ(c.exchange({0x22}, 2), (Bytes{0xA2, 0x80}));
    EXPECT_EQ(status(c), statusAnswer(0x3F, 0x80));
}

// Right after the bit-rate matching the boot program takes every inquiry, as
// it does after the device selection: an RX programmer asks 0x2A, 0x25 and
// 0x2B before it selects the device. The inquiries change no state.
TEST_P(BootFlavour, InquiriesAnswerBeforeTheDeviceSelection) {
    const Flavour f = GetParam();
    SimSession s(options(f));
    PtyClient& c = *s.client;
    enterBootAndMatch(s);

    const Bytes devices = c.exchange({0x20}, inquiryAnswer(f, 0x20).size());
    ASSERT_FALSE(devices.empty());
    EXPECT_EQ(devices[0], 0x30);
    EXPECT_EQ(devices, inquiryAnswer(f, 0x20));
    EXPECT_EQ(c.exchange({0x2A}, 4), (Bytes{0x3A, 0x01, 0x21, 0xA4}));
    for (const std::uint8_t code : {0x25, 0x2B}) {
        const Bytes expected = inquiryAnswer(f, code);
        EXPECT_EQ(c.exchange({code}, expected.size()), expected) << std::hex << int(code);
    }
    for (const std::uint8_t code : kInquiries) {
        const Bytes expected = inquiryAnswer(f, code);
        EXPECT_EQ(c.exchange({code}, expected.size()), expected) << std::hex << int(code);
    }
    EXPECT_EQ(status(c), statusAnswer(0x11, 0x00)) << "still waiting for the device selection";

    const bool rx231 = f == Flavour::Rx231;
    const std::string device = rx231 ? "8a02" : f == Flavour::Rx630 ? "7505" : "7n05";
    EXPECT_EQ(c.exchange(bootFrame(0x10, Bytes(device.begin(), device.end())), 1),
              Bytes{static_cast<std::uint8_t>(rx231 ? 0x46 : 0x06)});
    EXPECT_EQ(status(c), statusAnswer(rx231 ? 0x13 : 0x12, 0x00));
}

TEST_P(BootFlavour, IdCodeCheckWhenProtected) {
    const Flavour f = GetParam();
    auto o = options(f);
    o.idProtection = true;
    SimSession s(o);
    ASSERT_TRUE(connectBoot(s, f));
    PtyClient& c = *s.client;

    ASSERT_EQ(c.exchange({0x40}, 1), Bytes{0x16});
    EXPECT_EQ(c.exchange({0x43}, 2), (Bytes{0xC3, 0x80})) << "no programming before the ID code";
    const std::string wrong = "NVQ-DEMO-ID-9999";
    EXPECT_EQ(c.exchange(bootFrame(0x60, Bytes(wrong.begin(), wrong.end())), 2),
              (Bytes{0xE0, 0x61}));
    EXPECT_EQ(status(c), statusAnswer(0x1F, 0x61));
    const std::string second = "NVQ-DEMO-ID-0002";
    EXPECT_EQ(c.exchange(bootFrame(0x60, Bytes(second.begin(), second.end())), 1),
              Bytes{transitionAck(f)});
    EXPECT_EQ(status(c), statusAnswer(0x3F, 0x00));

    // The trace never shows the code.
    for (const auto& e : s.sim->trace()) {
        EXPECT_EQ(e.text.find("4E 56 51 2D"), std::string::npos) << e.format();
        if (e.text.rfind("60 10 ", 0) == 0) {
            EXPECT_NE(e.text.find("**"), std::string::npos);
        }
    }
}

// The test code of the tool's command menu (demo: the byte 0xA5 16 times) is
// accepted as well as the two ID codes.
TEST_P(BootFlavour, IdCodeCheckAcceptsTheMenusTestCode) {
    const Flavour f = GetParam();
    auto o = options(f);
    o.idProtection = true;
    SimSession s(o);
    ASSERT_TRUE(connectBoot(s, f));
    PtyClient& c = *s.client;
    ASSERT_EQ(c.exchange({0x40}, 1), Bytes{0x16});
    EXPECT_EQ(c.exchange(bootFrame(0x60, Bytes(16, 0x5A)), 2), (Bytes{0xE0, 0x61}));
    EXPECT_EQ(c.exchange(bootFrame(0x60, Bytes(16, 0xA5)), 1), Bytes{transitionAck(f)});
    EXPECT_EQ(status(c), statusAnswer(0x3F, 0x00));
}

TEST_P(BootFlavour, ProgrammingNeedsErasedFlashAndAlignedAddresses) {
    const Flavour f = GetParam();
    SimSession s(options(f));
    ASSERT_TRUE(enterCommandState(s, f));
    PtyClient& c = *s.client;
    const Bytes unit(256, 0x11);

    EXPECT_EQ(c.exchange(programFrame(kImageStart, unit), 2), (Bytes{0xD0, 0x80}))
        << "not selected";
    ASSERT_EQ(c.exchange({0x43}, 1), kAck);
    const Bytes before = s.sim->readFlash(kImageStart, 256);
    EXPECT_EQ(c.exchange(programFrame(kImageStart, unit), 2), (Bytes{0xD0, 0x52})) << "not erased";
    EXPECT_EQ(s.sim->readFlash(kImageStart, 256), before);
    EXPECT_EQ(c.exchange(programFrame(0xFFFFC010u, unit), 2), (Bytes{0xD0, 0x2A})) << "misaligned";
    EXPECT_EQ(c.exchange(programFrame(0x00000000u, unit), 2), (Bytes{0xD0, 0x2A}))
        << "no flash there";
    Bytes badSum = programFrame(0xFFFFC000u, unit);
    ++badSum.back();
    EXPECT_EQ(c.exchange(badSum, 2), (Bytes{0xD0, 0x11}));
    EXPECT_EQ(c.exchange(programFrame(0xFFFFB000u, unit), 1), kAck)
        << "erased in the factory firmware";
    EXPECT_EQ(s.sim->readFlash(0xFFFFB000u, 256), unit);
    EXPECT_EQ(c.exchange(kEndOfProgramming, 1), kAck);
}

TEST_P(BootFlavour, ExitWithoutWhatStringAnswersTheDefaultVersion) {
    const Flavour f = GetParam();
    auto o = options(f);
    o.initialFlash = nvqsim::InitialFlash::Blank;
    o.defaultVersion = "V09.99.99";
    SimSession s(o);
    ASSERT_TRUE(enterCommandState(s, f));
    EXPECT_EQ(s.client->exchange({0x4D}, 1), kAck) << "blank user area";
    ASSERT_EQ(s.client->exchange({0x9D}, 1), Bytes{0x9D});
    s.client->setLine(kRwRate);
    const Bytes v = s.client->exchange(kRomVersionFrame, 17);
    ASSERT_EQ(v.size(), 17u);
    EXPECT_EQ(printable(v, 5, 9), "V09.99.99");
}

INSTANTIATE_TEST_SUITE_P(Flavours, BootFlavour,
                         testing::Values(Flavour::Rx231, Flavour::Rx630, Flavour::Rx63T),
                         flavourTestName);

TEST(BootMatching, AnswersTheNthZeroAndRestartsOnABadConfirmation) {
    auto o = options();
    o.matchCount = 5;
    SimSession s(o);
    PtyClient& c = *s.client;
    ASSERT_EQ(c.exchange(progModeFrame(kDemoProgModeCode), 6)[2], '0');

    c.setLine(9600);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(c.exchange({0x00}, 1, milliseconds{30}).empty()) << "9600: noise";
    c.setLine(kMatchRate);
    int sent = 0;
    Bytes first;
    while (first.empty() && sent < 30) {
        first = c.exchange({0x00}, 1, milliseconds{50});
        ++sent;
    }
    EXPECT_EQ(sent, 5);
    EXPECT_EQ(first, Bytes{0x00});
    EXPECT_EQ(c.exchange({0x00}, 1), Bytes{0x00}) << "a surplus 0x00 is answered again";
    EXPECT_EQ(c.exchange({0xAA}, 1), Bytes{0xFF}) << "not 0x55: the matching starts over";
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(c.exchange({0x00}, 1, milliseconds{30}).empty());
    EXPECT_EQ(c.exchange({0x00}, 1), Bytes{0x00});
    EXPECT_EQ(c.exchange({0x55}, 1), Bytes{0xE6});
}

TEST(BootSelection, RefusalsCarryTheirErrorCodes) {
    SimSession s(options(Flavour::Rx630));
    PtyClient& c = *s.client;
    enterBootAndMatch(s);

    struct Row {
        const char* name;
        Bytes frame;
        Bytes answer;
    };
    const Row beforeSelection[] = {
        {"selection_before_device", {0x11, 0x01, 0x00, 0xEE}, {0x91, 0x80}},
        {"sum_10_04_37_35_30_35_00", {0x10, 0x04, 0x37, 0x35, 0x30, 0x35, 0x00}, {0x90, 0x11}},
        {"rx231_code_on_rx630", {0x10, 0x04, 0x38, 0x61, 0x30, 0x32, 0xF1}, {0x90, 0x21}},
        {"size_3", bootFrame(0x10, {0x37, 0x35, 0x30}), {0x90, 0x2B}},
        {"transition_too_early", {0x40}, {0xC0, 0x80}},
    };
    for (const Row& r : beforeSelection) EXPECT_EQ(c.exchange(r.frame, 2), r.answer) << r.name;
    ASSERT_EQ(c.exchange(bootFrame(0x10, {0x37, 0x35, 0x30, 0x35}), 1), kAck);
    EXPECT_EQ(c.exchange({0x11, 0x01, 0x05, 0xE9}, 2), (Bytes{0x91, 0x22})) << "clock mode 5";
    ASSERT_EQ(c.exchange({0x11, 0x01, 0x00, 0xEE}, 1), kAck);

    const Row newBitRate[] = {
        {"input_20_00_MHz",
         bootFrame(0x3F, {0x02, 0x40, 0x07, 0xD0, 0x02, 0x04, 0x02}),
         {0xBF, 0x25}},
        {"ratio_3", bootFrame(0x3F, {0x02, 0x40, 0x05, 0x4C, 0x02, 0x03, 0x02}), {0xBF, 0x26}},
        {"one_ratio", bootFrame(0x3F, {0x02, 0x40, 0x05, 0x4C, 0x01, 0x04, 0x02}), {0xBF, 0x26}},
        {"system_clock_108_MHz",
         bootFrame(0x3F, {0x02, 0x40, 0x05, 0x4C, 0x02, 0x08, 0x02}),
         {0xBF, 0x27}},
        {"500000_bit_s", bootFrame(0x3F, {0x13, 0x88, 0x05, 0x4C, 0x02, 0x04, 0x02}), {0xBF, 0x24}},
        {"0_bit_s", bootFrame(0x3F, {0x00, 0x00, 0x05, 0x4C, 0x02, 0x04, 0x02}), {0xBF, 0x24}},
    };
    for (const Row& r : newBitRate) EXPECT_EQ(c.exchange(r.frame, 2), r.answer) << r.name;
    EXPECT_EQ(status(c), statusAnswer(0x13, 0x24));
    EXPECT_EQ(s.sim->listeningRate(), kMatchRate);
}

TEST(BootNewBitRate, CustomRateOnTheLine) {
    // 76,800 bit/s is no standard rate: both sides run it through BOTHER.
    SimSession s(options(Flavour::Rx630));
    ASSERT_TRUE(connectBoot(s, Flavour::Rx630, 76800));
    EXPECT_EQ(s.sim->listeningRate(), 76800u);
    EXPECT_EQ(s.client->exchange({0x40}, 1), Bytes{0x26});
    s.client->setLine(115200);
    EXPECT_TRUE(s.client->exchange({0x4F}, 1, milliseconds{300}).empty());
}

TEST(BootErase, Rx63xBlockMap) {
    SimSession s(options(Flavour::Rx630));
    ASSERT_TRUE(enterCommandState(s, Flavour::Rx630));
    PtyClient& c = *s.client;
    ASSERT_EQ(c.exchange({0x48}, 1), kAck);

    struct Row {
        std::uint8_t block;
        std::uint32_t start;
        std::uint32_t size;
    };
    const Row rows[] = {{4, 0xFFFFB000u, 0x1000},
                        {7, 0xFFFF8000u, 0x1000},
                        {8, 0xFFFF4000u, 0x4000},
                        {29, 0xFFFA0000u, 0x4000},
                        {37, 0xFFF80000u, 0x4000}};
    for (const Row& r : rows) {
        s.sim->withDevice(
            [](nvqsim::DeviceModel& d) { d.flash().load(0xFFF80000u, Bytes(0x80000, 0x5A)); });
        ASSERT_EQ(c.exchange(bootFrame(0x58, {r.block}), 1), kAck) << int(r.block);
        EXPECT_TRUE(allErased(s.sim->readFlash(r.start, r.size))) << int(r.block);
        const Bytes below = s.sim->readFlash(0xFFF80000u, r.start - 0xFFF80000u);
        const Bytes above = s.sim->readFlash(r.start + r.size, 0x100000000ull - r.start - r.size);
        EXPECT_EQ(std::count(below.begin(), below.end(), 0x5A), static_cast<long>(below.size()))
            << int(r.block);
        EXPECT_EQ(std::count(above.begin(), above.end(), 0x5A), static_cast<long>(above.size()))
            << int(r.block);
    }
    EXPECT_EQ(c.exchange(bootFrame(0x58, {38}), 2), (Bytes{0xD8, 0x29}));
    EXPECT_EQ(c.exchange(bootFrame(0x59, bigEndian(0xFFFFB000u)), 2), (Bytes{0xD9, 0x80}))
        << "RX63x: no 0x59";
    EXPECT_EQ(c.exchange(kEndOfErasure, 1), kAck);
}

TEST(BootErase, Rx231ErasesByAddressIn2KiBBlocks) {
    SimSession s(options(Flavour::Rx231));
    ASSERT_TRUE(enterCommandState(s, Flavour::Rx231));
    PtyClient& c = *s.client;
    ASSERT_EQ(c.exchange({0x48}, 1), kAck);
    EXPECT_EQ(c.exchange(bootFrame(0x59, bigEndian(0xFFFC0801u)), 2), (Bytes{0xD9, 0x2A}))
        << "not a block start";
    EXPECT_EQ(c.exchange(bootFrame(0x59, bigEndian(0xFFF00000u)), 2), (Bytes{0xD9, 0x2A}))
        << "below the area";
    ASSERT_EQ(c.exchange(bootFrame(0x59, bigEndian(0xFFFC0800u)), 1), kAck);
    EXPECT_TRUE(allErased(s.sim->readFlash(0xFFFC0800u, 2048)));
    EXPECT_FALSE(allErased(s.sim->readFlash(0xFFFC0000u, 2048)));
    EXPECT_FALSE(allErased(s.sim->readFlash(0xFFFC1000u, 2048)));
    // Block numbers count 2 KiB blocks from the top: 127 is 0xFFFC0000.
    ASSERT_EQ(c.exchange(bootFrame(0x58, {127}), 1), kAck);
    EXPECT_TRUE(allErased(s.sim->readFlash(0xFFFC0000u, 2048)));
    ASSERT_EQ(c.exchange(bootFrame(0x59, bigEndian(0xFFFFFFFFu)), 1), kAck);
    EXPECT_EQ(status(c), statusAnswer(0x3F, 0x00));
}

// A firmware whose erasure or writing was cut off does not start at power-on:
// the boot program answers instead, until a programming session of the user
// area is closed again.
TEST(BootPowerOn, AHalfDoneUserAreaKeepsTheFirmwareFromStarting) {
    {
        SimSession s(options(Flavour::Rx231));
        ASSERT_TRUE(enterCommandState(s, Flavour::Rx231));
        PtyClient& c = *s.client;
        ASSERT_EQ(c.exchange({0x48}, 1), kAck);
        ASSERT_EQ(c.exchange(bootFrame(0x59, bigEndian(0xFFFFB800u)), 1), kAck);
        s.sim->powerCycle();
        EXPECT_EQ(s.sim->mode(), DeviceMode::BootProgram) << "erased, never rewritten";
    }
    {
        SimSession s(options(Flavour::Rx231));
        ASSERT_TRUE(enterCommandState(s, Flavour::Rx231));
        PtyClient& c = *s.client;
        ASSERT_EQ(c.exchange({0x48}, 1), kAck);
        ASSERT_EQ(c.exchange(bootFrame(0x59, bigEndian(0xFFFFB800u)), 1), kAck);
        ASSERT_EQ(c.exchange(bootFrame(0x59, bigEndian(0xFFFFFFFFu)), 1), kAck);
        ASSERT_EQ(c.exchange({0x43}, 1), kAck);
        ASSERT_EQ(c.exchange(kEndOfProgramming, 1), kAck);
        s.sim->powerCycle();
        EXPECT_EQ(s.sim->mode(), DeviceMode::RwFirmware) << "the programming session was closed";
    }
}

// An RX630 whose R/W is built for 32K: the chip still has the smallest
// RX630's 384 KiB of flash, so every block the tool erases (4 to 29) exists.
TEST(BootRomSize, ASmallRomOnTheRx630KeepsTheChipsBlocks) {
    auto o = options(Flavour::Rx630);
    o.romSize = 32 * 1024;
    SimSession s(o);
    ASSERT_TRUE(connectBoot(s, Flavour::Rx630));
    PtyClient& c = *s.client;
    Bytes userArea{0x35, 0x09, 0x01, 0xFF, 0xFA, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    userArea.push_back(twosComplementSum(userArea));
    EXPECT_EQ(c.exchange({0x25}, 12), userArea);
    ASSERT_EQ(c.exchange({0x40}, 1), Bytes{0x26});
    ASSERT_EQ(c.exchange({0x48}, 1), kAck);
    for (std::uint8_t block = 4; block <= 29; ++block)
        ASSERT_EQ(c.exchange(bootFrame(0x58, {block}), 1), kAck) << int(block);
    EXPECT_EQ(c.exchange(bootFrame(0x58, {30}), 2), (Bytes{0xD8, 0x29})) << "past the chip";
    ASSERT_EQ(c.exchange(kEndOfErasure, 1), kAck);
}

// An R/W built for another ROM size: its flash, the user area inquiry, the
// block map and the CRC range follow it.
TEST(BootRomSize, AFlashOf384KiBOnTheRx630) {
    auto o = options(Flavour::Rx630);
    o.romSize = 384 * 1024;
    SimSession s(o);
    ASSERT_TRUE(connectBoot(s, Flavour::Rx630));
    PtyClient& c = *s.client;
    Bytes userArea{0x35, 0x09, 0x01, 0xFF, 0xFA, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    userArea.push_back(twosComplementSum(userArea));
    EXPECT_EQ(c.exchange({0x25}, 12), userArea);
    EXPECT_TRUE(s.sim->readFlash(0xFFF9FF00u, 256).empty()) << "no flash below the area";
    ASSERT_EQ(c.exchange({0x40}, 1), Bytes{0x26});

    ASSERT_EQ(c.exchange({0x48}, 1), kAck);
    for (std::uint8_t block = 4; block <= 29; ++block)
        ASSERT_EQ(c.exchange(bootFrame(0x58, {block}), 1), kAck) << int(block);
    EXPECT_EQ(c.exchange(bootFrame(0x58, {30}), 2), (Bytes{0xD8, 0x29})) << "past the area";
    ASSERT_EQ(c.exchange(kEndOfErasure, 1), kAck);
    EXPECT_TRUE(allErased(s.sim->readFlash(0xFFFA0000u, 0x5C000)));

    Bytes image(0x5C000);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 3);
    ASSERT_EQ(c.exchange({0x43}, 1), kAck);
    for (std::size_t off = 0; off < image.size(); off += 256) {
        ASSERT_EQ(c.exchange(programFrame(0xFFFA0000u + static_cast<std::uint32_t>(off),
                                          std::span(image.data() + off, 256)),
                             1),
                  kAck)
            << off;
    }
    ASSERT_EQ(c.exchange(kEndOfProgramming, 1), kAck);
    const std::uint16_t crc = referenceCrc(image);
    EXPECT_EQ(c.exchange({0x9F}, 3), (Bytes{0x9F, static_cast<std::uint8_t>(crc >> 8),
                                            static_cast<std::uint8_t>(crc & 0xFF)}))
        << "the CRC covers 0xFFFA0000..0xFFFFBFFF";
}

TEST(BootRomSize, Rx231ErasesItsWholeAreaByAddress) {
    auto o = options(Flavour::Rx231);
    o.romSize = 384 * 1024;
    SimSession s(o);
    ASSERT_TRUE(enterCommandState(s, Flavour::Rx231));
    PtyClient& c = *s.client;
    ASSERT_EQ(c.exchange({0x48}, 1), kAck);
    EXPECT_EQ(c.exchange(bootFrame(0x59, bigEndian(0xFFFA0000u)), 1), kAck);
    EXPECT_EQ(c.exchange(bootFrame(0x59, bigEndian(0xFFF9F800u)), 2), (Bytes{0xD9, 0x2A}));
    ASSERT_EQ(c.exchange(bootFrame(0x59, bigEndian(0xFFFFFFFFu)), 1), kAck);
}

TEST(BootRomSize, SizesAsTheToolWritesThem) {
    using nvqsim::parseRomSize;
    EXPECT_EQ(parseRomSize("256K"), 262144u);
    EXPECT_EQ(parseRomSize("384k"), 393216u);
    EXPECT_EQ(parseRomSize("1M"), 1048576u);
    EXPECT_EQ(parseRomSize("1.5M"), 1572864u);
    EXPECT_EQ(parseRomSize("65536"), 65536u);
    for (const char* bad : {"", "K", "1.5", "1.55M", "x1M", "-1K", "1,5M", "99999999999"})
        EXPECT_EQ(parseRomSize(bad), 0u) << bad;
    EXPECT_TRUE(nvqsim::isValidRomSize(Flavour::Rx630, 384 * 1024));
    EXPECT_TRUE(nvqsim::isValidRomSize(Flavour::Rx231, 34 * 1024));
    EXPECT_FALSE(nvqsim::isValidRomSize(Flavour::Rx630, 40 * 1024)) << "not whole 16 KiB blocks";
    EXPECT_FALSE(nvqsim::isValidRomSize(Flavour::Rx231, 16 * 1024));
    EXPECT_FALSE(nvqsim::isValidRomSize(Flavour::Rx231, 4096 * 1024));
}

TEST(BootRead, MemoryReadAndSumChecks) {
    SimSession s(options(Flavour::Rx630));
    ASSERT_TRUE(enterCommandState(s, Flavour::Rx630));
    s.sim->withDevice([](nvqsim::DeviceModel& d) {
        Bytes pattern(256);
        std::iota(pattern.begin(), pattern.end(), std::uint8_t{0});
        d.flash().load(0xFFFA0000u, pattern);
    });
    PtyClient& c = *s.client;

    const Bytes answer =
        c.exchange({0xFF, 0x09, 0x01, 0xFF, 0xFA, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0xFD}, 262);
    ASSERT_EQ(answer.size(), 262u);
    EXPECT_EQ(Bytes(answer.begin(), answer.begin() + 5), (Bytes{0x52, 0x00, 0x00, 0x01, 0x00}));
    EXPECT_EQ(Bytes(answer.begin() + 5, answer.end() - 1), s.sim->readFlash(0xFFFA0000u, 256));
    EXPECT_EQ(answer[5 + 0x42], 0x42);
    EXPECT_TRUE(bootSumIsRight(answer));

    const Bytes userBoot =
        c.exchange(bootFrame(0xFF, {0x00, 0xFF, 0x7F, 0xC0, 0x00, 0, 0, 0, 0x10}), 22);
    ASSERT_EQ(userBoot.size(), 22u);
    EXPECT_TRUE(allErased(Bytes(userBoot.begin() + 5, userBoot.end() - 1)));

    const Bytes user = s.sim->readFlash(0xFFF80000u, 0x80000);
    const std::uint32_t total = std::accumulate(user.begin(), user.end(), std::uint32_t{0});
    Bytes expected{0x5B, 0x04};
    const Bytes t = bigEndian(total);
    expected.insert(expected.end(), t.begin(), t.end());
    expected.push_back(twosComplementSum(expected));
    EXPECT_EQ(c.exchange({0x4B}, 7), expected);

    const Bytes data = c.exchange({0x61}, 7);
    ASSERT_EQ(data.size(), 7u);
    EXPECT_EQ(data[0], 0x71);
    EXPECT_EQ(Bytes(data.begin() + 2, data.begin() + 6), bigEndian(0x8000u * 0xFF))
        << "erased 32 KiB data area";
}

// The memory read over the whole user area of each flavour and ROM size:
// one request for all of it, requests at both ends, and the refusals at its
// edges (0x2A for a start outside the area selected, 0x2B for a length of 0
// or one that runs past the area's end).
TEST(BootRead, WholeUserAreaOfEveryRomSize) {
    struct Row {
        const char* name;
        Flavour flavour;
        std::uint32_t romSize;  // 0: the flavour's own
        std::uint32_t start;
    };
    const Row rows[] = {
        {"rx231", Flavour::Rx231, 0, 0xFFFC0000u},
        {"rx231_32K", Flavour::Rx231, 32 * 1024, 0xFFFF8000u},
        {"rx231_2M", Flavour::Rx231, 2048 * 1024, 0xFFE00000u},
        {"rx630", Flavour::Rx630, 0, 0xFFF80000u},
        // An R/W built for 48K on an RX630: the chip still has 384 KiB.
        {"rx630_48K", Flavour::Rx630, 48 * 1024, 0xFFFA0000u},
        {"rx630_384K", Flavour::Rx630, 384 * 1024, 0xFFFA0000u},
        {"rx63t_1_5M", Flavour::Rx63T, 1536 * 1024, 0xFFE80000u},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto o = options(r.flavour);
        o.romSize = r.romSize;
        o.matchCount = 1;
        SimSession s(o);
        ASSERT_TRUE(enterCommandState(s, r.flavour));
        PtyClient& c = *s.client;
        const std::uint32_t size = static_cast<std::uint32_t>(0x100000000ull - r.start);
        Bytes flash(size);
        for (std::size_t i = 0; i < flash.size(); ++i)
            flash[i] = static_cast<std::uint8_t>(i * 131 + (i >> 10));
        s.sim->withDevice([&](nvqsim::DeviceModel& d) { d.flash().load(r.start, flash); });

        const Bytes whole = c.exchange(readFrame(0x01, r.start, size), size + 6);
        ASSERT_EQ(whole.size(), size + 6u);
        EXPECT_EQ(Bytes(whole.begin(), whole.begin() + 5), readAnswerHead(size));
        EXPECT_TRUE(std::equal(flash.begin(), flash.end(), whole.begin() + 5));
        EXPECT_TRUE(bootSumIsRight(whole));

        EXPECT_EQ(
            c.exchange(readFrame(0x01, r.start, 1), 7),
            (Bytes{0x52, 0, 0, 0, 1, flash[0], static_cast<std::uint8_t>(-(0x52 + 1 + flash[0]))}));
        const Bytes top = c.exchange(readFrame(0x01, 0xFFFFFB06u, 1274), 1280);
        ASSERT_EQ(top.size(), 1280u) << "the host's largest read, up to 0xFFFFFFFF";
        EXPECT_TRUE(std::equal(flash.end() - 1274, flash.end(), top.begin() + 5));

        const std::pair<const char*, Bytes> refusals[] = {
            {"below_the_area", readFrame(0x01, r.start - 1, 2)},
            {"area_byte_2", readFrame(0x02, r.start, 1)},
            {"user_area_as_user_boot_area", readFrame(0x00, r.start, 1)},
            {"address_0", readFrame(0x01, 0, 1)},
        };
        for (const auto& [name, frame] : refusals)
            EXPECT_EQ(c.exchange(frame, 2), (Bytes{0xD2, 0x2A})) << name;
        const std::pair<const char*, Bytes> lengthRefusals[] = {
            {"length_0", readFrame(0x01, r.start, 0)},
            {"one_more_than_the_area", readFrame(0x01, r.start, size + 1)},
            {"past_0xFFFFFFFF", readFrame(0x01, 0xFFFFFFFFu, 2)},
            {"length_0xFFFFFFFF", readFrame(0x01, r.start, 0xFFFFFFFFu)},
        };
        for (const auto& [name, frame] : lengthRefusals)
            EXPECT_EQ(c.exchange(frame, 2), (Bytes{0xD2, 0x2B})) << name;
        EXPECT_EQ(status(c), statusAnswer(0x3F, 0x2B)) << "the status names the last error";
        EXPECT_EQ(s.sim->readFlash(r.start, size), flash) << "reading changes nothing";
    }
}

// Reading as the host does, in requests that fit its 1,280-byte buffer
// (1,274 data bytes): the answers put together are the user area.
TEST_P(BootFlavour, ReadsInTheHostsChunksGiveTheUserArea) {
    const Flavour f = GetParam();
    auto o = options(f);
    o.matchCount = 1;
    SimSession s(o);
    ASSERT_TRUE(enterCommandState(s, f));
    PtyClient& c = *s.client;
    const std::uint32_t start = f == Flavour::Rx231 ? 0xFFFC0000u : 0xFFF80000u;
    const std::uint64_t size = 0x100000000ull - start;
    Bytes got;
    for (std::uint64_t offset = 0; offset < size; offset += 1274) {
        const auto length =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(1274, size - offset));
        const Bytes answer = c.exchange(
            readFrame(0x01, start + static_cast<std::uint32_t>(offset), length), length + 6);
        ASSERT_EQ(answer.size(), length + 6u) << offset;
        ASSERT_EQ(Bytes(answer.begin(), answer.begin() + 5), readAnswerHead(length));
        ASSERT_TRUE(bootSumIsRight(answer)) << offset;
        got.insert(got.end(), answer.begin() + 5, answer.end() - 1);
    }
    EXPECT_EQ(got, s.sim->readFlash(start, size));
    EXPECT_FALSE(allErased(got)) << "the factory firmware";
}

TEST(BootRead, Rx231HasNoFlashBelowItsUserArea) {
    SimSession s(options(Flavour::Rx231));
    ASSERT_TRUE(enterCommandState(s, Flavour::Rx231));
    EXPECT_EQ(s.client->exchange(
                  {0xFF, 0x09, 0x01, 0xFF, 0xFA, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0xFD}, 2),
              (Bytes{0xD2, 0x2A}));
    EXPECT_EQ(s.client->exchange({0x4C}, 2), (Bytes{0xCC, 0x80})) << "no user boot area";
}

TEST(BootLockBits, LockedBlocksResistErasureUntilProtectionIsOff) {
    SimSession s(options(Flavour::Rx630));
    ASSERT_TRUE(enterCommandState(s, Flavour::Rx630));
    PtyClient& c = *s.client;
    const Bytes readLock{0x71, 0x04, 0x01, 0xFE, 0xFF, 0xFF, 0x8E};  // 0xFFFEFFFF: block 10

    EXPECT_EQ(c.exchange(readLock, 1), Bytes{0x40}) << "unlocked";
    ASSERT_EQ(c.exchange(bootFrame(0x77, {0x01, 0xFE, 0xFF, 0xFF}), 1), kAck);
    EXPECT_EQ(c.exchange(readLock, 1), Bytes{0x00}) << "locked";

    ASSERT_EQ(c.exchange({0x48}, 1), kAck);
    EXPECT_EQ(c.exchange(bootFrame(0x58, {10}), 2), (Bytes{0xD8, 0x51}));
    ASSERT_EQ(c.exchange(kEndOfErasure, 1), kAck);
    ASSERT_EQ(c.exchange({0x75}, 1), kAck);
    ASSERT_EQ(c.exchange({0x48}, 1), kAck);
    ASSERT_EQ(c.exchange(bootFrame(0x58, {10}), 1), kAck);
    EXPECT_TRUE(allErased(s.sim->readFlash(0xFFFEC000u, 0x4000)));
    ASSERT_EQ(c.exchange(kEndOfErasure, 1), kAck);
    EXPECT_EQ(c.exchange(readLock, 1), Bytes{0x40}) << "erasure clears the lock bit";
    EXPECT_EQ(c.exchange(bootFrame(0x71, {0x01, 0x00, 0x00, 0x00}), 2), (Bytes{0xF1, 0x2A}));
}

TEST(BootPacing, AnswersWaitForTheDevice) {
    auto o = options(Flavour::Rx630);
    o.pacing = true;
    SimSession s(o);
    ASSERT_TRUE(enterCommandState(s, Flavour::Rx630));
    PtyClient& c = *s.client;
    ASSERT_EQ(c.exchange({0x48}, 1), kAck);
    // A 16 KiB block takes 80 ms to erase; only a lower bound is asserted.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(c.exchange(bootFrame(0x58, {8}), 1), kAck);
    EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds{80});
}

}  // namespace
