#include <gtest/gtest.h>

#include "DropTable.h"
#include "RecordLines.h"

namespace {

// Records written out by hand; their checksums come from the record layout,
// checked with an independent script.
const std::string kSegF000Bad = ":02000002F0000D";
const std::string kDataFF00Bad = ":10FF0000000102030405060708090A0B0C0D0E0F78";
const std::string kData0100 = ":0401000001020304F1";  // address 0x00000100: outside the image
const std::string kData0200 = ":0402000005060708E0";
// Extended linear address records: the upper 16 bits of the address.
const std::string kLinFFFF = ":02000004FFFFFC";
const std::string kDataC000 = ":02C000001234F8";  // 0xFFFFC000 with FFFF: the top 16 KiB

// The longest record: 255 data bytes (3i + 1) at offset 0x1000.
std::string LongestHexRecord() {
    std::string line = ":FF100000";
    static const char* const kDigits = "0123456789ABCDEF";
    for (uint8_t byte : Counting(1, 255, 3)) {
        line += kDigits[byte >> 4];
        line += kDigits[byte & 0xF];
    }
    return line + "6F";
}

const std::vector<std::string> kGoodHexFile{kLinFFFC, kData0000, kEof};
const std::vector<std::string> kSkippedOnly{kSegF000, kDataFF00, kEof};

class HexDropTest : public ::testing::TestWithParam<DropCase> {};

TEST_P(HexDropTest, Drop) { RunDropCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Rows, HexDropTest,
    ::testing::Values(
        // Type 4 gives the upper 16 bits: the user area at the top of the
        // address space is reached. The load starts from blank flash, so
        // the bytes the file does not define are 0xFF, not the image's.
        DropCase{"linear_address_reaches_the_user_area",
                 {{"fw.HEX", kGoodHexFile}},
                 "OK: Read ROM Data",
                 ImageBase::Blank,
                 {kStartPatch},
                 1,
                 0,
                 {Loaded(4), kAnyCrc, kOk, kFileLine, Written(4)}},
        // The latest base record of either type sets the whole base: the
        // segment base replaces the linear one (0x000FFF00, skipped), and
        // the next linear record replaces the segment base.
        DropCase{
            "latest_base_record_sets_the_base",
            {{"fw.hex", {kLinFFFC, kData0010, kSegF000, kDataFF00, kLinFFFC, kData0000, kEof}}},
            "OK: Read ROM Data",
            ImageBase::Blank,
            {{0x10, {0x11, 0x22, 0x33, 0x44}}, kStartPatch},
            1,
            0,
            {Loaded(8), kAnyCrc, kOk, kFileLine, Written(8)}},
        // Records of more than 128 bytes are legal and written whole.
        DropCase{"record_of_255_bytes_placed",
                 {{"fw.hex", {kLinFFFC, LongestHexRecord(), kEof}}},
                 "OK: Read ROM Data",
                 ImageBase::Blank,
                 {{0x1000, Counting(1, 255, 3)}},
                 1,
                 0,
                 {Loaded(255), kAnyCrc, kOk, kFileLine, Written(255)}},
        // Blank lines after the end record hold no data.
        DropCase{"blank_lines_after_the_end_record",
                 {{"fw.hex", {kLinFFFC, kData0000, kEof, "", " \t"}}},
                 "OK: Read ROM Data",
                 ImageBase::Blank,
                 {kStartPatch},
                 1,
                 0,
                 {Loaded(4), kAnyCrc, kOk, kFileLine, Written(4)}},
        // A refused file wipes the image: neither a part of the file nor
        // the image it was to replace can be written.
        // Parsing goes on without the base, and the data record lands at
        // address 0: the range message comes too.
        DropCase{"linear_address_checksum_error_blank_fill",
                 {{"fw.hex", {kLinFFFCBad, kData0000, kEof}}},
                 "NG: Read ROM Data",
                 ImageBase::Blank,
                 {},
                 0,
                 1,
                 {kBlankCrc, kNg, kFileLine, Reason("1行目：チェックサムが合いません。")}},
        DropCase{"linear_address_out_of_range",
                 {{"fw.hex", {kLinFFFC, kData0000, kLin0010, kData0000, kEof}}},
                 "NG: Read ROM Data",
                 ImageBase::Blank,
                 {},
                 0,
                 1,
                 {kBlankCrc, kNg, kFileLine,
                  Reason("4行目：アドレス 0x00100000 は ROM（0xFFFC0000..0xFFFFFFFF）の外です。")}},
        DropCase{"out_of_range_one_message",
                 {{"fw.HEX", {kData0100, kData0200, kEof}}},
                 "NG: Read ROM Data",
                 ImageBase::Blank,
                 {},
                 0,
                 1,
                 {kBlankCrc, kNg, kFileLine,
                  Reason("1行目：アドレス 0x00000100 は ROM（0xFFFC0000..0xFFFFFFFF）の外です。")}},
        // Parsing goes on after a checksum error; the range error after it
        // still shows its box, the first fault is the reason.
        DropCase{"checksum_error_goes_on_then_blank_fill",
                 {{"fw.HEX", {kSegF000, kDataFF00Bad, kDataFF00, kData0100, kEof}}},
                 "NG: Read ROM Data",
                 ImageBase::Blank,
                 {},
                 0,
                 1,
                 {kBlankCrc, kNg, kFileLine, Reason("2行目：チェックサムが合いません。")}},
        DropCase{"segment_checksum_error_blank_fill",
                 {{"fw.HEX", {kSegF000Bad, kEof}}},
                 "NG: Read ROM Data",
                 ImageBase::Blank,
                 {},
                 0,
                 0,
                 {kBlankCrc, kNg, kFileLine, Reason("1行目：チェックサムが合いません。")}},
        DropCase{"cut_short_before_the_end_record",
                 {{"fw.hex", {kLinFFFC, kData0000}}},
                 "NG: Read ROM Data",
                 ImageBase::Blank,
                 {},
                 0,
                 0,
                 {kBlankCrc, kNg, kFileLine, Reason(kCutShortReason)}},
        DropCase{"data_after_the_end_record",
                 {{"fw.hex", {kLinFFFC, kData0000, kEof, kData0010}}},
                 "NG: Read ROM Data",
                 ImageBase::Blank,
                 {},
                 0,
                 0,
                 {kBlankCrc, kNg, kFileLine,
                  Reason("4行目：3行目の終了レコードの後にデータがあります。")}},
        // A blank line before the end is no record (not one of length 0
        // at address 0, which would give the range message).
        DropCase{"blank_line_before_the_end",
                 {{"fw.HEX", {kLinFFFC, "", kData0000, kEof}}},
                 "NG: Read ROM Data",
                 ImageBase::Blank,
                 {},
                 0,
                 0,
                 {kBlankCrc, kNg, kFileLine,
                  Reason("2行目：空行です（Intel HEX のレコードがありません）。")}},
        // Files that place nothing the update writes: the update would
        // erase the R/W and program nothing.
        DropCase{"skipped_records_only_fail",
                 {{"fw.HEX", kSkippedOnly}},
                 "NG: Read ROM Data",
                 ImageBase::Blank,
                 {},
                 0,
                 0,
                 {kBlankCrc, kNg, kFileLine, Reason(kNoDataReason)}},
        DropCase{"top_16K_data_only_fails",
                 {{"fw.hex", {kLinFFFF, kDataC000, kEof}}},
                 "NG: Read ROM Data",
                 ImageBase::Blank,
                 {},
                 0,
                 0,
                 {kBlankCrc, kNg, kFileLine, Reason(kNoDataReason)}},
        DropCase{"empty_file_fails",
                 {{"fw.hex", {}}},
                 "NG: Read ROM Data",
                 ImageBase::Blank,
                 {},
                 0,
                 0,
                 {kBlankCrc, kNg, kFileLine, Reason(kNoDataReason)}},
        DropCase{"extension_mixed_case",
                 {{"fw.Hex", kGoodHexFile}},
                 "OK: Read ROM Data",
                 ImageBase::Blank,
                 {kStartPatch},
                 1,
                 0,
                 {Loaded(4), kAnyCrc, kOk, kFileLine, Written(4)}},
        DropCase{"extension_hx_untouched",
                 {{"fw.hx", kGoodHexFile}},
                 "NG: Read ROM Data",
                 ImageBase::Start,
                 {},
                 1,
                 0,
                 {kNg, kFileLine, Reason(kExtensionReason)}},
        DropCase{"extension_bin_untouched",
                 {{"fw.hex.bin", kGoodHexFile}},
                 "NG: Read ROM Data",
                 ImageBase::Start,
                 {},
                 1,
                 0,
                 {kNg, kFileLine, Reason(kExtensionReason)}},
        DropCase{"no_extension_untouched",
                 {{"HEX", kGoodHexFile}},
                 "NG: Read ROM Data",
                 ImageBase::Start,
                 {},
                 1,
                 0,
                 {kNg, kFileLine, Reason(kExtensionReason)}},
        DropCase{"three_files_only_first_loads",
                 {{"a.hex", kGoodHexFile}, {"b.hex", {kData0100}}, {"c.mot", {}}},
                 "OK: Read ROM Data",
                 ImageBase::Blank,
                 {kStartPatch},
                 1,
                 0,
                 {Loaded(4), kAnyCrc, kOk, kFileLine, Written(4)}}),
    DropCaseName);

}  // namespace
