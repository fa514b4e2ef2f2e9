#pragma once

#include <cstddef>

// The S-record as the reader and the writer both know it: 'S', the type
// digit, then count, address, data and checksum as hexadecimal digits.
namespace srecord {

inline constexpr char kStartCode = 'S';
inline constexpr size_t kFirstDigitColumn = 3;  // after 'S' and the type digit
inline constexpr size_t kFraming = 1;           // the count counts the bytes after itself
inline constexpr size_t kChecksumBytes = 1;

}  // namespace srecord
