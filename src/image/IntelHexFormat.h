#pragma once

#include <cstddef>
#include <cstdint>

// The Intel HEX record as the reader and the writer both know it:
// ':', then count (1 byte), offset (2), type (1), data, checksum (1).
namespace intel_hex {

inline constexpr char kStartCode = ':';
inline constexpr size_t kFirstDigitColumn = 2;
// count, offset, type and checksum: the bytes of a record without data.
inline constexpr size_t kFraming = 5;

inline constexpr uint8_t kTypeData = 0x00;
inline constexpr uint8_t kTypeEnd = 0x01;
inline constexpr uint8_t kTypeSegmentAddress = 0x02;
inline constexpr uint8_t kTypeLinearAddress = 0x04;
// A linear base gives the upper 16 address bits.
inline constexpr int kLinearShift = 16;

}  // namespace intel_hex
