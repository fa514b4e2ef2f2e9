#include <gtest/gtest.h>

#include "DropTable.h"

namespace {

constexpr int32_t kRomSize512K = 14;  // UserAreaStart 0xFFF80000

// Records written out by hand; their checksums come from the record layout,
// checked with an independent script.
const std::string kS0 = "S00600004844521B";
const std::string kS7 = "S70500000000FA";
const std::string kS3Top = "S315FFFFFF80101112131415161718191A1B1C1D1E1FF5";  // 0xFFFFFF80
const std::string kS3TopBad = "S315FFFFFF80101112131415161718191A1B1C1D1E1FF4";
const std::string kS3Start = "S309FFFC0000C0DE00015C";        // 0xFFFC0000
const std::string kS2Skipped = "S2080FFF0001020304DF";        // 0x0FFF00, bits 8-19 set
const std::string kS3OutOfRange = "S3090010000001020304DC";   // 0x00100000
const std::string kS3OutOfRange2 = "S3090020000001020304CC";  // 0x00200000
const std::string kS3PastEnd = "S315FFFFFFF8303132333435363738393A3B3C3D3E3F7D";  // 0xFFFFFFF8

std::vector<uint8_t> Counting(uint8_t first, size_t count, uint8_t step = 1) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(first + i * step);
    return bytes;
}

// The longest S3 record: count 0xFF, 250 data bytes (i * 3) at 0xFFFC1000.
std::string LongestRecord() {
    std::string line = "S3FFFFFC1000";
    static const char* const kDigits = "0123456789ABCDEF";
    for (uint8_t byte : Counting(0, 250, 3)) {
        line += kDigits[byte >> 4];
        line += kDigits[byte & 0xF];
    }
    return line + "36";
}

const QString kOk = QStringLiteral("OK: Read ROM Data");
const QString kNg = QStringLiteral("NG: Read ROM Data");
const QString kAnyCrc = QStringLiteral("CRC: ????");
const QString kBlankCrc = QStringLiteral("CRC: 399F");  // 245,760 bytes of 0xFF

QString Loaded(int bytes) {
    return QStringLiteral("プログラムデータ読み込み終了[%1Bytes]").arg(bytes);
}

const std::vector<std::string> kTopFile{kS0, kS3Start, kS3Top, kS7};
const Patch kStartPatch{0, {0xC0, 0xDE, 0x00, 0x01}};
const Patch kTopPatch{0x3FF80, Counting(0x10, 16)};

class MotDropTest : public ::testing::TestWithParam<DropCase> {};

TEST_P(MotDropTest, Drop) { RunDropCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Rows, MotDropTest,
    ::testing::Values(
        DropCase{"record_at_FFFFFF80_lands_at_3FF80",
                 {{"fw.MOT", kTopFile}},
                 "OK: Read ROM Data",
                 ImageBase::Blank,
                 {kStartPatch, kTopPatch},
                 1,
                 0,
                 {Loaded(20), kAnyCrc, kOk}},
        // Data only in the top 16 KiB, which the update never writes: the
        // update would erase the R/W and program nothing.
        DropCase{"only_top_16K_data_fails",
                 {{"fw.MOT", {kS0, kS3Top, kS7}}},
                 "NG: Read ROM Data",
                 ImageBase::Blank,
                 {},
                 0,
                 0,
                 {kBlankCrc, kNg}},
        DropCase{"s2_at_0FFF00_skipped",
                 {{"fw.MOT", {kS2Skipped, kS3Start, kS7}}},
                 "OK: Read ROM Data",
                 ImageBase::Blank,
                 {{0, {0xC0, 0xDE, 0x00, 0x01}}},
                 1,
                 0,
                 {Loaded(4), kAnyCrc, kOk}},
        DropCase{"out_of_range_one_message_blank_fill",
                 {{"fw.MOT", {kS3Start, kS3OutOfRange, kS3OutOfRange2}}},
                 "NG: Read ROM Data",
                 ImageBase::Blank,
                 {},
                 0,
                 1,
                 {kBlankCrc, kNg}},
        // The good records were written before the failure fills the image.
        DropCase{"checksum_error_goes_on_then_blank_fill",
                 {{"fw.MOT", {kS3Start, kS3TopBad, kS3Top, kS3OutOfRange}}},
                 "NG: Read ROM Data",
                 ImageBase::Blank,
                 {},
                 0,
                 1,
                 {kBlankCrc, kNg}},
        DropCase{"checksum_error_alone_no_message",
                 {{"fw.MOT", {kS3Start, kS3TopBad, kS3Top}}},
                 "NG: Read ROM Data",
                 ImageBase::Blank,
                 {},
                 0,
                 0,
                 {kBlankCrc, kNg}},
        // Placed by its first address: the bytes past 0xFFFFFFFF are kept
        // after the image, outside the checksum and the write pass.
        DropCase{"record_running_past_user_area_end_written_whole",
                 {{"fw.mot", {kS3Start, kS3PastEnd}}},
                 "OK: Read ROM Data",
                 ImageBase::Blank,
                 {kStartPatch, {0x3FFF8, Counting(0x30, 16)}},
                 1,
                 0,
                 {Loaded(20), kAnyCrc, kOk}},
        DropCase{"longest_record_250_bytes",
                 {{"fw.mot", {LongestRecord()}}},
                 "OK: Read ROM Data",
                 ImageBase::Blank,
                 {{0x1000, Counting(0, 250, 3)}},
                 1,
                 0,
                 {Loaded(250), kAnyCrc, kOk}},
        DropCase{"other_lines_and_blank_lines_ignored",
                 {{"fw.mot",
                   {kS0, "", "S1130000000102030405060708090A0B0C0D0E0F74", "text",
                    "s315ffffff80101112131415161718191a1b1c1d1e1ff5", kS3Start, "S9030000FC"}}},
                 "OK: Read ROM Data",
                 ImageBase::Blank,
                 {{0, {0xC0, 0xDE, 0x00, 0x01}}},
                 1,
                 0,
                 {Loaded(4), kAnyCrc, kOk}},
        DropCase{"extension_lower_case",
                 {{"fw.mot", kTopFile}},
                 "OK: Read ROM Data",
                 ImageBase::Blank,
                 {kStartPatch, kTopPatch},
                 1,
                 0,
                 {Loaded(20), kAnyCrc, kOk}},
        DropCase{"extension_s28_untouched",
                 {{"fw.s28", kTopFile}},
                 "NG: Read ROM Data",
                 ImageBase::Start,
                 {},
                 1,
                 0,
                 {kNg}},
        DropCase{"extension_bin_untouched",
                 {{"fw.bin", kTopFile}},
                 "NG: Read ROM Data",
                 ImageBase::Start,
                 {},
                 1,
                 0,
                 {kNg}},
        DropCase{"three_files_only_first_loads",
                 {{"a.mot", kTopFile}, {"b.mot", {kS3Start}}, {"c.mot", {kS3OutOfRange}}},
                 "OK: Read ROM Data",
                 ImageBase::Blank,
                 {kStartPatch, kTopPatch},
                 1,
                 0,
                 {Loaded(20), kAnyCrc, kOk}},
        // A file without a data byte below the top 16 KiB would leave an
        // erased image marked ready, and the update would erase the R/W with
        // it.
        DropCase{"only_skipped_records_fail",
                 {{"fw.mot", {kS0, kS2Skipped, kS7}}},
                 "NG: Read ROM Data",
                 ImageBase::Blank,
                 {},
                 0,
                 0,
                 {kBlankCrc, kNg}},
        DropCase{"empty_file_fails",
                 {{"fw.mot", {}}},
                 "NG: Read ROM Data",
                 ImageBase::Blank,
                 {},
                 0,
                 0,
                 {kBlankCrc, kNg}},
        // The ROM size setting enlarged after start-up: UserAreaStart moved
        // down, RomData kept its size and grows with blank bytes.
        DropCase{"enlarged_rom_size_grows_image",
                 {{"fw.mot", {kS3Start}}},
                 "OK: Read ROM Data",
                 ImageBase::Blank,
                 {{0x40000, {0xC0, 0xDE, 0x00, 0x01}}},
                 1,
                 0,
                 {Loaded(4), QStringLiteral("CRC: D767"), kOk},
                 kRomSize512K}),
    DropCaseName);

}  // namespace
