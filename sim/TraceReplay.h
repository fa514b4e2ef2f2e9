#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/LineSettings.h"
#include "sim/WireTrace.h"

namespace nvqsim {

// The device's side of a wire trace, played back: the host's bytes are
// compared, in order and with the line's settings, with the trace's tx
// bytes ("**" matches any byte); each rx event is answered once every host
// byte before it has come, after the trace's gap between the last tx and
// it. Stops at the first difference. No I/O: the caller feeds the host's
// bytes and sends what falls due.
class TraceReplay {
  public:
    using Clock = std::chrono::steady_clock;

    // The rx time stamp is when the host read the bytes, not when they
    // arrived: the host looks at its line only every so often (the update
    // tool every 10 ms, every 50 ms between the bytes of the bit-rate
    // matching). An answer given exactly at the recorded gap would race
    // the host's next look; it goes out this much earlier (never before
    // the host's bytes it answers).
    static constexpr std::chrono::milliseconds kHostReadLatency{50};

    // Where the host's bytes first differ from the trace.
    struct Divergence {
        std::uint64_t offset = 0;  // among all the host's bytes, from 0
        int write = 0;             // number of the tx event, from 1; 0: none left
        int line = 0;              // the tx event's line in the trace
        std::size_t inWrite = 0;   // offset in that tx event
        std::size_t writeLength = 0;
        std::string why;       // what differs
        std::string expected;  // the trace's bytes around it, the difference in [ ]
        std::string received;  // the host's, up to the difference

        std::string describe() const;
    };

    // What the device sends now: bytes, or the line going away.
    struct Output {
        std::vector<std::uint8_t> bytes;
        bool hangUp = false;
        int line = 0;
    };

    TraceReplay(const WireTrace& trace, bool fast, Clock::time_point start);

    // The host's bytes as they came, with the line's settings then. False
    // at the first difference (and ever after); divergence() tells it.
    bool hostBytes(std::span<const std::uint8_t> bytes, const LineSettings& line,
                   Clock::time_point now);

    // When the next answer falls due; nullopt while none can go out.
    std::optional<Clock::time_point> nextDue() const;
    // The answers due by now, in the trace's order.
    std::vector<Output> takeDue(Clock::time_point now);

    bool diverged() const { return divergence_.has_value(); }
    const std::optional<Divergence>& divergence() const { return divergence_; }
    // Every host byte came and every answer went out.
    bool complete() const;
    // What of the trace has not been played yet (for a host that stopped early).
    std::string remainder() const;
    // Events after a `lost` event once the line was hung up there.
    int eventsAfterLoss() const { return eventsAfterLoss_; }

    std::size_t hostByteCount() const { return hostBytes_; }
    std::size_t writeCount() const { return writes_.size(); }
    std::size_t answerCount() const { return answers_.size(); }
    // Whether the trace asks for a parity, which a pty cannot hold.
    bool traceHasParity() const { return traceHasParity_; }

  private:
    struct Write {
        int number = 0;
        int line = 0;
        std::int64_t micros = 0;
        std::vector<std::uint8_t> bytes;
        std::vector<bool> masked;
        std::optional<WireSettings> settings;  // none before any open event
    };
    struct Answer {
        int line = 0;
        std::vector<std::uint8_t> bytes;
        bool hangUp = false;
        std::size_t writesBefore = 0;
        std::chrono::microseconds gap{0};
    };

    void diverge(std::string why, std::uint8_t received, bool more, bool receivedShown);

    std::vector<Write> writes_;
    std::vector<Answer> answers_;
    std::size_t hostBytes_ = 0;
    bool traceHasParity_ = false;
    int eventsAfterLossInTrace_ = 0;  // tx, rx and lost events after the first lost
    bool fast_ = false;
    Clock::time_point start_;

    std::size_t write_ = 0;    // the tx event the next host byte belongs to
    std::size_t inWrite_ = 0;  // and its position there
    std::uint64_t offset_ = 0;
    std::vector<std::uint8_t> received_;  // the host's bytes of the current write
    std::vector<Clock::time_point> writeDone_;
    std::size_t nextAnswer_ = 0;
    Clock::time_point lastSent_{};
    int eventsAfterLoss_ = 0;
    std::optional<Divergence> divergence_;
};

}  // namespace nvqsim
