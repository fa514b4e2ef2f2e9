#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// The host's end of the line in the simulator's tests: the slave side of the
// simulator's pty, opened and set like a serial port (termios2, so custom bit
// rates work), with plain reads and writes.
class PtyClient {
  public:
    explicit PtyClient(const std::string& path);
    ~PtyClient();
    PtyClient(const PtyClient&) = delete;
    PtyClient& operator=(const PtyClient&) = delete;

    // Raw mode, 8N1, at bitRate (any rate, through BOTHER).
    void setLine(std::uint32_t bitRate);
    void send(const Bytes& bytes);
    // Reads until count bytes are in or the time-out passes; returns what came.
    Bytes receive(std::size_t count,
                  std::chrono::milliseconds timeout = std::chrono::milliseconds{2000});
    Bytes exchange(const Bytes& bytes, std::size_t count,
                   std::chrono::milliseconds timeout = std::chrono::milliseconds{2000});
    // Whatever arrives within `quiet` (used to show that nothing comes).
    Bytes drain(std::chrono::milliseconds quiet = std::chrono::milliseconds{300});
    // A read on a hung-up line fails or ends: -1 or 0 instead of waiting.
    bool readFails(std::chrono::milliseconds timeout = std::chrono::milliseconds{2000});

  private:
    int fd_ = -1;
};
