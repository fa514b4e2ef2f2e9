#pragma once

#include <cstdint>
#include <span>

// The record checksums of the two firmware file formats, written once for
// the loaders that check them and the writers that make them.
//
// Intel HEX: the two's complement of the 8-bit sum of count, offset, type
// and data; a whole record's bytes sum to 0.
uint8_t IntelHexChecksum(std::span<const uint8_t> bytes);
// S-records: the ones' complement of the 8-bit sum of count, address and
// data; a whole record's bytes sum to 0xFF.
uint8_t SRecordChecksum(std::span<const uint8_t> bytes);

// A whole record (its checksum last) whose checksum agrees with the bytes
// before it. An empty record never does.
bool IntelHexChecksumAgrees(std::span<const uint8_t> record);
bool SRecordChecksumAgrees(std::span<const uint8_t> record);
