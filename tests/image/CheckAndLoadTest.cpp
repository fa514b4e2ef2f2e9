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
#include "image/ImageCrc.h"
#include "image/ImageFileReader.h"
#include "image/LoadReport.h"

namespace {

// Records written out by hand; their checksums come from the record layout,
// checked with an independent script.
const std::string kEof = ":00000001FF";
const std::string kLinFFFC = ":02000004FFFCFF";
const std::string kLinFFFCBad = ":02000004FFFCFE";
const std::string kLin0010 = ":020000040010EA";
const std::string kSegF000 = ":02000002F0000C";
const std::string kDataFF00 = ":10FF0000000102030405060708090A0B0C0D0E0F79";  // skipped
const std::string kData0000 = ":04000000C0DE00015D";
const std::string kData0000Bad = ":04000000C0DE00015E";
const std::string kData0010 = ":040010001122334442";

const std::string kS0 = "S00600004844521B";
const std::string kS7 = "S70500000000FA";
const std::string kS3Start = "S309FFFC0000C0DE00015C";     // 0xFFFC0000: C0 DE 00 01
const std::string kS3StartBad = "S309FFFC0000C0DE00015D";  // its checksum one off
const std::string kS3Overlap = "S309FFFC0002AABBCCDDEB";   // 0xFFFC0002: AA BB CC DD
const std::string kS2Skipped = "S2080FFF0001020304DF";     // 0x0FFF00
const std::string kS3Top = "S307FFFFC0001234F4";           // 0xFFFFC000: 12 34
const std::string kS3TopBlank = "S307FFFFC010FFFF2C";      // 0xFFFFC010: FF FF
const std::string kS3PastEnd = "S315FFFFFFF8303132333435363738393A3B3C3D3E3F7D";
const std::string kS3Straddle = "S309FFFFBFFE0102030431";    // 2 bytes below the top, 2 in it
const std::string kS3OutOfRange = "S3090010000001020304DC";  // 0x00100000

const QString kNoByte =
    QStringLiteral("places no byte in 0xFFFC0000..0xFFFFBFFF, the range the update writes");

using Kind = ImageWarning::Kind;
using MakeFile = std::function<QString(ImageFixture&)>;

MakeFile Text(const char* name, std::vector<std::string> lines) {
    return [name, lines = std::move(lines)](ImageFixture& f) {
        return f.WriteFile(QString::fromLatin1(name), JoinLines(lines));
    };
}

// Runs CheckAndLoad on a thread of its own, so that a load that blocks (a
// FIFO opened for reading waits for a writer) fails the test instead of
// hanging it.
LoadReport CheckAndLoadPromptly(ImageFixture& f, const QString& path) {
    auto load = std::async(std::launch::async, [&f, &path] { return f.files.CheckAndLoad(path); });
    if (load.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
        ADD_FAILURE() << "CheckAndLoad blocked on " << path.toStdString();
        const int writer = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);  // releases the blocked open
    }
    return load.get();
}

struct RefusalCase {
    const char* name;
    MakeFile make;
    ImageRefusal refusal;
    size_t line;
    QString reason;  // the whole reason, or a part of it when partOfReason
    bool partOfReason = false;
    std::vector<std::pair<Kind, size_t>> warnings = {};
};

class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

// A refused file names the file, the line and the reason, and leaves the
// image, its flag and the log exactly as they were: the update goes on with
// nothing, never with another firmware than the one asked for.
TEST_P(RefusalTest, NamesTheReasonAndChangesNothing) {
    const RefusalCase& row = GetParam();
    ImageFixture f;
    f.image.LoadEmbedded(EmbeddedLikeImage());
    const std::vector<uint8_t> before = f.image.RomData();
    const QString path = row.make(f);
    if (path.isEmpty()) GTEST_SKIP() << "cannot make the file on this system";

    const LoadReport report = CheckAndLoadPromptly(f, path);
    EXPECT_FALSE(report.accepted);
    EXPECT_EQ(report.refusal, row.refusal);
    EXPECT_EQ(report.line, row.line);
    if (row.partOfReason) {
        EXPECT_TRUE(report.reason.contains(row.reason)) << report.reason.toStdString();
    } else {
        EXPECT_EQ(report.reason, row.reason);
    }
    EXPECT_EQ(report.path, path);
    const QString where =
        row.line == 0 ? path + ": " : QStringLiteral("%1: line %2: ").arg(path).arg(row.line);
    EXPECT_EQ(report.RefusalText(), where + report.reason);
    std::vector<std::pair<Kind, size_t>> warnings;
    for (const ImageWarning& warning : report.warnings)
        warnings.emplace_back(warning.kind, warning.line);
    EXPECT_EQ(warnings, row.warnings);

    EXPECT_TRUE(f.image.RomData() == before) << "a refused file changed the image";
    EXPECT_EQ(f.image.RomDataReady, 1);
    EXPECT_TRUE(f.memo.lines.isEmpty()) << f.memo.joined().toStdString();
    EXPECT_TRUE(f.messages.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RefusalTest,
    ::testing::Values(
        // Files that place nothing the update writes: the window takes them.
        RefusalCase{"empty_hex", Text("empty.hex", {}), ImageRefusal::NoData, 0, kNoByte},
        RefusalCase{"eof_only_hex", Text("eof.hex", {kEof}), ImageRefusal::NoData, 0, kNoByte},
        RefusalCase{"hex_of_skipped_records_only",
                    Text("skip.hex", {kSegF000, kDataFF00, kEof}),
                    ImageRefusal::NoData,
                    0,
                    kNoByte,
                    false,
                    {{Kind::Skipped, 2}}},
        RefusalCase{"mot_with_data_only_in_the_top_16K",
                    Text("top.mot", {kS0, kS3Top, kS7}),
                    ImageRefusal::NoData,
                    0,
                    kNoByte,
                    false,
                    {{Kind::TopArea, 2}}},
        RefusalCase{"empty_mot", Text("empty.mot", {}), ImageRefusal::NoData, 0, kNoByte},

        RefusalCase{"extension_txt", Text("fw.txt", {kS3Start}), ImageRefusal::Extension, 0,
                    "the extension is neither .HEX nor .MOT"},
        RefusalCase{"no_extension", Text("HEX", {kS3Start}), ImageRefusal::Extension, 0,
                    "the extension is neither .HEX nor .MOT"},
        RefusalCase{"directory",
                    [](ImageFixture& f) {
                        return QDir(f.dir.path()).mkdir("fw.hex") ? f.dir.filePath("fw.hex")
                                                                  : QString();
                    },
                    ImageRefusal::NotRegularFile, 0, "not a regular file (a directory)"},
        RefusalCase{"fifo_named_mot", [](ImageFixture& f) { return MakeFifo(f, "x.mot"); },
                    ImageRefusal::NotRegularFile, 0,
                    "not a regular file (a FIFO, socket or device)"},
        RefusalCase{"device_named_hex",
                    [](ImageFixture& f) {
                        const QString path = f.dir.filePath("zero.hex");
                        return QFile::link("/dev/zero", path) ? path : QString();
                    },
                    ImageRefusal::NotRegularFile, 0,
                    "not a regular file (a FIFO, socket or device)"},
        RefusalCase{"missing", [](ImageFixture& f) { return f.dir.filePath("missing.mot"); },
                    ImageRefusal::Unreadable, 0, "unreadable: No such file or directory"},
        RefusalCase{"no_permission",
                    [](ImageFixture& f) { return MakeUnreadableFile(f, "secret.mot"); },
                    ImageRefusal::Unreadable, 0, "unreadable: Permission denied"},
        RefusalCase{"larger_than_any_image",
                    [](ImageFixture& f) {
                        const QString path = f.WriteFile("huge.mot", "S0");
                        QFile(path).resize(kMaxImageFileSize + 1);  // sparse
                        return path;
                    },
                    ImageRefusal::Unreadable, 0, "unreadable: The file is larger than", true},

        // Record faults: the first failed line, in the order of the file.
        RefusalCase{"hex_bad_checksum_line_3",
                    Text("fw.hex", {kLinFFFC, kData0010, kData0000Bad, kEof}),
                    ImageRefusal::BadChecksum, 3, "bad checksum"},
        RefusalCase{"hex_linear_address_bad_checksum_line_1",
                    Text("fw.hex", {kLinFFFCBad, kData0000, kEof}), ImageRefusal::BadChecksum, 1,
                    "bad checksum"},
        RefusalCase{"mot_bad_checksum_line_2", Text("fw.mot", {kS0, kS3StartBad, kS3Overlap, kS7}),
                    ImageRefusal::BadChecksum, 2, "bad checksum"},
        RefusalCase{"hex_out_of_range_line_4",
                    Text("fw.hex", {kLinFFFC, kData0000, kLin0010, kData0010, kEof}),
                    ImageRefusal::OutsideRom, 4,
                    "outside the ROM: address 0x00100010 is not in 0xFFFC0000..0xFFFFFFFF"},
        RefusalCase{"mot_out_of_range_line_3", Text("fw.mot", {kS0, kS3Start, kS3OutOfRange, kS7}),
                    ImageRefusal::OutsideRom, 3,
                    "outside the ROM: address 0x00100000 is not in 0xFFFC0000..0xFFFFFFFF"},
        // Parsing goes on after a checksum error and stops at the range.
        RefusalCase{"checksum_error_before_out_of_range",
                    Text("fw.hex", {kLinFFFC, kData0000Bad, kLin0010, kData0000, kEof}),
                    ImageRefusal::BadChecksum, 2, "bad checksum"},
        RefusalCase{"hex_cut_short_line_2", Text("fw.hex", {kLinFFFC, ":04000000C0DE00", kEof}),
                    ImageRefusal::BadRecord, 2, "bad record (not a well-formed Intel HEX record)"},
        // A blank line reads as an empty data record at offset 0: here at
        // 0x000F0000, out of range, but the line is no record at all. (After
        // a linear address record of the user area it is an empty record
        // inside the image, and harmless.)
        RefusalCase{"hex_blank_line_2", Text("fw.hex", {kSegF000, "", kLinFFFC, kData0000}),
                    ImageRefusal::BadRecord, 2, "bad record (not a well-formed Intel HEX record)"},
        RefusalCase{"mot_missing_checksum_line_2",
                    Text("fw.mot", {kS0, kS3Start.substr(0, 20), kS7}), ImageRefusal::BadRecord, 2,
                    "bad record (not a well-formed S-record)"},
        RefusalCase{"mot_not_hex_line_2", Text("fw.mot", {kS0, "S309FFFZ0000C0DE00015C", kS7}),
                    ImageRefusal::BadRecord, 2, "bad record (not a well-formed S-record)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every record of an accepted file that the update will not take as written
// is named with its line; the image is what the window's drop would load.
TEST(CheckAndLoadTest, WarningsNameTheirLines) {
    ImageFixture f;
    f.image.LoadEmbedded(EmbeddedLikeImage());
    const QString path =
        f.WriteFile("fw.mot", JoinLines({kS0, kS3Start, kS3Overlap, kS2Skipped, kS3Top, kS3TopBlank,
                                         kS3PastEnd, kS3Straddle, kS7}));
    const LoadReport report = f.files.CheckAndLoad(path);
    ASSERT_TRUE(report.accepted) << report.RefusalText().toStdString();
    EXPECT_EQ(report.refusal, ImageRefusal::None);
    EXPECT_TRUE(report.reason.isEmpty());

    struct Expected {
        Kind kind;
        size_t line;
        uint32_t address;
    };
    const std::vector<Expected> expected{
        {Kind::Overlap, 3, 0xFFFC0002}, {Kind::Skipped, 4, 0x000FFF00},
        {Kind::TopArea, 5, 0xFFFFC000}, {Kind::TopArea, 7, 0xFFFFFFF8},
        {Kind::PastEnd, 7, 0xFFFFFFF8}, {Kind::Overlap, 8, 0xFFFFC000},
        {Kind::TopArea, 8, 0xFFFFC000}};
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
    EXPECT_TRUE(report.warnings[4].text.contains("last 8 bytes"))
        << report.warnings[4].text.toStdString();
    EXPECT_EQ(report.warningsLeftOut, 0u);

    // Distinct addresses below the top: 4 + 2 new of the overlap + 2.
    EXPECT_EQ(report.writtenBytes, 8u);

    ImageFixture window;
    window.image.LoadEmbedded(EmbeddedLikeImage());
    EXPECT_EQ(window.files.LoadImageFile(path), 1);
    EXPECT_TRUE(f.image.RomData() == window.image.RomData());
    EXPECT_EQ(f.image.RomDataReady, 1);
    EXPECT_EQ(report.crc, CalcImageCrc(window.image, window.cpu));
    EXPECT_EQ(f.memo.lines, window.memo.lines);  // the loaded bytes and the checksum
    EXPECT_TRUE(f.messages.isEmpty());
}

// An Intel HEX file is written over the image as it is, as in the window:
// bytes the file does not define keep the image's.
TEST(CheckAndLoadTest, IntelHexKeepsTheBytesItDoesNotDefine) {
    ImageFixture f;
    const QByteArray embedded = EmbeddedLikeImage();
    f.image.LoadEmbedded(embedded);
    const LoadReport report =
        f.files.CheckAndLoad(f.WriteFile("part.hex", JoinLines({kLinFFFC, kData0000, kEof})));
    ASSERT_TRUE(report.accepted) << report.RefusalText().toStdString();
    EXPECT_EQ(report.writtenBytes, 4u);
    std::vector<uint8_t> expected = Bytes(embedded);
    const std::array<uint8_t, 4> record{0xC0, 0xDE, 0x00, 0x01};
    std::copy(record.begin(), record.end(), expected.begin());
    EXPECT_TRUE(f.image.RomData() == expected);
}

// A file that writes the same place over and over lists the first
// warnings and counts the rest.
TEST(CheckAndLoadTest, WarningsBeyondTheLimitAreCounted) {
    ImageFixture f;
    const std::vector<std::string> lines(LoadReport::kMaxWarnings + 5, kS3Start);
    const LoadReport report = f.files.CheckAndLoad(f.WriteFile("fw.mot", JoinLines(lines)));
    ASSERT_TRUE(report.accepted);
    EXPECT_EQ(report.warnings.size(), LoadReport::kMaxWarnings);
    EXPECT_EQ(report.warnings.back().line, LoadReport::kMaxWarnings + 1);
    EXPECT_EQ(report.warningsLeftOut, 4u);
    EXPECT_EQ(report.writtenBytes, 4u);
}

}  // namespace
