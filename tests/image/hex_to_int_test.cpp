#include <gtest/gtest.h>

#include <string>

#include "image/HexToInt.h"

namespace {

struct HexCase {
    const char* name;
    std::string text;
    uint32_t value;
};

class HexToIntTest : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexToIntTest, ValueOfDigits) { EXPECT_EQ(HexToInt(GetParam().text), GetParam().value); }

INSTANTIATE_TEST_SUITE_P(
    Rows, HexToIntTest,
    ::testing::Values(HexCase{"empty", "", 0}, HexCase{"lower", "ff", 0xFF},
                      HexCase{"upper", "FF", 0xFF}, HexCase{"mixed", "aB9", 0xAB9},
                      HexCase{"eight_digits", "FFFC0000", 0xFFFC0000u},
                      // A character that is no digit adds nothing but keeps its place.
                      HexCase{"letter_g_last", "1G", 0x10}, HexCase{"letter_g_first", "G1", 0x01},
                      HexCase{"blank_and_colon", ": ", 0},
                      HexCase{"high_bytes", std::string("\xFF\x80", 2), 0},
                      // Only the last eight positions fit into 32 bits.
                      HexCase{"nine_digits_wrap", "123456789", 0x23456789u}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
