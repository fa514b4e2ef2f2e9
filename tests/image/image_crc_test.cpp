#include <gtest/gtest.h>

#include <string_view>

#include "ImageFixture.h"
#include "RecordLines.h"
#include "image/ImageCrc.h"

namespace {

std::span<const uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(ImageCrcTest, CatalogueCheckValues) {
    EXPECT_EQ(Crc16X25(AsBytes("123456789")), 0x906E);
    EXPECT_EQ(Crc16X25({}), 0x0000);
}

// Expected values come from the check value catalogue and python3-crcmod's
// predefined 'x-25'.
TEST(ImageCrcTest, CalcImageCrcCoversUserAreaStartToCrcAreaEnd) {
    ImageFixture f;
    EXPECT_EQ(CalcImageCrc(f.image, f.cpu), 0x399F);  // erased image, 256K

    // Nothing at or above 0xFFFFC000 counts...
    auto& data = f.image.RomData();
    data[kCrcRangeSize] = 0x00;   // 0xFFFFC000
    data[kImageSize - 1] = 0x00;  // 0xFFFFFFFF
    EXPECT_EQ(CalcImageCrc(f.image, f.cpu), 0x399F);
    // ...and the byte at 0xFFFFBFFF does.
    data[kCrcRangeSize - 1] = 0x00;
    EXPECT_EQ(CalcImageCrc(f.image, f.cpu), 0x36E7);

    f.image.Fill(0x00);
    EXPECT_EQ(CalcImageCrc(f.image, f.cpu), 0x0F48);
}

TEST(ImageCrcTest, EmptyRangeGivesZero) {
    ImageFixture f;
    f.cpu.CrcAreaEnd = f.cpu.UserAreaStart - 1;
    EXPECT_EQ(CalcImageCrc(f.image, f.cpu), 0x0000);
}

// After the ROM size setting was enlarged the range outgrows RomData: the
// addresses past its end count as erased flash and nothing past it is read
// (ASan would catch a read beyond the buffer).
TEST(ImageCrcTest, RangeLongerThanRomDataCountsMissingBytesAsBlank) {
    ImageFixture f;
    f.cpu = CpuInfoFor(kCpuRX231, kRomSize512K);
    EXPECT_EQ(CalcImageCrc(f.image, f.cpu), 0xB24D);  // 0x7C000 bytes of 0xFF
    f.image.Fill(0x00);
    EXPECT_EQ(CalcImageCrc(f.image, f.cpu), 0xE41D);  // 0x40000 of 0x00, 0x3C000 of 0xFF
    EXPECT_EQ(f.image.Size(), kImageSize);
}

}  // namespace
