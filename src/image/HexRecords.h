#pragma once

#include <span>
#include <string_view>

#include "image/ParseOutcome.h"
#include "image/RecordPlacer.h"

// The record pass of an Intel HEX file. Every line up to the end record is
// a record: ':' and then hexadecimal digits only (blanks at the end of the
// line aside), an even number of them, exactly as many as its length field
// asks for:
//   count (1 byte), offset (2), type (1), count data bytes, checksum (1).
// A line that is anything else is a bad record, and so is a blank line
// before the end record. A record of any length (0..255) is read whole.
//
// Type 0 (data) is placed at offset + base (modulo 2^32). Type 2 sets the
// base to the segment value x 16, type 4 to the linear value x 65536 (the
// upper 16 bits of the address): the latest record of either type sets the
// whole base, which starts at 0; both hold 2 bytes. Type 1 ends the file
// and holds no data; after it only blank lines may follow. Every other type
// (the start addresses 3 and 5) is ignored.
//
// A checksum error or a bad record fails the pass and parsing goes on; an
// out-of-range record or a record after the end stops it. Lines that end
// before the end record fail it as cut short, unless the file holds no
// record at all. The outcome keeps the first fault.
//
// The pass writes into RomData as it is; starting from a blank image and
// filling it on failure is up to the caller.
ParseOutcome ReadHexRecords(std::span<const std::string_view> lines, RecordPlacer& placer);
