/*
 * Exercises the image buffer's position and size rules on a 16-byte image. Writes and buffer reads
 * start at the position set by Seek and advance it, but differ at the end: a write grows the
 * buffer, while a read that doesn't fit throws. The ready flag is checked apart from the contents:
 * a blank buffer clears it and an embedded load sets it.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "image/RomDataReadError.h"
#include "image/RomImage.h"

namespace {

constexpr uint32_t kSmall = 16;

TEST(RomImageTest, InitImageBufferGivesBlankBufferNotReady) {
    RomImage image;
    image.RomDataReady = 1;
    image.Seek(5);
    image.InitImageBuffer(kSmall);
    EXPECT_EQ(image.RomData(), std::vector<uint8_t>(kSmall, 0xFF));
    EXPECT_EQ(image.Position(), 0u);
    EXPECT_EQ(image.RomDataReady, 0);
}

TEST(RomImageTest, WritePastTheEndGrowsWithBlankGap) {
    RomImage image;
    image.InitImageBuffer(kSmall);
    // Zeros make the old bytes differ from the 0xFF that fills the gap at offsets 16 and 17.
    image.Fill(0x00);
    const std::array<uint8_t, 3> bytes{0x11, 0x22, 0x33};
    image.Seek(kSmall + 2);
    image.Write(bytes.data(), bytes.size());

    std::vector<uint8_t> expected(kSmall, 0x00);
    expected.insert(expected.end(), {0xFF, 0xFF, 0x11, 0x22, 0x33});
    EXPECT_EQ(image.RomData(), expected);
    EXPECT_EQ(image.Position(), kSmall + 5);

    // Straddling the end grows only by what runs over.
    image.Seek(expected.size() - 1);
    // Three bytes from offset 20 of a 21-byte image end at 23, so the size grows by two.
    image.Write(bytes.data(), bytes.size());
    EXPECT_EQ(image.Size(), expected.size() + 2);
}

TEST(RomImageTest, ReadBufferPastTheEndThrowsAndReadsNothing) {
    RomImage image;
    image.InitImageBuffer(kSmall);
    std::array<uint8_t, kSmall> out{};
    out.fill(0x5A);
    // From offset 1 only 15 bytes remain, one short of the request; the 0x5A filler shows that no
    // partial copy reached the start of the output.
    image.Seek(1);
    EXPECT_THROW(image.ReadBuffer(out.data(), kSmall), RomDataReadError);
    EXPECT_EQ(out[0], 0x5A);
    EXPECT_EQ(image.Position(), 1u);

    image.Seek(kSmall + 100);  // a position past the end reads nothing at all
    EXPECT_THROW(image.ReadBuffer(out.data(), 1), RomDataReadError);

    image.Seek(0);
    image.ReadBuffer(out.data(), kSmall);
    EXPECT_EQ(out[kSmall - 1], 0xFF);
    EXPECT_EQ(image.Position(), kSmall);
}

TEST(RomImageTest, LoadEmbeddedCopiesAtPositionAndMarksReady) {
    RomImage image;
    image.InitImageBuffer(kSmall);
    image.LoadEmbedded(QByteArray(kSmall, char(0x42)));
    EXPECT_EQ(image.RomData(), std::vector<uint8_t>(kSmall, 0x42));
    EXPECT_EQ(image.RomDataReady, 1);
}

}  // namespace
