#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/CpuInfo.h"
#include "image/RomImage.h"

// CRC-16/X-25 (CRC-16/IBM-SDLC): polynomial 0x1021 reflected (0x8408),
// initial value 0xFFFF, final XOR 0xFFFF. The boot program computes the same
// checksum over its flash, so both sides must agree bit for bit.
inline constexpr uint16_t kCrc16X25Init = 0xFFFF;
inline constexpr uint16_t kCrc16X25FinalXor = 0xFFFF;

// Shifts bytes through the CRC register crc, one table lookup per byte.
// Start from kCrc16X25Init and XOR the final register with kCrc16X25FinalXor.
uint16_t Crc16X25Update(uint16_t crc, std::span<const uint8_t> bytes);

// The whole checksum of a block of bytes.
uint16_t Crc16X25(std::span<const uint8_t> bytes);

// CalcImageCrc: the checksum of RomData from UserAreaStart to CrcAreaEnd,
// both included, computed afresh in place each time. An empty range
// (CrcAreaEnd below UserAreaStart) gives 0x0000. When the range is longer
// than RomData (the ROM size setting was enlarged after start-up), the
// addresses past the end of RomData count as blank flash, 0xFF: nothing is
// read beyond the buffer, and the result is the checksum the target would
// compute over the image continued with erased flash.
uint16_t CalcImageCrc(const RomImage& image, const CpuInfo& cpu);
