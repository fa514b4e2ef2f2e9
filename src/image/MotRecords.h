#pragma once

#include <span>
#include <string_view>

#include "image/ParseOutcome.h"
#include "image/RecordPlacer.h"

// The record pass of a Motorola S-record file. Only lines starting with
// "S2" (24-bit address) and "S3" (32-bit address) are records to place; S0,
// S1, S5, S7, S8, S9, empty lines and text are ignored. Positions count
// from 1:
//   count = 3-4, address bytes from 5 (3 or 4 of them, most significant
//   first), data after them (count - 4 or count - 5 bytes; none when count
//   is smaller), checksum after the data.
// A record is valid when count + address bytes + data bytes + checksum is
// 0xFF in 8 bits. An invalid record clears ok and parsing goes on; an
// out-of-range record stops it. The outcome keeps the line of the first
// failed record and names it a bad record when the line is malformed (not
// the hexadecimal digits its count asks for).
//
// Characters past the end of a line are absent digits exactly as for Intel
// HEX (HexFieldAt): never read, the checksum normally fails, and a record
// whose short fields still agree is taken as read.
//
// The pass writes over RomData as it is; filling it before and on failure is
// up to the caller.
ParseOutcome ReadMotRecords(std::span<const std::string_view> lines, RecordPlacer& placer);
