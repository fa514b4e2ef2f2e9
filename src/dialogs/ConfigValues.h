#pragma once

#include <cstdint>

// The conversions between the configuration dialog's values and the
// settings. Each is defined for every input, NaN and values beyond the
// target type included.

// The CPU list item of an fCPUType: RX630 (6) is 0, RX63T (7) is 1, anything
// else the RX231's 2.
int CpuListItemOf(int32_t cpuType);
// The fCPUType of a CPU list item: 0 gives 6, 1 gives 7, anything else
// (item 2, no item) 5.
int32_t CpuTypeOfListItem(int item);
// A multiplication ratio: truncated toward zero and kept in 8 bits, i.e. the
// integer modulo 256 (4.9 -> 4, 300 -> 44, -1 -> 255); NaN gives 0.
uint8_t RatioOf(long double value);
// Truncated toward zero; beyond the 32-bit range the nearest 32-bit value;
// NaN gives 0.
int32_t TruncatedInt32(long double value);
// Rounded to single precision; beyond its range the largest single value of
// that sign; NaN gives 0.
float SingleOf(long double value);
