#pragma once

#include <cstdint>
#include <string>

namespace nvqsim {

// A byte as two upper-case hexadecimal digits, as the simulator's messages
// and traces write it.
inline std::string hex2(unsigned v) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return {kDigits[(v >> 4) & 0xF], kDigits[v & 0xF]};
}

// A 32-bit value as eight digits.
inline std::string hex8(std::uint32_t v) {
    return hex2(v >> 24) + hex2(v >> 16) + hex2(v >> 8) + hex2(v);
}

// The value of a hexadecimal digit (either case), -1 for any other character.
inline int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace nvqsim
