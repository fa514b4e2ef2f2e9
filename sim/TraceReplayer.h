#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "sim/PtyLine.h"
#include "sim/TraceReplay.h"
#include "sim/WireTrace.h"

namespace nvqsim {

// nvq-sim --replay: the device's side of a wire trace played on a
// pseudo-terminal, served on a thread of its own as the simulated R/W is.
// At the first difference it answers nothing more.
class TraceReplayer {
  public:
    enum class State {
        Playing,   // waiting for the host, or answers still to go out
        Complete,  // the whole trace was played
        Diverged,  // the host did something the trace has not
        LineLost,  // the trace's `lost` event: the line was hung up there
    };

    TraceReplayer(const WireTrace& trace, bool fast, int comNumber);
    ~TraceReplayer();
    TraceReplayer(const TraceReplayer&) = delete;
    TraceReplayer& operator=(const TraceReplayer&) = delete;

    // Opens the pty pair and starts serving. Throws std::system_error.
    void start();
    void stop();

    const std::string& slavePath() const { return line_.slavePath(); }
    std::string portsEntry() const;

    State state() const;
    // Where the host diverged, or what of the trace was not played.
    std::string report() const;
    // What a summary line says of the trace.
    std::string describeTrace() const;
    bool traceHasParity() const;
    int eventsAfterLoss() const;

  private:
    void serve();

    mutable std::mutex mutex_;
    TraceReplay replay_;
    int comNumber_;
    PtyLine line_;
    std::array<int, 2> wakePipe_{-1, -1};
    std::thread thread_;
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> lineLost_{false};
};

}  // namespace nvqsim
