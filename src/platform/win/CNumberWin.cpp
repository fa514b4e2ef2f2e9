#include <cstdlib>

#include "platform/CNumber.h"

// A Windows program starts in the "C" locale and neither Qt nor this program
// changes the C library's: MinGW's strtold (its own, 80-bit like Linux's)
// reads the "C" way.
long double CLocaleStrtold(const char* text, char** end) { return std::strtold(text, end); }
