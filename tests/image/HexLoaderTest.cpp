#include <gtest/gtest.h>

#include "DropTable.h"

namespace {

// Records written out by hand; their checksums come from the record layout,
// checked with an independent script.
const std::string kSegF000 = ":02000002F0000C";  // segment base 0xF0000
const std::string kSegF000Bad = ":02000002F0000D";
const std::string kDataFF00 =
    ":10FF0000000102030405060708090A0B0C0D0E0F79";  // at 0x000FFF00 with F000
const std::string kDataFF00Bad = ":10FF0000000102030405060708090A0B0C0D0E0F78";
const std::string kData0100 = ":0401000001020304F1";  // address 0x00000100: outside the image
const std::string kData0200 = ":0402000005060708E0";
const std::string kEof = ":00000001FF";
// Extended linear address records: the upper 16 bits of the address.
const std::string kLinFFFC = ":02000004FFFCFF";
const std::string kLinFFFCBad = ":02000004FFFCFE";
const std::string kLin0010 = ":020000040010EA";
const std::string kData0000 = ":04000000C0DE00015D";  // 0xFFFC0000 with FFFC
const std::string kData0010 = ":040010001122334442";  // 0xFFFC0010 with FFFC
const std::string kLinFFFF = ":02000004FFFFFC";
const std::string kDataC000 = ":02C000001234F8";  // 0xFFFFC000 with FFFF: the top 16 KiB

std::string Repeated(const std::string& pair, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += pair;
    return text;
}
// 129 and 128 data bytes at offset 0 (out of range if they were placed).
const std::string kData129 = ":81000000" + Repeated("5A", 129) + "25";
const std::string kData128 = ":80000000" + Repeated("A5", 128) + "00";

const QString kOk = QStringLiteral("OK: Read ROM Data");
const QString kNg = QStringLiteral("NG: Read ROM Data");
const QString kAnyCrc = QStringLiteral("CRC: ????");
const QString kZeroCrc = QStringLiteral("CRC: 0F48");  // 245,760 bytes of 0x00

const std::vector<std::string> kSkippedOnly{kSegF000, kDataFF00, kEof};

QString Loaded(int bytes) {
    return QStringLiteral("プログラムデータ読み込み終了[%1Bytes]").arg(bytes);
}

class HexDropTest : public ::testing::TestWithParam<DropCase> {};

TEST_P(HexDropTest, Drop) { RunDropCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Rows, HexDropTest,
    ::testing::Values(
        // Without a linear address record, the only data a HEX file can
        // reach near the user area is skipped by the 0x000FFF00 rule: the
        // load succeeds and the embedded bytes stay.
        DropCase{"skip_rule_keeps_embedded_bytes",
                 {{"fw.HEX", kSkippedOnly}},
                 "OK: Read ROM Data",
                 ImageBase::Start,
                 {},
                 1,
                 0,
                 {kAnyCrc, kOk}},
        // Type 4 gives the upper 16 bits: the user area at the top of the
        // address space is reached, and the bytes the file does not define
        // keep the image's.
        DropCase{"linear_address_reaches_the_user_area",
                 {{"fw.HEX", {kLinFFFC, kData0000, kEof}}},
                 "OK: Read ROM Data",
                 ImageBase::Start,
                 {{0, {0xC0, 0xDE, 0x00, 0x01}}},
                 1,
                 0,
                 {Loaded(4), kAnyCrc, kOk}},
        // The latest base record of either type sets the whole base: the
        // segment base replaces the linear one (0x000FFF00, skipped), and
        // the next linear record replaces the segment base.
        DropCase{
            "latest_base_record_sets_the_base",
            {{"fw.hex", {kLinFFFC, kData0010, kSegF000, kDataFF00, kLinFFFC, kData0000, kEof}}},
            "OK: Read ROM Data",
            ImageBase::Start,
            {{0x10, {0x11, 0x22, 0x33, 0x44}}, {0, {0xC0, 0xDE, 0x00, 0x01}}},
            1,
            0,
            {Loaded(8), kAnyCrc, kOk}},
        DropCase{"linear_address_checksum_error_zero_fill",
                 {{"fw.hex", {kLinFFFCBad, kEof}}},
                 "NG: Read ROM Data",
                 ImageBase::Zero,
                 {},
                 0,
                 0,
                 {kZeroCrc, kNg}},
        DropCase{"linear_address_out_of_range",
                 {{"fw.hex", {kLinFFFC, kData0000, kLin0010, kData0000, kEof}}},
                 "NG: Read ROM Data",
                 ImageBase::Zero,
                 {},
                 0,
                 1,
                 {kZeroCrc, kNg}},
        DropCase{"out_of_range_one_message_zero_fill",
                 {{"fw.HEX", {kData0100, kData0200, kEof}}},
                 "NG: Read ROM Data",
                 ImageBase::Zero,
                 {},
                 0,
                 1,
                 {kZeroCrc, kNg}},
        DropCase{"checksum_error_goes_on_then_zero_fill",
                 {{"fw.HEX", {kSegF000, kDataFF00Bad, kDataFF00, kData0100, kEof}}},
                 "NG: Read ROM Data",
                 ImageBase::Zero,
                 {},
                 0,
                 1,
                 {kZeroCrc, kNg}},
        DropCase{"segment_checksum_error_zero_fill",
                 {{"fw.HEX", {kSegF000Bad, kEof}}},
                 "NG: Read ROM Data",
                 ImageBase::Zero,
                 {},
                 0,
                 0,
                 {kZeroCrc, kNg}},
        DropCase{"record_of_129_bytes_ignored",
                 {{"fw.HEX", {kData129, kSegF000, kDataFF00, kEof}}},
                 "OK: Read ROM Data",
                 ImageBase::Start,
                 {},
                 1,
                 0,
                 {kAnyCrc, kOk}},
        DropCase{"record_of_128_bytes_placed",
                 {{"fw.HEX", {kData128, kEof}}},
                 "NG: Read ROM Data",
                 ImageBase::Zero,
                 {},
                 0,
                 1,
                 {kZeroCrc, kNg}},
        // A blank line reads as a data record of length 0 at address 0.
        DropCase{"blank_line_out_of_range",
                 {{"fw.HEX", {kSegF000, kDataFF00, "", kEof}}},
                 "NG: Read ROM Data",
                 ImageBase::Zero,
                 {},
                 0,
                 1,
                 {kZeroCrc, kNg}},
        DropCase{"extension_lower_case",
                 {{"fw.hex", kSkippedOnly}},
                 "OK: Read ROM Data",
                 ImageBase::Start,
                 {},
                 1,
                 0,
                 {kAnyCrc, kOk}},
        DropCase{"extension_mixed_case",
                 {{"fw.Hex", kSkippedOnly}},
                 "OK: Read ROM Data",
                 ImageBase::Start,
                 {},
                 1,
                 0,
                 {kAnyCrc, kOk}},
        DropCase{"extension_hx_untouched",
                 {{"fw.hx", {kData0100}}},
                 "NG: Read ROM Data",
                 ImageBase::Start,
                 {},
                 1,
                 0,
                 {kNg}},
        DropCase{"extension_bin_untouched",
                 {{"fw.hex.bin", {kData0100}}},
                 "NG: Read ROM Data",
                 ImageBase::Start,
                 {},
                 1,
                 0,
                 {kNg}},
        DropCase{"no_extension_untouched",
                 {{"HEX", {kData0100}}},
                 "NG: Read ROM Data",
                 ImageBase::Start,
                 {},
                 1,
                 0,
                 {kNg}},
        DropCase{"three_files_only_first_loads",
                 {{"a.hex", kSkippedOnly}, {"b.hex", {kData0100}}, {"c.mot", {}}},
                 "OK: Read ROM Data",
                 ImageBase::Start,
                 {},
                 1,
                 0,
                 {kAnyCrc, kOk}},
        DropCase{"empty_file_changes_nothing",
                 {{"fw.hex", {}}},
                 "OK: Read ROM Data",
                 ImageBase::Start,
                 {},
                 1,
                 0,
                 {kAnyCrc, kOk}},
        // A file that places nothing leaves the image as it was; a failed
        // load's image must not become ready by it.
        DropCase{"no_data_leaves_failed_image_not_ready",
                 {{"fw.hex", kSkippedOnly}},
                 "OK: Read ROM Data",
                 ImageBase::Start,
                 {},
                 0,
                 0,
                 {kZeroCrc, kOk},
                 kRomSize256K,
                 StartImage::FailedHexLoad},
        // Nor by data the update never writes: the all-0x00 image would be
        // programmed into the R/W.
        DropCase{"top_16K_data_leaves_failed_image_not_ready",
                 {{"fw.hex", {kLinFFFF, kDataC000, kEof}}},
                 "OK: Read ROM Data",
                 ImageBase::Start,
                 {{0x3C000, {0x12, 0x34}}},
                 0,
                 0,
                 {Loaded(2), kZeroCrc, kOk},
                 kRomSize256K,
                 StartImage::FailedHexLoad}),
    DropCaseName);

}  // namespace
