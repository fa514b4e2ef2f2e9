#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <functional>

#include "ImageFixture.h"
#include "image/ImageFileError.h"
#include "image/ImageFileReader.h"

namespace {

const std::string kS3Start = "S309FFFC0000C0DE00015C";  // 0xFFFC0000: C0 DE 00 01

struct UnreadableCase {
    const char* name;
    // Makes the unreadable thing in the folder and returns its path.
    std::function<QString(ImageFixture&)> make;
};

class UnreadableFileTest : public ::testing::TestWithParam<UnreadableCase> {};

// The window shows the error's text; the image, the flag and the log stay
// as they were and neither result line is written.
TEST_P(UnreadableFileTest, ThrowsNamingTheFileAndChangesNothing) {
    ImageFixture f;
    f.image.LoadEmbedded(EmbeddedLikeImage());
    const std::vector<uint8_t> before = f.image.RomData();
    const QString path = GetParam().make(f);
    ASSERT_FALSE(path.isEmpty());

    try {
        f.files.DropFiles({path});
        FAIL() << "no ImageFileError";
    } catch (const ImageFileError& error) {
        EXPECT_EQ(error.path(), path);
        EXPECT_FALSE(error.reason().isEmpty());
        EXPECT_TRUE(error.text().contains(path)) << error.text().toStdString();
        EXPECT_TRUE(error.text().contains(error.reason()));
    }
    EXPECT_TRUE(f.image.RomData() == before);
    EXPECT_EQ(f.image.RomDataReady, 1);
    EXPECT_TRUE(f.memo.lines.isEmpty()) << f.memo.joined().toStdString();
    EXPECT_TRUE(f.messages.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, UnreadableFileTest,
    ::testing::Values(UnreadableCase{"missing",
                                     [](ImageFixture& f) { return f.dir.filePath("missing.mot"); }},
                      UnreadableCase{"directory",
                                     [](ImageFixture& f) {
                                         QDir(f.dir.path()).mkdir("folder.hex");
                                         return f.dir.filePath("folder.hex");
                                     }},
                      UnreadableCase{"larger_than_any_image",
                                     [](ImageFixture& f) {
                                         const QString path = f.WriteFile("huge.mot", "S0");
                                         QFile(path).resize(kMaxImageFileSize + 1);  // sparse
                                         return path;
                                     }},
                      UnreadableCase{"endless_device",
                                     [](ImageFixture& f) {
                                         const QString path = f.dir.filePath("zero.hex");
                                         return QFile::link("/dev/zero", path) ? path : QString();
                                     }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImageFilesTest, DropOfNothingDoesNothing) {
    ImageFixture f;
    f.image.LoadEmbedded(EmbeddedLikeImage());
    EXPECT_EQ(f.files.DropFiles({}), QString());
    EXPECT_EQ(f.files.DropFiles({QString(), f.WriteFile("a.mot", JoinLines({kS3Start}))}),
              QString());
    EXPECT_TRUE(f.image.RomData() == Bytes(EmbeddedLikeImage()));
    EXPECT_TRUE(f.memo.lines.isEmpty());
}

// Paths are taken whole: cutting one at 255 characters would load another
// file or none.
TEST(ImageFilesTest, LongPathIsLoadedWhole) {
    ImageFixture f;
    QString folder = f.dir.path();
    while (folder.size() < 300) folder += QStringLiteral("/a_rather_long_folder_name");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/fw.mot");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(JoinLines({kS3Start}));
    file.close();
    EXPECT_EQ(f.files.DropFiles({path}), "OK: Read ROM Data");
    EXPECT_EQ(f.image.RomData()[0], 0xC0);
}

TEST(ImageFilesTest, WithDebugDisplayOffOnlyTheResultLineShows) {
    ImageFixture f;
    f.log.flags().fDispDebugInfo = 0;
    EXPECT_EQ(f.files.LoadImageFile(f.WriteFile("a.mot", JoinLines({kS3Start}))), 1);
    EXPECT_TRUE(f.memo.lines.isEmpty());
    EXPECT_EQ(f.files.DropFiles({f.WriteFile("b.mot", JoinLines({kS3Start}))}),
              "OK: Read ROM Data");
    EXPECT_EQ(f.memo.lines, QStringList{"OK: Read ROM Data"});
}

TEST(ImageFilesTest, EmbeddedImageIsCopiedWholeWithoutLogLines) {
    ImageFixture f;
    const QByteArray embedded = EmbeddedLikeImage();
    f.files.LoadEmbeddedImage(f.WriteFile("HexData1", embedded));
    EXPECT_TRUE(f.image.RomData() == Bytes(embedded));
    EXPECT_EQ(f.image.RomDataReady, 1);
    EXPECT_TRUE(f.memo.lines.isEmpty());

    ImageFixture missing;
    EXPECT_THROW(missing.files.LoadEmbeddedImage(":/HEXDATA/NoSuchImage"), ImageFileError);
    EXPECT_EQ(missing.image.RomDataReady, 0);
}

// The user area follows the settings at the time of the load, not at the
// time the loader was made.
TEST(ImageFilesTest, LoadUsesTheCurrentUserArea) {
    ImageFixture f;
    const QString path = f.WriteFile("a.mot", JoinLines({kS3Start}));
    EXPECT_EQ(f.files.LoadMotFile(path), 1);
    EXPECT_EQ(f.image.RomData()[0], 0xC0);

    f.cpu = CpuInfoFor(kCpuRX231, 9);  // 128K: UserAreaStart 0xFFFE0000
    EXPECT_EQ(f.files.LoadMotFile(path), 0);
    EXPECT_EQ(f.messages, QStringList{"データが、範囲外です！！"});
    EXPECT_EQ(f.image.RomDataReady, 0);
}

}  // namespace
