#pragma once

#include <cstdint>
#include <span>

namespace nvqsim {

// CRC-16/X-25 (reflected polynomial 0x8408, initial 0xFFFF, final XOR
// 0xFFFF), the checksum the user boot program reports for the command 0x9F.
// Computed bit by bit: the device side needs no table and stays an
// independent implementation of the host's table-driven one.
std::uint16_t crc16X25(std::span<const std::uint8_t> bytes);

}  // namespace nvqsim
