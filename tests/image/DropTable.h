#pragma once

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <ostream>
#include <string>
#include <vector>

#include "ImageFixture.h"

// One row of a drop table: files dropped on the main window in one go, and
// what the image, the flag, the message boxes and the log look like after.
// Every drop starts from the embedded image, ready.

enum class ImageBase {
    Start,  // the image as it was before the drop
    Blank   // all 0xFF: a file's load, or a refused file's wipe
};

struct Patch {
    uint32_t offset;
    std::vector<uint8_t> bytes;
};

// C0 DE 00 01 at the user area's start: what kData0000 and kS3Start hold.
inline const Patch kStartPatch{0, {0xC0, 0xDE, 0x00, 0x01}};

struct DropFile {
    std::string name;
    std::vector<std::string> lines;
};

struct DropCase {
    const char* name;
    std::vector<DropFile> files;
    const char* line;  // what DropFiles writes: OK/NG: Read ROM Data
    ImageBase base;
    std::vector<Patch> patches;
    int ready;
    int messages;
    // The whole log the drop leaves. "????" stands for any four upper-case
    // hexadecimal digits, "$FILE" for the path of the first file.
    std::vector<QString> log;
    int32_t romSize = kRomSize256K;
};

inline void PrintTo(const DropCase& row, std::ostream* os) { *os << row.name; }

// The lines a drop logs after OK/NG: the file, then what will be written or
// why the file was refused.
inline const QString kFileLine = QStringLiteral("ファイル：$FILE");
inline QString Written(int bytes, const char* version = "なし") {
    return QStringLiteral("書込データ：%1バイト、CRC：0x????、バージョン：%2")
        .arg(bytes)
        .arg(QString::fromUtf8(version));
}
inline QString Reason(const char* japanese) {
    return QStringLiteral("理由：") + QString::fromUtf8(japanese);
}
inline QString Loaded(int bytes) {
    return QStringLiteral("プログラムデータ読み込み終了[%1Bytes]").arg(bytes);
}
inline const QString kOk = QStringLiteral("OK: Read ROM Data");
inline const QString kNg = QStringLiteral("NG: Read ROM Data");
inline const QString kAnyCrc = QStringLiteral("CRC: ????");
inline const QString kBlankCrc = QStringLiteral("CRC: 399F");  // 245,760 bytes of 0xFF
inline const char* const kNoDataReason =
    "更新で書き込む範囲（0xFFFC0000..0xFFFFBFFF）にデータがありません。";
inline const char* const kCutShortReason =
    "終了レコードの前でファイルが終わっています（途中で切れていませんか？）。";
inline const char* const kExtensionReason = "拡張子が .HEX でも .MOT でもありません。";

inline std::vector<uint8_t> Repeat(uint8_t value, size_t count) {
    return std::vector<uint8_t>(count, value);
}

inline std::vector<uint8_t> Counting(uint8_t first, size_t count, uint8_t step = 1) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(first + i * step);
    return bytes;
}

// Whether a log line matches its expected form ("????" any four hex digits).
inline bool LogLineMatches(const QString& got, const QString& expected) {
    if (!expected.contains(QStringLiteral("????"))) return got == expected;
    QString pattern = QRegularExpression::escape(expected);
    pattern.replace(QStringLiteral("\\?\\?\\?\\?"), QStringLiteral("[0-9A-F]{4}"));
    return QRegularExpression(QStringLiteral("^") + pattern + QStringLiteral("$"))
        .match(got)
        .hasMatch();
}

inline void RunDropCase(const DropCase& row) {
    ImageFixture f;
    f.image.LoadEmbedded(EmbeddedLikeImage());
    const std::vector<uint8_t> startImage = f.image.RomData();
    f.cpu = CpuInfoFor(kCpuRX231, row.romSize);

    QStringList paths;
    for (const DropFile& file : row.files) {
        paths << f.WriteFile(QString::fromStdString(file.name), JoinLines(file.lines));
    }
    EXPECT_EQ(f.files.DropFiles(paths), QString::fromLatin1(row.line));

    std::vector<uint8_t> expected = startImage;
    if (row.base == ImageBase::Blank) expected.assign(kImageSize, 0xFF);
    for (const Patch& patch : row.patches) {
        if (patch.offset + patch.bytes.size() > expected.size()) {
            expected.resize(patch.offset + patch.bytes.size(), 0xFF);
        }
        std::copy(patch.bytes.begin(), patch.bytes.end(), expected.begin() + patch.offset);
    }
    EXPECT_TRUE(f.image.RomData() == expected) << "RomData differs from the expected image";
    EXPECT_EQ(f.image.RomDataReady, row.ready);
    EXPECT_EQ(f.messages.size(), row.messages);
    for (const QString& message : f.messages) EXPECT_EQ(message, "データが、範囲外です！！");

    ASSERT_EQ(f.memo.lines.size(), static_cast<qsizetype>(row.log.size()))
        << f.memo.joined().toStdString();
    for (size_t i = 0; i < row.log.size(); ++i) {
        const QString& got = f.memo.lines[static_cast<qsizetype>(i)];
        const QString expectedLine =
            QString(row.log[i]).replace(QStringLiteral("$FILE"), paths.first());
        EXPECT_TRUE(LogLineMatches(got, expectedLine))
            << got.toStdString() << "\n  expected " << expectedLine.toStdString();
    }
}

inline std::string DropCaseName(const ::testing::TestParamInfo<DropCase>& info) {
    return info.param.name;
}
