// The new-bit-rate command's 16-bit fields from the settings: truncated
// toward zero, and a value the field cannot carry goes out as 0 instead of
// wrapping into a rate or a clock the boot program might accept.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "bootproto/BootConnection.h"

namespace {

struct FreqRow {
    const char* name;
    float freq;
    uint16_t field;
};

TEST(BootFields, FrequencyTimes100) {
    const FreqRow rows[] = {
        {"default 13.56 MHz", 13.56f, 1356},
        {"12.288 MHz", 12.288f, 1228},
        {"zero", 0.0f, 0},
        {"largest the field holds", 655.35f, 65534},  // 655.35f lies just below
        {"one above the field", 655.37f, 0},
        {"huge", 1.0e9f, 0},
        {"negative", -1.0f, 0},
        {"tiny negative truncates to 0", -0.001f, 0},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), 0},
        {"infinite", std::numeric_limits<float>::infinity(), 0},
    };
    for (const FreqRow& row : rows) {
        EXPECT_EQ(BootConnection::FreqTimes100(row.freq), row.field) << row.name;
    }
}

struct RateRow {
    const char* name;
    int32_t bitRate;
    uint16_t field;
};

TEST(BootFields, BitRateDiv100) {
    const RateRow rows[] = {
        {"57,600", 57600, 576},
        {"115,200", 115200, 1152},
        {"truncated", 9999, 99},
        {"largest the field holds", 6553599, 65535},
        {"one unit above", 6553600, 0},
        {"negative", -57600, 0},
        {"int32 maximum", std::numeric_limits<int32_t>::max(), 0},
    };
    for (const RateRow& row : rows) {
        EXPECT_EQ(BootConnection::BitRateDiv100(row.bitRate), row.field) << row.name;
    }
}

}  // namespace
