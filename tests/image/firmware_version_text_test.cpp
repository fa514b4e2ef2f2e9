/*
 * Checks that FindFirmwareVersion returns the version text behind the marker, or an empty string
 * when no complete one is there. The table rows hand raw bytes to it as a span, while the last
 * test passes a ROM image with its CPU settings and moves one mark across the upper end of the
 * searched range.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <string>

#include "ImageFixture.h"
#include "image/FirmwareVersionText.h"

namespace {

struct VersionCase {
    const char* name;
    QByteArray bytes;
    const char* version;
};

class FirmwareVersionTextTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(FirmwareVersionTextTest, FollowsTheMarker) {
    const QByteArray& bytes = GetParam().bytes;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    EXPECT_EQ(FindFirmwareVersion(std::span(data, static_cast<size_t>(bytes.size()))),
              QString::fromLatin1(GetParam().version));
}

// Rows holding zero bytes give an explicit length, because QByteArray would otherwise stop at the
// first zero. In inside_data the 27 is 2 + 13 + 9 + 2 bytes plus the literal's own terminator.
INSTANTIATE_TEST_SUITE_P(
    Rows, FirmwareVersionTextTest,
    ::testing::Values(
        VersionCase{"no_marker", QByteArray(64, '\xFF'), ""},
        VersionCase{"empty", QByteArray(), ""},
        VersionCase{"cut_off_by_the_end", QByteArray("xx@(#)NVQ-HX08 V02.0"), ""},
        VersionCase{"marker_alone_at_the_end", QByteArray("@(#)NVQ-HX08 "), ""},
        VersionCase{"other_model", QByteArray("@(#)NVQ-HX07 V02.01.00"), ""},
        VersionCase{"inside_data", QByteArray("\x03\x02@(#)NVQ-HX08 V09.99.99\0\xFF", 27),
                    "V09.99.99"},
        VersionCase{"exactly_at_the_end", QByteArray("@(#)NVQ-HX08 V01.02.03"), "V01.02.03"},
        VersionCase{"first_of_two", QByteArray("@(#)NVQ-HX08 V01.00.00 @(#)NVQ-HX08 V02.00.00"),
                    "V01.00.00"},
        // A marker followed by bytes that are no text is no version mark.
        VersionCase{
            "unprintable_then_good",
            QByteArray("@(#)NVQ-HX08 V01\x00\xFF\xFF\xFF\xFF\xFF @(#)NVQ-HX08 V03.00.00", 45),
            "V03.00.00"}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the range the update writes counts: a marker in the top 16 KiB never
// reaches the R/W, and a version cut by the top is none.
TEST(FirmwareVersionTextTest, SearchesOnlyTheRangeTheUpdateWrites) {
    RomImage image;
    image.InitImageBuffer(kImageSize);
    const CpuInfo cpu = CpuInfoFor(kCpuRX231, kRomSize256K);
    const QByteArray mark("@(#)NVQ-HX08 V05.00.00");
    auto put = [&image](uint32_t offset, const QByteArray& bytes) {
        image.Seek(offset);
        image.Write(reinterpret_cast<const uint8_t*>(bytes.constData()),
                    static_cast<size_t>(bytes.size()));
    };
    put(kCrcRangeSize, mark);
    EXPECT_EQ(FindFirmwareVersion(image, cpu), QString());
    // The mark is 22 bytes long, so a start 21 bytes below the range end leaves its last digit
    // outside. It also overwrites the '@' of the mark put before.
    put(kCrcRangeSize - mark.size() + 1, mark);
    EXPECT_EQ(FindFirmwareVersion(image, cpu), QString());
    // One byte lower, the last digit sits on the last byte of the range and the version counts.
    put(kCrcRangeSize - mark.size(), mark);
    EXPECT_EQ(FindFirmwareVersion(image, cpu), QStringLiteral("V05.00.00"));
}

}  // namespace
