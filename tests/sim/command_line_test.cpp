// nvq-sim's command line: parsing, and the program itself as scripts run it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "SimProcess.h"
#include "SimTestSupport.h"
#include "sim/CommandLine.h"

namespace {

using namespace simtest;
using nvqsim::CommandLine;
using std::chrono::milliseconds;

// Puts a program name in front, since the parser is handed an argv whose entry 0 is not an option.
// The vector is taken by value, so the insertion leaves the caller's row alone. No null pointer
// follows the last argument: the count alone says where the array ends.
CommandLine parse(std::vector<const char*> args) {
    args.insert(args.begin(), "nvq-sim");
    return CommandLine::parse(static_cast<int>(args.size()), args.data());
}

TEST(SimCommandLine, OptionsReachTheSimulatorOptions) {
    // Both spellings are mixed on purpose: a value after an equals sign, as in --flavour=rx63t,
    // and a value as the next argument, as in --rw-rate 115200.
    const CommandLine cl = parse({"--com",
                                  "12",
                                  "--flavour=rx63t",
                                  "--rw-rate",
                                  "115200",
                                  "--match-count",
                                  "5",
                                  "--model",
                                  "NVQ-X",
                                  "--rom-version",
                                  "V00.00.01",
                                  "--power",
                                  "7",
                                  "--ref-power=199",
                                  "--prog-code",
                                  "000000001",
                                  "--id-code1",
                                  "ABCDEFGHIJKLMNOP",
                                  "--id-test-code",
                                  "5a",
                                  "--id-protect",
                                  "--rw-silent",
                                  "--blank-flash",
                                  "--pace",
                                  "--latency",
                                  "16",
                                  "--trace",
                                  "-",
                                  "--fault",
                                  "boot:50:error=0x53@2",
                                  "--fault",
                                  "rw:O90:silence",
                                  "--quiet"});
    // Stops here on a parse error, because the option checks below would then only add noise.
    ASSERT_EQ(cl.error, "");
    const nvqsim::SimulatorOptions& o = cl.options;
    EXPECT_EQ(o.comNumber, 12);
    EXPECT_EQ(o.flavour, nvqsim::Flavour::Rx63T);
    EXPECT_EQ(o.rwBitRate, 115200u);
    EXPECT_EQ(o.matchCount, 5);
    EXPECT_EQ(o.modelName, "NVQ-X");
    EXPECT_EQ(o.defaultVersion, "V00.00.01");
    EXPECT_EQ(o.power, 7);
    EXPECT_EQ(o.refPower, 199);
    EXPECT_EQ(o.codes.progModeCode, "000000001");
    EXPECT_EQ(o.codes.idCode1, "ABCDEFGHIJKLMNOP");
    // Two hex digits stand for one byte that fills the whole code: "5a" becomes sixteen bytes of
    // 0x5A, and lower case is accepted.
    EXPECT_EQ(o.codes.idTestCode, std::string(16, '\x5A'));
    EXPECT_TRUE(o.idProtection);
    EXPECT_TRUE(o.rwSilent);
    EXPECT_EQ(o.initialFlash, nvqsim::InitialFlash::Blank);
    EXPECT_TRUE(o.pacing);
    EXPECT_EQ(o.adapterLatency, milliseconds{16});
    EXPECT_EQ(o.tracePath, "-");
    // The size must be certain before faults[0] is read. Repeated --fault options add up instead
    // of replacing each other.
    ASSERT_EQ(o.faults.size(), 2u);
    EXPECT_EQ(o.faults[0].describe(), "boot:50:error=0x53@2");
    EXPECT_TRUE(cl.quiet);

    // A replay still takes --com and --quiet. Options that configure the simulated device, such as
    // --flavour, --pace and --fault, are refused next to --replay in UnusableCommandLines.
    const CommandLine replay = parse({"--replay", "run.trace", "--fast", "--com", "9", "--quiet"});
    EXPECT_EQ(replay.error, "");
    EXPECT_EQ(replay.replayPath, "run.trace");
    EXPECT_TRUE(replay.fast);
    EXPECT_EQ(replay.options.comNumber, 9);
    EXPECT_EQ(parse({}).replayPath, "") << "the simulated R/W by default";

    EXPECT_EQ(parse({"--flavour", "rx63x"}).options.flavour, nvqsim::Flavour::Rx630);
    // The K suffix counts 1024 bytes: 384 * 1024 = 393216.
    EXPECT_EQ(parse({"--flavour", "rx630", "--rom-size", "384K"}).options.romSize, 393216u);
    const CommandLine defaults = parse({});
    EXPECT_EQ(defaults.error, "");
    EXPECT_EQ(defaults.options.comNumber, 7);
    EXPECT_EQ(defaults.options.flavour, nvqsim::Flavour::Rx231);
    EXPECT_EQ(defaults.options.initialFlash, nvqsim::InitialFlash::OldFirmware);
    EXPECT_EQ(defaults.options.codes.idTestCode, std::string(16, '\xA5'));
}

TEST(SimCommandLine, UnusableCommandLines) {
    // Each row is one complete command line. Several sit just past a limit (--com 0 and 256,
    // --latency -1 and 256), others lack a value or carry trailing text (16ms). Some are wrong
    // only in combination: --fast is refused alone but accepted with --replay in the test above.
    const std::vector<std::vector<const char*>> rows = {
        {"--com", "0"},
        {"--com", "256"},
        {"--com"},
        {"--flavour", "z80"},
        {"--rw-rate", "fast"},
        {"--match-count", "31"},
        {"--model", "TOO-LONG-NAME"},
        {"--prog-code", "12345"},
        {"--id-code2", "short"},
        {"--id-test-code", "A"},
        {"--id-test-code", "NVQ-DEMO-TEST-01"},
        {"--id-test-code", "G0"},
        {"--fault", "rw:O90"},
        {"--pace=yes"},
        {"--latency", "256"},
        {"--latency", "-1"},
        {"--latency", "16ms"},
        {"--fast"},
        {"--replay"},
        {"--replay", ""},
        {"--replay", "run.trace", "--fault", "boot:50:silence"},
        {"--replay", "run.trace", "--flavour", "rx630"},
        {"--replay", "run.trace", "--pace"},
        {"--frobnicate"},
        {"--rom-size", "301K"},
        {"--flavour", "rx630", "--rom-size", "40K"},
        {"--rom-size", "big"},
    };
    // Only the presence of an error is asked for, so the wording of messages can change without
    // touching this table.
    for (const auto& args : rows) EXPECT_NE(parse(args).error, "") << args[0];
}

TEST(SimProgram, PrintsItsPortAndStopsCleanlyOnSigterm) {
    SimProcess p({"--quiet"});
    // The order of the two lines is part of what scripts rely on: first PORT with the device path,
    // then the NVQ_PORTS entry that maps a COM number to the same path.
    const std::string port = p.line();
    const std::string entry = p.line();
    std::smatch m;
    // The match results hold iterators into port, so that string must stay alive and unchanged
    // while m is used. Without a match there is no path to open, hence the assertion.
    ASSERT_TRUE(std::regex_match(port, m, std::regex("PORT (/dev/pts/[0-9]+)"))) << port;
    EXPECT_EQ(entry, "NVQ_PORTS COM7=" + m[1].str());

    {
        // The block ends this client's life before the second one opens the same path.
        PtyClient c(m[1].str());
        c.setLine(kRwRate);
        const Bytes v = c.exchange(kRomVersionFrame, 17);
        ASSERT_EQ(v.size(), 17u);
        // The version text is nine characters long and takes bytes 5 to 13 of the 17-byte answer.
        EXPECT_EQ(std::string(v.begin() + 5, v.begin() + 14), "V01.05.00");
    }
    // The host closes and reopens its port: the line stays up.
    PtyClient again(m[1].str());
    again.setLine(kRwRate);
    EXPECT_EQ(again.exchange(kRomVersionFrame, 17).size(), 17u);

    p.signal(SIGTERM);
    // Zero means that the program handled the signal and ended in the normal way.
    EXPECT_EQ(p.waitForExit(), 0);
}

TEST(SimProgram, TraceFileMasksTheCodeAndHangUpEndsTheProgram) {
    const std::string tracePath = testing::TempDir() + "nvq_sim_trace.txt";
    SimProcess p({"--com", "12", "--flavour", "rx63t", "--trace", tracePath, "--quiet", "--fault",
                  "boot:20:hangup"});
    const std::string port = p.line();
    const std::string entry = p.line();
    ASSERT_EQ(port.rfind("PORT /dev/pts/", 0), 0u) << port;
    // Dropping the five characters of "PORT " leaves the bare device path, which PtyClient also
    // needs.
    EXPECT_EQ(entry, "NVQ_PORTS COM12=" + port.substr(5));

    PtyClient c(port.substr(5));
    c.setLine(kRwRate);
    // The fault waits for boot command 0x20, so the session has to get there first: program mode,
    // then bit rate matching, then the command.
    ASSERT_EQ(c.exchange(progModeFrame(kDemoProgModeCode), 6).size(), 6u);
    ASSERT_TRUE(matchBitRate(c));
    c.send({0x20});
    EXPECT_TRUE(c.readFails());
    // A hang-up has its own exit status, 3. Waiting for the exit also has to come before the trace
    // file is read, so that the program has finished writing it.
    EXPECT_EQ(p.waitForExit(), 3);

    std::ifstream in(tracePath);
    std::stringstream trace;
    trace << in.rdbuf();
    const std::string text = trace.str();
    EXPECT_NE(text.find("RX rw"), std::string::npos);
    // The frame's first five bytes and its closing 0D stay legible; everything between them is
    // masked.
    EXPECT_NE(text.find("02 00 4E 0A 9B ** ** ** ** ** ** ** ** ** ** ** 0D"), std::string::npos)
        << text;
    // The trace prints bytes as hex pairs, so a leaked code has to be looked for in that form.
    EXPECT_EQ(text.find("32 37 31 38"), std::string::npos);
    EXPECT_NE(text.find("boot program started (RX63T)"), std::string::npos);
    EXPECT_NE(text.find("line hung up"), std::string::npos);
}

TEST(SimProgram, UsageErrorsExitWithTwo) {
    SimProcess bad({"--flavour", "z80"});
    // An empty line means nothing was printed that a script could mistake for a port.
    EXPECT_EQ(bad.line(), "");
    EXPECT_EQ(bad.waitForExit(), 2);
    SimProcess help({"--help"});
    EXPECT_EQ(help.line().rfind("usage: nvq-sim", 0), 0u);
    EXPECT_EQ(help.waitForExit(), 0);
}

TEST(SimProgram, VersionIsTheBuildsVersion) {
    // Each spelling gets a process of its own, because the program exits after printing the
    // version.
    for (const char* option : {"--version", "-v"}) {
        SimProcess p({option});
        EXPECT_EQ(p.line(), std::string("nvq-sim ") + NVQ_PRODUCT_VERSION) << option;
        EXPECT_EQ(p.line(), "") << "one line only";
        EXPECT_EQ(p.waitForExit(), 0) << option;
    }
}

}  // namespace
