#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// One frame from the host to the R/W:
//   STX, 0x00, command letter, LEN, LEN data bytes (the sub-command code
//   first), ETX, SUM, CR
// SUM is the sum of STX through ETX modulo 256.
class RwFrame {
  public:
    static constexpr uint8_t kStx = 0x02;
    static constexpr uint8_t kAddress = 0x00;
    static constexpr uint8_t kEtx = 0x03;
    static constexpr uint8_t kCr = 0x0D;
    static constexpr size_t kLetterPos = 2;
    static constexpr size_t kLenPos = 3;
    static constexpr size_t kDataPos = 4;
    // STX, address, letter, LEN before the data; ETX, SUM, CR after it.
    static constexpr size_t kOverhead = 7;
    static constexpr size_t kMaxData = 255;  // LEN is one byte
    static constexpr size_t kMaxSize = kMaxData + kOverhead;

    // A frame with this letter and these data bytes; data longer than LEN can
    // carry gives an empty (invalid) frame.
    RwFrame(uint8_t letter, std::span<const uint8_t> data);
    RwFrame(const RwFrame&) = default;
    RwFrame& operator=(const RwFrame&) = default;
    // The program-mode frame carries the access code: no frame leaves its
    // bytes on the stack.
    ~RwFrame();

    bool valid() const { return size_ != 0; }
    const uint8_t* data() const { return bytes_.data(); }
    size_t size() const { return size_; }
    std::span<const uint8_t> bytes() const { return {bytes_.data(), size_}; }

    // Position of the first data byte after the sub-command code, for the
    // range of a frame dump that must not show its parameters.
    static constexpr size_t kParamPos = kDataPos + 1;

    // The SUM of a frame given from STX on, with LEN at position 3: the sum
    // of the LEN + 5 bytes from STX through ETX, modulo 256. A shorter buffer
    // sums what it holds.
    static uint8_t CalcFrameSum(std::span<const uint8_t> frame);

  private:
    std::array<uint8_t, kMaxSize> bytes_{};
    size_t size_ = 0;
};
