// A USB serial adapter's latency timer between the simulated R/W and the
// host: answers reach the host only on the next tick of its clock.
#include <gtest/gtest.h>

#include <thread>

#include "SimTestSupport.h"

namespace {

using namespace simtest;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The ticks count from a moment between `before` and `after` (the
// simulator's start). A request written at `written` cannot be answered
// before the first tick after it, and that tick is no earlier than
// before + (floor((written - after) / tick) + 1) * tick.
Clock::time_point earliestAnswer(Clock::time_point before, Clock::time_point after,
                                 Clock::time_point written, milliseconds tick) {
    const auto ticks = written > after ? (written - after) / tick : 0;
    return before + (ticks + 1) * tick;
}

TEST(AdapterLatency, AnswersKeepTheirOrderAndNeverComeBeforeTheNextTick) {
    const milliseconds tick{40};
    auto o = options();
    o.adapterLatency = tick;
    const Clock::time_point before = Clock::now();
    SimSession s(o);
    const Clock::time_point after = Clock::now();
    PtyClient& c = *s.client;

    // Two requests at a time, written early, in the middle and late in a
    // tick: both answers come in order, neither before the tick that
    // follows the request.
    for (const int eighths : {1, 4, 7}) {
        const auto phase = (Clock::now() - after) / tick + 1;
        std::this_thread::sleep_until(after + phase * tick + tick * eighths / 8);
        const Clock::time_point written = Clock::now();
        c.send(kRomVersionFrame);
        c.send(kModelNameFrame);
        const Bytes answers = c.receive(34);
        const Clock::time_point arrived = Clock::now();
        ASSERT_EQ(answers.size(), 34u) << eighths;
        EXPECT_EQ(answers[4], 0x90) << "the ROM version first";
        EXPECT_EQ(answers[17 + 4], 0x93) << "then the model name";
        EXPECT_GE(arrived, earliestAnswer(before, after, written, tick))
            << "an answer came before the adapter's next tick (" << eighths << "/8)";
    }
}

// The boot program's answers go through the same adapter: a whole
// connection still works, each answer held to its tick.
TEST(AdapterLatency, BootProgramConnectsThroughTheAdapter) {
    const milliseconds tick{16};
    auto o = options(Flavour::Rx630);
    o.adapterLatency = tick;
    o.matchCount = 1;
    const Clock::time_point before = Clock::now();
    SimSession s(o);
    const Clock::time_point after = Clock::now();
    ASSERT_TRUE(enterCommandState(s, Flavour::Rx630));
    const Clock::time_point written = Clock::now();
    const Bytes status = s.client->exchange({0x4F}, 5);
    EXPECT_EQ(status, (Bytes{0x5F, 0x02, 0x3F, 0x00, 0x60}));
    EXPECT_GE(Clock::now(), earliestAnswer(before, after, written, tick));
}

}  // namespace
