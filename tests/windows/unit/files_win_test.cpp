// The files the front ends write and read, on Windows itself (Wine in
// scripts/windows --test): the record files (--json, --log), a firmware
// file read from an R/W, the codes file, and which names are one file.
#include <gtest/gtest.h>
#include <windows.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "cli/OutputFile.h"
#include "core/AccessCodes.h"
#include "image/ImageFileSave.h"

namespace {

// Opened without the Text flag, so CR LF pairs come back as they stand on disk. A file that cannot
// be opened gives the text "<missing>", which keeps it apart from an empty file in a failed
// comparison.
QByteArray Content(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Replaces the old content and writes the bytes untranslated; the folder must already exist.
// ASSERT_TRUE needs a void function, and on failure it leaves only this helper: the calling test
// goes on.
void Put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A symbolic link as mklink makes it, or false where the system makes none
// that it shows as a link: no right to make links, or Wine, which makes a
// Unix link that Windows programs see as the file it points at.
bool MakeLink(const QString& link, const QString& target) {
    const std::wstring name = QDir::toNativeSeparators(link).toStdWString();
    // Without the directory flag this makes a link to a file. Zero means that no link was made, so
    // there is nothing to clean up.
    if (CreateSymbolicLinkW(name.c_str(), QDir::toNativeSeparators(target).toStdWString().c_str(),
                            SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) == 0)
        return false;
    // A successful call is not enough: the attributes are those of the name itself, and only the
    // reparse point bit shows that programs here see a link.
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return true;
    // Takes the unusable link away again, so that a false return leaves nothing under the name.
    DeleteFileW(name.c_str());
    return false;
}

// Each test gets its own fixture object and so its own empty folder, removed with the object.
// Tests can therefore reuse names such as run.json without seeing each other's files.
class WindowsFiles : public ::testing::Test {
  protected:
    // Only joins the names and does not look at the disk, so it also serves for files and folders
    // that must not exist.
    QString Path(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

TEST_F(WindowsFiles, AJsonFileIsTruncatedAndALogAppended) {
    // The old record has 28 bytes and the new one 10, so opening without truncation would leave 18
    // old bytes behind the new text.
    Put(Path("run.json"), "an older and longer record\r\n");
    Put(Path("run.log"), "earlier run\r\n");
    for (const auto& [name, mode] : {std::pair{"run.json", OutputFile::Mode::Truncate},
                                     std::pair{"run.log", OutputFile::Mode::Append}}) {
        OutputFile file;
        QString error;
        ASSERT_TRUE(file.Open(Path(name), mode, &error)) << error.toStdString();
        EXPECT_TRUE(file.Write("this run\r\n"));
        EXPECT_TRUE(file.Close());
        EXPECT_FALSE(file.failed());
    }
    // Read only after Close, so the result does not depend on when buffered bytes reach the disk.
    EXPECT_EQ(Content(Path("run.json")), QByteArray("this run\r\n"));
    EXPECT_EQ(Content(Path("run.log")), QByteArray("earlier run\r\nthis run\r\n"));
}

TEST_F(WindowsFiles, ARecordFileInAMissingFolderIsRefusedWithTheSystemsReason) {
    OutputFile file;
    QString error;
    EXPECT_FALSE(file.Open(Path("no-such-folder/run.json"), OutputFile::Mode::Truncate, &error));
    EXPECT_FALSE(file.isOpen());
    const QString named = Path("no-such-folder/run.json") + QStringLiteral(": ");
    EXPECT_TRUE(error.startsWith(named)) << error.toStdString();
    // The message must go on after the path and colon, but the reason's wording is left open
    // because it comes from the system.
    EXPECT_GT(error.size(), named.size()) << error.toStdString();
    EXPECT_FALSE(QFile::exists(Path("no-such-folder")));
}

TEST_F(WindowsFiles, APlantedLinkIsNotFollowed) {
    Put(Path("victim.txt"), "keep me");
    if (!MakeLink(Path("run.json"), Path("victim.txt")))
        GTEST_SKIP() << "no symbolic link this system shows as one (Wine, or no right to make one)";
    OutputFile file;
    QString error;
    EXPECT_FALSE(file.Open(Path("run.json"), OutputFile::Mode::Truncate, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("is a symbolic link: not followed")))
        << error.toStdString();
    QString saveError;
    EXPECT_FALSE(SaveImageFile(QFile::encodeName(Path("run.json")), "S9", &saveError));
    EXPECT_TRUE(saveError.contains(QStringLiteral("is a symbolic link")))
        << saveError.toStdString();
    // Checked after both attempts: a followed link would have left this file emptied by the first
    // or holding "S9" from the second.
    EXPECT_EQ(Content(Path("victim.txt")), QByteArray("keep me"));
}

TEST_F(WindowsFiles, AFirmwareFileReplacesTheOldOneWholeAndLeavesNothingBeside) {
    Put(Path("NVQ-HX08.mot"), "old");
    const QByteArray image(300 * 1024, 'S');
    QString error;
    ASSERT_TRUE(SaveImageFile(QFile::encodeName(Path("NVQ-HX08.mot")), image, &error))
        << error.toStdString();
    EXPECT_EQ(Content(Path("NVQ-HX08.mot")), image);
    // Hidden and system files are listed too, so a leftover working file would show up whatever
    // its attributes.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("NVQ-HX08.mot")});
    // Into a folder that is not there: refused, named, nothing made.
    EXPECT_FALSE(SaveImageFile(QFile::encodeName(Path("gone/NVQ-HX08.mot")), image, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("NVQ-HX08.mot"))) << error.toStdString();
    // A folder under the name is no file to replace.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("a.mot")));
    EXPECT_FALSE(SaveImageFile(QFile::encodeName(Path("a.mot")), image, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("is not a regular file"))) << error.toStdString();
}

TEST_F(WindowsFiles, TwoSpellingsOfOneFileAreOneFile) {
    Put(Path("fw.mot"), "S9");
    QDir(dir_.path()).mkdir(QStringLiteral("out"));
    // The second path steps through out and back and differs in case, so comparing the strings
    // alone would find two files.
    const QList<NamedFile> same{{QStringLiteral("--image"), Path("fw.mot")},
                                {QStringLiteral("--json"), Path("out/../FW.MOT")}};
    const auto error = SameFileError(same);
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->startsWith(QStringLiteral("--image "))) << error->toStdString();
    // Not there yet: the folder and the name, whatever their case.
    EXPECT_TRUE(SameFileError({{QStringLiteral("--json"), Path("out/new.json")},
                               {QStringLiteral("--log"), Path("OUT/./NEW.json")}})
                    .has_value());
    // The counterpart: one folder with two different names must give no error.
    EXPECT_FALSE(SameFileError({{QStringLiteral("--json"), Path("out/a.json")},
                                {QStringLiteral("--log"), Path("out/a.log")}})
                     .has_value());
}

TEST_F(WindowsFiles, TheCodesFileIsRead) {
    Put(Path("codes.txt"),
        "# station codes\r\nNVQ_PROG_MODE_CODE=123456789\r\nNVQ_ID_CODE1=ABCDEFGHIJKLMNOP\r\n");
    const AccessCodes codes = AccessCodes::FromSources(Path("codes.txt"));
    // Built from the full stored length, so a carriage return kept from the CR LF line end would
    // make the comparison fail.
    EXPECT_EQ(std::string(codes.ProgModeCode.data(), codes.ProgModeCode.size()), "123456789");
    EXPECT_EQ(std::string(codes.IdCode1.data(), codes.IdCode1.size()), "ABCDEFGHIJKLMNOP");
    // The folder and the large file are made just before their turn, while missing.txt is never
    // made.
    for (const auto& [name, expected] :
         {std::pair{"missing.txt", "cannot be read"}, std::pair{"folder", "is not a plain file"},
          std::pair{"big.txt", "is larger than a file of codes can be"}}) {
        if (QByteArray(name) == "folder") QDir(dir_.path()).mkdir(QStringLiteral("folder"));
        // One 5000-byte run of '#' holds no code at all, so the expected text ties the refusal to
        // the size and not to a bad entry.
        if (QByteArray(name) == "big.txt") Put(Path("big.txt"), QByteArray(5000, '#'));
        try {
            AccessCodes::FromSources(Path(name));
            // Reached only when nothing was thrown. It records the failure without leaving the
            // loop, so the remaining names are still tried.
            ADD_FAILURE() << name << " was read";
        } catch (const AccessCodeError& error) {
            EXPECT_NE(std::string(error.what()).find(expected), std::string::npos)
                << name << ": " << error.what();
        }
    }
}

}  // namespace
