#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace hex_digits {

inline constexpr uint8_t kNoDigit = 0xFF;

// Digit value of every character, kNoDigit for characters that are no
// hexadecimal digit.
constexpr std::array<uint8_t, 256> MakeDigitTable() {
    std::array<uint8_t, 256> table{};
    table.fill(kNoDigit);
    for (int c = '0'; c <= '9'; ++c) table[c] = static_cast<uint8_t>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) table[c] = static_cast<uint8_t>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c) table[c] = static_cast<uint8_t>(c - 'A' + 10);
    return table;
}

inline constexpr std::array<uint8_t, 256> kDigitValue = MakeDigitTable();
inline constexpr int kDigitBits = 4;

}  // namespace hex_digits

inline bool IsHexDigit(char c) {
    return hex_digits::kDigitValue[static_cast<unsigned char>(c)] != hex_digits::kNoDigit;
}

// Value of a string of hexadecimal digits. Every character takes one digit
// position; '0'..'9', 'a'..'f' and 'A'..'F' add their value, any other
// character adds nothing. An empty text gives 0. The value is kept modulo
// 2^32: only the last eight positions count.
//
// The record readers hand it only digits they have checked, so that its
// leniency never turns a damaged character into a byte.
inline uint32_t HexToInt(std::string_view text) {
    // Horner's rule gives the same sum as weights of 16^k from the last
    // character, and unsigned arithmetic wraps instead of overflowing.
    uint32_t value = 0;
    for (const char c : text) {
        const uint8_t digit = hex_digits::kDigitValue[static_cast<unsigned char>(c)];
        value = (value << hex_digits::kDigitBits) | (digit == hex_digits::kNoDigit ? 0 : digit);
    }
    return value;
}
