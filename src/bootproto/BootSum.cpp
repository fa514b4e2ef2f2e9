/*
 * Negates the bytes' sum modulo 256: 0x4F and 0x01 give 0xB0.
 */
#include "bootproto/BootSum.h"

uint8_t CalcBootSum(const uint8_t* data, size_t count) {
    uint8_t sum = 0;
    for (size_t i = 0; i < count; ++i) sum = static_cast<uint8_t>(sum + data[i]);
    return static_cast<uint8_t>(-sum);
}
