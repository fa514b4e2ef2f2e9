// The R/W firmware of the simulated R/W, spoken to over the pty.
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include "SimTestSupport.h"

namespace {

using namespace simtest;
using nvqsim::DeviceMode;
using std::chrono::milliseconds;

// The frames are laid out as 0x02, address, command, LEN, payload, 0x03, SUM, 0x0D. LEN counts
// only the payload, so a frame is LEN + 7 bytes long. SUM is the low byte of the sum of everything
// before it: here 02 + 00 + 4E + 02 + 9E + 01 + 03 = F4. A change to any earlier byte needs a new
// SUM.
const Bytes kTxOnFrame{0x02, 0x00, 0x4E, 0x02, 0x9E, 0x01, 0x03, 0xF4, 0x0D};
const Bytes kPowerFrame{0x02, 0x00, 0x4F, 0x02, 0x84, 0x00, 0x03, 0xDA, 0x0D};
const Bytes kInitFrame{0x02, 0x00, 0x4E, 0x01, 0x71, 0x03, 0xC5, 0x0D};
const Bytes kInitScanFrame{0x02, 0x00, 0x4E, 0x02, 0x71, 0x01, 0x03, 0xC7, 0x0D};
// The payload is sub-command 0x83, block 0xFF, start word 0x29 = 41, count 1, then the word 0x00FA
// with its low byte first.
const Bytes kWriteRefPowerFrame{0x02, 0x00, 0x4E, 0x06, 0x83, 0xFF, 0x29,
                                0x01, 0xFA, 0x00, 0x03, 0xFF, 0x0D};

// The range must lie inside b, as nothing is checked here; callers assert the answer's size first.
std::string text(const Bytes& b, std::size_t from, std::size_t count) {
    return {b.begin() + static_cast<std::ptrdiff_t>(from),
            b.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

// Reads count 16-bit words, with start counted from 1. The answer is the 7 frame bytes, the echoed
// 0x83, start and count, and 2 * count data bytes, hence 2 * count + 10; 62 words give 134 bytes,
// with the data from index 7.
Bytes readEeprom(PtyClient& c, int block, int start, int count) {
    const Bytes a = c.exchange(
        rwFrame('O', {0x83, static_cast<std::uint8_t>(block), static_cast<std::uint8_t>(start),
                      static_cast<std::uint8_t>(count)}),
        2 * count + 10);
    EXPECT_EQ(a.size(), static_cast<std::size_t>(2 * count + 10)) << "block " << block;
    // The expectation above does not end the function, so this return keeps the indexing below
    // inside the answer. Callers see the failure as an empty result.
    if (a.size() != static_cast<std::size_t>(2 * count + 10)) return {};
    EXPECT_EQ(a[2], '0');
    EXPECT_EQ(a[4], 0x83);
    EXPECT_EQ(a[5], start);
    EXPECT_EQ(a[6], count);
    EXPECT_TRUE(rwSumIsRight(a));
    return {a.begin() + 7, a.begin() + 7 + 2 * count};
}

// The word count is derived from the data, so data must have an even size. True means an 8-byte
// answer with status '0'; a refusal and a missing answer both give false.
bool writeEeprom(PtyClient& c, int block, int start, const Bytes& data) {
    Bytes payload{0x83, static_cast<std::uint8_t>(block), static_cast<std::uint8_t>(start),
                  static_cast<std::uint8_t>(data.size() / 2)};
    payload.insert(payload.end(), data.begin(), data.end());
    const Bytes a = c.exchange(rwFrame('N', payload), 8);
    return a.size() == 8 && a[2] == '0';
}

class RwFirmwareTest : public testing::Test {
  protected:
    // s must stay declared before c: members are initialised in this order, and c refers to the
    // client that s owns. GoogleTest builds a new fixture for each test, so each one starts with
    // its own session.
    SimSession s{options()};
    PtyClient& c = *s.client;
};

TEST_F(RwFirmwareTest, RomVersionAndModelNameAnswers) {
    const Bytes v = c.exchange(kRomVersionFrame, 17);
    ASSERT_EQ(v.size(), 17u);
    // LEN 0x0A covers the 0x90 echo and nine characters, which puts 0x03 at index 4 + 10 = 14, SUM
    // at 15 and 0x0D at 16.
    EXPECT_EQ(Bytes(v.begin(), v.begin() + 5), (Bytes{0x02, 0x00, '0', 0x0A, 0x90}));
    EXPECT_EQ(text(v, 5, 9), "V01.05.00");  // from the factory firmware's what-string
    EXPECT_EQ(v[14], 0x03);
    EXPECT_EQ(v[16], 0x0D);
    EXPECT_TRUE(rwSumIsRight(v));

    const Bytes m = c.exchange(kModelNameFrame, 17);
    ASSERT_EQ(m.size(), 17u);
    EXPECT_EQ(m[4], 0x93);
    EXPECT_EQ(text(m, 5, 9), "NVQ-H7Z2 ");
    EXPECT_TRUE(rwSumIsRight(m));
    EXPECT_TRUE(c.drain(milliseconds{100}).empty()) << "nothing beyond the counted answer";
}

TEST_F(RwFirmwareTest, ShortModelNameIsPaddedWithNul) {
    s.sim->setModelName("NVQ-H7");
    const Bytes m = c.exchange(kModelNameFrame, 17);
    ASSERT_EQ(m.size(), 17u);
    // The explicit length 9 is needed: built from the literal alone, the string would end at the
    // first NUL and lose the padding being tested.
    EXPECT_EQ(text(m, 5, 9), std::string("NVQ-H7\0\0\0", 9));
}

TEST_F(RwFirmwareTest, FramesTheDeviceCannotTakeGetNoAnswer) {
    // A wrong SUM, another address, and the right frame at the wrong bit
    // rate: no answer, and the next good frame is answered.
    Bytes wrongSum = kRomVersionFrame;
    wrongSum[7] = 0xE7;
    EXPECT_TRUE(c.exchange(wrongSum, 1, milliseconds{300}).empty());
    Bytes otherAddress = kRomVersionFrame;
    otherAddress[1] = 0x01;
    // The address counts in the SUM, so the 0xE7 that is wrong for address 0x00 is set here for
    // address 0x01. That leaves the address as the reason for the silence.
    otherAddress[7] = 0xE7;
    EXPECT_TRUE(c.exchange(otherAddress, 1, milliseconds{300}).empty());

    c.setLine(9600);
    EXPECT_TRUE(c.exchange(kRomVersionFrame, 1, milliseconds{300}).empty());
    c.setLine(kRwRate);
    EXPECT_EQ(c.exchange(kRomVersionFrame, 17).size(), 17u);

    // Silence alone does not tell why a frame was ignored, so the simulator's own trace must name
    // both reasons. The flags gather over all entries, whatever their order.
    bool dropped = false, wrongSumNoted = false;
    for (const auto& e : s.sim->trace()) {
        dropped |= e.text.find("sent at 9600 8N") != std::string::npos;
        wrongSumNoted |= e.text.find("wrong SUM") != std::string::npos;
    }
    EXPECT_TRUE(dropped);
    EXPECT_TRUE(wrongSumNoted);
}

TEST_F(RwFirmwareTest, GarbageBeforeAFrameIsSkipped) {
    Bytes noisy{0xFF, 0x02, 0x00, 0x13};  // a false STX whose LEN runs past the real frame
    // The device has to look for the next STX just behind the false one. If it threw away all the
    // bytes it had taken for the false frame, the start of the real one would go with them.
    noisy.insert(noisy.end(), kRomVersionFrame.begin(), kRomVersionFrame.end());
    const Bytes v = c.exchange(noisy, 17);
    ASSERT_EQ(v.size(), 17u);
    EXPECT_EQ(text(v, 5, 9), "V01.05.00");
}

TEST_F(RwFirmwareTest, StaleFragmentIsGivenUpAfterAPause) {
    // A fragment whose LEN promises 262 bytes would swallow the next frame;
    // after a pause of more than 500 ms the device gives it up.
    c.send({0x02, 0x00, 0x4F, 0xFF});
    // The drain does two jobs: it checks that the fragment gets no answer, and its 700 ms are the
    // pause that outlasts the device's 500 ms limit.
    EXPECT_TRUE(c.drain(milliseconds{700}).empty());
    EXPECT_EQ(c.exchange(kRomVersionFrame, 17).size(), 17u);
}

TEST(RwFirmwareImage, ImageFileGivesTheFlashAndTheRomVersion) {
    const Bytes image = newFirmwareImage("V03.01.02");
    const std::string path = testing::TempDir() + "nvq_sim_image.bin";
    {
        // The inner scope closes the stream, so the whole image is in the file before the
        // simulator opens it.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.data()),
                  static_cast<std::streamsize>(image.size()));
    }
    auto o = options(Flavour::Rx630);
    o.initialFlash = nvqsim::InitialFlash::ImageFile;
    o.imagePath = path;
    SimSession s(o);
    EXPECT_EQ(s.sim->readFlash(kImageStart, kImageSize), image);
    const Bytes v = s.client->exchange(kRomVersionFrame, 17);
    ASSERT_EQ(v.size(), 17u);
    EXPECT_EQ(text(v, 5, 9), "V03.01.02");

    {
        // Opening the file for output again empties it first, so it now holds just these 1000
        // bytes. The size is checked in the simulator's constructor, before any session exists.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.data()), 1000);
    }
    EXPECT_THROW(nvqsim::Simulator{o}, std::runtime_error) << "not 262,144 bytes";
}

TEST(RwFirmwareRate, ListensAtItsConfiguredRate) {
    auto o = options();
    o.rwBitRate = 115200;
    SimSession s(o);
    // The client is still at the rate its session opened with, so silence here shows that the
    // option replaced the default rate instead of adding a second one.
    EXPECT_TRUE(s.client->exchange(kRomVersionFrame, 1, milliseconds{300}).empty());
    s.client->setLine(115200);
    EXPECT_EQ(s.client->exchange(kRomVersionFrame, 17).size(), 17u);
}

TEST_F(RwFirmwareTest, ProgramModeChecksTheAccessCode) {
    const Bytes refused = c.exchange(progModeFrame("314159265"), 6);
    ASSERT_EQ(refused.size(), 6u);
    EXPECT_NE(refused[2], '0');
    EXPECT_EQ(s.sim->mode(), DeviceMode::RwFirmware);
    EXPECT_EQ(c.exchange(kRomVersionFrame, 17).size(), 17u);

    const Bytes accepted = c.exchange(progModeFrame(kDemoProgModeCode), 6);
    // This answer has no LEN byte and no payload: 0x03 follows the status directly, which makes it
    // 6 bytes long, and 02 + 00 + 30 + 03 = 35 is its SUM.
    EXPECT_EQ(accepted, (Bytes{0x02, 0x00, '0', 0x03, 0x35, 0x0D}));
    EXPECT_EQ(s.sim->mode(), DeviceMode::BootProgram);
    EXPECT_EQ(s.sim->listeningRate(), kMatchRate);
    // The R/W firmware is gone: its frames go unanswered at its old rate.
    EXPECT_TRUE(c.exchange(kRomVersionFrame, 1, milliseconds{300}).empty());
}

TEST_F(RwFirmwareTest, TransmitterAndPowerValues) {
    // The power values are options of the simulator, so this test runs a second session of its own
    // beside the fixture's.
    auto o = options();
    o.power = 0x0123;
    o.refPower = 301;
    SimSession p(o);
    PtyClient& pc = *p.client;

    const Bytes off = pc.exchange(kPowerFrame, 15);
    ASSERT_EQ(off.size(), 15u);
    // The shift binds tighter than the OR, so this joins two bytes with the low one first: 0x23,
    // 0x01 would read as 0x0123.
    EXPECT_EQ(off[6] | off[7] << 8, 0) << "no power measured with the transmitter off";

    const Bytes on = pc.exchange(kTxOnFrame, 9);
    ASSERT_EQ(on.size(), 9u);
    EXPECT_EQ(on[2], '0');
    EXPECT_EQ(on[4], 0x9E);
    EXPECT_TRUE(rwSumIsRight(on));
    EXPECT_TRUE(p.sim->transmitterOn());

    const Bytes power = pc.exchange(kPowerFrame, 15);
    ASSERT_EQ(power.size(), 15u);
    EXPECT_EQ(power[2], '0');
    EXPECT_EQ(power[4], 0x84);
    EXPECT_EQ(power[6] | power[7] << 8, 0x0123);
    EXPECT_EQ(power[8] | power[9] << 8, 301);
    EXPECT_TRUE(rwSumIsRight(power));
}

TEST_F(RwFirmwareTest, FactoryInitialisationRoundTrip) {
    // The maintenance procedure that re-initialises the EEPROM and puts the
    // device's own data back.
    Bytes a = readEeprom(c, 254, 1, 62);
    Bytes b = readEeprom(c, 255, 1, 62);
    ASSERT_EQ(a.size(), 124u);
    ASSERT_EQ(b.size(), 124u);
    // The two copies must differ at the start, or the comparisons at the end could not tell them
    // apart if they were swapped.
    ASSERT_NE(a, b);

    const Bytes init = c.exchange(kInitFrame, 8);
    ASSERT_EQ(init.size(), 8u);
    EXPECT_EQ(init[2], '0');
    EXPECT_EQ(init[4], 0x71);
    const Bytes cAfter = readEeprom(c, 254, 1, 62);
    ASSERT_EQ(cAfter.size(), 124u);
    EXPECT_NE(cAfter, a) << "the initialisation changes the factory settings";
    EXPECT_EQ(readEeprom(c, 255, 1, 62), cAfter) << "and the working data become the factory copy";

    // Byte offsets whose values are kept from the initialised EEPROM instead of the saved data.
    // Word w starts at offset 2 * (w - 1), so these are words 26, 32, 40 and 41 to 62; word 32
    // holds the scan flag and word 41 the reference power.
    const std::vector<std::size_t> taken = [] {
        std::vector<std::size_t> v{50, 51, 62, 63, 78, 79};
        for (std::size_t i = 80; i < 124; ++i) v.push_back(i);
        return v;
    }();
    for (const std::size_t i : taken) {
        a[i] = cAfter[i];
        b[i] = cAfter[i];
    }
    // Block 255 means different things by direction: a read gives the working data, while a write
    // goes to the factory copy, which is read back as block 254. A write to block 254 is refused.
    ASSERT_TRUE(writeEeprom(c, 255, 1, a));
    // The working data are written through blocks 0 to 3, which split the 124 bytes into 40, 20,
    // 16 and 48, that is 20, 10, 8 and 24 words. Each block counts its words from 1 again, so word
    // 1 of block 1 is word 21 of the whole.
    ASSERT_TRUE(writeEeprom(c, 0, 1, Bytes(b.begin(), b.begin() + 40)));
    ASSERT_TRUE(writeEeprom(c, 1, 1, Bytes(b.begin() + 40, b.begin() + 60)));
    ASSERT_TRUE(writeEeprom(c, 2, 1, Bytes(b.begin() + 60, b.begin() + 76)));
    ASSERT_TRUE(writeEeprom(c, 3, 1, Bytes(b.begin() + 76, b.end())));
    EXPECT_EQ(readEeprom(c, 254, 1, 62), a);
    EXPECT_EQ(readEeprom(c, 255, 1, 62), b);
    EXPECT_EQ(readEeprom(c, 1, 1, 10), Bytes(b.begin() + 40, b.begin() + 60));
}

TEST_F(RwFirmwareTest, ScanModeInitialisationSetsTheScanFlag) {
    // The plain initialisation comes first so that the flag is known to be 0 before the scan
    // variant sets it.
    ASSERT_EQ(c.exchange(kInitFrame, 8).size(), 8u);
    const Bytes plain = readEeprom(c, 254, 32, 1);
    ASSERT_EQ(c.exchange(kInitScanFrame, 8)[2], '0');
    const Bytes scan = readEeprom(c, 254, 32, 1);
    EXPECT_EQ(plain, (Bytes{0x00, 0x00}));
    EXPECT_EQ(scan, (Bytes{0x01, 0x00}));
}

TEST_F(RwFirmwareTest, ReferencePowerWriteGoesToTheFactoryCopy) {
    const auto workingBefore = s.sim->eepromWorking();
    const Bytes a = c.exchange(kWriteRefPowerFrame, 8);
    ASSERT_EQ(a.size(), 8u);
    EXPECT_EQ(a[2], '0');
    EXPECT_EQ(a[4], 0x83);
    const auto factory = s.sim->eepromFactory();
    // Start word 41 lies at byte offset 2 * (41 - 1) = 80, low byte first.
    EXPECT_EQ(factory[80], 0xFA);
    EXPECT_EQ(factory[81], 0x00);
    EXPECT_EQ(s.sim->eepromWorking(), workingBefore);
}

TEST_F(RwFirmwareTest, EepromRangesOutsideABlockAreRefused) {
    struct Row {
        const char* name;
        Bytes frame;
    };
    // Most rows break one rule each: words count from 1, a range must end inside its block (words
    // 10 and 11 of block 1's 10), and a write must carry 2 * count bytes, where count 2 comes with
    // 2 bytes instead of 4.
    const Row rows[] = {
        {"read_start_word_0", rwFrame('O', {0x83, 0, 0, 1})},
        {"read_past_block_1", rwFrame('O', {0x83, 1, 10, 2})},
        {"read_unknown_block_7", rwFrame('O', {0x83, 7, 1, 1})},
        {"read_count_0", rwFrame('O', {0x83, 255, 1, 0})},
        {"write_factory_block_254", rwFrame('N', {0x83, 254, 1, 1, 0x11, 0x22})},
        {"write_length_not_2_count", rwFrame('N', {0x83, 0, 1, 2, 0x11, 0x22})},
        {"unknown_sub_command", rwFrame('O', {0x55})},
    };
    for (const Row& r : rows) {
        const Bytes a = c.exchange(r.frame, 8);
        // A refusal is still a complete answer with a right SUM, unlike the silence that a damaged
        // frame gets.
        ASSERT_EQ(a.size(), 8u) << r.name;
        EXPECT_NE(a[2], '0') << r.name;
        EXPECT_TRUE(rwSumIsRight(a)) << r.name;
        EXPECT_TRUE(c.drain(milliseconds{50}).empty()) << r.name;
    }
}

}  // namespace
