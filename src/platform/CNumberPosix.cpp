#include <locale.h>
#include <stdlib.h>

#include "platform/CNumber.h"

namespace {

// Qt sets the C library's locale from the environment on Unix: a German
// LC_NUMERIC would read "1.5" as 1.
locale_t CNumericLocale() {
    static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", locale_t{});
    return locale;
}

}  // namespace

long double CLocaleStrtold(const char* text, char** end) {
    return strtold_l(text, end, CNumericLocale());
}
