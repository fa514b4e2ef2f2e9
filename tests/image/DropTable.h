#pragma once

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <string>
#include <vector>

#include "ImageFixture.h"

// One row of a drop table: files dropped on the main window in one go, and
// what the image, the flag, the message boxes and the log look like after.

enum class StartImage {
    Embedded,      // the embedded image, ready
    FailedHexLoad  // all 0x00 and not ready, as a failed Intel HEX load leaves it
};
enum class ImageBase { Start, Zero, Blank };

struct Patch {
    uint32_t offset;
    std::vector<uint8_t> bytes;
};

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
    // The whole log the drop leaves; "CRC: ????" stands for any checksum.
    std::vector<QString> log;
    int32_t romSize = kRomSize256K;
    StartImage start = StartImage::Embedded;
};

inline std::vector<uint8_t> Repeat(uint8_t value, size_t count) {
    return std::vector<uint8_t>(count, value);
}

inline void RunDropCase(const DropCase& row) {
    ImageFixture f;
    const QByteArray embedded = EmbeddedLikeImage();
    f.image.LoadEmbedded(embedded);
    if (row.start == StartImage::FailedHexLoad) {
        f.image.Fill(0x00);
        f.image.RomDataReady = 0;
    }
    const std::vector<uint8_t> startImage = f.image.RomData();
    f.cpu = CpuInfoFor(kCpuRX231, row.romSize);

    QStringList paths;
    for (const DropFile& file : row.files) {
        paths << f.WriteFile(QString::fromStdString(file.name), JoinLines(file.lines));
    }
    EXPECT_EQ(f.files.DropFiles(paths), QString::fromLatin1(row.line));

    std::vector<uint8_t> expected = startImage;
    if (row.base == ImageBase::Zero) expected.assign(kImageSize, 0x00);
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
    static const QRegularExpression anyCrc(QStringLiteral("^CRC: [0-9A-F]{4}$"));
    for (size_t i = 0; i < row.log.size(); ++i) {
        const QString& got = f.memo.lines[static_cast<qsizetype>(i)];
        if (row.log[i] == QStringLiteral("CRC: ????")) {
            EXPECT_TRUE(anyCrc.match(got).hasMatch()) << got.toStdString();
        } else {
            EXPECT_EQ(got, row.log[i]);
        }
    }
}

inline std::string DropCaseName(const ::testing::TestParamInfo<DropCase>& info) {
    return info.param.name;
}
