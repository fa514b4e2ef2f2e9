#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Value of a string of hexadecimal digits. Every character takes one digit
// position; '0'..'9', 'a'..'f' and 'A'..'F' add their value, any other
// character adds nothing. An empty text gives 0. The value is kept modulo
// 2^32: only the last eight positions count.
uint32_t HexToInt(std::string_view text);

// HexToInt of the characters of a line at positions position ..
// position + digits - 1, counted from 1 as the record layouts count them.
// Positions past the end of the line are absent, not zero digits: a field
// cut short by the end of its line has fewer digit positions (":1" read at
// 2..3 gives 0x1), and a field entirely past the end gives 0.
uint32_t HexFieldAt(std::string_view line, size_t position, size_t digits);
