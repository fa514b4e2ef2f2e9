#pragma once

// The units the record readers and writers count in: bits in a byte (to
// shift one into an address) and the base of the records' digits.
inline constexpr int kBitsPerByte = 8;
inline constexpr int kHexBase = 16;
