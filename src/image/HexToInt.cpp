#include "image/HexToInt.h"

#include <array>

namespace {

constexpr int kDigitBits = 4;

// Digit value of every character; characters that are no hexadecimal digit
// count as 0 but still take their position.
constexpr std::array<uint8_t, 256> MakeDigitTable() {
    std::array<uint8_t, 256> table{};
    for (int c = '0'; c <= '9'; ++c) table[c] = static_cast<uint8_t>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) table[c] = static_cast<uint8_t>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c) table[c] = static_cast<uint8_t>(c - 'A' + 10);
    return table;
}

constexpr std::array<uint8_t, 256> kDigitValue = MakeDigitTable();

}  // namespace

uint32_t HexToInt(std::string_view text) {
    // Horner's rule gives the same sum as weights of 16^k from the last
    // character, and unsigned arithmetic wraps instead of overflowing.
    uint32_t value = 0;
    for (const char c : text) {
        value = (value << kDigitBits) | kDigitValue[static_cast<unsigned char>(c)];
    }
    return value;
}

uint32_t HexFieldAt(std::string_view line, size_t position, size_t digits) {
    if (position == 0 || position > line.size()) return 0;
    return HexToInt(line.substr(position - 1, digits));
}
