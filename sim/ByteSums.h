#pragma once

#include <cstdint>
#include <span>

namespace nvqsim {

// The R/W firmware's frame SUM: the byte sum of STX through ETX, modulo 256.
std::uint8_t rwFrameSum(std::span<const std::uint8_t> stxThroughEtx);

// The boot program's SUM: the two's complement of the byte sum, so that a
// correct frame (SUM included) adds up to 0 modulo 256.
std::uint8_t bootSum(std::span<const std::uint8_t> bytes);

// The 32-bit sum of every byte of an area, as the boot program's sum checks
// report it.
std::uint32_t areaByteTotal(std::span<const std::uint8_t> bytes);

}  // namespace nvqsim
