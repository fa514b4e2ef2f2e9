#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/LineSettings.h"

namespace nvqsim {

// The simulated R/W's end of the serial line: a pseudo-terminal pair. The
// device talks on the master side; the host opens the slave path as its
// serial port. The device keeps a slave descriptor open for its whole life,
// so a host that closes and reopens the port never hangs up the line, and
// it reads the host's line settings through it.
class PtyLine {
  public:
    PtyLine() = default;
    ~PtyLine();
    PtyLine(const PtyLine&) = delete;
    PtyLine& operator=(const PtyLine&) = delete;

    // Opens the pair (raw mode on the slave). Throws std::system_error.
    void open();
    bool isOpen() const { return master_ >= 0; }

    const std::string& slavePath() const { return slavePath_; }
    int masterFd() const { return master_; }

    // What the host sent and is waiting on the master side (empty when
    // nothing is). nullopt when the line is gone.
    std::optional<std::vector<std::uint8_t>> readWaiting();

    // The host's current settings; nullopt when the line is gone.
    std::optional<LineSettings> hostSettings() const;

    // Writes bytes towards the host. A host that reads nothing for
    // kWriteStallTimeout loses the rest, as it would on a real line; the
    // result is the number of bytes that went out.
    std::size_t write(std::span<const std::uint8_t> bytes);

    // Closes both sides: the host's next read or write fails.
    void hangUp();

    // How long a write waits for the host to make room in the pty buffer.
    static constexpr std::chrono::milliseconds kWriteStallTimeout{2000};

  private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

}  // namespace nvqsim
