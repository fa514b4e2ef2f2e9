#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <functional>

#include "ImageFixture.h"
#include "image/ImageCrc.h"

// Fixtures written by independent tools (srec_cat, objcopy) from a raw
// image, and the checksum computed by python3-crcmod: nothing here comes
// from our own writer or our own CRC.
namespace {

// Runs a tool and returns its standard output; a failing run fails the test.
QByteArray RunTool(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " " << args.join(' ').toStdString() << ": "
                      << process.readAllStandardError().toStdString();
        return {};
    }
    return process.readAllStandardOutput();
}

// CRC-16/X-25 of the first length bytes of a file, by python3-crcmod.
QString IndependentCrc(const QString& path, uint32_t length) {
    const QString script = QStringLiteral(
        "import sys, crcmod.predefined\n"
        "data = open(sys.argv[1], 'rb').read()[:int(sys.argv[2])]\n"
        "print('%04X' % crcmod.predefined.mkCrcFun('x-25')(data))\n");
    return QString::fromLatin1(
               RunTool(NVQ_CRC_PYTHON, {"-c", script, path, QString::number(length)}))
        .trimmed();
}

QString Loaded(uint32_t bytes) {
    return QStringLiteral("プログラムデータ読み込み終了[%1Bytes]").arg(bytes);
}

// The version text after the what-string, by python3's re.
QString IndependentVersion(const QString& path, uint32_t length) {
    const QString script = QStringLiteral(
        "import re, sys\n"
        "data = open(sys.argv[1], 'rb').read()[:int(sys.argv[2])]\n"
        "m = re.search(rb'@\\(#\\)NVQ-HX08 ([\\x20-\\x7e]{9})', data)\n"
        "print(m.group(1).decode() if m else '')\n");
    return QString::fromLatin1(
               RunTool(NVQ_CRC_PYTHON, {"-c", script, path, QString::number(length)}))
        .trimmed();
}

QByteArray ReadWhole(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct WriterCase {
    const char* name;
    const char* tool;
    const char* file;  // the name of the file written
    // Arguments that turn raw.bin into the output file, given both paths.
    std::function<QStringList(const QString& raw, const QString& out)> args;
};

class FirmwareWriterTest : public ::testing::TestWithParam<WriterCase> {};

// The demo image the program carries, written as Intel HEX (extended linear
// address records) or S-records by each tool: the window's drop and the
// headless front end's check load it byte for byte, and both formats give
// the checksum and version text found by other tools in the raw image.
TEST_P(FirmwareWriterTest, DemoImageLoadsToItsChecksumAndVersion) {
    const WriterCase& row = GetParam();
    const QString rawPath = QString::fromLatin1(NVQ_DEMO_IMAGE);
    const QByteArray raw = ReadWhole(rawPath);
    ASSERT_EQ(raw.size(), kImageSize) << rawPath.toStdString();
    const QString crc = IndependentCrc(rawPath, kCrcRangeSize);
    ASSERT_EQ(crc.size(), 4);
    const QString version = IndependentVersion(rawPath, kCrcRangeSize);
    ASSERT_FALSE(version.isEmpty()) << "the demo image carries no what-string";

    ImageFixture window;
    window.image.LoadEmbedded(EmbeddedLikeImage());
    const QString path = window.dir.filePath(row.file);
    RunTool(row.tool, row.args(rawPath, path));
    EXPECT_EQ(window.files.DropFiles({path}), "OK: Read ROM Data");
    EXPECT_TRUE(window.image.RomData() == Bytes(raw)) << "the image differs from the raw file";
    EXPECT_EQ(window.image.RomDataReady, 1);
    EXPECT_EQ(
        window.memo.lines,
        (QStringList{Loaded(kImageSize), "CRC: " + crc, "OK: Read ROM Data", "ファイル：" + path,
                     QStringLiteral("書込データ：245760バイト、CRC：0x%1、バージョン：%2")
                         .arg(crc, version)}));
    EXPECT_TRUE(window.messages.isEmpty());

    ImageFixture headless;
    headless.image.LoadEmbedded(EmbeddedLikeImage());
    const LoadReport report = headless.files.CheckAndLoad(path);
    EXPECT_TRUE(report.accepted) << report.RefusalText().toStdString();
    EXPECT_TRUE(report.warnings.empty())
        << report.WarningText(report.warnings.front()).toStdString();
    EXPECT_EQ(report.writtenBytes, kCrcRangeSize);
    EXPECT_EQ(report.crc, crc.toUShort(nullptr, 16));
    EXPECT_EQ(report.version, version);
    EXPECT_TRUE(headless.image.RomData() == Bytes(raw));
    EXPECT_EQ(headless.image.RomDataReady, 1);
    EXPECT_EQ(CalcImageCrc(headless.image, headless.cpu), report.crc);
}

QStringList SrecCatMotorola(const QString& raw, const QString& out) {
    return {raw, "-binary", "-offset", "0xFFFC0000", "-o", out, "-Motorola", "-address-length=4"};
}
QStringList SrecCatIntel(const QString& raw, const QString& out) {
    return {raw, "-binary", "-offset", "0xFFFC0000", "-o", out, "-intel"};
}
// The longest records Intel HEX allows: 255 data bytes.
QStringList SrecCatIntel255(const QString& raw, const QString& out) {
    return SrecCatIntel(raw, out) + QStringList{"-Output_Block_Size", "255"};
}
QStringList ObjcopySrec(const QString& raw, const QString& out) {
    return {"-I",         "binary", "-O", "srec", "--srec-forceS3", "--change-addresses",
            "0xFFFC0000", raw,      out};
}
QStringList ObjcopyIhex(const QString& raw, const QString& out) {
    return {"-I", "binary", "-O", "ihex", "--change-addresses", "0xFFFC0000", raw, out};
}

INSTANTIATE_TEST_SUITE_P(
    Writers, FirmwareWriterTest,
    ::testing::Values(WriterCase{"srec_cat_motorola", NVQ_SREC_CAT, "fw.mot", SrecCatMotorola},
                      WriterCase{"objcopy_srec", NVQ_OBJCOPY, "fw.MOT", ObjcopySrec},
                      WriterCase{"srec_cat_intel", NVQ_SREC_CAT, "fw.hex", SrecCatIntel},
                      WriterCase{"srec_cat_intel_255", NVQ_SREC_CAT, "fw.hex", SrecCatIntel255},
                      WriterCase{"objcopy_ihex", NVQ_OBJCOPY, "fw.HEX", ObjcopyIhex}),
    [](const auto& info) { return std::string(info.param.name); });

// S0, S3 and S7 lines covering 0xFFFC0000 to 0xFFFFBFFF: 245,760 bytes, and
// the top 16 KiB stay blank although the raw file holds data there.
TEST(ToolFixtureTest, SRecordsOfTheChecksumRangeLeaveTheTopBlank) {
    ImageFixture f;
    QByteArray raw = EmbeddedLikeImage();
    raw.replace(kCrcRangeSize, kBlankTopSize, QByteArray(kBlankTopSize, 0x00));
    const QString rawPath = f.WriteFile("raw.bin", raw);
    const QString motPath = f.dir.filePath("fw.MOT");
    RunTool(NVQ_SREC_CAT, {rawPath, "-binary", "-crop", "0", "0x3C000", "-offset", "0xFFFC0000",
                           "-o", motPath, "-Motorola", "-address-length=4"});

    EXPECT_EQ(f.files.LoadImageFile(motPath), 1);
    EXPECT_EQ(f.memo.lines.value(0), Loaded(kCrcRangeSize));
    EXPECT_EQ(f.image.RomDataReady, 1);
    QByteArray expected = raw;
    expected.replace(kCrcRangeSize, kBlankTopSize, QByteArray(kBlankTopSize, char(0xFF)));
    EXPECT_TRUE(f.image.RomData() == Bytes(expected));
}

// Below 1 MiB objcopy writes extended segment address records. With a user
// area placed there, the records land through the segment base, and the
// bytes the file does not cover are blank flash.
TEST(ToolFixtureTest, SegmentAddressedHexLandsInABlankImage) {
    constexpr uint32_t kLowStart = 0x00010000;
    constexpr uint32_t kDataOffset = 0x12340;  // crosses two 64 KiB segments
    constexpr int kDataSize = 0x10000 + 0x100;
    ImageFixture f;
    f.cpu.UserAreaStart = kLowStart;
    f.cpu.UserAreaEnd = kLowStart + kImageSize - 1;
    f.cpu.CrcAreaEnd = kLowStart + kCrcRangeSize - 1;
    f.image.LoadEmbedded(EmbeddedLikeImage());
    QByteArray data(kDataSize, 0);
    for (int i = 0; i < kDataSize; ++i) data[i] = char((i * 31 + 5) & 0xFF);
    const QString rawPath = f.WriteFile("part.bin", data);
    const QString hexPath = f.dir.filePath("part.hex");
    RunTool(NVQ_OBJCOPY, {"-I", "binary", "-O", "ihex", "--change-addresses",
                          QString::number(kLowStart + kDataOffset), rawPath, hexPath});

    EXPECT_EQ(f.files.LoadImageFile(hexPath), 1);
    QByteArray expected(kImageSize, char(0xFF));
    expected.replace(kDataOffset, kDataSize, data);
    EXPECT_TRUE(f.image.RomData() == Bytes(expected));
    EXPECT_EQ(f.image.RomDataReady, 1);
    EXPECT_EQ(f.memo.lines.value(0), Loaded(kDataSize));
    EXPECT_TRUE(f.messages.isEmpty());
}

struct HalfCase {
    const char* name;
    const char* tool;
    std::function<QStringList(const QString& raw, const QString& out)> args;
};

class HalfFileTest : public ::testing::TestWithParam<HalfCase> {};

// A HEX file of the first half of the user area, dropped over the carried
// image: the second half is blank flash, and the checksum is the one other
// tools compute over the file's bytes continued with 0xFF. (Loading over
// the image as it was would write half file, half carried firmware, with a
// checksum the R/W would then agree with.)
TEST_P(HalfFileTest, HexFileOfHalfTheAreaLeavesTheRestBlank) {
    const HalfCase& row = GetParam();
    ImageFixture window;
    window.image.LoadEmbedded(EmbeddedLikeImage());
    const QByteArray half = EmbeddedLikeImage().left(kImageSize / 2);
    const QString rawPath = window.WriteFile("half.bin", half);
    const QString hexPath = window.dir.filePath("half.hex");
    RunTool(row.tool, row.args(rawPath, hexPath));
    QByteArray expected = half + QByteArray(kImageSize / 2, char(0xFF));
    const QString crc = IndependentCrc(window.WriteFile("expected.bin", expected), kCrcRangeSize);
    ASSERT_EQ(crc.size(), 4);

    EXPECT_EQ(window.files.DropFiles({hexPath}), "OK: Read ROM Data");
    EXPECT_TRUE(window.image.RomData() == Bytes(expected));
    EXPECT_EQ(window.memo.lines.value(1), "CRC: " + crc);

    ImageFixture headless;
    headless.image.LoadEmbedded(EmbeddedLikeImage());
    const LoadReport report = headless.files.CheckAndLoad(hexPath);
    ASSERT_TRUE(report.accepted) << report.RefusalText().toStdString();
    EXPECT_EQ(report.writtenBytes, kImageSize / 2);
    EXPECT_EQ(report.crc, crc.toUShort(nullptr, 16));
    EXPECT_TRUE(headless.image.RomData() == Bytes(expected));
}

INSTANTIATE_TEST_SUITE_P(Writers, HalfFileTest,
                         ::testing::Values(HalfCase{"srec_cat_255", NVQ_SREC_CAT, SrecCatIntel255},
                                           HalfCase{"objcopy", NVQ_OBJCOPY, ObjcopyIhex}),
                         [](const auto& info) { return std::string(info.param.name); });

struct CutCase {
    const char* name;
    const char* file;
    std::function<QStringList(const QString& raw, const QString& out)> args;
    bool midLine;  // cut inside a line, else after a whole line
};

class CutFileTest : public ::testing::TestWithParam<CutCase> {};

// srec_cat's files cut to two thirds of their lines, or inside a line: the
// part that is left holds good records only, but the end record (the record
// count of the S-record file) is gone. Both loads refuse it, and the window
// leaves nothing to write.
TEST_P(CutFileTest, FileCutToTwoThirdsIsRefused) {
    const CutCase& row = GetParam();
    ImageFixture f;
    const QString rawPath = f.WriteFile("part.bin", EmbeddedLikeImage().left(0x1000));
    const QString whole = f.dir.filePath(QStringLiteral("whole_") + row.file);
    RunTool(NVQ_SREC_CAT, row.args(rawPath, whole));
    const QList<QByteArray> lines = ReadWhole(whole).split('\n');
    const qsizetype kept = lines.size() * 2 / 3;
    QByteArray cut = lines.mid(0, kept).join('\n') + '\n';
    if (row.midLine) cut += lines[kept].left(lines[kept].size() / 2);
    const QString path = f.WriteFile(row.file, cut);

    const LoadReport report = f.files.CheckAndLoad(path);
    EXPECT_FALSE(report.accepted);
    if (row.midLine) {
        EXPECT_EQ(report.refusal, ImageRefusal::BadRecord) << report.RefusalText().toStdString();
        EXPECT_EQ(report.line, static_cast<size_t>(kept + 1));
    } else {
        EXPECT_EQ(report.RefusalText(),
                  path + ": the file ends before its end record (cut short?)");
    }

    f.image.LoadEmbedded(EmbeddedLikeImage());
    EXPECT_EQ(f.files.DropFiles({path}), "NG: Read ROM Data");
    EXPECT_TRUE(f.image.RomData() == std::vector<uint8_t>(kImageSize, 0xFF));
    EXPECT_EQ(f.image.RomDataReady, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, CutFileTest,
    ::testing::Values(CutCase{"hex_after_a_line", "cut.hex", SrecCatIntel, false},
                      CutCase{"hex_inside_a_line", "cut.hex", SrecCatIntel, true},
                      CutCase{"mot_after_a_line", "cut.mot", SrecCatMotorola, false},
                      CutCase{"mot_inside_a_line", "cut.mot", SrecCatMotorola, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
