#include <gtest/gtest.h>

#include "DropTable.h"
#include "RecordLines.h"

namespace {

// Records written out by hand; their checksums come from the record layout,
// checked with an independent script.
const std::string kS9 = "S9030000FC";
const std::string kS3TopFF80 = "S315FFFFFF80101112131415161718191A1B1C1D1E1FF5";  // 0xFFFFFF80
const std::string kS3TopFF80Bad = "S315FFFFFF80101112131415161718191A1B1C1D1E1FF4";
const std::string kS3OutOfRange2 = "S3090020000001020304CC";  // 0x00200000

// The longest S3 record: count 0xFF, 250 data bytes (i * 3) at 0xFFFC1000.
std::string LongestMotRecord() {
    std::string line = "S3FFFFFC1000";
    static const char* const kDigits = "0123456789ABCDEF";
    for (uint8_t byte : Counting(0, 250, 3)) {
        line += kDigits[byte >> 4];
        line += kDigits[byte & 0xF];
    }
    return line + "36";
}

const std::vector<std::string> kTopFile{kS0, kS3Start, kS3TopFF80, kS7};
const Patch kTopPatch{0x3FF80, Counting(0x10, 16)};

class MotDropTest : public ::testing::TestWithParam<DropCase> {};

TEST_P(MotDropTest, Drop) { RunDropCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Rows, MotDropTest,
    ::testing::Values(
        // 4 bytes below the top 16 KiB are what the update writes.
        DropCase{"record_at_FFFFFF80_lands_at_3FF80",
                 {{"fw.MOT", kTopFile}},
                 "OK: Read ROM Data",
                 ImageBase::Blank,
                 {kStartPatch, kTopPatch},
                 1,
                 0,
                 {Loaded(20), kAnyCrc, kOk, kFileLine, Written(4)}},
        // srec_cat ends its files with the record count, without an end
        // record.
        DropCase{"record_count_ends_the_data",
                 {{"fw.mot", {kS0, kS3Start, kS5Count1}}},
                 "OK: Read ROM Data",
                 ImageBase::Blank,
                 {kStartPatch},
                 1,
                 0,
                 {Loaded(4), kAnyCrc, kOk, kFileLine, Written(4)}},
        // Blank lines and S1 records (which no 16-bit address can place,
        // so they are only warned about) are no fault; S1 records count
        // in S5.
        DropCase{"blank_lines_and_s1_records_pass",
                 {{"fw.mot", {kS0, "", kS1, kS3Start, "  ", kS5Count2, kS9, ""}}},
                 "OK: Read ROM Data",
                 ImageBase::Blank,
                 {kStartPatch},
                 1,
                 0,
                 {Loaded(4), kAnyCrc, kOk, kFileLine, Written(4)}},
        // Data only in the top 16 KiB, which the update never writes: the
        // update would erase the R/W and program nothing.
        DropCase{"only_top_16K_data_fails",
                 {{"fw.MOT", {kS0, kS3TopFF80, kS7}}},
                 "NG: Read ROM Data",
                 ImageBase::Blank,
                 {},
                 0,
                 0,
                 {kBlankCrc, kNg, kFileLine, Reason(kNoDataReason)}},
        DropCase{"s2_at_0FFF00_skipped",
                 {{"fw.MOT", {kS2Skipped, kS3Start, kS7}}},
                 "OK: Read ROM Data",
                 ImageBase::Blank,
                 {kStartPatch},
                 1,
                 0,
                 {Loaded(4), kAnyCrc, kOk, kFileLine, Written(4)}},
        DropCase{"out_of_range_one_message_blank_fill",
                 {{"fw.MOT", {kS3Start, kS3OutOfRange, kS3OutOfRange2, kS7}}},
                 "NG: Read ROM Data",
                 ImageBase::Blank,
                 {},
                 0,
                 1,
                 {kBlankCrc, kNg, kFileLine,
                  Reason("2行目：アドレス 0x00100000 は ROM（0xFFFC0000..0xFFFFFFFF）の外です。")}},
        // The good records were written before the failure fills the image.
        DropCase{"checksum_error_goes_on_then_blank_fill",
                 {{"fw.MOT", {kS3Start, kS3TopFF80Bad, kS3TopFF80, kS3OutOfRange, kS7}}},
                 "NG: Read ROM Data",
                 ImageBase::Blank,
                 {},
                 0,
                 1,
                 {kBlankCrc, kNg, kFileLine, Reason("2行目：チェックサムが合いません。")}},
        DropCase{"checksum_error_alone_no_message",
                 {{"fw.MOT", {kS3Start, kS3TopFF80Bad, kS3TopFF80, kS7}}},
                 "NG: Read ROM Data",
                 ImageBase::Blank,
                 {},
                 0,
                 0,
                 {kBlankCrc, kNg, kFileLine, Reason("2行目：チェックサムが合いません。")}},
        DropCase{"count_disagrees_with_the_records",
                 {{"fw.mot", {kS0, kS3Start, kS5Count2, kS7}}},
                 "NG: Read ROM Data",
                 ImageBase::Blank,
                 {},
                 0,
                 0,
                 {kBlankCrc, kNg, kFileLine,
                  Reason("3行目：S5 レコードのデータレコード数は2ですが、その前のデータレコードは1"
                         "個です。")}},
        DropCase{"cut_short_before_the_end_record",
                 {{"fw.mot", {kS0, kS3Start, kS3TopFF80}}},
                 "NG: Read ROM Data",
                 ImageBase::Blank,
                 {},
                 0,
                 0,
                 {kBlankCrc, kNg, kFileLine, Reason(kCutShortReason)}},
        DropCase{"data_after_the_end_record",
                 {{"fw.mot", {kS0, kS3Start, kS7, kS3TopFF80}}},
                 "NG: Read ROM Data",
                 ImageBase::Blank,
                 {},
                 0,
                 0,
                 {kBlankCrc, kNg, kFileLine,
                  Reason("4行目：3行目の終了レコードの後にデータがあります。")}},
        // Placed by its first address: the bytes past 0xFFFFFFFF are kept
        // after the image, outside the checksum and the write pass.
        DropCase{"record_running_past_user_area_end_written_whole",
                 {{"fw.mot", {kS3Start, kS3PastEnd, kS7}}},
                 "OK: Read ROM Data",
                 ImageBase::Blank,
                 {kStartPatch, {0x3FFF8, Counting(0x30, 16)}},
                 1,
                 0,
                 {Loaded(20), kAnyCrc, kOk, kFileLine, Written(4)}},
        DropCase{"longest_record_250_bytes",
                 {{"fw.mot", {LongestMotRecord(), kS7}}},
                 "OK: Read ROM Data",
                 ImageBase::Blank,
                 {{0x1000, Counting(0, 250, 3)}},
                 1,
                 0,
                 {Loaded(250), kAnyCrc, kOk, kFileLine, Written(250)}},
        DropCase{"extension_lower_case",
                 {{"fw.mot", kTopFile}},
                 "OK: Read ROM Data",
                 ImageBase::Blank,
                 {kStartPatch, kTopPatch},
                 1,
                 0,
                 {Loaded(20), kAnyCrc, kOk, kFileLine, Written(4)}},
        DropCase{"extension_s28_untouched",
                 {{"fw.s28", kTopFile}},
                 "NG: Read ROM Data",
                 ImageBase::Start,
                 {},
                 1,
                 0,
                 {kNg, kFileLine, Reason(kExtensionReason)}},
        DropCase{"three_files_only_first_loads",
                 {{"a.mot", kTopFile}, {"b.mot", {kS3Start}}, {"c.mot", {kS3OutOfRange}}},
                 "OK: Read ROM Data",
                 ImageBase::Blank,
                 {kStartPatch, kTopPatch},
                 1,
                 0,
                 {Loaded(20), kAnyCrc, kOk, kFileLine, Written(4)}},
        DropCase{"only_skipped_records_fail",
                 {{"fw.mot", {kS0, kS2Skipped, kS7}}},
                 "NG: Read ROM Data",
                 ImageBase::Blank,
                 {},
                 0,
                 0,
                 {kBlankCrc, kNg, kFileLine, Reason(kNoDataReason)}},
        DropCase{"empty_file_fails",
                 {{"fw.mot", {}}},
                 "NG: Read ROM Data",
                 ImageBase::Blank,
                 {},
                 0,
                 0,
                 {kBlankCrc, kNg, kFileLine, Reason(kNoDataReason)}},
        // The ROM size setting enlarged after start-up: UserAreaStart moved
        // down, RomData kept its size and grows with blank bytes.
        DropCase{"enlarged_rom_size_grows_image",
                 {{"fw.mot", {kS3Start, kS7}}},
                 "OK: Read ROM Data",
                 ImageBase::Blank,
                 {{0x40000, {0xC0, 0xDE, 0x00, 0x01}}},
                 1,
                 0,
                 {Loaded(4), QStringLiteral("CRC: D767"), kOk, kFileLine, Written(4)},
                 kRomSize512K}),
    DropCaseName);

}  // namespace
