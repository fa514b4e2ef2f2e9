#pragma once

#include <QString>
#include <cstdint>

// The headless front end's name, as its messages begin and its usage shows.
inline constexpr char kProgram[] = "nvq-hx08-update";

// A 16-bit value as the front end prints CRCs and IDs: "0x" and four
// upper-case digits ("0x3A7F").
QString Hex4(uint16_t value);
