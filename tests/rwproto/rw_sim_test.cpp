// The R/W commands and maintenance procedures end to end: the real link over
// a kernel pty against the simulated R/W (nvq_sim), with its fault injection.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <thread>

#include "core/AccessCodes.h"
#include "core/Log.h"
#include "rwproto/RwCommands.h"
#include "rwproto/RwMaintenance.h"
#include "rwproto/RwMaintenanceMenu.h"
#include "serial/SerialLink.h"
#include "sim/Simulator.h"
#include "support/MemoLines.h"
#include "support/PtyLine.h"

namespace {

using nvqsim::DeviceMode;
using nvqsim::RwEeprom;

// The members are built from top to bottom and destroyed in reverse, so the commands and the link
// are gone before the log and the simulator they use. The simulator runs before the port is
// opened, because the link needs the path of its pty.
class RwSimFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        sim.start();
        // The simulated R/W's bit rate.
        ASSERT_EQ(link.OpenPort(PtyLine(QString::fromStdString(sim.slavePath()), 57600)), 1);
    }

    void ShowEverything() { log.flags() = {1, 1, 1}; }

    // The R/W frames the simulated device received, as hex byte lists.
    std::vector<std::string> FramesReceived() const {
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
    // Not const, since ProgModeTest puts another code in after rw has been built. The wrong-code
    // row relies on rw reading this object when it sends.
    AccessCodes codes = AccessCodes::Demo();
    RwCommands rw{link, log, codes};
    RwMaintenance maintenance{rw, log};
};

// Both fields are nine characters wide, so the model name keeps its trailing space. The probe
// comes after the log has been compared, which leaves its own output out of the expected lines.
TEST_F(RwSimFixture, ReadsRomVersionAndModelName) {
    sim.setModelName("NVQ-HX08 ");
    ASSERT_EQ(rw.GetRomVersion(true), 1);
    EXPECT_EQ(rw.RomVersionText().toStdString(), sim.firmwareVersion());
    ASSERT_EQ(rw.GetModelName(true), 1);
    EXPECT_EQ(rw.ModelNameText(), "NVQ-HX08 ");
    EXPECT_EQ(memo.lines,
              (QStringList{"ROM Version : " + QString::fromStdString(sim.firmwareVersion()),
                           "Module : NVQ-HX08 "}));
    EXPECT_EQ(rw.ProbeRomVersion(), 1);
}

// The code the host holds, the fault in the device, and what must be seen on both sides
// afterwards.
struct ProgModeRow {
    const char* name;
    const char* hostCode;
    const char* fault;  // nullptr: none
    DeviceMode modeAfter;
    const char* logLine;
    int minMs;  // the wait it takes at least
};

// A fault string names the command as the frame does: N is the letter 4E and 9B the code. Only the
// right code, answered normally, takes the device into its boot program. The other two rows leave
// it in the firmware, although SetProgMode reports 1 for them too.
const ProgModeRow kProgModes[] = {
    {"RightCode", kDemoProgModeCode, nullptr, DeviceMode::BootProgram, "ACK Recieve", 0},
    {"WrongCode", "314159265", nullptr, DeviceMode::RwFirmware, "Error", 0},
    {"Silent", kDemoProgModeCode, "rw:N9B:silence", DeviceMode::RwFirmware, "Time Over(10)", 1400},
};

class ProgModeTest : public RwSimFixture, public ::testing::WithParamInterface<ProgModeRow> {};

// The return value does not tell whether the device switched, so the test asks the simulator for
// its mode. The host ends up at 19200 in each case, even when the device is still in its firmware.
TEST_P(ProgModeTest, AlwaysOneAndTheBootProgramRateWithNoCodeInTheLog) {
    const ProgModeRow& row = GetParam();
    // Copies as many bytes as the field holds, so hostCode must be at least that long.
    std::memcpy(codes.ProgModeCode.data(), row.hostCode, codes.ProgModeCode.size());
    if (row.fault != nullptr) sim.addFault(row.fault);
    ShowEverything();
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(rw.SetProgMode(), 1);
    EXPECT_GE(clock.elapsed(), row.minMs);
    EXPECT_EQ(sim.mode(), row.modeAfter);
    EXPECT_TRUE(memo.lines.contains(row.logLine)) << memo.joined().toStdString();
    EXPECT_TRUE(link.IsOpen());
    EXPECT_EQ(link.BitRate(), 19200);

    const QString all = memo.joined();
    const QByteArray code(row.hostCode);
    EXPECT_FALSE(all.contains(QString::fromLatin1(code)));
    EXPECT_FALSE(all.contains(QString::fromLatin1(code.toHex(' ').toUpper())));
    // count() finds the frame inside longer lines too, so the "TX: " line is included.
    EXPECT_EQ(all.count("02 00 4E 0A 9B ** ** ** ** ** ** ** ** ** ** ** 0D "),
              2);  // dump and trace
}

INSTANTIATE_TEST_SUITE_P(RwSim, ProgModeTest, ::testing::ValuesIn(kProgModes),
                         [](const auto& info) { return std::string(info.param.name); });

struct RomFaultRow {
    const char* name;
    const char* fault;
};

// Silence, and an answer one byte short (16 bytes): neither gives a ROM
// version.
const RomFaultRow kRomFaults[] = {
    {"Silence", "rw:O90:silence"},
    {"SixteenBytes", "rw:O90:short=1"},
};

class RomFaultTest : public RwSimFixture, public ::testing::WithParamInterface<RomFaultRow> {};

// A good read comes first, so that there is a version to keep when the second one fails.
TEST_P(RomFaultTest, NoVersionAfterTheTimeOut) {
    ASSERT_EQ(rw.GetRomVersion(false), 1);
    const auto before = rw.RomVersion;
    // Added only now, or the read above would fail as well.
    sim.addFault(GetParam().fault);
    log.flags().fDispDebugInfo = 1;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(rw.GetRomVersion(true), 0);
    // A little under the one-second wait, to allow for timer tolerance.
    EXPECT_GE(clock.elapsed(), 950);
    EXPECT_EQ(memo.lines.last(), "Time Over(10)");
    EXPECT_EQ(rw.RomVersion, before);
    // The faults are bound to O90, so the model name (code 93) is answered normally. It also shows
    // that the 16 bytes of the short answer do not get into the next one.
    EXPECT_EQ(rw.GetModelName(true), 1);  // the line is still good
}

INSTANTIATE_TEST_SUITE_P(RwSim, RomFaultTest, ::testing::ValuesIn(kRomFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RwSimFixture, StrayByteAfterATimeOutDoesNotDisturbTheNextExchange) {
    // The stray byte comes 1100 ms on, after the host has given up. The second call sends the same
    // command and must succeed, so the fault may strike only once.
    sim.addFault("rw:O90:stray=1100@1");
    EXPECT_EQ(rw.GetRomVersion(false), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // the stray byte is in
    ASSERT_EQ(rw.GetRomVersion(false), 1);
    EXPECT_EQ(rw.RomVersionText().toStdString(), sim.firmwareVersion());
}

// Sets the working data (blocks 0 to 3) to bytes of its own, unlike the
// factory copy, so that what SetFactoryInit keeps can be told apart.
void PrimeWorkingData(RwCommands& rw) {
    // The four blocks follow one another without gaps: bytes 0 to 39, 40 to 59, 60 to 75 and 76 to
    // 123. Together they are 62 words, the size that one read of block 254 or 255 covers.
    static constexpr struct {
        uint8_t block, firstByte, words;
    } kParts[] = {{0, 0, 20}, {1, 40, 10}, {2, 60, 8}, {3, 76, 24}};
    for (const auto& part : kParts) {
        std::vector<uint8_t> bytes(part.words * 2);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(0xA0 ^ (part.firstByte + i));
        // A fatal failure leaves only this function; the calling test goes on.
        ASSERT_EQ(rw.WriteEepromBlock(part.block, 1, part.words, bytes), 1);
    }
}

class FactoryInitTest : public RwSimFixture, public ::testing::WithParamInterface<bool> {};

// The expected images are built from snapshots taken after priming: settings bytes come from the
// defaults for the chosen mode, and the rest stays as each copy had it. The two copies must
// therefore not be mixed up with one another.
TEST_P(FactoryInitTest, KeepsTheDeviceDataAndTakesTheNewSettings) {
    const bool scanMode = GetParam();
    PrimeWorkingData(rw);
    const RwEeprom::Image factory = sim.eepromFactory();
    const RwEeprom::Image working = sim.eepromWorking();
    // With equal copies the test could not tell whether kept bytes went back to the copy they came
    // from.
    ASSERT_NE(factory, working);

    ASSERT_EQ(maintenance.SetFactoryInit(scanMode), 1);

    const RwEeprom::Image settings = RwEeprom::defaults(scanMode);
    RwEeprom::Image wantFactory = factory;
    RwEeprom::Image wantWorking = working;
    for (size_t i = 0; i < RwEeprom::kBytes; ++i) {
        if (RwEeprom::isSettingsByte(i)) wantFactory[i] = wantWorking[i] = settings[i];
    }
    EXPECT_EQ(sim.eepromFactory(), wantFactory);
    EXPECT_EQ(sim.eepromWorking(), wantWorking);

    const auto frames = FramesReceived();
    const std::string init = scanMode ? "02 00 4E 02 71 01 03 C7 0D" : "02 00 4E 01 71 03 C5 0D";
    // The initialisation wipes data that the procedure has to restore, so it must be sent exactly
    // once, in the form for the chosen mode.
    EXPECT_EQ(std::count(frames.begin(), frames.end(), init), 1);
}

INSTANTIATE_TEST_SUITE_P(RwSim, FactoryInitTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ScanMode" : "Normal"; });

// SetFactoryInit has to read the data it keeps before it initialises the EEPROM. When that read of
// block 254 is refused, it must stop there: one frame on the line, no initialisation, no write,
// and both copies untouched.
TEST_F(RwSimFixture, RefusedFirstReadEndsFactoryInitBeforeTheEeprom) {
    const RwEeprom::Image factory = sim.eepromFactory();
    const RwEeprom::Image working = sim.eepromWorking();
    sim.addFault("rw:O83:error@1");
    EXPECT_EQ(maintenance.SetFactoryInit(false), 0);
    EXPECT_EQ(FramesReceived(), std::vector<std::string>{"02 00 4F 04 83 FE 01 3E 03 18 0D"});
    EXPECT_EQ(sim.eepromFactory(), factory);
    EXPECT_EQ(sim.eepromWorking(), working);
}

// The reference power the device reports, and the one that must be in the EEPROM afterwards.
struct RefPowerRow {
    uint16_t reported;
    uint16_t written;
};

class RefPowerTest : public RwSimFixture, public ::testing::WithParamInterface<RefPowerRow> {};

// 200 to 300 inclusive is written back as reported; anything outside becomes 250. The rows sit on
// both edges and one step beyond them.
TEST_P(RefPowerTest, WritesTheReportedValueOnlyInsideItsRange) {
    const RefPowerRow row = GetParam();
    sim.withDevice([&](nvqsim::DeviceModel& device) {
        device.firmware().settings().power = 180;
        device.firmware().settings().refPower = row.reported;
    });
    ShowEverything();
    ASSERT_EQ(maintenance.SetPowerRef(), 1);
    EXPECT_TRUE(sim.transmitterOn());
    EXPECT_TRUE(memo.lines.contains("POWER       : 180"));
    EXPECT_TRUE(memo.lines.contains("REF POWER   : " + QString::number(row.reported)));
    // Block 255 word 41: image bytes 80 and 81 of what a block-255 write stores.
    const RwEeprom::Image factory = sim.eepromFactory();
    // Words count from 1, so word 41 starts at byte (41 - 1) x 2 = 80, low byte first. 300 is
    // stored as 2C 01.
    EXPECT_EQ(factory[80] | factory[81] << 8, row.written);
}

INSTANTIATE_TEST_SUITE_P(RwSim, RefPowerTest,
                         ::testing::Values(RefPowerRow{199, 250}, RefPowerRow{200, 200},
                                           RefPowerRow{300, 300}, RefPowerRow{301, 250}),
                         [](const auto& info) {
                             return "Reported" + std::to_string(info.param.reported);
                         });

// The transmitter has to be on before the power is read. If the R/W refuses that, neither the
// query nor the write may follow, and the frame list shows just the one command.
TEST_F(RwSimFixture, RefusedTransmitterStopsSetPowerRef) {
    sim.addFault("rw:N9E:error");
    const RwEeprom::Image factory = sim.eepromFactory();
    EXPECT_EQ(maintenance.SetPowerRef(), 0);
    EXPECT_EQ(FramesReceived(), std::vector<std::string>{"02 00 4E 02 9E 01 03 F4 0D"});
    EXPECT_EQ(sim.eepromFactory(), factory);
}

TEST_F(RwSimFixture, MaintenanceMenuWritesItsResultLines) {
    // The menu writes its results to a log of its own, apart from the one the commands use, so the
    // two can be checked separately.
    MemoLines windowMemo;
    Log windowLog{&windowMemo};
    RwMaintenanceMenu menu{rw, maintenance, windowLog};
    const QString version = QString::fromStdString(sim.firmwareVersion());

    EXPECT_EQ(menu.Rom1Click(), 1);
    EXPECT_EQ(menu.MnGetPowerClick(), 1);
    EXPECT_EQ(menu.MngetInitDataClick(), 1);
    EXPECT_EQ(menu.mnSetFactInitClick(false), 1);
    EXPECT_EQ(menu.MnInitClick(), 1);
    // This fault has no count and hits both of the calls that follow.
    sim.addFault("rw:O83:error");
    EXPECT_EQ(menu.MngetInitDataClick(), 0);
    EXPECT_EQ(menu.mnSetFactInitClick(false), 0);
    // Has to be the last click: with the right code the device goes into its boot program and the
    // link drops to 19200, so firmware commands would no longer be answered.
    EXPECT_EQ(menu.Boot1Click(), 1);

    const RwEeprom::Image factory = sim.eepromFactory();
    // Nine lines from eight clicks, since a successful MngetInitDataClick adds a dump below its
    // result. Fatal, because the checks below index into the list.
    ASSERT_EQ(windowMemo.lines.size(), 9);
    EXPECT_EQ(windowMemo.lines[0], "ROM Verision : " + version);
    EXPECT_EQ(windowMemo.lines[1], "Set PowerRef : OK");
    EXPECT_EQ(windowMemo.lines[2], "EEPROM_FACTALLDATA : OK");
    // 124 bytes, each as two hex digits and a space.
    EXPECT_EQ(windowMemo.lines[3].size(), 372);
    // The image was fetched after the later clicks, so this holds only as long as they leave its
    // first four bytes as they were when dumped.
    EXPECT_TRUE(windowMemo.lines[3].startsWith(
        QByteArray(reinterpret_cast<const char*>(factory.data()), 4).toHex(' ').toUpper() + ' '));
    EXPECT_EQ(windowMemo.lines[4], " : OK");
    EXPECT_EQ(windowMemo.lines[5], "TxInitEEPROM : OK");
    EXPECT_EQ(windowMemo.lines[6], "EEPROM_FACTALLDATA : NG");
    EXPECT_EQ(windowMemo.lines[7], " : NG");
    EXPECT_EQ(windowMemo.lines[8], "SetProgMode :  : OK");
    EXPECT_TRUE(memo.lines.isEmpty());  // the commands' own log shows nothing with the flags off
}

}  // namespace
