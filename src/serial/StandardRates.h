#pragma once

#include <cstdint>

// The port component's standard rates, selected by their decimal text; a
// text that matches none of them selects 9600.
inline constexpr int32_t kStandardRates[15] = {110,   300,   600,    1200,   2400,
                                               4800,  9600,  14400,  19200,  38400,
                                               56000, 57600, 115200, 128000, 256000};

int32_t StandardRateOf(int32_t bps);
