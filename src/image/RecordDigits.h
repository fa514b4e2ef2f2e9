#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "image/ParseOutcome.h"

// A record line without the blanks (spaces, tabs) at its end: they cannot
// change a byte, so a record is not refused for them.
std::string_view WithoutTrailingBlanks(std::string_view line);

// The hexadecimal digits of one record line after its start code, read into
// bytes only when every one of them is certain: each character a digit, an
// even number of them, and exactly as many bytes as the length field (the
// first byte) asks for. Both file formats begin their digits with the
// length field:
//   Intel HEX   count, then address (2), type, count data bytes, checksum:
//               count + 5 bytes in all ("framing" 5);
//   S-records   count, then count bytes of address, data and checksum:
//               count + 1 bytes in all ("framing" 1).
class RecordDigits {
  public:
    // The longest record either format can hold: a length field of 0xFF.
    static constexpr size_t kMaxFraming = 5;
    static constexpr size_t kMaxBytes = 0xFF + kMaxFraming;

    // digits: the line after its start code; firstColumn: the column of the
    // first digit in the line, for the reason. A defect of kind None means
    // bytes() holds the record.
    RecordDefect Read(std::string_view digits, size_t firstColumn, size_t framing);

    std::span<const uint8_t> bytes() const { return {bytes_.data(), size_}; }

  private:
    std::array<uint8_t, kMaxBytes> bytes_{};
    size_t size_ = 0;
};
