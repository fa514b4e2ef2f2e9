#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The R/W's EEPROM data: 62 words of 16 bits, 124 bytes, each word low byte
// first. Words are numbered from 1: word w is image bytes 2(w-1), 2(w-1)+1.
inline constexpr uint8_t kEepromWords = 62;
inline constexpr size_t kEepromBytes = size_t{kEepromWords} * 2;
inline constexpr uint8_t kEepromFirstWord = 1;

using EepromImage = std::array<uint8_t, kEepromBytes>;

// Blocks 0 to 3 split the image; 254 is the factory initial data (only
// read), 255 all data at once.
inline constexpr uint8_t kFactoryDataBlock = 254;
inline constexpr uint8_t kAllDataBlock = 255;

struct EepromBlock {
    uint8_t block;
    size_t firstByte;
    uint8_t words;
};

inline constexpr std::array<EepromBlock, 4> kEepromParts = {{
    {0, 0, 20},
    {1, 40, 10},
    {2, 60, 8},
    {3, 76, 24},
}};

// The reference power is word 41 of block 255 (image bytes 80 and 81).
inline constexpr uint8_t kRefPowerWord = 41;

// Image bytes that the factory re-initialisation takes from the factory
// initial data the R/W reports after the EEPROM initialisation; every other
// byte keeps the value it had before.
struct EepromByteRange {
    size_t first;
    size_t count;
};

inline constexpr std::array<EepromByteRange, 3> kFactoryTakenBytes = {{
    {50, 2}, {62, 2}, {78, 46},  // 78 to 123
}};
