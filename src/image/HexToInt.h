#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace hex_digits {

// Digit value of every character; characters that are no hexadecimal digit
// count as 0 but still take their position.
constexpr std::array<uint8_t, 256> MakeDigitTable() {
    std::array<uint8_t, 256> table{};
    for (int c = '0'; c <= '9'; ++c) table[c] = static_cast<uint8_t>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) table[c] = static_cast<uint8_t>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c) table[c] = static_cast<uint8_t>(c - 'A' + 10);
    return table;
}

inline constexpr std::array<uint8_t, 256> kDigitValue = MakeDigitTable();
inline constexpr int kDigitBits = 4;

}  // namespace hex_digits

// Value of a string of hexadecimal digits. Every character takes one digit
// position; '0'..'9', 'a'..'f' and 'A'..'F' add their value, any other
// character adds nothing. An empty text gives 0. The value is kept modulo
// 2^32: only the last eight positions count.
//
// Inline: the record passes call it for every byte of a file.
inline uint32_t HexToInt(std::string_view text) {
    // Horner's rule gives the same sum as weights of 16^k from the last
    // character, and unsigned arithmetic wraps instead of overflowing.
    uint32_t value = 0;
    for (const char c : text) {
        value = (value << hex_digits::kDigitBits) |
                hex_digits::kDigitValue[static_cast<unsigned char>(c)];
    }
    return value;
}

// HexToInt of the characters of a line at positions position ..
// position + digits - 1, counted from 1 as the record layouts count them.
// Positions past the end of the line are absent, not zero digits: a field
// cut short by the end of its line has fewer digit positions (":1" read at
// 2..3 gives 0x1), and a field entirely past the end gives 0.
inline uint32_t HexFieldAt(std::string_view line, size_t position, size_t digits) {
    if (position == 0 || position > line.size()) return 0;
    return HexToInt(line.substr(position - 1, digits));
}

// Whether every character is a hexadecimal digit (an empty text is).
inline bool AllHexDigits(std::string_view text) {
    for (const char c : text) {
        const bool digit =
            (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        if (!digit) return false;
    }
    return true;
}

// HexFieldAt of two digits, the width of every byte in a record: the plain
// case of a whole pair inside the line is decoded at once.
inline uint32_t HexByteAt(std::string_view line, size_t position) {
    if (position >= 1 && position < line.size()) {
        const auto high = static_cast<unsigned char>(line[position - 1]);
        const auto low = static_cast<unsigned char>(line[position]);
        return (uint32_t{hex_digits::kDigitValue[high]} << hex_digits::kDigitBits) |
               hex_digits::kDigitValue[low];
    }
    return HexFieldAt(line, position, 2);
}
