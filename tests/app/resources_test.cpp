// The resources the program carries: the firmware image and its layout, the
// two sounds, and the check a supplied image passes before it is embedded.
#include "resources/Resources.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstdint>

#include "resources/DemoFirmware.h"
#include "resources/FirmwareVersion.h"
#include "resources/MissingResourceError.h"

namespace {

using namespace demo_firmware;

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool IsBlank(const QByteArray& bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<uint8_t>(c) == kBlank; });
}

QByteArray Unit(const QByteArray& image, qsizetype index) {
    return image.mid(index * static_cast<qsizetype>(kUnitSize), kUnitSize);
}

}  // namespace

TEST(EmbeddedImage, IsTheUserAreaWithItsTopBlank) {
    const QByteArray image = LoadResource(kHexData1);
    ASSERT_EQ(image.size(), static_cast<qsizetype>(kImageSize));
    EXPECT_TRUE(IsBlank(image.mid(kProgrammedSize)));
    EXPECT_FALSE(IsBlank(image.left(kProgrammedSize)));
    EXPECT_EQ(image, ReadFile(NVQ_HEXDATA1_FILE)) << "the resource is not the file the build made";
}

TEST(EmbeddedImage, DemoImageExercisesTheWritePass) {
    if (NVQ_FIRMWARE_SUPPLIED) GTEST_SKIP() << "a supplied image is embedded, not the demo image";
    const QByteArray image = LoadResource(kHexData1);
    const qsizetype programmedUnits = static_cast<qsizetype>(kProgrammedSize / kUnitSize);
    int blank = 0;
    int nearlyBlank = 0;  // units with data in one byte only: they must still be written
    for (qsizetype u = 0; u < programmedUnits; ++u) {
        const QByteArray unit = Unit(image, u);
        if (IsBlank(unit)) {
            ++blank;
        } else if (unit.count(static_cast<char>(kBlank)) == static_cast<qsizetype>(kUnitSize) - 1) {
            ++nearlyBlank;
        }
    }
    EXPECT_GT(blank, 10);
    EXPECT_LT(blank, programmedUnits / 2);
    EXPECT_GE(nearlyBlank, 2);
    // Code-like: no single byte value dominates the code.
    const QByteArray code = image.left(0x2C000);
    for (int value = 0; value < 0xFF; ++value)
        EXPECT_LT(code.count(static_cast<char>(value)), code.size() / 8) << value;
    // The simulated R/W answers its ROM version with this after an update.
    EXPECT_EQ(FirmwareVersionOf(image), QString::fromLatin1(kDemoVersion));
    EXPECT_LT(image.indexOf(kWhatMarker), static_cast<qsizetype>(kProgrammedSize));
}

TEST(EmbeddedImage, GeneratorsGiveTheSameBytesEveryTime) {
    QTemporaryDir dir;
    struct Run {
        QString program;
        QStringList arguments;
        QString built;
    };
    const Run runs[] = {
        {NVQ_GEN_FIRMWARE,
         {dir.filePath("image.bin")},
         NVQ_FIRMWARE_SUPPLIED ? QString() : NVQ_HEXDATA1_FILE},
        {NVQ_GEN_SOUND, {"ring5", dir.filePath("ring5.wav")}, NVQ_SOUND_RING5_FILE},
        {NVQ_GEN_SOUND, {"alarm1", dir.filePath("alarm1.wav")}, NVQ_SOUND_ALARM1_FILE},
    };
    for (const Run& run : runs) {
        ASSERT_EQ(QProcess::execute(run.program, run.arguments), 0)
            << run.arguments.join(' ').toStdString();
        if (!run.built.isEmpty()) {
            EXPECT_EQ(ReadFile(run.arguments.last()), ReadFile(run.built))
                << run.built.toStdString();
        }
    }
}

TEST(EmbeddedResources, MissingNameThrowsNamingIt) {
    try {
        LoadResource("Sound_ring6");
        FAIL() << "no error for a missing resource";
    } catch (const MissingResourceError& error) {
        EXPECT_NE(std::string(error.what()).find("\"Sound_ring6\""), std::string::npos)
            << error.what();
    }
}

struct VersionRow {
    const char* name;
    QByteArray image;
    const char* version;
};

class FirmwareVersion : public ::testing::TestWithParam<VersionRow> {};

TEST_P(FirmwareVersion, FollowsTheMarker) {
    EXPECT_EQ(FirmwareVersionOf(GetParam().image), QString::fromLatin1(GetParam().version));
}

INSTANTIATE_TEST_SUITE_P(
    Images, FirmwareVersion,
    ::testing::Values(VersionRow{"NoMarker", QByteArray(64, '\xFF'), ""},
                      VersionRow{"CutOffByTheEnd", QByteArray("xx@(#)NVQ-HX08 V02.0"), ""},
                      VersionRow{"OtherModel", QByteArray("@(#)NVQ-HX07 V02.01.00"), ""},
                      VersionRow{"InsideData",
                                 QByteArray("\x03\x02@(#)NVQ-HX08 V09.99.99\0\xFF", 27),
                                 "V09.99.99"},
                      VersionRow{"FirstOfTwo",
                                 QByteArray("@(#)NVQ-HX08 V01.00.00 @(#)NVQ-HX08 V02.00.00"),
                                 "V01.00.00"}),
    [](const auto& info) { return std::string(info.param.name); });

struct SoundRow {
    const char* name;
    uint32_t rate;
    qsizetype size;
    const char* file;
};

class Sound : public ::testing::TestWithParam<SoundRow> {};

// The fields of a plain PCM header, read as a player reads them.
TEST_P(Sound, IsEightBitMonoPcmOfItsRateAndSize) {
    const SoundRow& row = GetParam();
    const QByteArray wave = LoadResource(row.name);
    ASSERT_EQ(wave.size(), row.size);
    EXPECT_EQ(wave, ReadFile(row.file));
    const auto* p = reinterpret_cast<const uchar*>(wave.constData());
    EXPECT_EQ(wave.left(4), "RIFF");
    EXPECT_EQ(qFromLittleEndian<quint32>(p + 4), static_cast<quint32>(row.size - 8));
    EXPECT_EQ(wave.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(qFromLittleEndian<quint32>(p + 16), 16u);
    EXPECT_EQ(qFromLittleEndian<quint16>(p + 20), 1u);  // PCM
    EXPECT_EQ(qFromLittleEndian<quint16>(p + 22), 1u);  // mono
    EXPECT_EQ(qFromLittleEndian<quint32>(p + 24), row.rate);
    EXPECT_EQ(qFromLittleEndian<quint32>(p + 28), row.rate);  // bytes per second
    EXPECT_EQ(qFromLittleEndian<quint16>(p + 32), 1u);        // block align
    EXPECT_EQ(qFromLittleEndian<quint16>(p + 34), 8u);        // bits per sample
    EXPECT_EQ(wave.mid(36, 4), "data");
    EXPECT_EQ(qFromLittleEndian<quint32>(p + 40), static_cast<quint32>(row.size - 44));
}

INSTANTIATE_TEST_SUITE_P(
    Sounds, Sound,
    ::testing::Values(SoundRow{kSoundRing5, 22050, 29356, NVQ_SOUND_RING5_FILE},
                      SoundRow{kSoundAlarm1, 11025, 6412, NVQ_SOUND_ALARM1_FILE}),
    [](const auto& info) { return std::string(info.param.name); });

// The check of -DNVQ_FIRMWARE_IMAGE, run as the build runs it.
struct SuppliedRow {
    const char* name;
    QByteArray image;  // empty: no file at all
    bool accepted;
    const char* message;
};

QByteArray GoodImage() {
    QByteArray image(kImageSize, static_cast<char>(kBlank));
    image.replace(0, 4, "\x12\x34\x56\x78");
    return image;
}

QByteArray WithByteAt(QByteArray image, qsizetype at, char value) {
    image[at] = value;
    return image;
}

class SuppliedImage : public ::testing::TestWithParam<SuppliedRow> {};

TEST_P(SuppliedImage, IsCheckedBeforeItIsEmbedded) {
    const SuppliedRow& row = GetParam();
    QTemporaryDir dir;
    const QString image = dir.filePath("supplied.bin");
    const QString copy = dir.filePath("HexData1.bin");
    if (!row.image.isEmpty()) {
        QFile file(image);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(row.image);
    }
    QProcess cmake;
    cmake.start(NVQ_CMAKE,
                {"-DNVQ_CHECK_IMAGE=" + image, "-DNVQ_CHECK_OUT=" + copy, "-P", NVQ_CHECK_SCRIPT});
    ASSERT_TRUE(cmake.waitForFinished(60000));
    const QString output =
        QString::fromUtf8(cmake.readAllStandardError() + cmake.readAllStandardOutput());
    EXPECT_EQ(cmake.exitCode() == 0, row.accepted) << output.toStdString();
    EXPECT_EQ(QFile::exists(copy), row.accepted);
    if (row.accepted) {
        EXPECT_EQ(ReadFile(copy), row.image);
    }
    EXPECT_TRUE(output.simplified().contains(QString::fromUtf8(row.message)))
        << output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Images, SuppliedImage,
    ::testing::Values(
        SuppliedRow{"Good", GoodImage(), true, ""},
        SuppliedRow{"DataJustBelowTheTop", WithByteAt(GoodImage(), kProgrammedSize - 1, 0x00), true,
                    ""},
        SuppliedRow{"Missing", {}, false, "is not a file"},
        SuppliedRow{"OneByteShort", GoodImage().left(kImageSize - 1), false, "has 262143 bytes"},
        SuppliedRow{"OneByteLong", GoodImage() + '\xFF', false, "has 262145 bytes"},
        SuppliedRow{"DataInTheTop", WithByteAt(GoodImage(), kProgrammedSize, 0x00), false,
                    "has data in its top 16 KiB"},
        SuppliedRow{"DataInTheLastByte", WithByteAt(GoodImage(), kImageSize - 1, char(0xFE)), false,
                    "must be all 0xFF"}),
    [](const auto& info) { return std::string(info.param.name); });
