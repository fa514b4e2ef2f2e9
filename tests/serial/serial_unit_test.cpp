#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "platform/ComMap.h"
#include "serial/CheckTimeOut.h"
#include "serial/ComErrors.h"
#include "serial/PortNames.h"
#include "serial/RxRing.h"

TEST(RxRing, CountAndReadAcrossTheWrap) {
    RxRing ring;
    ring.ClearRxBuffer();
    EXPECT_EQ(ring.RxCount(), 0u);
    for (uint32_t i = 0; i < RxRing::kSize; ++i) ring.RxBuf[i] = static_cast<uint8_t>(i * 7);
    ring.RxRdPos = 16380;
    ring.RxWrPos = 4;
    ASSERT_EQ(ring.RxCount(), 8u);
    std::vector<uint8_t> got;
    for (int i = 0; i < 8; ++i) got.push_back(ring.ReadRxByte());
    const std::vector<uint32_t> positions = {16380, 16381, 16382, 16383, 0, 1, 2, 3};
    for (size_t i = 0; i < positions.size(); ++i)
        EXPECT_EQ(got[i], static_cast<uint8_t>(positions[i] * 7)) << i;
    EXPECT_EQ(ring.RxRdPos, 4u);
}

TEST(RxRing, AppendSplitsAtTheEnd) {
    RxRing ring;
    ring.RxWrPos = ring.RxRdPos = 16380;
    uint8_t bytes[10];
    std::iota(bytes, bytes + 10, 1);
    EXPECT_EQ(ring.Append(bytes, 10), 10u);
    EXPECT_EQ(ring.RxWrPos, 6u);
    EXPECT_EQ(ring.RxBuf[16380], 1);
    EXPECT_EQ(ring.RxBuf[16383], 4);
    EXPECT_EQ(ring.RxBuf[0], 5);
    EXPECT_EQ(ring.RxBuf[5], 10);
    EXPECT_EQ(ring.Peek(9), 10);
}

TEST(RxRing, BytesThatFindItFullAreDroppedAndCounted) {
    RxRing ring;
    std::vector<uint8_t> fill(RxRing::kCapacity - 2, 0xAA);
    ring.Append(fill.data(), fill.size());
    const uint8_t more[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(ring.Append(more, 5), 2u);
    EXPECT_EQ(ring.RxCount(), RxRing::kCapacity);
    EXPECT_EQ(ring.droppedBytes(), 3u);
    // The unread bytes are intact: the oldest is still the first 0xAA.
    EXPECT_EQ(ring.Peek(0), 0xAA);
    EXPECT_EQ(ring.Peek(RxRing::kCapacity - 1), 2);
}

TEST(CheckTimeOut, MeasuresAcrossTheTickWrap) {
    uint32_t tick = 4294967040u;  // 256 ms before the counter wraps
    SetTickSource([&tick] { return tick; });
    EXPECT_EQ(CheckTimeOut(0, 300), 1);
    tick = 16;
    EXPECT_EQ(CheckTimeOut(1, 300), 0);
    tick = 48;
    EXPECT_EQ(CheckTimeOut(1, 300), 1);
    EXPECT_EQ(CheckTimeOut(2, 300), 0);
    SetTickSource({});
}

TEST(PortNames, NumbersOfPortTexts) {
    EXPECT_EQ(ComPortName(3), "COM3");
    EXPECT_EQ(ComPortName(12), "COM12");
    struct Row {
        const char* text;
        int number;
    };
    for (const Row& row : {Row{"COM3", 3}, Row{"COM12", 12},
                           Row{"COM4(USB Serial Port /dev/ttyUSB0)", 4}, Row{"COM7 (pty)", 7}}) {
        EXPECT_EQ(PortNumberOf(row.text), row.number) << row.text;
    }
    EXPECT_EQ(PortNumberOfName("COM12"), 12);
    for (const char* bad : {"", "C", "COM", "COMA", "COM(3)"}) {
        EXPECT_THROW(PortNumberOf(bad), PortNameConversionError) << bad;
    }
    for (const char* bad : {"", "C", "COMX", "COM4(x)"}) {
        EXPECT_THROW(PortNumberOfName(bad), PortNameConversionError) << bad;
    }
}

// A name of a port list resolved once: the map's entry (with its device),
// a number the map lacks as a port without a device, no number as none.
TEST(PortNames, EntriesOfListNames) {
    const ComMap map = ComMap::Build({}, QStringLiteral("COM7=/dev/pts/9"), true);
    const auto listed = PortEntryOf(QStringLiteral("COM7(USB Serial)"), map);
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(listed->number, 7);
    EXPECT_EQ(listed->devicePath, "/dev/pts/9");
    const auto unlisted = PortEntryOf(QStringLiteral("COM40"), map);
    ASSERT_TRUE(unlisted.has_value());
    EXPECT_EQ(unlisted->number, 40);
    EXPECT_EQ(unlisted->devicePath, ComMap::Unlisted(40).devicePath);
    EXPECT_FALSE(PortEntryOf(QStringLiteral("COMX"), map).has_value());
}

TEST(ComErrors, ReportText) {
    EXPECT_EQ(ComErrorsText(0), "<Ok>");
    EXPECT_EQ(ComErrorsText(kComErrIO), "<ComError:IO>");
    EXPECT_EQ(ComErrorsText(kComErrTxFull | kComErrFrame | kComErrOverrun),
              "<ComError:Frame,Overrun,TxFull>");
}

TEST(ComMap, FixedFamiliesFreeNumbersAndOverrides) {
    auto device = [](const char* path, const char* desc = "") {
        ComMapEntry e;
        e.devicePath = path;
        e.description = desc;
        return e;
    };
    const QList<ComMapEntry> devices = {
        device("/dev/ttyS0"),   device("/dev/ttyUSB0", "FT232R USB UART"),
        device("/dev/ttyACM1"), device("/dev/ttyXR0"),
        device("/dev/rfcomm0"), device("/dev/ttyS31")};
    const ComMap map =
        ComMap::Build(devices, "COM7=/dev/pts/3; COM1=/tmp/vcom0;bad;COM300=/x", false);
    auto path = [&](int n) { return map.find(n) ? map.find(n)->devicePath : QString(); };
    EXPECT_EQ(path(1), "/tmp/vcom0");  // NVQ_PORTS overrides ttyS0's number
    EXPECT_EQ(path(32), "/dev/ttyS31");
    EXPECT_EQ(path(33), "/dev/ttyUSB0");
    EXPECT_EQ(map.find(33)->description, "FT232R USB UART");
    EXPECT_EQ(path(66), "/dev/ttyACM1");
    EXPECT_EQ(path(97), "/dev/rfcomm0");  // others from COM97 up, in name order
    EXPECT_EQ(path(98), "/dev/ttyXR0");
    EXPECT_EQ(path(7), "/dev/pts/3");
    EXPECT_EQ(map.findByPath("/dev/ttyS0"), nullptr);
    EXPECT_EQ(map.find(300), nullptr);

    const ComMap only = ComMap::Build(devices, "COM7=/dev/pts/3", true);
    ASSERT_EQ(only.entries().size(), 1);
    EXPECT_EQ(only.entries().front().number, 7);
}
