/*
 * Exercises the small building blocks directly: byte dumps, the log's filtering, the table from
 * settings to CPU memory areas, the reading of access codes, and the escaping of text for display.
 * The access-code tests feed their input through the process environment and through real files
 * with real permissions, so a variable left set would reach the tests that run after it. Refusals
 * arrive as AccessCodeError, and its text is searched twice over: for what it must name and for
 * the code it must not show.
 */
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <array>
#include <cstdlib>
#include <utility>

#include "core/AccessCodes.h"
#include "core/CpuInfo.h"
#include "core/HexByteList.h"
#include "core/Log.h"
#include "core/PrintableText.h"
#include "support/MemoLines.h"

TEST(HexByteList, EachByteIsTwoUpperCaseDigitsAndABlank) {
    const uint8_t bytes[] = {0x02, 0x00, 0x4F, 0xab};
    // The count decides how much is shown, so 0xab stays out of the first list. The blank follows
    // the last byte too, which callers comparing whole lines have to include.
    EXPECT_EQ(HexByteList(bytes, 3), "02 00 4F ");
    EXPECT_EQ(HexByteList(bytes, 4), "02 00 4F AB ");
    EXPECT_EQ(HexByteList(bytes, 0), "");
}

TEST(HexByteList, HiddenPositionsReadAsAsterisks) {
    const uint8_t bytes[] = {1, 2, 3, 4, 5};
    // Positions count from 0, so {1, 3} masks the bytes 2, 3 and 4 here. A masked byte keeps the
    // width of a shown one, two characters and a blank, and the columns still line up.
    EXPECT_EQ(HexByteList(bytes, 5, HiddenRange{1, 3}), "01 ** ** ** 05 ");
}

TEST(Log, ForceZeroLinesNeedTheDebugDisplay) {
    MemoLines memo;
    Log log(&memo);
    // With 0 as second argument a line is dropped for good while the debug display is off:
    // "diagnostic" does not turn up later, when the flag is set. With 1 a line passes either way,
    // even an empty one.
    log.AddLog("diagnostic", 0);
    log.AddLog("result", 1);
    log.flags().fDispDebugInfo = 1;
    log.AddLog("diagnostic 2", 0);
    log.AddLog("", 1);
    EXPECT_EQ(memo.lines, QStringList({"result", "diagnostic 2", ""}));
}

TEST(Log, WithoutAMemoNothingIsWritten) {
    Log log(nullptr);
    log.flags().fDispDebugInfo = 1;
    log.AddLog("nowhere", 1);  // must not crash
    // The flag alone is not enough: without a memo the debug display counts as off, although
    // fDispDebugInfo is 1.
    EXPECT_FALSE(log.debugShown());
}

TEST(Log, TheLineThatFindsAThousandLinesEmptiesTheMemo) {
    MemoLines memo;
    Log log(&memo);
    for (int i = 1; i <= 999; ++i) log.AddLog(QString::number(i), 1);
    log.AddLog("1000", 1);
    EXPECT_EQ(memo.lineCount(), 1000);
    log.AddLog("1001", 1);
    EXPECT_EQ(memo.lines, QStringList({"1001"}));
}

TEST(Log, TraceTestsNeedTheirFlagAndTheDebugDisplay) {
    MemoLines memo;
    Log log(&memo);
    log.flags().fDispTxInfo = 1;
    log.flags().fDispRecInfo = 1;
    EXPECT_FALSE(log.txTraceShown());
    EXPECT_FALSE(log.rxTraceShown());
    log.flags().fDispDebugInfo = 1;
    EXPECT_TRUE(log.txTraceShown());
    EXPECT_TRUE(log.rxTraceShown());
}

// One row of the table test: the two settings that go in, then the device code and start address
// expected for them.
struct CpuRow {
    int32_t cpuType;
    int32_t romSize;
    const char* deviceCode;
    uint32_t userAreaStart;
};

class CpuInfoTable : public ::testing::TestWithParam<CpuRow> {};

TEST_P(CpuInfoTable, DeviceCodeAndUserArea) {
    const CpuRow row = GetParam();
    const CpuInfo info = CpuInfoFor(row.cpuType, row.romSize);
    EXPECT_EQ(std::string(info.DeviceCode.data(), 4), row.deviceCode);
    EXPECT_EQ(info.UserAreaStart, row.userAreaStart);
    EXPECT_EQ(info.UserAreaEnd, 0xFFFFFFFFu);
    EXPECT_EQ(info.CrcAreaEnd, 0xFFFFBFFFu);
}

// ROM sizes are list indexes, and the start address is the top of the address space less the size:
// index 5 is 0x8000 bytes and gives 0xFFFF8000, index 9 is 0x20000 and gives 0xFFFE0000. Indexes
// 10, 12 and 0 lie inside the list, 19 and -1 outside it, and they all fall back to 0xFFFF0000.
// The CPU types 5, 6 and 7 differ in the device code alone.
INSTANTIATE_TEST_SUITE_P(
    Settings, CpuInfoTable,
    ::testing::Values(CpuRow{5, 11, "8a02", 0xFFFC0000u}, CpuRow{6, 11, "7505", 0xFFFC0000u},
                      CpuRow{7, 11, "7n05", 0xFFFC0000u}, CpuRow{5, 5, "8a02", 0xFFFF8000u},
                      CpuRow{5, 9, "8a02", 0xFFFE0000u}, CpuRow{5, 16, "8a02", 0xFFF00000u},
                      CpuRow{5, 18, "8a02", 0xFFE00000u}, CpuRow{5, 10, "8a02", 0xFFFF0000u},
                      CpuRow{5, 12, "8a02", 0xFFFF0000u}, CpuRow{5, 0, "8a02", 0xFFFF0000u},
                      CpuRow{5, 19, "8a02", 0xFFFF0000u}, CpuRow{5, -1, "8a02", 0xFFFF0000u}));

// The settings' defaults are checked where the window holds them.
TEST(RomSizeList, IndexesTheConfigurationList) {
    // The settings hold the index and not the size, so an entry inserted in the middle would
    // change what stored settings mean.
    EXPECT_EQ(RomSizeList().at(11), "256K");
    EXPECT_EQ(RomSizeList().at(16), "1M");
    EXPECT_EQ(RomSizeList().size(), 19);
}

TEST(AccessCodes, EnvironmentOverridesAndValidation) {
    unsetenv("NVQ_PROG_MODE_CODE");
    unsetenv("NVQ_ID_CODE1");
    unsetenv("NVQ_ID_CODE2");
    unsetenv("NVQ_ID_TEST_CODE");
    // With none of the variables set the demo codes are what a caller gets.
    const AccessCodes demo = AccessCodes::FromEnvironment();
    EXPECT_EQ(std::string(demo.ProgModeCode.data(), 9), kDemoProgModeCode);
    EXPECT_EQ(std::string(demo.IdCode2.data(), 16), kDemoIdCode2);

    setenv("NVQ_PROG_MODE_CODE", "123456789", 1);
    setenv("NVQ_ID_CODE1", "ABCDEFGHIJKLMNOP", 1);
    const AccessCodes set = AccessCodes::FromEnvironment();
    EXPECT_EQ(std::string(set.ProgModeCode.data(), 9), "123456789");
    EXPECT_EQ(std::string(set.IdCode1.data(), 16), "ABCDEFGHIJKLMNOP");

    // One digit short, one digit too many, and the right length with a letter in the last place.
    for (const char* bad : {"12345678", "1234567890", "12345678A"}) {
        setenv("NVQ_PROG_MODE_CODE", bad, 1);
        try {
            AccessCodes::FromEnvironment();
            ADD_FAILURE() << "accepted " << bad;
        } catch (const AccessCodeError& e) {
            EXPECT_EQ(std::string(e.what()).find(bad), std::string::npos)
                << "the message shows the code";
        }
    }
    // A valid mode code goes back in first, so that the ID code is the one thing left to refuse.
    setenv("NVQ_PROG_MODE_CODE", "123456789", 1);
    setenv("NVQ_ID_CODE2", "short", 1);
    EXPECT_THROW(AccessCodes::FromEnvironment(), AccessCodeError);
    // These are 16 characters, the right length, so it is the tab that gets the code refused.
    setenv("NVQ_ID_CODE2", "ABCDEFGHIJKLMNO\t", 1);
    EXPECT_THROW(AccessCodes::FromEnvironment(), AccessCodeError);
    unsetenv("NVQ_ID_CODE2");
    // Set but empty is malformed too, never the demo code; the message names
    // the variable.
    for (const char* variable :
         {"NVQ_PROG_MODE_CODE", "NVQ_ID_CODE1", "NVQ_ID_CODE2", "NVQ_ID_TEST_CODE"}) {
        // The mode code still set from above is removed so that the empty variable is the one at
        // fault, and the message has to name it.
        unsetenv("NVQ_PROG_MODE_CODE");
        setenv(variable, "", 1);
        try {
            AccessCodes::FromEnvironment();
            ADD_FAILURE() << "accepted an empty " << variable;
        } catch (const AccessCodeError& e) {
            EXPECT_NE(std::string(e.what()).find(variable), std::string::npos) << e.what();
        }
        unsetenv(variable);
    }
    unsetenv("NVQ_PROG_MODE_CODE");
    unsetenv("NVQ_ID_CODE1");
    unsetenv("NVQ_ID_CODE2");
}

// The command menu's test code is one byte value, given as two hex digits,
// repeated over all 16 bytes of the code.
// A process that holds a code leaves no core file behind and no memory
// another process of the user could read.
TEST(AccessCodes, ReadingThemKeepsTheProcessOutOfCoreFiles) {
    // The returned codes are dropped on purpose: what is tested is the call's effect on the whole
    // process, which lasts after it returns.
    AccessCodes::FromEnvironment();
    // At 0 the kernel also turns down a ptrace attach from an unprivileged process of the same
    // user. The soft core limit below is checked separately, as it is a setting of its own.
    EXPECT_EQ(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
    rlimit core{};
    ASSERT_EQ(::getrlimit(RLIMIT_CORE, &core), 0);
    EXPECT_EQ(core.rlim_cur, 0u);
}

TEST(AccessCodes, TestCodeIsOneByteValueSixteenTimes) {
    unsetenv("NVQ_ID_TEST_CODE");
    std::array<char, 16> demo{};
    demo.fill('\xA5');
    EXPECT_EQ(AccessCodes::FromEnvironment().IdTestCode, demo);
    EXPECT_EQ(AccessCodes::Demo().IdTestCode, demo);
    // Hex digits count in either case, and "00" is a real value: it gives sixteen zero bytes and
    // is not taken for a missing code.
    for (const auto& [text, byte] : {std::pair{"5a", '\x5A'}, {"FF", '\xFF'}, {"00", '\x00'}}) {
        setenv("NVQ_ID_TEST_CODE", text, 1);
        std::array<char, 16> expected{};
        expected.fill(byte);
        EXPECT_EQ(AccessCodes::FromEnvironment().IdTestCode, expected) << text;
    }
    // Two hex digits and nothing else: no single digit, no third one, no blank, no 0x prefix, and
    // no 16-character text such as the other ID codes take.
    for (const char* bad : {"A", "A5A", "G0", " 5", "NVQ-DEMO-TEST-01", "0x5A"}) {
        setenv("NVQ_ID_TEST_CODE", bad, 1);
        try {
            AccessCodes::FromEnvironment();
            ADD_FAILURE() << "accepted " << bad;
        } catch (const AccessCodeError& e) {
            EXPECT_NE(std::string(e.what()).find("NVQ_ID_TEST_CODE"), std::string::npos);
            // For the bad value "A" this forbids a capital A anywhere in the message, so a new
            // wording of it can fail here without showing any code.
            EXPECT_EQ(std::string(e.what()).find(bad), std::string::npos)
                << "the message shows the code";
        }
    }
    unsetenv("NVQ_ID_TEST_CODE");
}

namespace {

// The mode is set by chmod after the write, because the mode a new file gets from open depends on
// the umask. The function has to return void, since a failing ASSERT leaves it by a plain return;
// the test that called it then carries on.
void WriteSecretFile(const QString& path, const QByteArray& text, mode_t mode) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// The arrays are filled to the last character and hold no closing zero, so the length has to be
// passed along.
std::string Text(const std::array<char, 9>& code) { return {code.data(), code.size()}; }
std::string Text(const std::array<char, 16>& code) { return {code.data(), code.size()}; }

// The message of the refusal, or "" when the codes were taken.
std::string Refusal(const QString& codesFile) {
    // Other exception types are let through and fail the test, so they cannot pass for a refusal.
    try {
        AccessCodes::FromSources(codesFile);
    } catch (const AccessCodeError& e) {
        return e.what();
    }
    return {};
}

// Gives each test a temporary directory of its own and an environment without code variables.
// Clearing runs before the test, against what the shell had set, and again after it, against what
// the test set.
class CodeSources : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"NVQ_PROG_MODE_CODE", "NVQ_ID_CODE1", "NVQ_ID_CODE2",
                                 "NVQ_ID_TEST_CODE", "NVQ_CODES_FILE", "CREDENTIALS_DIRECTORY"})
            unsetenv(name);
    }
    void TearDown() override { SetUp(); }
    QTemporaryDir dir;
};

}  // namespace

// Credentials, then the codes file, then the environment: each overrides the
// one before, code by code.
TEST_F(CodeSources, CredentialsThenTheCodesFileThenTheEnvironment) {
    const QString credentials = dir.filePath("credentials");
    ASSERT_TRUE(QDir().mkpath(credentials));
    // Two of the three files end in a newline and one does not, yet each gives a code of exact
    // length: the line end is not counted as part of the code.
    WriteSecretFile(credentials + "/nvq-prog-mode-code", "111111111\n", 0400);
    WriteSecretFile(credentials + "/nvq-id-code1", "CREDENTIAL-ID-01", 0400);
    WriteSecretFile(credentials + "/nvq-id-code2", "CREDENTIAL-ID-02\n", 0400);
    setenv("CREDENTIALS_DIRECTORY", QFile::encodeName(credentials).constData(), 1);
    AccessCodes codes = AccessCodes::FromSources(QString());
    EXPECT_EQ(Text(codes.ProgModeCode), "111111111");
    EXPECT_EQ(Text(codes.IdCode1), "CREDENTIAL-ID-01");
    EXPECT_EQ(Text(codes.IdCode2), "CREDENTIAL-ID-02");

    const QString file = dir.filePath("codes");
    // The comment and the blank line are skipped, and the \r of the first code must go too, or it
    // would count as a tenth character. The file leaves out the second ID code, so that one still
    // comes from the credentials.
    WriteSecretFile(file,
                    "# the line's codes\n\nNVQ_PROG_MODE_CODE=222222222\r\n"
                    "NVQ_ID_CODE1=FILE ID CODE 001\n",
                    0600);
    codes = AccessCodes::FromSources(file);
    EXPECT_EQ(Text(codes.ProgModeCode), "222222222");
    EXPECT_EQ(Text(codes.IdCode1), "FILE ID CODE 001") << "a code may hold blanks";
    EXPECT_EQ(Text(codes.IdCode2), "CREDENTIAL-ID-02");

    // NVQ_CODES_FILE names the file when no --codes-file does.
    setenv("NVQ_CODES_FILE", QFile::encodeName(file).constData(), 1);
    // The environment now gives the mode code while the file still gives the first ID code, which
    // shows that the sources are merged and not chosen as a whole.
    setenv("NVQ_PROG_MODE_CODE", "333333333", 1);
    codes = AccessCodes::FromEnvironment();
    EXPECT_EQ(Text(codes.ProgModeCode), "333333333");
    EXPECT_EQ(Text(codes.IdCode1), "FILE ID CODE 001");
}

// A codes file that others could read, or that is not the user's own file,
// is refused as ssh refuses such a key: the message names the file and its
// mode, never a code.
TEST_F(CodeSources, ACodesFileOthersCouldReadIsRefused) {
    const QByteArray good = "NVQ_PROG_MODE_CODE=987654321\nNVQ_ID_CODE1=SECRET-ID-CODE-1\n";
    const QString file = dir.filePath("codes");
    // Not only read permission counts: 0620 lets the group write and 0601 lets others execute, and
    // both are refused like 0644.
    const struct {
        mode_t mode;
        const char* shown;
    } rows[] = {{0644, "0644"}, {0640, "0640"}, {0604, "0604"}, {0620, "0620"}, {0601, "0601"}};
    for (const auto& row : rows) {
        WriteSecretFile(file, good, row.mode);
        const std::string why = Refusal(file);
        EXPECT_NE(why.find("codes file " + file.toStdString()), std::string::npos) << why;
        EXPECT_NE(why.find(std::string("mode ") + row.shown), std::string::npos) << why;
        EXPECT_NE(why.find("chmod 600"), std::string::npos) << why;
        EXPECT_EQ(why.find("987654321"), std::string::npos) << why;
        EXPECT_EQ(why.find("SECRET-ID"), std::string::npos) << why;
    }
    // 0400 has to come last: a user other than root could not open the file again to write the
    // next row.
    for (const mode_t mode : {0600, 0400}) {
        WriteSecretFile(file, good, mode);
        EXPECT_EQ(Refusal(file), "") << std::oct << mode;
    }

    // The target has just been accepted, so the link itself is the only ground for refusing this
    // path.
    const QString link = dir.filePath("link");
    ASSERT_TRUE(QFile::link(file, link));
    EXPECT_NE(Refusal(link).find("is a symbolic link"), std::string::npos) << Refusal(link);
    EXPECT_NE(Refusal(dir.path()).find("not a plain file"), std::string::npos);
    EXPECT_NE(Refusal(dir.filePath("none")).find("cannot be read"), std::string::npos);
    if (::geteuid() == 0) {
        // root can give the file away: another user's file is refused.
        WriteSecretFile(file, good, 0600);
        ASSERT_EQ(::chown(QFile::encodeName(file).constData(), 4321, 4321), 0);
        EXPECT_NE(Refusal(file).find("is owned by user 4321"), std::string::npos) << Refusal(file);
    }
}

// Lines that are not a known NAME=value never come back in a message: a
// line without its "=" may be a bare code.
TEST_F(CodeSources, BadLinesAreNamedByNumberNeverShown) {
    const QString file = dir.filePath("codes");
    // Each expected piece includes the line number, counted from 1. An unknown name is repeated
    // when it looks like a variable name, as NVQ_ID_CODE does; "SECRET-ID CODE-1" does not, and
    // the message ends its remark without it.
    const struct {
        QByteArray text;
        std::string expected;
    } rows[] = {
        {"NVQ_PROG_MODE_CODE=987654321\n987654320\n", ", line 2 is no NAME=value line"},
        {"NVQ_ID_CODE=SECRET-ID-CODE-1\n", ", line 1: unknown name NVQ_ID_CODE"},
        {"SECRET-ID CODE-1=x\n", ", line 1: unknown name:"},
        {"NVQ_PROG_MODE_CODE=98765432\n", ", line 1: NVQ_PROG_MODE_CODE must be 9 decimal digits"},
        {"NVQ_ID_CODE2=\n", ", line 1: NVQ_ID_CODE2 is set but empty"},
        {"NVQ_ID_CODE1=SECRET-ID-CODE-1\nNVQ_ID_CODE1=SECRET-ID-CODE-2\n",
         ", line 2: NVQ_ID_CODE1 is given a second time"},
    };
    for (const auto& row : rows) {
        WriteSecretFile(file, row.text, 0600);
        const std::string why = Refusal(file);
        EXPECT_NE(why.find(row.expected), std::string::npos) << why;
        // The eight digits are the short code itself and also the start of both nine-digit ones,
        // so one search covers the three.
        for (const char* secret : {"98765432", "SECRET-ID"})
            EXPECT_EQ(why.find(secret), std::string::npos) << why;
    }
}

TEST(PrintableText, ControlCharactersAreEscapedAndTextPassesUnchanged) {
    // An escaped newline keeps a file name from reading as a log line of its own. Backslashes are
    // doubled, so that a shown \n is known to stand for a newline and not for two characters of
    // the text. Japanese text passes, but the separator U+2028 and the control character 0x85 do
    // not.
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("fw.mot"), QStringLiteral("fw.mot")},
        {QStringLiteral("ファーム.MOT"), QStringLiteral("ファーム.MOT")},
        {QStringLiteral("a\nNG: Read ROM Data"), QStringLiteral("a\\nNG: Read ROM Data")},
        {QStringLiteral("a\r\tb"), QStringLiteral("a\\r\\tb")},
        {QStringLiteral("\x1b[2J"), QStringLiteral("\\x1B[2J")},
        {QString(QChar(0x7F)) + QChar(0x85), QStringLiteral("\\x7F\\x85")},
        {QString(QChar(0x2028)), QStringLiteral("\\u{2028}")},
        {QStringLiteral("C:\\fw"), QStringLiteral("C:\\\\fw")},
    };
    for (const auto& [text, shown] : rows)
        EXPECT_EQ(PrintableText(text), shown) << text.toStdString();
}

TEST(PrintableText, FileNamesThatAreNoUtf8ShowTheirBytes) {
    // Only the bytes that do not decode are escaped. E3 83 95 is a whole UTF-8 character and shows
    // as フ; cut to E3 83 it is none, and both bytes appear in hex.
    EXPECT_EQ(PrintableFileName(QByteArray("fw\xff.mot")), QStringLiteral("fw\\xFF.mot"));
    EXPECT_EQ(PrintableFileName(QByteArray("\xe3\x83\x95.hex")), QStringLiteral("フ.hex"));
    EXPECT_EQ(PrintableFileName(QByteArray("\xe3\x83")), QStringLiteral("\\xE3\\x83"));
    EXPECT_EQ(PrintableFileName(QByteArray("a\nb")), QStringLiteral("a\\nb"));
}
