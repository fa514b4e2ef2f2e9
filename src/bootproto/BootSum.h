#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The SUM of a boot-mode frame: the two's complement of the 8-bit sum of the
// bytes, so that a correct frame's bytes, SUM included, add up to 0 modulo
// 256. The one checksum of the boot-mode line, for frames sent and answers
// received alike.
uint8_t CalcBootSum(const uint8_t* data, size_t count);
inline uint8_t CalcBootSum(std::span<const uint8_t> bytes) {
    return CalcBootSum(bytes.data(), bytes.size());
}
