// The simulator's own checksums against the values the protocol
// descriptions give, and against the tests' table-driven CRC.
#include <gtest/gtest.h>

#include <string>

#include "SimTestSupport.h"
#include "sim/ByteSums.h"
#include "sim/Crc16X25.h"

namespace {

struct SumRow {
    const char* name;
    Bytes bytes;
    std::uint8_t sum;
};

TEST(SimChecksum, RwFrameSumOfStxThroughEtx) {
    const SumRow rows[] = {
        {"rom_version_02_00_4F_02_90_00_03", {0x02, 0x00, 0x4F, 0x02, 0x90, 0x00, 0x03}, 0xE6},
        {"model_name_02_00_4F_01_93_03", {0x02, 0x00, 0x4F, 0x01, 0x93, 0x03}, 0xE8},
        {"tx_on_02_00_4E_02_9E_01_03", {0x02, 0x00, 0x4E, 0x02, 0x9E, 0x01, 0x03}, 0xF4},
        {"wraps_02_00_4F_04_83_FF_01_3E_03",
         {0x02, 0x00, 0x4F, 0x04, 0x83, 0xFF, 0x01, 0x3E, 0x03},
         0x19},
        {"power_02_00_4F_02_84_00_03", {0x02, 0x00, 0x4F, 0x02, 0x84, 0x00, 0x03}, 0xDA},
    };
    for (const SumRow& r : rows) EXPECT_EQ(nvqsim::rwFrameSum(r.bytes), r.sum) << r.name;
}

TEST(SimChecksum, BootSumIsTwosComplement) {
    const SumRow rows[] = {
        {"device_select_10_04_38_61_30_32", {0x10, 0x04, 0x38, 0x61, 0x30, 0x32}, 0xF1},
        {"clock_mode_11_01_00", {0x11, 0x01, 0x00}, 0xEE},
        {"end_of_programming_50_FF_FF_FF_FF", {0x50, 0xFF, 0xFF, 0xFF, 0xFF}, 0xB4},
        {"end_of_erasure_58_01_FF", {0x58, 0x01, 0xFF}, 0xA8},
        {"already_zero_gives_00", {0x80, 0x80}, 0x00},
        {"size_zero_answer_30_00", {0x30, 0x00}, 0xD0},
    };
    for (const SumRow& r : rows) EXPECT_EQ(nvqsim::bootSum(r.bytes), r.sum) << r.name;
}

TEST(SimChecksum, Crc16X25) {
    const std::string check = "123456789";
    const Bytes digits(check.begin(), check.end());
    EXPECT_EQ(nvqsim::crc16X25(digits), 0x906E);
    EXPECT_EQ(nvqsim::crc16X25({}), 0x0000);
    const Bytes erased(simtest::kCrcLength, 0xFF);
    EXPECT_EQ(nvqsim::crc16X25(erased), 0x399F);

    // The bitwise device CRC agrees with the host's table-driven form on data.
    const Bytes image = simtest::newFirmwareImage("V02.00.00");
    const std::span<const std::uint8_t> range(image.data(), simtest::kCrcLength);
    EXPECT_EQ(nvqsim::crc16X25(range), simtest::referenceCrc(range));
    EXPECT_EQ(simtest::referenceCrc(digits), 0x906E);
}

}  // namespace
