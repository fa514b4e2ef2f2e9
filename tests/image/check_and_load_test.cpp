/*
 * Checks the strict load, CheckAndLoad, against the window's way of loading the same files. A
 * row's maker creates a file in a fresh fixture; one test passes it to CheckAndLoad and expects a
 * report of the fault and an untouched image, the other drops it through DropFiles and expects the
 * reason in the log and, for a known extension, a blank image. The remaining tests follow accepted
 * files and compare warnings, byte counts, checksum and image with the records. Where the image's
 * contents matter it is first seeded with EmbeddedLikeImage, so that lost or leftover bytes show.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <future>
#include <utility>

#include "ImageFixture.h"
#include "RecordLines.h"
#include "image/ImageCrc.h"
#include "image/ImageFileReader.h"
#include "image/LoadReport.h"

namespace {

// Records written out by hand; their checksums come from the record layout,
// checked with an independent script.
const std::string kData0000Bad = ":04000000C0DE00015E";

const std::string kS3StartBad = "S309FFFC0000C0DE00015D";  // its checksum one off
// Shares 0xFFFC0002 and 0xFFFC0003 with kS3Start and adds 0xFFFC0004 and 0xFFFC0005, so after
// kS3Start it draws an Overlap warning and contributes 2 new bytes.
const std::string kS3Overlap = "S309FFFC0002AABBCCDDEB";   // 0xFFFC0002: AA BB CC DD
// 0xFFFFC000 is the first address above the written range, so a file with no other data is refused
// with NoData.
const std::string kS3Top = "S307FFFFC0001234F4";           // 0xFFFFC000: 12 34
// Its bytes equal blank flash, so leaving them unwritten loses nothing: it draws no TopArea
// warning, unlike kS3Top.
const std::string kS3TopBlank = "S307FFFFC010FFFF2C";      // 0xFFFFC010: FF FF
// Starts at 0xFFFFBFFE: 01 02 land at the last two written addresses, 03 04 at 0xFFFFC000 and
// 0xFFFFC001, where they also overlap kS3Top.
const std::string kS3Straddle = "S309FFFFBFFE0102030431";  // 2 bytes below the top, 2 in it

// Its data starts at character 9, two characters a byte, so the last data byte, 0F, is characters
// 39 and 40. The row with a byte missing cuts out exactly these and keeps the checksum.
const std::string kData0020 = ":10002000000102030405060708090A0B0C0D0E0F58";  // 16 bytes

// The bounds follow from the fixture's 256K setting: the ROM starts at 0xFFFC0000, and the 0x3C000
// bytes below the top 16 KiB end at 0xFFFFBFFF. Another ROM size would need another text.
const QString kNoByte =
    QStringLiteral("places no byte in 0xFFFC0000..0xFFFFBFFF, the range the update writes");
const QString kNoByteJapanese =
    QStringLiteral("更新で書き込む範囲（0xFFFC0000..0xFFFFBFFF）にデータがありません。");
const QString kCutShortEnglish = QStringLiteral("the file ends before its end record (cut short?)");
const QString kCutShortJapanese =
    QStringLiteral("終了レコードの前でファイルが終わっています（途中で切れていませんか？）。");

using WarningKind = ImageWarning::Kind;

// Works on its own copy of line. index counts from 0 and must lie inside the line, while the
// reasons count columns from 1: index 11 is reported as column 12.
std::string WithCharAt(std::string line, size_t index, char c) {
    line[index] = c;
    return line;
}
using MakeFile = std::function<QString(ImageFixture&)>;

// Returns a maker instead of a file because the fixture, and with it the folder, does not exist
// until a test runs; each test of a row then writes its own copy. The lines are stored in the
// maker, but name is kept as a pointer and must outlive it, as a string literal does.
MakeFile Text(const char* name, std::vector<std::string> lines) {
    return [name, lines = std::move(lines)](ImageFixture& f) {
        return f.WriteFile(QString::fromLatin1(name), JoinLines(lines));
    };
}

// Runs CheckAndLoad on a thread of its own, so that a load that blocks (a
// FIFO opened for reading waits for a writer) fails the test instead of
// hanging it.
LoadReport CheckAndLoadPromptly(ImageFixture& f, const QString& path) {
    // std::launch::async forces a real thread; a deferred call would run inside get() and could
    // block this one. f and path are captured by reference, which holds because get() below waits
    // for the thread before this function returns.
    auto load = std::async(std::launch::async, [&f, &path] { return f.files.CheckAndLoad(path); });
    // Ten seconds is a limit for a hang, not an expected duration: a load that finishes earlier
    // ends the wait at once.
    if (load.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
        ADD_FAILURE() << "CheckAndLoad blocked on " << path.toStdString();
        // Opening a FIFO for writing lets the reader's blocked open return, and closing it again
        // gives that reader an end of file. O_NONBLOCK keeps this open from blocking in turn: with
        // no reader waiting on the FIFO it fails instead. Without the release, get() would wait
        // forever.
        const int writer = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);  // releases the blocked open
    }
    // Also reached after a timeout, so the thread has ended before the caller's fixture goes away.
    // An exception thrown by the load is rethrown here.
    return load.get();
}

// One refused file with what both tests expect of it: refusal, line, reason and warnings for
// CheckAndLoad, japanese and rangeBoxes for the window.
struct RefusalCase {
    const char* name;
    // Creates the file in the given fixture's folder and returns its path, or an empty path when
    // this system cannot provide such a file. The row for a missing file returns a path without
    // creating anything.
    MakeFile make;
    ImageRefusal refusal;
    // Counted from 1; 0 stands for a fault of the whole file, such as a wrong extension or a
    // missing end record, and leaves the line out of both texts.
    size_t line;
    QString reason;  // the whole reason, or a part of it when partOfReason
    // The window's reason after "理由：" and the line; empty when the window
    // cannot load the file (it names an unreadable file in a message box).
    QString japanese;
    int rangeBoxes = 0;  // the window's message boxes "データが、範囲外です！！"
    bool partOfReason = false;
    std::vector<std::pair<WarningKind, size_t>> warnings = {};
};
// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in its
// messages; without it the parameter would appear as a dump of raw bytes.
void PrintTo(const RefusalCase& row, std::ostream* os) { *os << row.name; }

// Both tests below run once for each row.
class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

// A refused file names the file, the line and the reason, and leaves the
// image, its flag and the log exactly as they were: the update goes on with
// nothing, never with another firmware than the one asked for.
TEST_P(RefusalTest, NamesTheReasonAndChangesNothing) {
    const RefusalCase& row = GetParam();
    ImageFixture f;
    // Gives the image contents and sets its ready flag, so that a load that clears either one is
    // noticed below.
    f.image.LoadEmbedded(EmbeddedLikeImage());
    const std::vector<uint8_t> before = f.image.RomData();
    const QString path = row.make(f);
    // An empty path means that the FIFO, link or unreadable file could not be made here, which
    // says nothing about the loader; the row is skipped instead of failed.
    if (path.isEmpty()) GTEST_SKIP() << "cannot make the file on this system";

    const LoadReport report = CheckAndLoadPromptly(f, path);
    EXPECT_FALSE(report.accepted);
    EXPECT_EQ(report.refusal, row.refusal);
    EXPECT_EQ(report.line, row.line);
    // A partial comparison serves the oversized file, where the row gives just a piece of the
    // reason.
    if (row.partOfReason) {
        EXPECT_TRUE(report.reason.contains(row.reason)) << report.reason.toStdString();
    } else {
        EXPECT_EQ(report.reason, row.reason);
    }
    EXPECT_EQ(report.path, path);
    const QString where =
        row.line == 0 ? path + ": " : QStringLiteral("%1: line %2: ").arg(path).arg(row.line);
    EXPECT_EQ(report.RefusalText(), where + report.reason);
    // Reduced to kind and line so that the lists can be compared in one step, order included;
    // addresses and texts are checked in WarningsNameTheirLines.
    std::vector<std::pair<WarningKind, size_t>> warnings;
    for (const ImageWarning& warning : report.warnings)
        warnings.emplace_back(warning.kind, warning.line);
    EXPECT_EQ(warnings, row.warnings);

    EXPECT_TRUE(f.image.RomData() == before) << "a refused file changed the image";
    EXPECT_EQ(f.image.RomDataReady, 1);
    // The refusal travels in the report alone: neither a log line nor, as checked next, a message
    // box may appear, even for rows where the window shows the range box.
    EXPECT_TRUE(f.memo.lines.isEmpty()) << f.memo.joined().toStdString();
    EXPECT_TRUE(f.messages.isEmpty());
}

// The same file dropped on the window: "NG: Read ROM Data", the file and the
// reason in Japanese, and an image that can no longer be written (a file
// with an unknown extension is not loaded at all and changes nothing).
TEST_P(RefusalTest, WindowLogsTheReasonAndWipesTheImage) {
    const RefusalCase& row = GetParam();
    if (row.japanese.isEmpty()) return;  // an ImageFileError, see ImageFilesTest
    ImageFixture f;
    f.image.LoadEmbedded(EmbeddedLikeImage());
    const std::vector<uint8_t> before = f.image.RomData();
    const QString path = row.make(f);
    // The rows that get this far are plain text files written by Text, so a missing path is a real
    // failure here and not a reason to skip.
    ASSERT_FALSE(path.isEmpty());

    EXPECT_EQ(f.files.DropFiles({path}), "NG: Read ROM Data");
    // A wrong extension is turned down before the image is touched. For the other refusals in this
    // test the old contents must be gone, because a partly loaded image must not stay marked
    // ready.
    const bool loaded = row.refusal != ImageRefusal::Extension;
    if (loaded) {
        // Blank means 0xFF for .hex files as well, although ParseHexLines on its own leaves 0x00
        // after a failure in MalformedInputTest.
        const std::vector<uint8_t> blank(kImageSize, 0xFF);
        EXPECT_TRUE(f.image.RomData() == blank) << "a refused file left bytes in the image";
        EXPECT_EQ(f.image.RomDataReady, 0);
    } else {
        EXPECT_TRUE(f.image.RomData() == before);
        EXPECT_EQ(f.image.RomDataReady, 1);
    }
    // The box count is independent of the reported reason: parsing goes on after a checksum error,
    // so a later record outside the ROM can still raise a box while the reason names the earlier
    // line.
    EXPECT_EQ(f.messages.size(), row.rangeBoxes);
    const QString where = row.line == 0 ? QString() : QStringLiteral("%1行目：").arg(row.line);
    QStringList expected{"NG: Read ROM Data", "ファイル：" + path, "理由：" + where + row.japanese};
    // The checksum line comes first and appears when the image was wiped; 399F is the checksum
    // over 245,760 bytes of 0xFF.
    if (loaded) expected.prepend("CRC: 399F");  // the wiped image's
    EXPECT_EQ(f.memo.lines, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RefusalTest,
    ::testing::Values(
        // Files that place nothing the update writes.
        RefusalCase{"empty_hex", Text("empty.hex", {}), ImageRefusal::NoData, 0, kNoByte,
                    kNoByteJapanese},
        RefusalCase{"eof_only_hex", Text("eof.hex", {kEof}), ImageRefusal::NoData, 0, kNoByte,
                    kNoByteJapanese},
        RefusalCase{"hex_of_skipped_records_only",
                    Text("skip.hex", {kSegF000, kDataFF00, kEof}),
                    ImageRefusal::NoData,
                    0,
                    kNoByte,
                    kNoByteJapanese,
                    0,
                    false,
                    {{WarningKind::Skipped, 2}}},
        RefusalCase{"mot_with_data_only_in_the_top_16K",
                    Text("top.mot", {kS0, kS3Top, kS7}),
                    ImageRefusal::NoData,
                    0,
                    kNoByte,
                    kNoByteJapanese,
                    0,
                    false,
                    {{WarningKind::TopArea, 2}}},
        RefusalCase{"empty_mot", Text("empty.mot", {}), ImageRefusal::NoData, 0, kNoByte,
                    kNoByteJapanese},

        RefusalCase{"extension_txt", Text("fw.txt", {kS3Start, kS7}), ImageRefusal::Extension, 0,
                    "the extension is neither .HEX nor .MOT",
                    "拡張子が .HEX でも .MOT でもありません。"},
        RefusalCase{"no_extension", Text("HEX", {kS3Start, kS7}), ImageRefusal::Extension, 0,
                    "the extension is neither .HEX nor .MOT",
                    "拡張子が .HEX でも .MOT でもありません。"},
        RefusalCase{"directory",
                    [](ImageFixture& f) {
                        // The directory carries an accepted extension, so it must be refused for
                        // its file type and not for its name. The FIFO and the device below are
                        // named with the same care.
                        return QDir(f.dir.path()).mkdir("fw.hex") ? f.dir.filePath("fw.hex")
                                                                  : QString();
                    },
                    ImageRefusal::NotRegularFile, 0, "not a regular file (a directory)", ""},
        RefusalCase{"fifo_named_mot", [](ImageFixture& f) { return MakeFifo(f, "x.mot"); },
                    ImageRefusal::NotRegularFile, 0,
                    "not a regular file (a FIFO, socket or device)", ""},
        RefusalCase{"device_named_hex",
                    [](ImageFixture& f) {
                        const QString path = f.dir.filePath("zero.hex");
                        // The type must be judged on the link's target: the link's name looks like
                        // a firmware file, but /dev/zero never reaches an end when read.
                        return QFile::link("/dev/zero", path) ? path : QString();
                    },
                    ImageRefusal::NotRegularFile, 0,
                    "not a regular file (a FIFO, socket or device)", ""},
        RefusalCase{"missing", [](ImageFixture& f) { return f.dir.filePath("missing.mot"); },
                    ImageRefusal::Unreadable, 0, "unreadable: No such file or directory", ""},
        RefusalCase{"no_permission",
                    [](ImageFixture& f) { return MakeUnreadableFile(f, "secret.mot"); },
                    ImageRefusal::Unreadable, 0, "unreadable: Permission denied", ""},
        RefusalCase{"larger_than_any_image",
                    [](ImageFixture& f) {
                        const QString path = f.WriteFile("huge.mot", "S0");
                        // One byte over the limit. The size alone has to cause the refusal, since
                        // the two characters written above would otherwise be reported as a bad
                        // record.
                        QFile(path).resize(kMaxImageFileSize + 1);  // sparse
                        return path;
                    },
                    ImageRefusal::Unreadable, 0, "unreadable: The file is larger than", "", 0,
                    true},

        // Record faults: the first failed line, in the order of the file.
        RefusalCase{"hex_bad_checksum_line_3",
                    Text("fw.hex", {kLinFFFC, kData0010, kData0000Bad, kEof}),
                    ImageRefusal::BadChecksum, 3, "bad checksum", "チェックサムが合いません。"},
        RefusalCase{"hex_linear_address_bad_checksum_line_1",
                    Text("fw.hex", {kLinFFFCBad, kData0000, kEof}), ImageRefusal::BadChecksum, 1,
                    "bad checksum", "チェックサムが合いません。",
                    // Parsing goes on without the base: the data lands at 0.
                    1},
        RefusalCase{"mot_bad_checksum_line_2", Text("fw.mot", {kS0, kS3StartBad, kS3Overlap, kS7}),
                    ImageRefusal::BadChecksum, 2, "bad checksum", "チェックサムが合いません。"},
        RefusalCase{"hex_out_of_range_line_4",
                    Text("fw.hex", {kLinFFFC, kData0000, kLin0010, kData0010, kEof}),
                    ImageRefusal::OutsideRom, 4,
                    "outside the ROM: address 0x00100010 is not in 0xFFFC0000..0xFFFFFFFF",
                    "アドレス 0x00100010 は ROM（0xFFFC0000..0xFFFFFFFF）の外です。", 1},
        RefusalCase{"mot_out_of_range_line_3", Text("fw.mot", {kS0, kS3Start, kS3OutOfRange, kS7}),
                    ImageRefusal::OutsideRom, 3,
                    "outside the ROM: address 0x00100000 is not in 0xFFFC0000..0xFFFFFFFF",
                    "アドレス 0x00100000 は ROM（0xFFFC0000..0xFFFFFFFF）の外です。", 1},
        // Parsing goes on after a checksum error and stops at the range.
        RefusalCase{"checksum_error_before_out_of_range",
                    Text("fw.hex", {kLinFFFC, kData0000Bad, kLin0010, kData0000, kEof}),
                    ImageRefusal::BadChecksum, 2, "bad checksum", "チェックサムが合いません。", 1},

        // Lines that are no well-formed record: nothing of them is guessed.
        RefusalCase{
            "hex_record_with_a_byte_missing",
            Text("fw.hex", {kLinFFFC, kData0020.substr(0, 39) + kData0020.substr(41), kEof}),
            ImageRefusal::BadRecord, 2,
            "the record's length field says 16 bytes, the line holds 15",
            "レコードの長さ欄は16バイトですが、行には15バイトあります。"},
        RefusalCase{"hex_record_with_a_byte_extra",
                    Text("fw.hex", {kLinFFFC, ":04000000C0DE0001AA5D", kEof}),
                    ImageRefusal::BadRecord, 2,
                    "the record's length field says 4 bytes, the line holds 5",
                    "レコードの長さ欄は4バイトですが、行には5バイトあります。"},
        RefusalCase{"hex_record_cut_in_its_data",
                    Text("fw.hex", {kLinFFFC, ":04000000C0DE00", kEof}), ImageRefusal::BadRecord, 2,
                    "the record's length field says 4 bytes, the line holds 2",
                    "レコードの長さ欄は4バイトですが、行には2バイトあります。"},
        RefusalCase{"hex_odd_number_of_digits",
                    Text("fw.hex", {kLinFFFC, kData0000.substr(0, 18), kEof}),
                    ImageRefusal::BadRecord, 2,
                    "an odd number of hexadecimal digits (17): a digit is missing or extra",
                    "16進数字の数が奇数です（17桁）。数字が欠けているか、余分です。"},
        RefusalCase{"hex_letter_that_is_no_digit",
                    Text("fw.hex", {kLinFFFC, ":04000000C0DE0Z015D", kEof}),
                    ImageRefusal::BadRecord, 2, "'Z' at column 15 is not a hexadecimal digit",
                    "15桁目の 'Z' は16進数字ではありません。"},
        RefusalCase{"hex_control_character",
                    Text("fw.hex", {kLinFFFC, WithCharAt(kData0000, 11, '\x01'), kEof}),
                    ImageRefusal::BadRecord, 2,
                    "the byte 0x01 at column 12 is not a hexadecimal digit",
                    "12桁目のバイト 0x01 は16進数字ではありません。"},
        RefusalCase{"hex_without_start_code", Text("fw.hex", {kLinFFFC, kData0000.substr(1), kEof}),
                    ImageRefusal::BadRecord, 2,
                    "not an Intel HEX record (it does not start with ':')",
                    "Intel HEX のレコードではありません（':' で始まっていません）。"},
        RefusalCase{"hex_too_short", Text("fw.hex", {kLinFFFC, ":0000", kEof}),
                    ImageRefusal::BadRecord, 2,
                    "too short for a record: the line holds 2 bytes, a record has at least 5",
                    "レコードとしては短すぎます（2バイト、最低5バイト必要です）。"},
        RefusalCase{"hex_end_record_with_data",
                    Text("fw.hex", {kLinFFFC, kData0000, ":01000001AA54"}), ImageRefusal::BadRecord,
                    3, "a record of type 01 holds 0 bytes, this one's length field says 1",
                    "種別 01 のレコードは0バイトですが、長さ欄は1バイトです。"},
        // A blank line reads as no record (rather than as an empty data
        // record at address 0, out of range before any base record).
        RefusalCase{"hex_blank_line_2", Text("fw.hex", {kSegF000, "", kLinFFFC, kData0000, kEof}),
                    ImageRefusal::BadRecord, 2, "a blank line where an Intel HEX record must stand",
                    "空行です（Intel HEX のレコードがありません）。"},
        RefusalCase{"mot_missing_checksum_line_2",
                    Text("fw.mot", {kS0, kS3Start.substr(0, 20), kS7}), ImageRefusal::BadRecord, 2,
                    "the record's length field says 9 bytes, the line holds 8",
                    "レコードの長さ欄は9バイトですが、行には8バイトあります。"},
        RefusalCase{"mot_letter_that_is_no_digit",
                    Text("fw.mot", {kS0, "S309FFFZ0000C0DE00015C", kS7}), ImageRefusal::BadRecord,
                    2, "'Z' at column 8 is not a hexadecimal digit",
                    "8桁目の 'Z' は16進数字ではありません。"},
        // A damaged 'S' must not drop the record's data unnoticed.
        RefusalCase{"mot_text_line", Text("fw.mot", {kS0, kS3Start, "text", kS7}),
                    ImageRefusal::BadRecord, 3,
                    "not an S-record (it does not start with 'S' and a type digit)",
                    "S レコードではありません（'S' と種別の数字で始まっていません）。"},
        RefusalCase{"mot_lower_case_s", Text("fw.mot", {kS0, "s309fffc0000c0de00015c", kS7}),
                    ImageRefusal::BadRecord, 2,
                    "not an S-record (it does not start with 'S' and a type digit)",
                    "S レコードではありません（'S' と種別の数字で始まっていません）。"},
        RefusalCase{"mot_count_too_small_for_the_address",
                    Text("fw.mot", {kS0, "S303FFFFFE", kS3Start, kS7}), ImageRefusal::BadRecord, 2,
                    "an S3 record has a length of at least 5, this one's length field says 3",
                    "S3 レコードの長さは5以上ですが、長さ欄は3です。"},
        RefusalCase{"mot_end_record_of_another_length",
                    Text("fw.mot", {kS0, kS3Start, "S7060000000000F9"}), ImageRefusal::BadRecord, 3,
                    "an S7 record has a length of 5, this one's length field says 6",
                    "S7 レコードの長さは5ですが、長さ欄は6です。"},

        // The end of the file.
        RefusalCase{"hex_cut_short", Text("fw.hex", {kLinFFFC, kData0000, kData0010}),
                    ImageRefusal::CutShort, 0, kCutShortEnglish, kCutShortJapanese},
        RefusalCase{"mot_cut_short",
                    Text("fw.mot", {kS0, kS3Start, kS3Overlap}),
                    ImageRefusal::CutShort,
                    0,
                    kCutShortEnglish,
                    kCutShortJapanese,
                    0,
                    false,
                    {{WarningKind::Overlap, 3}}},
        RefusalCase{"hex_data_after_the_end_record",
                    Text("fw.hex", {kLinFFFC, kData0000, kEof, "", kData0010}),
                    ImageRefusal::AfterEnd, 5, "data after the end record of line 3",
                    "3行目の終了レコードの後にデータがあります。"},
        RefusalCase{"mot_data_after_the_end_record",
                    Text("fw.mot", {kS0, kS3Start, kS7, kS3Overlap}), ImageRefusal::AfterEnd, 4,
                    "data after the end record of line 3",
                    "3行目の終了レコードの後にデータがあります。"},
        RefusalCase{"mot_data_after_the_record_count",
                    Text("fw.mot", {kS0, kS3Start, kS5Count1, kS3Overlap, kS7}),
                    ImageRefusal::AfterEnd, 4, "data after the record count of line 3",
                    "3行目のレコード数の後にデータがあります。"},
        RefusalCase{"mot_s5_count_disagrees", Text("fw.mot", {kS0, kS3Start, kS5Count2, kS7}),
                    ImageRefusal::CountDisagrees, 3,
                    "the S5 record counts 2 data records, the file holds 1 before it",
                    "S5 レコードのデータレコード数は2ですが、その前のデータレコードは1個です。"},
        RefusalCase{"mot_s6_count_disagrees", Text("fw.mot", {kS0, kS3Start, "S604000002F9"}),
                    ImageRefusal::CountDisagrees, 3,
                    "the S6 record counts 2 data records, the file holds 1 before it",
                    "S6 レコードのデータレコード数は2ですが、その前のデータレコードは1個です。"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every record of an accepted file that the update will not take as written
// is named with its line; the image is what the window's drop would load.
TEST(CheckAndLoadTest, WarningsNameTheirLines) {
    ImageFixture f;
    f.image.LoadEmbedded(EmbeddedLikeImage());
    const QString path =
        f.WriteFile("fw.mot", JoinLines({kS0, kS3Start, kS3Overlap, kS2Skipped, kS3Top, kS3TopBlank,
                                         kS3PastEnd, kS3Straddle, kS1, kS7}));
    const LoadReport report = f.files.CheckAndLoad(path);
    // The later checks index into the warnings and compare images, so the test stops here if the
    // file was refused.
    ASSERT_TRUE(report.accepted) << report.RefusalText().toStdString();
    EXPECT_EQ(report.refusal, ImageRefusal::None);
    EXPECT_TRUE(report.reason.isEmpty());

    struct Expected {
        WarningKind kind;
        size_t line;
        uint32_t address;
    };
    const std::vector<Expected> expected{
        {WarningKind::Overlap, 3, 0xFFFC0002}, {WarningKind::Skipped, 4, 0x000FFF00},
        {WarningKind::TopArea, 5, 0xFFFFC000}, {WarningKind::TopArea, 7, 0xFFFFFFF8},
        {WarningKind::PastEnd, 7, 0xFFFFFFF8}, {WarningKind::Overlap, 8, 0xFFFFC000},
        {WarningKind::TopArea, 8, 0xFFFFC000}, {WarningKind::NotLoaded, 9, 0x00001000}};
    // Stops on a different count, so that the loop and the fixed indices after it stay inside the
    // list.
    ASSERT_EQ(report.warnings.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(report.warnings[i].kind, expected[i].kind) << i;
        EXPECT_EQ(report.warnings[i].line, expected[i].line) << i;
        EXPECT_EQ(report.warnings[i].address, expected[i].address) << i;
    }
    EXPECT_EQ(report.WarningText(report.warnings[2]),
              path +
                  ": line 5: warning: data at 0xFFFFC000 lies above 0xFFFFBFFF, which the "
                  "update does not write");
    // 16 bytes from 0xFFFFFFF8: the first 8 reach 0xFFFFFFFF, the last 8 fall past it.
    EXPECT_TRUE(report.warnings[4].text.contains("last 8 bytes"))
        << report.warnings[4].text.toStdString();
    EXPECT_EQ(report.warnings[7].text,
              "S1 record at 0x00001000 is not loaded: a 16-bit address cannot reach "
              "0xFFFC0000..0xFFFFFFFF");
    EXPECT_EQ(report.warningsLeftOut, 0u);

    // Distinct addresses below the top: 4 + 2 new of the overlap + 2.
    EXPECT_EQ(report.writtenBytes, 8u);

    // A second fixture loads the same file through the window's function from the same starting
    // image, so any difference comes from the load path and not from earlier contents.
    ImageFixture window;
    window.image.LoadEmbedded(EmbeddedLikeImage());
    EXPECT_EQ(window.files.LoadImageFile(path), 1);
    EXPECT_TRUE(f.image.RomData() == window.image.RomData());
    EXPECT_EQ(f.image.RomDataReady, 1);
    // Recomputed from the other fixture's image, so the reported checksum has to match what the
    // window's load produces.
    EXPECT_EQ(report.crc, CalcImageCrc(window.image, window.cpu));
    // The loaded bytes and the checksum, as the window logs them before its
    // result line.
    EXPECT_EQ(f.memo.lines, window.memo.lines.mid(0, 2));
    EXPECT_TRUE(f.messages.isEmpty());
}

// An Intel HEX file defines its own bytes and nothing else: the rest of
// the image is blank flash, not what the image held before.
TEST(CheckAndLoadTest, IntelHexDefinesOnlyItsOwnBytes) {
    // Seeded with code-like bytes: if the load kept what the image held before, they would show up
    // outside the four bytes of the record.
    ImageFixture f;
    f.image.LoadEmbedded(EmbeddedLikeImage());
    const LoadReport report =
        f.files.CheckAndLoad(f.WriteFile("part.hex", JoinLines({kLinFFFC, kData0000, kEof})));
    ASSERT_TRUE(report.accepted) << report.RefusalText().toStdString();
    EXPECT_EQ(report.writtenBytes, 4u);
    std::vector<uint8_t> expected(kImageSize, 0xFF);
    const std::array<uint8_t, 4> record{0xC0, 0xDE, 0x00, 0x01};
    // kLinFFFC sets the base 0xFFFC0000, which is the start of the ROM, so the record at address 0
    // lands at offset 0 of the image.
    std::copy(record.begin(), record.end(), expected.begin());
    EXPECT_TRUE(f.image.RomData() == expected);
    EXPECT_EQ(report.crc, CalcImageCrc(f.image, f.cpu));
}

// A file that writes the same place over and over lists the first
// warnings and counts the rest.
TEST(CheckAndLoadTest, WarningsBeyondTheLimitAreCounted) {
    ImageFixture f;
    // The first copy writes fresh addresses and the kMaxWarnings + 4 copies after it each overlap
    // it. The list takes kMaxWarnings of these, which leaves 4 to be counted.
    std::vector<std::string> lines(LoadReport::kMaxWarnings + 5, kS3Start);
    // Without an end record the file would be refused as cut short.
    lines.push_back(kS7);
    const LoadReport report = f.files.CheckAndLoad(f.WriteFile("fw.mot", JoinLines(lines)));
    ASSERT_TRUE(report.accepted);
    EXPECT_EQ(report.warnings.size(), LoadReport::kMaxWarnings);
    EXPECT_EQ(report.warnings.back().line, LoadReport::kMaxWarnings + 1);
    EXPECT_EQ(report.warningsLeftOut, 4u);
    // Distinct addresses are counted, not records: all the copies write the same 4 bytes.
    EXPECT_EQ(report.writtenBytes, 4u);
}

}  // namespace
