/*
 * Builds the controller from two sets of settings and reads back what they became: the CPU's
 * memory areas, the image size, and the port name and bit rate.
 */
#include <gtest/gtest.h>

#include "controller/TFlashWrRXCont.h"
#include "support/MemoLines.h"

TEST(TFlashWrRXCont, DefaultSettings) {
    MemoLines memo;
    const OPTION_DATA defaults;
    TFlashWrRXCont cont(nullptr, &memo, defaults, AccessCodes::Demo());
    EXPECT_EQ(std::string(cont.Cpu.DeviceCode.data(), 4), "8a02");
    // 0xFFFC0000 to 0xFFFFFFFF is 0x40000 bytes, the 262144 the image holds; the CRC area stops
    // 0x4000 bytes below the end.
    EXPECT_EQ(cont.Cpu.UserAreaStart, 0xFFFC0000u);
    EXPECT_EQ(cont.Cpu.UserAreaEnd, 0xFFFFFFFFu);
    EXPECT_EQ(cont.Cpu.CrcAreaEnd, 0xFFFFBFFFu);
    EXPECT_EQ(cont.image.Size(), 262144u);
    EXPECT_EQ(cont.image.RomDataReady, 0);
    EXPECT_EQ(cont.RWReady, 0);
    EXPECT_EQ(cont.ReWriteMode, 0);
    EXPECT_TRUE(cont.RWErrorText.isEmpty());
    EXPECT_EQ(cont.link.PortName(), "COM1");
    EXPECT_EQ(cont.link.BitRate(), 57600);
    EXPECT_FALSE(cont.link.IsOpen());
}

TEST(TFlashWrRXCont, PortZeroMeansCom1AndOddRatesFallBackTo9600) {
    OPTION_DATA settings;
    settings.Port = 0;
    settings.BaudRate = 12345;
    // Entry 16 is 1M, so the area starts 0x100000 below the top.
    settings.fROMSize = 16;
    TFlashWrRXCont cont(nullptr, nullptr, settings, AccessCodes::Demo());
    EXPECT_EQ(cont.Option.Port, 1);
    EXPECT_EQ(cont.link.PortName(), "COM1");
    EXPECT_EQ(cont.link.BitRate(), 9600);
    EXPECT_EQ(cont.Cpu.UserAreaStart, 0xFFF00000u);
    EXPECT_EQ(cont.image.Size(), 0x100000u);
}
