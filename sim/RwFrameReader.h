#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace nvqsim {

// Cuts the R/W firmware's command frames out of the received bytes:
// STX, address, letter, LEN, LEN data bytes, ETX, SUM, CR. A byte that cannot
// begin a frame (no STX, or ETX and CR not where LEN puts them) is skipped,
// and reading resumes at the next STX. A frame left incomplete for
// kFrameGapTimeout is given up when the next bytes arrive.
class RwFrameReader {
  public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::uint8_t kStx = 0x02;
    static constexpr std::uint8_t kEtx = 0x03;
    static constexpr std::uint8_t kCr = 0x0D;
    static constexpr std::size_t kOverhead = 7;  // frame length = LEN + 7
    static constexpr std::chrono::milliseconds kFrameGapTimeout{500};

    void append(std::span<const std::uint8_t> bytes, Clock::time_point now);
    std::optional<std::vector<std::uint8_t>> next();
    void clear();

    // Bytes skipped or given up since the last call.
    std::size_t takeDiscarded();

  private:
    std::vector<std::uint8_t> buffer_;
    std::size_t discarded_ = 0;
    Clock::time_point lastByte_{};
};

}  // namespace nvqsim
