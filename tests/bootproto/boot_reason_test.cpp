// Why a wait failed, as the reports show it.
#include <gtest/gtest.h>

#include "bootproto/BootReason.h"

namespace {

// A reason's text names the numbers as the line carries them: bytes in two
// hex digits, CRCs in four, lengths and times in decimal.
TEST(BootReason, TextNamesTheNumbersAsTheLineCarriesThem) {
    BootReason crc;
    crc.kind = BootReason::Kind::CrcDiffers;
    crc.command = 0x9F;
    crc.got = 0x1234;
    crc.want = 0x65CD;
    EXPECT_EQ(crc.WithCommand(), "command 9F: the boot program's CRC 1234 is not the image's 65CD");
    BootReason sum;
    sum.kind = BootReason::Kind::BadSum;
    sum.command = 0x4B;
    sum.got = 0x3A;
    sum.want = 0x3B;
    EXPECT_EQ(sum.WithCommand(), "command 4B: an answer with a wrong SUM (got 3A, want 3B)");
    BootReason other;
    other.kind = BootReason::Kind::OtherAnswer;
    other.command = 0x55;
    other.got = 0x0F;
    other.want = 0xE6;
    EXPECT_EQ(other.WithCommand(), "command 55: a wrong answer (got 0F, want E6)");
    EXPECT_FALSE(BootReason{}.failed());
}

}  // namespace
