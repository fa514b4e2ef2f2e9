#pragma once

#include <span>
#include <string_view>

#include "image/ParseOutcome.h"
#include "image/RecordPlacer.h"

// The record pass of a Motorola S-record file. Blank lines are ignored;
// every other line is a record: 'S', a type digit and then hexadecimal
// digits only (blanks at the end of the line aside), an even number of
// them, exactly as many as its length field asks for:
//   count (1 byte), then count bytes: address, data, checksum.
// The record is valid when all its bytes from the count to the checksum sum
// to 0xFF in 8 bits (the checksum is the ones' complement).
//
//   S0         header, ignored
//   S1         data at a 16-bit address, which can never reach the user
//              area: not placed, a warning when it holds data
//   S2, S3     data at a 24-bit and a 32-bit address, placed
//   S5, S6     the number of S1, S2 and S3 records before it (16 and 24
//              bits); a count that disagrees fails the pass
//   S7, S8, S9 the end record (a start address of 32, 24, 16 bits)
//   S4         no record type of the format, ignored
// The address takes 2, 3 or 4 bytes as the type says; a count too small to
// hold the address and the checksum (or, for S5 to S9, any count but that)
// makes a bad record.
//
// The data ends at the first count or end record: after an S5 or S6 only an
// end record and blank lines may follow, after an end record only blank
// lines. srec_cat ends its files with the count alone, compilers with an end
// record; a file with neither fails as cut short (unless it holds no record
// at all), since nothing tells where it ends.
//
// A checksum error or a bad record fails the pass and parsing goes on; an
// out-of-range record or a record after the end stops it. The outcome keeps
// the first fault. The pass writes into RomData as it is; starting from a
// blank image and filling it on failure is up to the caller.
ParseOutcome ReadMotRecords(std::span<const std::string_view> lines, RecordPlacer& placer);
