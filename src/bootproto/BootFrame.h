#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "bootproto/BootCommandTable.h"
#include "core/HexByteList.h"

// One frame the host sends to the boot program, built from its row of the
// command table in a local buffer: the one-byte command, the command with
// SIZE, data and SUM, or the 256-byte programming frame. A frame that
// carries an access code names the bytes to mask in traces, and its bytes
// are wiped when the frame goes out of scope.
class BootFrame {
  public:
    // CMD alone.
    static BootFrame Command(const BootCommand& command);
    // CMD, SIZE, DATA, SUM. The data must be exactly the SIZE the table gives
    // the command (std::logic_error otherwise: a fault of the caller).
    static BootFrame WithData(const BootCommand& command, std::span<const uint8_t> data);
    // As WithData; the data and the SUM after them carry an access code.
    static BootFrame WithSecret(const BootCommand& command, std::span<const uint8_t> data);
    // 0x50, ADDRESS, DATA (256), SUM; for kEndAddress only 0x50, ADDRESS, SUM.
    static BootFrame Program(uint32_t address, std::span<const uint8_t, kProgramUnitSize> data);

    BootFrame(const BootFrame&) = delete;
    BootFrame& operator=(const BootFrame&) = delete;
    BootFrame(BootFrame&& other) noexcept;
    BootFrame& operator=(BootFrame&&) = delete;
    ~BootFrame();

    const uint8_t* data() const { return bytes_.data(); }
    size_t size() const { return length_; }
    std::span<const uint8_t> bytes() const { return {bytes_.data(), length_}; }
    HiddenRange hidden() const { return hidden_; }

  private:
    BootFrame() = default;
    void Append(uint8_t byte);
    void AppendBigEndian(uint32_t value);
    void AppendSum();

    std::array<uint8_t, kMaxBootFrame> bytes_{};
    size_t length_ = 0;
    HiddenRange hidden_{};
};

// A 32-bit number as it goes on the boot-mode line: most significant byte first.
std::array<uint8_t, 4> BigEndian32(uint32_t value);
std::array<uint8_t, 2> BigEndian16(uint16_t value);
