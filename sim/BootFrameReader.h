#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace nvqsim {

// Cuts the boot program's command frames out of the received bytes by the
// form of each command code: one byte; CMD SIZE DATA SUM; or the 0x50
// programming frame (262 bytes, or 6 for the end address). While the boot
// program matches bit rates every byte stands alone. A frame left incomplete
// for kFrameGapTimeout is given up when the next bytes arrive.
class BootFrameReader {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kFrameGapTimeout{500};

    void append(std::span<const std::uint8_t> bytes, Clock::time_point now);
    std::optional<std::vector<std::uint8_t>> next(bool singleBytes);
    void clear();

    // Bytes given up since the last call.
    std::size_t takeDiscarded();

  private:
    std::size_t frameLength() const;  // 0 while the head is incomplete

    std::vector<std::uint8_t> buffer_;
    std::size_t discarded_ = 0;
    Clock::time_point lastByte_{};
};

}  // namespace nvqsim
