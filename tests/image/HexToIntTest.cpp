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

struct FieldCase {
    const char* name;
    std::string line;
    size_t position;
    size_t digits;
    uint32_t value;
};

class HexFieldAtTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(HexFieldAtTest, ReadsOnlyCharactersOfTheLine) {
    const FieldCase& row = GetParam();
    EXPECT_EQ(HexFieldAt(row.line, row.position, row.digits), row.value);
}

INSTANTIATE_TEST_SUITE_P(Rows, HexFieldAtTest,
                         ::testing::Values(FieldCase{"whole_field", ":10FF0000", 4, 4, 0xFF00},
                                           FieldCase{"cut_short_by_line_end", ":1", 2, 2, 0x1},
                                           FieldCase{"starts_at_last_character", ":10F", 4, 4, 0xF},
                                           FieldCase{"starts_past_line_end", ":10", 4, 4, 0},
                                           FieldCase{"empty_line", "", 2, 2, 0},
                                           FieldCase{"far_past_line_end", "S3", 100000, 2, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
