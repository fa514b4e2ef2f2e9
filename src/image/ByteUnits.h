#pragma once

#include <cstdint>

// The units the record readers and writers count in: bits in a byte (to
// shift one into an address), the base of the records' digits, printable
// text and the end of a written record's line.
inline constexpr int kBitsPerByte = 8;
inline constexpr int kHexBase = 16;
// Printable ASCII, as texts from a file or an R/W are shown.
inline constexpr uint8_t kFirstPrintable = 0x20;
inline constexpr uint8_t kLastPrintable = 0x7E;
// The line end the firmware file writers put after each record.
inline constexpr char kRecordLineEnd[] = "\r\n";
