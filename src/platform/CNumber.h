#pragma once

// A decimal number as the C library reads it in the "C" locale (a point
// before the fraction), whatever locale the program runs in; the end of the
// number goes to *end as with strtold.
long double CLocaleStrtold(const char* text, char** end);
