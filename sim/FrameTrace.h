#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "sim/FaultRule.h"

namespace nvqsim {

enum class TraceDirection { FromHost, ToHost, Note };

struct TraceEntry {
    double seconds = 0;  // since the simulator started
    TraceDirection direction = TraceDirection::Note;
    Protocol program = Protocol::Rw;  // which program of the device was running
    std::uint32_t bitRate = 0;        // the device's rate for the frame
    std::string text;                 // hex bytes (access codes masked) or a note
    // For an answer: the device's own time for the command before it (erase,
    // programming), without the wire time.
    std::chrono::microseconds busy{0};

    std::string format() const;
};

// The frame trace: every frame received and sent, with a timestamp, and notes
// on what the device dropped or ignored. Access codes never appear: the code
// bytes of the program-mode frame and of the ID code check (and their SUMs)
// are written as "**".
class FrameTrace {
  public:
    using Clock = std::chrono::steady_clock;

    FrameTrace();
    ~FrameTrace();
    FrameTrace(const FrameTrace&) = delete;
    FrameTrace& operator=(const FrameTrace&) = delete;

    // Also writes every entry as a line to a file ("-" for stderr). Throws
    // std::system_error when the file cannot be opened.
    void writeTo(const std::string& path);

    void frame(TraceDirection direction, Protocol program, std::uint32_t bitRate,
               std::span<const std::uint8_t> bytes, std::chrono::microseconds busy = {});
    void note(Protocol program, std::uint32_t bitRate, std::string text);

    std::vector<TraceEntry> entries() const;

    static std::string maskedHex(Protocol program, std::span<const std::uint8_t> bytes);

    // The trace keeps the latest entries in memory only: enough for a few
    // whole updates (about 2,500 entries each), so that a simulator serving
    // for hours does not grow. The trace file, when asked for, has them all.
    static constexpr std::size_t kMaxEntries = 20000;

  private:
    void add(TraceEntry entry);

    Clock::time_point origin_;
    std::deque<TraceEntry> entries_;
    std::FILE* sink_ = nullptr;
    bool ownsSink_ = false;
};

}  // namespace nvqsim
