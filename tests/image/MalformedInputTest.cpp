/*
 * Feeds malformed text straight to the two record parsers and checks how each row ends. A row's
 * text is split by TextLines and handed to ParseHexLines or ParseMotLines on a fresh ImageFixture;
 * the return value, the number of collected message boxes and the image are then compared with the
 * row. The text stays in memory, so neither the file system nor the checks of CheckAndLoad take
 * part.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ImageFixture.h"
#include "image/TextLines.h"

namespace {

// Selects the parser and also the byte that a failed parse must leave throughout the image: 0x00
// for Hex, 0xFF for Mot.
enum class Format { Hex, Mot };

struct MalformedCase {
    const char* name;
    Format format;
    std::string text;  // the whole file
    // The parser's return value: 1 when the text loads, 0 when it fails. An empty text gives 1 for
    // Hex but 0 for Mot.
    int result;
    // A failure need not show a box: a record whose count exceeds its line fails with 0 of them.
    int messages;
};

// 4,194,304 characters, where the longest Intel HEX record has 521 (a colon and 260 bytes as
// digits) and the longest S-record 514.
constexpr size_t kMegaLine = 4 * 1024 * 1024;

const std::string kSegF000 = ":02000002F0000C";
const std::string kDataFF00 = ":10FF0000000102030405060708090A0B0C0D0E0F79";  // skipped
const std::string kS3Start = "S309FFFC0000C0DE00015C";
// The length is passed because the text starts with a NUL: built from the pointer alone, the
// string would be empty.
const std::string kNoDigits("\x00\x01\x80\xFF\xFE\x7F\x1B\x09 GZz!\x00", 14);

// A complete file that places nothing, since 0xF0000 + 0xFF00 = 0x000FFF00 is skipped; the result
// therefore depends on how eol splits the lines. With LF CR the two characters end a line each,
// and the blank line between them fails the load.
std::string SkippedHex(const char* eol) {
    return kSegF000 + eol + kDataFF00 + eol + ":00000001FF" + eol;
}

class MalformedInputTest : public ::testing::TestWithParam<MalformedCase> {};

// None of these may read past a line or write outside RomData (ASan and
// UBSan watch that in the sanitizer build); each ends as a record the rules
// ignore, a failed load or the range message.
TEST_P(MalformedInputTest, EndsAsTheRecordRulesSay) {
    const MalformedCase& row = GetParam();
    ImageFixture f;
    const TextLines text(QByteArray::fromStdString(row.text));
    const int result = row.format == Format::Hex ? f.files.ParseHexLines(text.lines())
                                                 : f.files.ParseMotLines(text.lines());
    EXPECT_EQ(result, row.result);
    EXPECT_EQ(f.messages.size(), row.messages);
    EXPECT_EQ(f.image.Size(), kImageSize);
    // After a failure no byte of an earlier good record may remain, and the image must not be
    // marked ready.
    if (result == 0) {
        const uint8_t fill = row.format == Format::Hex ? 0x00 : 0xFF;
        const auto& data = f.image.RomData();
        EXPECT_TRUE(std::all_of(data.begin(), data.end(), [fill](uint8_t b) { return b == fill; }));
        EXPECT_EQ(f.image.RomDataReady, 0);
    }
}

// Counts are held against the line: S315FFFFFF80 announces 0x15 = 21 bytes but has 4 after the
// count, so it fails. Digits behind the checksum are ignored, even 4 MiB of them. The row names
// become test names, so they must be unique and keep to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, MalformedInputTest,
    ::testing::Values(
        MalformedCase{"hex_short_line", Format::Hex, ":1\r\n", 0, 0},
        MalformedCase{"hex_count_larger_than_line", Format::Hex, kSegF000 + "\n:10FF0000\n", 0, 0},
        // The absent checksum reads 0 and agrees with an empty record at 0.
        MalformedCase{"hex_missing_checksum", Format::Hex, ":00000000\n", 0, 1},
        MalformedCase{"hex_odd_length", Format::Hex,
                      kSegF000 + "\n" + kDataFF00.substr(0, kDataFF00.size() - 1) + "\n", 0, 0},
        MalformedCase{"hex_non_hex_data", Format::Hex,
                      kSegF000 + "\n:10FF0000000102030405060708090A0B0C0D0EZZ79\n", 0, 0},
        MalformedCase{"hex_lf", Format::Hex, SkippedHex("\n"), 1, 0},
        MalformedCase{"hex_cr", Format::Hex, SkippedHex("\r"), 1, 0},
        MalformedCase{"hex_crlf", Format::Hex, SkippedHex("\r\n"), 1, 0},
        MalformedCase{"hex_lf_cr_makes_blank_line", Format::Hex, SkippedHex("\n\r"), 0, 1},
        // No digit anywhere: every field reads 0, as on a blank line.
        MalformedCase{"hex_binary_garbage", Format::Hex, kNoDigits, 0, 1},
        MalformedCase{"hex_empty_file", Format::Hex, "", 1, 0},
        MalformedCase{"hex_megabyte_tail_after_checksum", Format::Hex,
                      kSegF000 + "\n" + kDataFF00 + std::string(kMegaLine, '0') + "\n", 1, 0},
        MalformedCase{"hex_megabyte_line_of_garbage", Format::Hex, std::string(kMegaLine, 'G'), 0,
                      1},

        MalformedCase{"mot_kind_only", Format::Mot, "S3\n", 0, 0},
        MalformedCase{"mot_count_larger_than_line", Format::Mot, "S315FFFFFF80\n", 0, 0},
        MalformedCase{"mot_missing_checksum", Format::Mot, kS3Start.substr(0, 20) + "\n", 0, 0},
        MalformedCase{"mot_odd_length", Format::Mot, kS3Start.substr(0, 21) + "\n", 0, 0},
        MalformedCase{"mot_non_hex_address", Format::Mot, "S309FFFZ0000C0DE00015C\n", 0, 0},
        // Count 4 leaves no room for data: a valid, empty record.
        MalformedCase{"mot_count_below_address_length", Format::Mot,
                      "S304FFFFFF807E\n" + kS3Start + "\n", 1, 0},
        MalformedCase{"mot_lf", Format::Mot, "S0030000FC\n" + kS3Start + "\n", 1, 0},
        MalformedCase{"mot_cr", Format::Mot, "S0030000FC\r" + kS3Start + "\r", 1, 0},
        MalformedCase{"mot_crlf", Format::Mot, "S0030000FC\r\n" + kS3Start + "\r\n", 1, 0},
        MalformedCase{"mot_binary_garbage", Format::Mot, kNoDigits, 0, 0},
        MalformedCase{"mot_empty_file", Format::Mot, "", 0, 0},
        MalformedCase{"mot_megabyte_tail_after_checksum", Format::Mot,
                      kS3Start + std::string(kMegaLine, '0') + "\n", 1, 0},
        MalformedCase{"mot_megabyte_record_line", Format::Mot, "S3" + std::string(kMegaLine, 'F'),
                      0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
