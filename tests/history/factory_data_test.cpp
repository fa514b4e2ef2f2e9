// The R/W's fingerprint: its factory data block read whole over a kernel
// pty from the simulated R/W, read only, and the SHA-256 of its device
// bytes, which a factory re-initialisation does not change.
#include <gtest/gtest.h>

#include "core/AccessCodes.h"
#include "core/Log.h"
#include "rwproto/FactoryData.h"
#include "rwproto/RwCommands.h"
#include "rwproto/RwMaintenance.h"
#include "serial/SerialLink.h"
#include "sim/Simulator.h"
#include "support/MemoLines.h"
#include "support/PtyLine.h"

namespace {

EepromImage Counting() {
    EepromImage image{};
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i);
    return image;
}

// Python's hashlib over bytes 0..123 holding their own offsets, without 50,
// 51, 62, 63 and 78 to 123.
constexpr const char* kCountingFingerprint =
    "f5d54625671a8873fa7e162269250099b1307e8b8b07d6c420357ecb1284b0d8";

TEST(FactoryDataFingerprint, HashesTheDeviceBytesOnly) {
    EXPECT_EQ(FactoryDataFingerprint(Counting()), QLatin1String(kCountingFingerprint));
    const struct {
        size_t offset;
        bool changes;
    } rows[] = {
        {0, true},   {49, true},  {52, true},  {61, true},  {64, true},  {77, true},   {50, false},
        {51, false}, {62, false}, {63, false}, {78, false}, {80, false}, {123, false},
    };
    for (const auto& row : rows) {
        EepromImage changed = Counting();
        changed[row.offset] ^= 0x80;
        EXPECT_EQ(FactoryDataFingerprint(changed) != QLatin1String(kCountingFingerprint),
                  row.changes)
            << "byte " << row.offset;
    }
}

class FactoryDataOnTheLine : public ::testing::Test {
  protected:
    void SetUp() override {
        sim.start();
        ASSERT_EQ(link.OpenPort(PtyLine(QString::fromStdString(sim.slavePath()), 57600)), 1);
    }

    std::vector<std::string> FramesFromHost() const {
        std::vector<std::string> frames;
        for (const auto& entry : sim.trace()) {
            if (entry.direction == nvqsim::TraceDirection::FromHost) frames.push_back(entry.text);
        }
        return frames;
    }

    nvqsim::Simulator sim{nvqsim::SimulatorOptions{}};
    MemoLines memo;
    Log log{&memo};
    SerialLink link{log};
    AccessCodes codes = AccessCodes::Demo();
    RwCommands rw{link, log, codes};
};

TEST_F(FactoryDataOnTheLine, ReadsBlock254WholeAndChangesNothing) {
    const auto working = sim.eepromWorking();
    const auto factory = sim.eepromFactory();
    const std::optional<EepromImage> read = ReadFactoryData(rw);
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(std::equal(read->begin(), read->end(), factory.begin(), factory.end()));
    // One read frame: block 254 (FE) from word 1, 62 (3E) words.
    EXPECT_EQ(FramesFromHost(), std::vector<std::string>{"02 00 4F 04 83 FE 01 3E 03 18 0D"});
    EXPECT_EQ(sim.eepromWorking(), working);
    EXPECT_EQ(sim.eepromFactory(), factory);
}

TEST_F(FactoryDataOnTheLine, TheFingerprintOutlivesAFactoryReInitialisation) {
    const std::optional<EepromImage> before = ReadFactoryData(rw);
    ASSERT_TRUE(before.has_value());
    RwMaintenance maintenance{rw, log};
    ASSERT_EQ(maintenance.SetFactoryInit(true), 1);
    const std::optional<EepromImage> after = ReadFactoryData(rw);
    ASSERT_TRUE(after.has_value());
    ASSERT_NE(*before, *after);  // the settings bytes took the firmware's defaults
    EXPECT_EQ(FactoryDataFingerprint(*after), FactoryDataFingerprint(*before));
}

TEST_F(FactoryDataOnTheLine, NoFingerprintWithoutAWholeAnswer) {
    for (const char* fault : {"rw:O83:silence", "rw:O83:error"}) {
        sim.clearFaults();
        sim.addFault(fault);
        EXPECT_FALSE(ReadFactoryData(rw).has_value()) << fault;
    }
}

}  // namespace
