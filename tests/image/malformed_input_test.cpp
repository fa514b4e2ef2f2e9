/*
 * Runs whole file texts, most of them damaged, through the Intel HEX and S-record parsers and
 * checks how each load ends. A row's text is split by TextLines and goes straight to the parser
 * its format names, without a file on disk. The return value, the number of messages and the state
 * of the ROM image are then compared, with a new fixture for each row.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ImageFixture.h"
#include "RecordLines.h"
#include "image/TextLines.h"

namespace {

enum class Format { Hex, Mot };

struct MalformedCase {
    const char* name;
    Format format;
    std::string text;  // the whole file
    int result;
    // Counts the range message only: rows refused for their syntax expect 0 here, so a refusal
    // alone shows no box.
    int messages;
};

// Far beyond any legal line: the longest Intel HEX record, with 255 data bytes, has 521
// characters.
constexpr size_t kMegaLine = 4 * 1024 * 1024;

// The length 14 is needed because the text starts with a zero byte; without it the string would be
// empty and the garbage rows would repeat the empty-file rows.
const std::string kNoDigits("\x00\x01\x80\xFF\xFE\x7F\x1B\x09 GZz!\x00", 14);

// The base record must come first, since it lifts the data record to the start of the ROM. The
// line ending is a parameter so that a row can also put blanks after each record, or use LF CR,
// which yields an empty line before the end record and so a refusal.
std::string GoodHex(const char* eol) {
    return kLinFFFC + eol + kData0000 + eol + ":00000001FF" + eol;
}
std::string GoodMot(const char* eol) {
    return "S0030000FC" + std::string(eol) + kS3Start + eol + kS7 + eol;
}

class MalformedInputTest : public ::testing::TestWithParam<MalformedCase> {};

// None of these may read past a line or write outside RomData (ASan and
// UBSan watch that in the sanitizer build); each ends as a good load or a
// refused one that leaves a blank image.
TEST_P(MalformedInputTest, EndsAsTheRecordRulesSay) {
    const MalformedCase& row = GetParam();
    ImageFixture f;
    // fromStdString copies by length, so zero bytes in a row reach the parser.
    const TextLines text(QByteArray::fromStdString(row.text));
    const int result = row.format == Format::Hex ? f.files.ParseHexLines(text.lines())
                                                 : f.files.ParseMotLines(text.lines());
    EXPECT_EQ(result, row.result);
    EXPECT_EQ(f.messages.size(), row.messages);
    EXPECT_EQ(f.image.Size(), kImageSize);
    // A refused load must also clear what earlier good records placed, so every byte is checked,
    // not just the first.
    if (result == 0) {
        const auto& data = f.image.RomData();
        EXPECT_TRUE(std::all_of(data.begin(), data.end(), [](uint8_t b) { return b == 0xFF; }));
        EXPECT_EQ(f.image.RomDataReady, 0);
    } else {
        EXPECT_EQ(f.image.RomData()[0], 0xC0);
        EXPECT_EQ(f.image.RomDataReady, 1);
    }
}

// In hex_non_hex_data the checksum still fits if ZZ is read as 00, as HexToInt does: 04 + C0 + DE
// + 01 = 0x1A3, and A3 + 5D = 0x100. Only a check of the digits themselves can refuse it. In
// mot_count_below_address_length the count 04 has no room for four address bytes and a checksum,
// and the good file after it must not rescue the load.
INSTANTIATE_TEST_SUITE_P(
    Rows, MalformedInputTest,
    ::testing::Values(
        MalformedCase{"hex_short_line", Format::Hex, ":1\r\n", 0, 0},
        MalformedCase{"hex_count_larger_than_line", Format::Hex, kLinFFFC + "\n:10FF0000\n", 0, 0},
        MalformedCase{"hex_missing_checksum", Format::Hex, ":00000000\n", 0, 0},
        MalformedCase{"hex_odd_length", Format::Hex,
                      kLinFFFC + "\n" + kData0000.substr(0, kData0000.size() - 1) + "\n", 0, 0},
        MalformedCase{"hex_non_hex_data", Format::Hex, kLinFFFC + "\n:04000000C0DEZZ015D\n", 0, 0},
        MalformedCase{"hex_lf", Format::Hex, GoodHex("\n"), 1, 0},
        MalformedCase{"hex_cr", Format::Hex, GoodHex("\r"), 1, 0},
        MalformedCase{"hex_crlf", Format::Hex, GoodHex("\r\n"), 1, 0},
        MalformedCase{"hex_blanks_after_records", Format::Hex, GoodHex(" \t\r\n"), 1, 0},
        MalformedCase{"hex_lf_cr_makes_blank_lines", Format::Hex, GoodHex("\n\r"), 0, 0},
        MalformedCase{"hex_binary_garbage", Format::Hex, kNoDigits, 0, 0},
        MalformedCase{"hex_empty_file", Format::Hex, "", 0, 0},
        MalformedCase{"hex_megabyte_tail_after_checksum", Format::Hex,
                      kLinFFFC + "\n" + kData0000 + std::string(kMegaLine, '0') + "\n", 0, 0},
        MalformedCase{"hex_megabyte_line_of_garbage", Format::Hex, std::string(kMegaLine, 'G'), 0,
                      0},
        // An out-of-range record after a cut-short one: the range message
        // still comes, once.
        MalformedCase{"hex_cut_line_then_out_of_range", Format::Hex,
                      ":0400\n:0401000001020304F1\n:0402000005060708E0\n", 0, 1},

        MalformedCase{"mot_kind_only", Format::Mot, "S3\n", 0, 0},
        MalformedCase{"mot_count_larger_than_line", Format::Mot, "S315FFFFFF80\n", 0, 0},
        MalformedCase{"mot_missing_checksum", Format::Mot, kS3Start.substr(0, 20) + "\n", 0, 0},
        MalformedCase{"mot_odd_length", Format::Mot, kS3Start.substr(0, 21) + "\n", 0, 0},
        MalformedCase{"mot_non_hex_address", Format::Mot, "S309FFFZ0000C0DE00015C\n", 0, 0},
        MalformedCase{"mot_count_below_address_length", Format::Mot,
                      "S304FFFFFF807E\n" + GoodMot("\n"), 0, 0},
        MalformedCase{"mot_lf", Format::Mot, GoodMot("\n"), 1, 0},
        MalformedCase{"mot_cr", Format::Mot, GoodMot("\r"), 1, 0},
        MalformedCase{"mot_crlf", Format::Mot, GoodMot("\r\n"), 1, 0},
        MalformedCase{"mot_blanks_after_records", Format::Mot, GoodMot("\t \n"), 1, 0},
        MalformedCase{"mot_binary_garbage", Format::Mot, kNoDigits, 0, 0},
        MalformedCase{"mot_empty_file", Format::Mot, "", 0, 0},
        MalformedCase{"mot_megabyte_tail_after_checksum", Format::Mot,
                      kS3Start + std::string(kMegaLine, '0') + "\n" + kS7 + "\n", 0, 0},
        MalformedCase{"mot_megabyte_record_line", Format::Mot, "S3" + std::string(kMegaLine, 'F'),
                      0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
