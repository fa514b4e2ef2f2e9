// nvq-sim --replay: the device's side of a wire trace, played to a host on
// the pty. The traces are written by hand in the documented format; the
// host is the tests' raw pty client.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "SimProcess.h"
#include "SimTestSupport.h"
#include "sim/WireTrace.h"

namespace {

using namespace simtest;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const Bytes kRomVersionAnswer{0x02, 0x00, 0x30, 0x0B, 0x90, 0x00, 'V',  '0', '1',
                              '.',  '0',  '5',  '.',  '0',  '0',  0x03, 0x5B};
const Bytes kProgModeAnswer{0x02, 0x00, 0x30, 0x03, 0x35, 0x0D};
const Bytes kDeviceSelection{0x10, 0x04, 0x38, 0x61, 0x30, 0x32, 0xF1};
// 57,600 bit/s, RX231: frequency 0, ratios 2 and 1.
const Bytes kNewBitRate{0x3F, 0x07, 0x02, 0x40, 0x00, 0x00, 0x02, 0x02, 0x01, 0x33};

std::string hex(const Bytes& b) {
    std::string s;
    char buf[4];
    for (const std::uint8_t x : b) {
        std::snprintf(buf, sizeof buf, s.empty() ? "%02X" : " %02X", x);
        s += buf;
    }
    return s;
}

// A trace written as the tool writes one, line by line.
class TraceText {
  public:
    TraceText() { text_ = "nvq-wire-trace 1\n# program hand-written\n"; }
    // Appends an event; returns its line number.
    int add(double seconds, const std::string& event) {
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%.6f ", seconds);
        text_ += stamp + event + "\n";
        return ++lines_;
    }
    std::string file(const std::string& name) const {
        const std::string path = testing::TempDir() + "nvq_replay_" + name + ".trace";
        std::ofstream(path, std::ios::binary) << text_;
        return path;
    }
    const std::string& text() const { return text_; }

  private:
    std::string text_;
    int lines_ = 2;
};

// The start of an RX231 update, as the tool against the simulated R/W would
// record it: the ROM version, the program-mode command (its code masked),
// the bit-rate matching, device selection, the new bit rate and its
// confirmation at 57,600 bit/s.
struct UpdateStart {
    TraceText trace;
    int newBitRateLine = 0;
    int deviceSelectionLine = 0;
    int confirmationLine = 0;
    int progModeLine = 0;

    UpdateStart() {
        trace.add(0.0, "open /dev/ttyUSB0 rate=57600 parity=none flow=none");
        trace.add(0.001, "tx " + hex(kRomVersionFrame));
        // An answer read in two pieces.
        trace.add(0.012,
                  "rx " + hex(Bytes(kRomVersionAnswer.begin(), kRomVersionAnswer.begin() + 5)));
        trace.add(0.013,
                  "rx " + hex(Bytes(kRomVersionAnswer.begin() + 5, kRomVersionAnswer.end())));
        progModeLine = trace.add(0.020, "tx 02 00 4E 0A 9B ** ** ** ** ** ** ** ** ** ** ** 0D");
        trace.add(0.031, "rx " + hex(kProgModeAnswer));
        trace.add(0.040, "close");
        trace.add(0.540, "open /dev/ttyUSB0 rate=19200 parity=none flow=none");
        trace.add(0.650, "tx 00");
        trace.add(0.700, "tx 00");
        trace.add(0.750, "tx 00");
        trace.add(0.801, "rx 00");
        trace.add(0.810, "tx 55");
        trace.add(0.821, "rx E6");
        deviceSelectionLine = trace.add(0.830, "tx " + hex(kDeviceSelection));
        trace.add(0.841, "rx 46");
        newBitRateLine = trace.add(0.850, "tx " + hex(kNewBitRate));
        trace.add(0.861, "rx 06");
        trace.add(0.970, "set rate=57600 parity=none flow=none");
        confirmationLine = trace.add(0.980, "tx 06");
        trace.add(0.991, "rx 06");
        trace.add(1.000, "close");
    }
};

// The host's side of UpdateStart, step by step; each step may be changed.
struct Host {
    PtyClient& c;
    testing::AssertionResult romVersionAndProgramMode() {
        c.setLine(57600);
        if (c.exchange(kRomVersionFrame, 17) != kRomVersionAnswer)
            return testing::AssertionFailure() << "ROM version";
        // Any code: the trace masks it.
        if (c.exchange(progModeFrame("123456789"), 6) != kProgModeAnswer)
            return testing::AssertionFailure() << "program mode";
        return testing::AssertionSuccess();
    }
    testing::AssertionResult matching() {
        c.setLine(19200);
        c.send({0x00});
        c.send({0x00});
        if (c.exchange({0x00}, 1) != Bytes{0x00}) return testing::AssertionFailure() << "0x00";
        if (c.exchange({0x55}, 1) != Bytes{0xE6}) return testing::AssertionFailure() << "0x55";
        return testing::AssertionSuccess();
    }
};

// nvq-sim --replay on a trace file, with the client on its pty.
struct Replay {
    SimProcess sim;
    std::unique_ptr<PtyClient> client;

    explicit Replay(const std::string& path, std::vector<std::string> more = {"--fast"})
        : sim(arguments(path, std::move(more)), true) {
        const std::string port = sim.line();
        if (port.rfind("PORT ", 0) == 0) client = std::make_unique<PtyClient>(port.substr(5));
    }
    static std::vector<std::string> arguments(const std::string& path,
                                              std::vector<std::string> more) {
        std::vector<std::string> args{"--replay", path, "--quiet"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    int stop() {
        sim.signal(SIGTERM);
        return sim.waitForExit();
    }
};

TEST(Replay, TheRecordedHostPlaysGreen) {
    const UpdateStart u;
    // At the trace's own gaps (each within the host's read latency here).
    Replay r(u.trace.file("green"), {});
    ASSERT_TRUE(r.client);
    Host h{*r.client};
    ASSERT_TRUE(h.romVersionAndProgramMode());
    ASSERT_TRUE(h.matching());
    EXPECT_EQ(r.client->exchange(kDeviceSelection, 1), Bytes{0x46});
    EXPECT_EQ(r.client->exchange(kNewBitRate, 1), Bytes{0x06});
    r.client->setLine(57600);
    EXPECT_EQ(r.client->exchange({0x06}, 1), Bytes{0x06});
    EXPECT_EQ(r.stop(), 0) << "the whole trace was played";
    EXPECT_EQ(r.sim.errorText(), "");
}

// Where the host differs from the trace, the replay stops answering, says
// where on stderr and ends with status 4 on its own.
TEST(Replay, TheFirstDifferenceIsNamed) {
    const UpdateStart u;
    struct Row {
        const char* name;
        std::function<void(PtyClient&)> host;
        std::string where;  // in the report
        std::string expected;
        std::string received;
    };
    Bytes otherRate = kNewBitRate;  // 115,200 bit/s: 04 80
    otherRate[2] = 0x04;
    otherRate[3] = 0x80;
    otherRate[9] = twosComplementSum(Bytes(otherRate.begin(), otherRate.end() - 1));
    const std::string dev = std::to_string(u.deviceSelectionLine);
    const std::string rate = std::to_string(u.newBitRateLine);
    const std::string confirm = std::to_string(u.confirmationLine);
    const Row rows[] = {
        {"another_boot_rate",
         [&](PtyClient& c) { c.send(kDeviceSelection), c.receive(1), c.send(otherRate); },
         "byte offset 39 (tx 8 on trace line " + rate + ", offset 2 of its 10 bytes): another byte",
         "3F 07 [02] 40 00 00 02 02 01 33", "3F 07 [04] ..."},
        {"device_selection_missing", [&](PtyClient& c) { c.send(kNewBitRate); },
         "byte offset 30 (tx 7 on trace line " + dev + ", offset 0 of its 7 bytes): another byte",
         "[10] 04 38 61 30 32 F1", "[3F] ..."},
        {"confirmation_at_another_rate",
         [&](PtyClient& c) {
             c.exchange(kDeviceSelection, 1);
             c.exchange(kNewBitRate, 1);
             c.setLine(115200);
             c.send({0x06});
         },
         "byte offset 47 (tx 9 on trace line " + confirm +
             ", offset 0 of its 1 bytes): the line is at rate=115200 parity=none flow=none, the "
             "trace has rate=57600 parity=none flow=none",
         "[06]", "[06]"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Replay r(u.trace.file(row.name));
        ASSERT_TRUE(r.client);
        Host h{*r.client};
        ASSERT_TRUE(h.romVersionAndProgramMode());
        ASSERT_TRUE(h.matching());
        row.host(*r.client);
        EXPECT_EQ(r.sim.waitForExit(), 4);
        EXPECT_TRUE(r.client->drain(milliseconds{100}).empty()) << "nothing more is answered";
        const std::string report = r.sim.errorText();
        EXPECT_NE(report.find(row.where), std::string::npos) << report;
        EXPECT_NE(report.find("expected: " + row.expected + "\n"), std::string::npos) << report;
        EXPECT_NE(report.find("received: " + row.received + "\n"), std::string::npos) << report;
    }
}

// "**" takes any byte; a report never shows what the host sent there.
TEST(Replay, MaskedBytesMatchAnyAndAreNeverShown) {
    const UpdateStart u;
    Replay r(u.trace.file("masked"));
    ASSERT_TRUE(r.client);
    r.client->setLine(57600);
    ASSERT_EQ(r.client->exchange(kRomVersionFrame, 17), kRomVersionAnswer);
    Bytes frame = progModeFrame(kDemoProgModeCode);
    frame.back() = 0x0C;  // CR changed: the first difference, after the code
    r.client->send(frame);
    EXPECT_EQ(r.sim.waitForExit(), 4);
    const std::string report = r.sim.errorText();
    EXPECT_NE(report.find("byte offset 25 (tx 2 on trace line " + std::to_string(u.progModeLine) +
                          ", offset 16 of its 17 bytes)"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("received: 02 00 4E 0A 9B ** ** ** ** ** ** ** ** ** ** ** [0C]\n"),
              std::string::npos)
        << report;
    EXPECT_EQ(report.find("32 37 31"), std::string::npos) << "the code is never shown";
}

// The statuses at the trace's end: the whole trace 0, a host that stopped
// early 5, a byte past the trace's end 4.
TEST(Replay, EndOfTraceStatuses) {
    const UpdateStart u;
    {
        Replay r(u.trace.file("stopped"));
        ASSERT_TRUE(r.client);
        Host h{*r.client};
        ASSERT_TRUE(h.romVersionAndProgramMode());
        ASSERT_TRUE(h.matching());
        EXPECT_EQ(r.stop(), 5);
        const std::string report = r.sim.errorText();
        EXPECT_NE(report.find("the host stopped at its byte offset 30, before tx 7 on trace line " +
                              std::to_string(u.deviceSelectionLine)),
                  std::string::npos)
            << report;
    }
    {
        Replay r(u.trace.file("beyond"));
        ASSERT_TRUE(r.client);
        Host h{*r.client};
        ASSERT_TRUE(h.romVersionAndProgramMode());
        ASSERT_TRUE(h.matching());
        r.client->exchange(kDeviceSelection, 1);
        r.client->exchange(kNewBitRate, 1);
        r.client->setLine(57600);
        ASSERT_EQ(r.client->exchange({0x06}, 1), Bytes{0x06});
        r.client->send({0x4F});
        EXPECT_EQ(r.sim.waitForExit(), 4);
        const std::string report = r.sim.errorText();
        EXPECT_NE(
            report.find("byte offset 48 (after the trace's last tx, line " +
                        std::to_string(u.confirmationLine) + "): a byte the trace does not have"),
            std::string::npos)
            << report;
    }
}

// A `lost` event hangs up the line where the trace lost it: the host's next
// read fails, and the replay ends on its own.
TEST(Replay, TheLineIsLostWhereTheTraceLostIt) {
    TraceText t;
    t.add(0.0, "open /dev/ttyUSB0 rate=57600 parity=none flow=none");
    t.add(0.001, "tx " + hex(kRomVersionFrame));
    t.add(0.012, "lost read error: the device is gone");
    t.add(0.013, "close");
    {
        Replay r(t.file("lost"));
        ASSERT_TRUE(r.client);
        r.client->setLine(57600);
        r.client->send(kRomVersionFrame);
        EXPECT_TRUE(r.client->readFails());
        EXPECT_EQ(r.sim.waitForExit(), 0);
    }
    // A trace that goes on after the loss (the adapter plugged in again)
    // cannot be played on a pty that hung up: status 5, and it says so.
    t.add(2.0, "open /dev/ttyUSB0 rate=57600 parity=none flow=none");
    t.add(2.001, "tx " + hex(kRomVersionFrame));
    Replay r(t.file("lost_and_back"));
    ASSERT_TRUE(r.client);
    r.client->setLine(57600);
    r.client->send(kRomVersionFrame);
    EXPECT_TRUE(r.client->readFails());
    EXPECT_EQ(r.sim.waitForExit(), 5);
    EXPECT_NE(r.sim.errorText().find("the trace goes on for 1 more event(s)"), std::string::npos);
}

// Without --fast an answer waits for the trace's gap (less the host's read
// latency of 50 ms); only a lower bound is asserted. Answers keep their order.
TEST(Replay, AnswersWaitForTheTracesGap) {
    TraceText t;
    t.add(0.0, "open /dev/ttyUSB0 rate=57600 parity=none flow=none");
    t.add(1.0, "tx " + hex(kRomVersionFrame));
    t.add(1.400, "rx " + hex(Bytes(kRomVersionAnswer.begin(), kRomVersionAnswer.begin() + 3)));
    t.add(1.401, "rx " + hex(Bytes(kRomVersionAnswer.begin() + 3, kRomVersionAnswer.end())));
    Replay r(t.file("gap"), {});
    ASSERT_TRUE(r.client);
    r.client->setLine(57600);
    const Clock::time_point written = Clock::now();
    EXPECT_EQ(r.client->exchange(kRomVersionFrame, 17), kRomVersionAnswer);
    EXPECT_GE(Clock::now() - written, milliseconds{350});
    EXPECT_EQ(r.stop(), 0);
}

// A file that is not a wire trace is refused before the replay starts, with
// its line; status 1, as for any file the simulator cannot use.
TEST(Replay, NoWireTraceIsRefusedWithItsLine) {
    const std::pair<std::string, std::string> rows[] = {
        {"[2024-01-01] OK: a log file\n", ":1: not a wire trace"},
        {"nvq-wire-trace 1\n0.0 open COM3 rate=57600 parity=none flow=none\n0.1 tx 02 0G\n",
         ":3: '0G' is no byte"},
    };
    for (const auto& [text, message] : rows) {
        const std::string path = testing::TempDir() + "nvq_replay_refused.trace";
        std::ofstream(path, std::ios::binary) << text;
        SimProcess p({"--replay", path}, true);
        EXPECT_EQ(p.line(), "") << "no port is offered";
        EXPECT_EQ(p.waitForExit(), 1);
        const std::string error = p.errorText();
        EXPECT_NE(error.find(path + message), std::string::npos) << error;
    }
    SimProcess missing({"--replay", testing::TempDir() + "nvq_replay_no_such.trace"}, true);
    EXPECT_EQ(missing.waitForExit(), 1);
    EXPECT_NE(missing.errorText().find("nvq_replay_no_such.trace"), std::string::npos);
}

TEST(WireTraceReader, RefusesWhatIsNoWireTrace) {
    struct Row {
        const char* name;
        std::string text;
        int line;
        std::string message;
    };
    const std::string head = "nvq-wire-trace 1\n# comment\n";
    const std::string open = "0.000000 open /dev/ttyUSB0 rate=57600 parity=none flow=none\n";
    const Row rows[] = {
        {"empty", "", 1, "not a wire trace: the file is empty"},
        {"other_magic", "nvq-wire-trace\n" + open, 1, "not a wire trace"},
        {"version_2", "nvq-wire-trace 2\n" + open, 1, "a wire trace of format '2'"},
        {"bad_byte", head + open + "0.001000 tx 02 0G\n", 4, "'0G' is no byte"},
        {"three_digits", head + open + "0.001000 rx 020\n", 4, "'020' is no byte"},
        {"no_bytes", head + open + "0.001000 tx\n", 4, "tx without bytes"},
        {"bad_time", head + open + "1,5 tx 00\n", 4, "time stamp '1,5' is no time"},
        {"negative_time", head + open + "-1.0 tx 00\n", 4, "time stamp '-1.0' is no time"},
        {"backwards", head + open + "0.5 tx 00\n0.4 rx 00\n", 5, "the time stamp goes backwards"},
        {"unknown_event", head + open + "0.1 flush\n", 4, "unknown event 'flush'"},
        {"open_without_flow", head + "0.0 open COM3 rate=57600 parity=none\n", 3,
         "the line settings need rate=, parity= and flow="},
        {"bad_parity", head + "0.0 open COM3 rate=57600 parity=mark flow=none\n", 3,
         "parity is none, even or odd, not 'mark'"},
        {"bad_rate", head + open + "0.1 set rate=fast parity=none flow=none\n", 4,
         "rate 'fast' is no bit rate"},
        {"close_with_fields", head + open + "0.1 close now\n", 4, "close takes no fields"},
        {"no_name", head + "0.5\n", 3, "an event is a time stamp and a name"},
    };
    for (const Row& row : rows) {
        std::istringstream in(row.text);
        try {
            nvqsim::WireTrace::parse(in);
            ADD_FAILURE() << row.name << ": accepted";
        } catch (const nvqsim::WireTraceError& e) {
            EXPECT_EQ(e.line(), row.line) << row.name;
            EXPECT_NE(std::string(e.what()).find(row.message), std::string::npos)
                << row.name << ": " << e.what();
        }
    }
}

// What the reader takes from a good trace: CRLF line ends, comments, blank
// lines, masked bytes, the device of open, settings of set.
TEST(WireTraceReader, ReadsEveryEvent) {
    std::istringstream in(
        "nvq-wire-trace 1\r\n"
        "# program nvq-hx08-update 1.2.0\r\n"
        "\r\n"
        "0.000000 open /dev/ttyUSB0 rate=57600 parity=even flow=hardware\r\n"
        "0.000412 tx 02 00 4e ** 0D\r\n"
        "0.006130 rx 06\r\n"
        "0.990331 set rate=115200 parity=odd flow=software\r\n"
        "1.5 close\r\n"
        "1.500001 lost read error\r\n");
    const nvqsim::WireTrace t = nvqsim::WireTrace::parse(in);
    using Kind = nvqsim::WireEvent::Kind;
    using S = nvqsim::WireSettings;
    const auto& e = t.events();
    ASSERT_EQ(e.size(), 6u);
    EXPECT_EQ(e[0].kind, Kind::Open);
    EXPECT_EQ(e[0].line, 4);
    EXPECT_EQ(e[0].device, "/dev/ttyUSB0");
    EXPECT_EQ(e[0].settings, (S{57600, S::Parity::Even, S::Flow::Hardware}));
    EXPECT_EQ(e[1].kind, Kind::Tx);
    EXPECT_EQ(e[1].micros, 412);
    EXPECT_EQ(e[1].bytes, (Bytes{0x02, 0x00, 0x4E, 0x00, 0x0D}));
    EXPECT_EQ(e[1].masked, (std::vector<bool>{false, false, false, true, false}));
    EXPECT_EQ(e[2].kind, Kind::Rx);
    EXPECT_EQ(e[3].settings, (S{115200, S::Parity::Odd, S::Flow::Software}));
    EXPECT_EQ(e[4].kind, Kind::Close);
    EXPECT_EQ(e[4].micros, 1500000);
    EXPECT_EQ(e[5].kind, Kind::Lost);
    EXPECT_EQ(e[5].text, "read error");
}

}  // namespace
