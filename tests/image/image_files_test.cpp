#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <functional>

#include "ImageFixture.h"
#include "RecordLines.h"
#include "image/ImageFileError.h"
#include "image/ImageFileReader.h"

namespace {

const std::vector<std::string> kGoodMotFile{kS3Start, kS7};

struct UnreadableCase {
    const char* name;
    // Makes the unreadable thing in the folder and returns its path.
    std::function<QString(ImageFixture&)> make;
    ImageFileError::Kind kind;
    const char* reason;          // English
    const char* japaneseReason;  // in the window's message box
};

class UnreadableFileTest : public ::testing::TestWithParam<UnreadableCase> {};

// The window shows the error's Japanese text, naming the file and the
// reason; the English reason stays for the headless front end. The image,
// the flag and the log stay as they were and neither result line is written.
TEST_P(UnreadableFileTest, ThrowsNamingTheFileAndChangesNothing) {
    const UnreadableCase& row = GetParam();
    ImageFixture f;
    f.image.LoadEmbedded(EmbeddedLikeImage());
    const std::vector<uint8_t> before = f.image.RomData();
    const QString path = row.make(f);
    if (path.isEmpty()) GTEST_SKIP() << "cannot make the file on this system";

    try {
        f.files.DropFiles({path});
        FAIL() << "no ImageFileError";
    } catch (const ImageFileError& error) {
        EXPECT_EQ(error.path(), path);
        EXPECT_EQ(error.kind(), row.kind);
        EXPECT_TRUE(error.reason().startsWith(QString::fromUtf8(row.reason)))
            << error.reason().toStdString();
        EXPECT_EQ(error.englishText(),
                  QStringLiteral("Cannot open file \"%1\". %2").arg(path, error.reason()));
        EXPECT_EQ(QString::fromUtf8(error.what()), error.englishText());
        EXPECT_EQ(error.text(), QStringLiteral("ファイルを読み込めません。\nファイル：%1\n理由：%2")
                                    .arg(path, QString::fromUtf8(row.japaneseReason)));
    }
    EXPECT_TRUE(f.image.RomData() == before);
    EXPECT_EQ(f.image.RomDataReady, 1);
    EXPECT_TRUE(f.memo.lines.isEmpty()) << f.memo.joined().toStdString();
    EXPECT_TRUE(f.messages.isEmpty());
}

using FileErrorKind = ImageFileError::Kind;

INSTANTIATE_TEST_SUITE_P(
    Rows, UnreadableFileTest,
    ::testing::Values(
        UnreadableCase{"missing", [](ImageFixture& f) { return f.dir.filePath("missing.mot"); },
                       FileErrorKind::NotFound, "No such file or directory",
                       "ファイルが見つかりません。"},
        UnreadableCase{
            "no_permission", [](ImageFixture& f) { return MakeUnreadableFile(f, "secret.hex"); },
            FileErrorKind::AccessDenied, "Permission denied", "アクセスが拒否されました。"},
        UnreadableCase{"directory",
                       [](ImageFixture& f) {
                           QDir(f.dir.path()).mkdir("folder.hex");
                           return f.dir.filePath("folder.hex");
                       },
                       FileErrorKind::Directory, "Is a directory",
                       "フォルダです。ファイルを選んでください。"},
        // Refused before it is opened: opening a FIFO waits for a writer.
        UnreadableCase{"fifo", [](ImageFixture& f) { return MakeFifo(f, "x.mot"); },
                       FileErrorKind::NotRegularFile, "Not a regular file",
                       "通常のファイルではありません。"},
        UnreadableCase{"endless_device",
                       [](ImageFixture& f) {
                           const QString path = f.dir.filePath("zero.hex");
                           return QFile::link("/dev/zero", path) ? path : QString();
                       },
                       FileErrorKind::NotRegularFile, "Not a regular file",
                       "通常のファイルではありません。"},
        UnreadableCase{"larger_than_any_image",
                       [](ImageFixture& f) {
                           const QString path = f.WriteFile("huge.mot", "S0");
                           QFile(path).resize(kMaxImageFileSize + 1);  // sparse
                           return path;
                       },
                       FileErrorKind::TooLarge, "The file is larger than 67108864 bytes",
                       "ファイルが大きすぎます。"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImageFilesTest, DropOfNothingDoesNothing) {
    ImageFixture f;
    f.image.LoadEmbedded(EmbeddedLikeImage());
    EXPECT_EQ(f.files.DropFiles({}), QString());
    EXPECT_EQ(f.files.DropFiles({QString(), f.WriteFile("a.mot", JoinLines(kGoodMotFile))}),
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
    file.write(JoinLines(kGoodMotFile));
    file.close();
    EXPECT_EQ(f.files.DropFiles({path}), "OK: Read ROM Data");
    EXPECT_EQ(f.image.RomData()[0], 0xC0);
}

// The result and what will be written show always, the loaded byte count
// and the checksum line only with the debug display.
TEST(ImageFilesTest, WithDebugDisplayOffTheResultLinesShow) {
    ImageFixture f;
    f.log.flags().fDispDebugInfo = 0;
    EXPECT_EQ(f.files.LoadImageFile(f.WriteFile("a.mot", JoinLines(kGoodMotFile))), 1);
    EXPECT_TRUE(f.memo.lines.isEmpty());
    const QString path = f.WriteFile("b.mot", JoinLines(kGoodMotFile));
    EXPECT_EQ(f.files.DropFiles({path}), "OK: Read ROM Data");
    EXPECT_EQ(f.memo.lines, (QStringList{"OK: Read ROM Data", "ファイル：" + path,
                                         "書込データ：4バイト、CRC：0x5CB5、バージョン：なし"}));
}

// A file name comes from outside: a line break in it must not start a log
// line of its own (a forged "OK:" line, say).
TEST(ImageFilesTest, FileNameIsLoggedWithControlCharactersEscaped) {
    ImageFixture f;
    const QString path = f.WriteFile("fw\nOK: Read ROM Data\x1b.mot", JoinLines({kS3Start}));
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(f.files.DropFiles({path}), "NG: Read ROM Data");
    ASSERT_EQ(f.memo.lines.size(), 4) << f.memo.joined().toStdString();
    EXPECT_EQ(f.memo.lines[2], "ファイル：" + f.dir.path() + "/fw\\nOK: Read ROM Data\\x1B.mot");
    for (const QString& line : f.memo.lines) EXPECT_FALSE(line.contains(QChar(u'\n')));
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
    const QString path = f.WriteFile("a.mot", JoinLines(kGoodMotFile));
    EXPECT_EQ(f.files.LoadMotFile(path), 1);
    EXPECT_EQ(f.image.RomData()[0], 0xC0);

    f.cpu = CpuInfoFor(kCpuRX231, 9);  // 128K: UserAreaStart 0xFFFE0000
    EXPECT_EQ(f.files.LoadMotFile(path), 0);
    EXPECT_EQ(f.messages, QStringList{"データが、範囲外です！！"});
    EXPECT_EQ(f.image.RomDataReady, 0);
}

}  // namespace
