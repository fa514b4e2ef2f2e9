// The boot-mode protocol against the simulated R/W (nvq_sim) over a real
// pty: the whole connection for both boot program flavours, the ID code
// check, programming, read-back and the CRC check, and the faults the
// simulator injects.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "bootproto/BootProtocol.h"
#include "core/AccessCodes.h"
#include "core/CpuInfo.h"
#include "core/HexByteList.h"
#include "core/Log.h"
#include "core/OptionData.h"
#include "image/ImageCrc.h"
#include "image/RomImage.h"
#include "serial/SerialLink.h"
#include "sim/Simulator.h"
#include "support/MemoLines.h"
#include "support/PtyLine.h"

namespace {

using nvqsim::Flavour;

// The port opens at this rate. ConnectBootMode must then leave the link at the setup's own
// bitRate.
constexpr int kMatchingRate = 19200;
// Subtracted from a device address, this gives the offset in the image: 0xFFFC0100 becomes 0x100.
constexpr uint32_t kUserAreaStart256K = 0xFFFC0000u;

// One target as both sides see it. flavour configures the simulated device and cpuType the host's
// settings, so the two must name the same kind of device. bitRate is the rate after the
// connection, not the one the port opens with.
struct Flavoured {
    const char* name;
    Flavour flavour;
    int32_t cpuType;
    int32_t bitRate;
};

// Host and simulated device for one test. Call StartSim first: it creates sim, which HostFrames
// reads unchecked, and fills cpu and the image. Tests then change option, codes and the log's
// flags in place, and boot works with those same objects.
class BootSimTest : public ::testing::Test {
  protected:
    // The steps depend on each other: the port entry exists once the simulator runs, cpu follows
    // from option.fCPUType, and the image's size follows from cpu. The ASSERT at the end leaves
    // only this helper, so a test carries on even if the port did not open.
    void StartSim(const Flavoured& setup,
                  nvqsim::InitialFlash flash = nvqsim::InitialFlash::OldFirmware) {
        nvqsim::SimulatorOptions options;
        options.flavour = setup.flavour;
        options.rwSilent = true;  // the boot program from power-on
        options.initialFlash = flash;
        sim = std::make_unique<nvqsim::Simulator>(options);
        sim->start();
        // The environment belongs to the whole process and is not restored. Each StartSim
        // overwrites the entry of the test before it, and does so before opening the port.
        qputenv("NVQ_PORTS_ONLY", "1");
        qputenv("NVQ_PORTS", QByteArray::fromStdString(sim->portsEntry()));
        option.fCPUType = setup.cpuType;
        option.BPSspeed = setup.bitRate;
        cpu = CpuInfoFor(option.fCPUType, option.fROMSize);
        // UserAreaEnd is the last address of the area, hence the + 1: 0xFFFC0000 to 0xFFFFFFFF
        // gives 0x40000 bytes.
        image.InitImageBuffer(cpu.UserAreaEnd - cpu.UserAreaStart + 1);
        // As the update run does before the connection.
        ASSERT_EQ(link.OpenPort(
                      PtyLine(QString::fromStdString(sim->slavePath()), kMatchingRate, kComNumber)),
                  1);
    }

    // Also runs after a fatal failure, when sim may still be null. The link closes first, while
    // the simulator still holds its end of the line.
    void TearDown() override {
        link.ClosePort();
        if (sim) sim->stop();
    }

    // Bit rate and inquiries first, then the ID check, which leaves the target waiting for
    // programming commands (status 0x3F).
    void Connect() {
        ASSERT_EQ(boot.connection.ConnectBootMode(), 1);
        ASSERT_EQ(boot.idCheck.RunIdCheck(), 1);
    }

    // Frames the simulated device received from the host, as its trace shows them.
    std::vector<std::string> HostFrames() const {
        std::vector<std::string> frames;
        for (const nvqsim::TraceEntry& e : sim->trace()) {
            if (e.direction == nvqsim::TraceDirection::FromHost) frames.push_back(e.text);
        }
        return frames;
    }
    // rfind with position 0 matches only at the start of the text, so a command byte that turns up
    // later in a frame is not counted. ID frames can be counted by "60 10" although the trace
    // masks the rest.
    int CountHostFrames(const std::string& prefix) const {
        int n = 0;
        for (const std::string& f : HostFrames()) n += f.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    // Asks the target itself over the line, unlike sim->bootStatus(). The status is the third byte
    // of the answer. A failed or short answer gives 0, which equals neither 0x1F nor 0x3F, so the
    // caller's comparison fails.
    uint8_t BootStatus() {
        std::array<uint8_t, kMaxDataAnswer> answer{};
        int outLen = 0;
        if (!boot.inquiries.InquireBootStatus(answer, outLen) || outLen < 5) return 0;
        return answer[2];
    }

    // Declaration order matters: log points to memo, link uses log, and boot uses everything above
    // it, so each must be built before its users and destroyed after them.
    MemoLines memo;
    Log log{&memo};
    SerialLink link{log};
    OPTION_DATA option;
    CpuInfo cpu;
    AccessCodes codes = AccessCodes::Demo();
    RomImage image;
    // Wired as the controller wires it: the image's CRC at the moment of the check.
    BootProtocol boot{link, log, option, cpu, codes, [this] { return CalcImageCrc(image, cpu); }};
    std::unique_ptr<nvqsim::Simulator> sim;
};

class BootConnectTest : public BootSimTest, public ::testing::WithParamInterface<Flavoured> {};

// Checks the rate on both sides, since the status inquiry can only be answered if host and device
// changed over together. 0x1F is the state before the ID check; RunIdCheck leads on to 0x3F.
TEST_P(BootConnectTest, ConnectReachesStatus1FAtTheWorkingRate) {
    const Flavoured& setup = GetParam();
    StartSim(setup);
    log.flags().fDispDebugInfo = 1;
    ASSERT_EQ(boot.connection.ConnectBootMode(), 1);
    EXPECT_EQ(link.BitRate(), setup.bitRate);
    EXPECT_EQ(sim->listeningRate(), static_cast<uint32_t>(setup.bitRate));
    EXPECT_EQ(BootStatus(), 0x1F);
    EXPECT_EQ(sim->bootStatus(), 0x1F);
    // The RX231 keeps its ratios 2 and 1 from now on; the log shows them and
    // the frequency setting all the same.
    const QString r1 = setup.cpuType == kCpuRX231 ? "2" : "4";
    const QString r2 = setup.cpuType == kCpuRX231 ? "1" : "2";
    // Less the line's set-up on open (what the pty's driver took).
    QStringList lines = memo.lines;
    lines.removeIf([](const QString& line) { return line.contains("flow control off"); });
    EXPECT_EQ(lines,
              QStringList({"SPEED :" + QString::number(setup.bitRate), QString("FREQ :13.56MHz"),
                           QString("逓倍比１ :") + r1, QString("逓倍比２ :") + r2}));
    // The connection writes the ratios it used back into the shared option, so they outlast this
    // one connection.
    EXPECT_EQ(option.teibai1, r1.toInt());
    EXPECT_EQ(option.teibai2, r2.toInt());
    // The clock-mode step only for the RX63x.
    EXPECT_EQ(CountHostFrames("21"), setup.cpuType == kCpuRX231 ? 0 : 1);
    // The prefix stops short of the SUM byte. The full frame is 11 01 00 EE, as 0x11 + 0x01 + 0x00
    // + 0xEE = 0x100.
    EXPECT_EQ(CountHostFrames("11 01 00"), setup.cpuType == kCpuRX231 ? 0 : 1);
}

// Other tests pick rows by index: 0 is the RX231 and 2 the RX630, both at 57600. Keep the order,
// or those tests change their target unnoticed.
const Flavoured kSetups[] = {
    {"RX231_57600", Flavour::Rx231, kCpuRX231, 57600},
    {"RX231_115200", Flavour::Rx231, kCpuRX231, 115200},
    {"RX630_57600", Flavour::Rx630, kCpuRX630, 57600},
    {"RX630_115200", Flavour::Rx630, kCpuRX630, 115200},
};

// GoogleTest accepts only unique names of letters, digits and underscores here, which limits what
// a row's name may hold.
INSTANTIATE_TEST_SUITE_P(Flavours, BootConnectTest, ::testing::ValuesIn(kSetups),
                         [](const auto& info) { return std::string(info.param.name); });

// Each zero is a trace entry of its own. The host stops sending zeros at the first answer and
// confirms with a single 55; with no answer at all it would go on to 30 zeros.
TEST_F(BootSimTest, MatchingSendsZerosUntilTheThirdIsAnswered) {
    StartSim(kSetups[0]);
    ASSERT_EQ(boot.connection.MatchBitRate(), 1);
    const std::vector<std::string> frames = HostFrames();
    EXPECT_EQ(frames, (std::vector<std::string>{"00", "00", "00", "55"}));
}

struct MatchFaultRow {
    const char* name;
    const char* fault;
    // Whether the host got as far as sending 55. A wrong answer to the zeros must stop it before
    // that.
    bool confirmSent;
};

class BootMatchFaultTest : public BootSimTest,
                           public ::testing::WithParamInterface<MatchFaultRow> {};

// A failed matching ends the whole connection: one NG line and nothing from the later steps. The
// count of 55 also shows that the confirmation is not repeated.
TEST_P(BootMatchFaultTest, MatchingFailsOnAWrongAnswer) {
    StartSim(kSetups[2]);
    sim->addFault(GetParam().fault);
    log.flags().fDispDebugInfo = 1;
    EXPECT_EQ(boot.connection.ConnectBootMode(), 0);
    EXPECT_EQ(CountHostFrames("55"), GetParam().confirmSent ? 1 : 0);
    EXPECT_EQ(memo.lines, QStringList({"NG: ビットレート合わせ込み"}));
}

INSTANTIATE_TEST_SUITE_P(Faults, BootMatchFaultTest,
                         ::testing::Values(MatchFaultRow{"FF_instead_of_00", "boot:00:error",
                                                         false},
                                           MatchFaultRow{"FF_instead_of_E6", "boot:55:error", true},
                                           MatchFaultRow{"no_E6", "boot:55:silence", true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct IdRow {
    const char* name;
    bool protection;
    const char* idCode1;  // the host's codes; the device holds the demo codes
    const char* idCode2;
    // Number of 60 frames expected: one for each code tried, and none when the target asks for no
    // code.
    int idFrames;
    int result;
};

class BootIdCheckTest : public BootSimTest,
                        public ::testing::WithParamInterface<std::tuple<Flavoured, IdRow>> {};

// The second code goes out only if the first is refused. A refusal made good by IdCode2 leaves no
// NG line, and two refusals leave one, not two.
TEST_P(BootIdCheckTest, TriesIdCode1ThenIdCode2Once) {
    const auto& [setup, row] = GetParam();
    StartSim(setup);
    sim->setIdProtection(row.protection);
    // Copies the array's full size without a terminator, so a row's text must have at least 16
    // characters, as "WRONG-ID-CODE-01" has.
    std::memcpy(codes.IdCode1.data(), row.idCode1, codes.IdCode1.size());
    std::memcpy(codes.IdCode2.data(), row.idCode2, codes.IdCode2.size());
    log.flags().fDispDebugInfo = 1;
    ASSERT_EQ(boot.connection.ConnectBootMode(), 1);
    memo.clear();
    EXPECT_EQ(boot.idCheck.RunIdCheck(), row.result);
    EXPECT_EQ(CountHostFrames("60 10"), row.idFrames);
    EXPECT_EQ(memo.lines.count("NG: ID コードチェック"), row.result ? 0 : 1);
    if (row.result) {
        EXPECT_EQ(BootStatus(), 0x3F);
    }
}

const IdRow kIdRows[] = {
    {"no_protection", false, kDemoIdCode1, kDemoIdCode2, 0, 1},
    {"IdCode1_right", true, kDemoIdCode1, "WRONG-ID-CODE-02", 1, 1},
    {"only_IdCode2_right", true, "WRONG-ID-CODE-01", kDemoIdCode2, 2, 1},
    {"both_wrong", true, "WRONG-ID-CODE-01", "WRONG-ID-CODE-02", 2, 0},
};

INSTANTIATE_TEST_SUITE_P(Flavours, BootIdCheckTest,
                         ::testing::Combine(::testing::Values(kSetups[0], kSetups[2]),
                                            ::testing::ValuesIn(kIdRows)),
                         [](const auto& info) {
                             // Both parts are needed for unique names, such as
                             // RX231_57600_both_wrong: each ID row runs once for each target.
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

TEST_F(BootSimTest, NoAccessCodeReachesTheLogWithEveryFlagOn) {
    StartSim(kSetups[2]);
    sim->setIdProtection(true);
    // IdCode1 is refused, so both codes go out.
    std::memcpy(codes.IdCode1.data(), "WRONG-ID-CODE-01", 16);
    log.flags() = {1, 1, 1};
    Connect();
    const QString text = memo.joined();
    // Without this check the ones below would also pass on a log that traced nothing.
    ASSERT_TRUE(text.contains("TX: 60 10 **"));  // the ID frames were traced
    for (const auto& code : {codes.IdCode1, codes.IdCode2}) {
        // The code arrays carry no terminating zero, so the length has to be passed.
        const QString chars = QString::fromLatin1(code.data(), static_cast<qsizetype>(code.size()));
        const QString hex =
            HexByteList(reinterpret_cast<const uint8_t*>(code.data()), code.size()).trimmed();
        EXPECT_FALSE(text.contains(chars));
        EXPECT_FALSE(text.contains(hex));
        // Four bytes make 4 x 2 digits and 3 spaces, 11 characters: 57 52 4F 4E for a code that
        // begins with WRON.
        EXPECT_FALSE(text.contains(hex.left(11)));  // not even its first four bytes
        EXPECT_FALSE(text.contains(QString(hex).remove(' '), Qt::CaseInsensitive));
    }
}

class BootProgramTest : public BootSimTest, public ::testing::WithParamInterface<Flavoured> {};

// The flash starts blank because the CRC covers far more than the three units written: old
// firmware in between would make it differ from the image's.
TEST_P(BootProgramTest, ProgramsReadsBackAndComparesTheCrc) {
    StartSim(GetParam(), nvqsim::InitialFlash::Blank);
    Connect();
    // Three units of data in the image; the rest stays blank as the flash is.
    const uint32_t units[] = {0xFFFC0000u, 0xFFFC0100u, 0xFFFFBF00u};
    for (uint32_t address : units) {
        std::array<uint8_t, kProgramUnitSize> unit{};
        // Shift and product bind tighter than ^. Byte 1 of the unit at 0xFFFC0100 is 0x01 ^ 0x03 =
        // 0x02. The units start with 00, 01 and BF, so data that landed in the wrong unit would
        // show.
        for (size_t i = 0; i < unit.size(); ++i)
            unit[i] = static_cast<uint8_t>(address >> 8 ^ i * 3);
        image.Seek(address - kUserAreaStart256K);
        image.Write(unit.data(), unit.size());
    }
    ASSERT_EQ(boot.flash.SelectUserProg(), 1);
    for (uint32_t address : units) {
        const auto unit = std::span<const uint8_t, kProgramUnitSize>(
            image.RomData().data() + (address - kUserAreaStart256K), kProgramUnitSize);
        ASSERT_EQ(boot.flash.Program256(address, unit), 1);
    }
    // The call without data ends the programming, which must happen before the target takes the
    // memory read below.
    ASSERT_EQ(boot.flash.Program256(kEndAddress), 1);

    int outLen = 0;
    ASSERT_EQ(boot.flash.ReadMemory(1, units[1], outLen, 256), 1);
    // One command byte, four size bytes, 256 data bytes and the SUM make 262, so the data lie at 5
    // to 260.
    ASSERT_EQ(outLen, 262);
    EXPECT_TRUE(std::equal(boot.exchange.BootRespBuf.begin() + 5,
                           boot.exchange.BootRespBuf.begin() + 261,
                           image.RomData().begin() + (units[1] - kUserAreaStart256K)));
    // Looks into the device's flash directly, so this unit is checked without relying on the
    // host's read command.
    EXPECT_EQ(
        sim->readFlash(units[2], 256),
        std::vector<uint8_t>(image.RomData().begin() + (units[2] - kUserAreaStart256K),
                             image.RomData().begin() + (units[2] - kUserAreaStart256K) + 256));

    log.flags().fDispDebugInfo = 1;
    EXPECT_EQ(boot.finish.CheckRomCrc(), 1);
    const QString crc =
        QString::number(CalcImageCrc(image, cpu), 16).toUpper().rightJustified(4, '0');
    EXPECT_EQ(memo.lines.last(), "CRC Data: 0x" + crc);

    // An image that differs inside the checked range no longer matches.
    image.RomData()[0x3BFFF] ^= 0x01;
    EXPECT_EQ(boot.finish.CheckRomCrc(), 0);
    // The line still shows the earlier value although the image has changed: what is logged is the
    // boot program's CRC, not the image's.
    EXPECT_EQ(memo.lines.last(), "CRC Data: 0x" + crc);
    // Flips the same bit back, so that the next mismatch can come only from the injected fault.
    image.RomData()[0x3BFFF] ^= 0x01;

    sim->addFault("boot:9F:wrong-crc");
    EXPECT_EQ(boot.finish.CheckRomCrc(), 0);
    sim->clearFaults();
    EXPECT_EQ(boot.finish.SendBootExit(), 1);
}

INSTANTIATE_TEST_SUITE_P(Flavours, BootProgramTest, ::testing::Values(kSetups[0], kSetups[2]),
                         [](const auto& info) { return std::string(info.param.name); });

// Each fault hits one command once connected; the log keeps only error-code
// lines. The next command fits the state the device is in after the fault.
struct FaultRow {
    const char* name;
    const char* fault;
    // Runs the command the fault hits; it must return 0.
    std::function<int(BootProtocol&)> call;
    // The error-code lines expected, in order. Empty where the failure carries no error code, as
    // with silence or a wrong SUM.
    QStringList logged;
    // Must succeed straight after the fault. It has to suit the target's state: once 43 was
    // carried out only the end of programming fits, otherwise a fresh command does.
    std::function<int(BootProtocol&)> next;
};

int SumUserArea(BootProtocol& b) {
    std::array<uint8_t, kMaxDataAnswer> buffer{};
    int outLen = 0;
    return b.flash.SumUserArea(outLen, buffer);
}

int SelectUserProg(BootProtocol& b) { return b.flash.SelectUserProg(); }

// Ends the programming that a carried-out 43 began.
int EndProgramming(BootProtocol& b) { return b.flash.Program256(kEndAddress); }

int InquireUserArea(BootProtocol& b) {
    std::array<uint8_t, kMaxDataAnswer> buffer{};
    int outLen = 0;
    return b.inquiries.InquireUserArea(buffer, outLen);
}

class BootFaultTest : public BootSimTest, public ::testing::WithParamInterface<FaultRow> {};

TEST_P(BootFaultTest, FailsAndTheNextExchangeIsUndisturbed) {
    const FaultRow& row = GetParam();
    StartSim(kSetups[2]);
    Connect();
    sim->addFault(row.fault);
    log.flags().fDispDebugInfo = 1;
    // A command waits about 1 s for its answer. An answer or stray byte due at 1200 ms therefore
    // arrives some 200 ms into the pause below, and the next command must not take it for its own
    // answer.
    EXPECT_EQ(row.call(boot), 0);
    // Whatever the fault left on the line comes in while the host is idle.
    link.Sleep(600);
    EXPECT_EQ(memo.lines.filter("エラーコード"), row.logged);
    sim->clearFaults();
    EXPECT_EQ(row.next(boot), 1);
    EXPECT_TRUE(memo.lines.filter("エラーコード").size() == row.logged.size());
}

// Only an error answer to a selection or programming command logs its code. The inquiry answered
// with a wrong first byte fails without a line, and so do the answers with a wrong SUM or a
// missing byte.
INSTANTIATE_TEST_SUITE_P(
    Faults, BootFaultTest,
    ::testing::Values(
        FaultRow{"silence", "boot:43:silence", SelectUserProg, {}, SumUserArea},
        FaultRow{
            "error_21", "boot:43:error=0x21", SelectUserProg, {"エラーコード: 21"}, SumUserArea},
        FaultRow{"error_53_on_program",
                 "boot:50:error=0x53",
                 [](BootProtocol& b) {
                     // The fault waits for command 50, so this selection succeeds and its result
                     // is dropped. Programming is still open after the refused unit, hence
                     // EndProgramming as the next step.
                     b.flash.SelectUserProg();
                     return b.flash.Program256(0xFFFC0000u,
                                               std::array<uint8_t, kProgramUnitSize>{});
                 },
                 {"エラーコード: 53"},
                 EndProgramming},
        FaultRow{"wrong_sum", "boot:4B:wrong-sum", SumUserArea, {}, SelectUserProg},
        FaultRow{"short_answer", "boot:4B:short=1", SumUserArea, {}, SelectUserProg},
        FaultRow{"wrong_first_byte", "boot:25:error=0x80", InquireUserArea, {}, SumUserArea},
        // The ack of the carried-out 43 comes too late: programming has begun.
        FaultRow{"ack_after_the_time_out", "boot:43:late=1200", SelectUserProg, {}, EndProgramming},
        FaultRow{
            "stray_byte_after_the_time_out", "boot:4B:stray=1200", SumUserArea, {}, SelectUserProg},
        FaultRow{"crc_answer_cut_short",
                 "boot:9F:short=1",
                 [](BootProtocol& b) { return b.finish.CheckRomCrc(); },
                 {},
                 SelectUserProg}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
