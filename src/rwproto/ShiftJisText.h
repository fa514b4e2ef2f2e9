#pragma once

#include <QString>
#include <cstddef>

// Text fields of R/W answers (ROM version, model name) are in the R/W
// maker's ANSI code page, Shift-JIS. A NUL ends the text early. Without a
// Shift-JIS codec in Qt (no ICU) printable ASCII is kept and every other
// byte shows as U+FFFD. Windows decodes it with its own code page 932.
QString ShiftJisText(const char* bytes, size_t maxCount);
