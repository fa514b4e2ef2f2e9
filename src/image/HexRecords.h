#pragma once

#include <span>
#include <string_view>

#include "image/ParseOutcome.h"
#include "image/RecordPlacer.h"

// The record pass of an Intel HEX file. Character positions count from 1;
// position 1 (normally ':') is not examined.
//   count = 2-3, offset = 4-7, type = 8-9, data from 10, checksum after it.
// Records of more than 128 data bytes are ignored, whatever their type.
// Type 2 sets the base to the segment value x 16, type 4 to the linear value
// x 65536 (the upper 16 bits of the address): the latest record of either
// type sets the whole base, which starts at 0. Type 0 is placed at offset +
// base (modulo 2^32); every other type is ignored. A checksum error clears
// ok and parsing goes on; an out-of-range record stops it. The outcome keeps
// the line of the first failed record and names it a bad record when the
// line is malformed (not ':' and the digits its count asks for).
//
// Every field is read through HexFieldAt: the characters of a record that
// run past the end of its line are absent digits, never read. The checksum
// then normally fails and so does the load; a record whose short fields
// still agree with its short checksum is taken as read. A blank line is the
// plain case: a data record of length 0 at offset 0 whose checksum (0)
// agrees, placed at address 0.
//
// The pass writes over RomData as it is; filling it on failure is up to the
// caller.
ParseOutcome ReadHexRecords(std::span<const std::string_view> lines, RecordPlacer& placer);
