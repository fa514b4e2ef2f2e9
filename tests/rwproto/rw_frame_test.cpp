// The frame checksum and the text fields, without a line.
#include <gtest/gtest.h>

#include <QByteArray>

#include "rwproto/RwFrame.h"
#include "rwproto/ShiftJisText.h"

namespace {

// A frame without its SUM and CR, and the SUM that belongs to it.
struct SumRow {
    const char* frame;  // STX through ETX, typed from the protocol description
    uint8_t sum;
};

class FrameSumTest : public ::testing::TestWithParam<SumRow> {};

// The length to sum comes from LEN, not from the size of the span. For 02 00 4F 02 90 00 03 that
// is four head bytes, two of data and ETX: seven bytes adding up to E6.
TEST_P(FrameSumTest, SumsStxThroughEtxModulo256) {
    const QByteArray bytes = QByteArray::fromHex(GetParam().frame);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    EXPECT_EQ(RwFrame::CalcFrameSum({data, static_cast<size_t>(bytes.size())}), GetParam().sum);
    // SUM and CR after ETX do not count.
    QByteArray sent = bytes;
    sent.append(static_cast<char>(GetParam().sum)).append('\x0D');
    EXPECT_EQ(RwFrame::CalcFrameSum({reinterpret_cast<const uint8_t*>(sent.constData()),
                                     static_cast<size_t>(sent.size())}),
              GetParam().sum);
}

INSTANTIATE_TEST_SUITE_P(RwFrames, FrameSumTest,
                         ::testing::Values(SumRow{"02 00 4F 02 90 00 03", 0xE6},
                                           SumRow{"02 00 4F 01 93 03", 0xE8},
                                           SumRow{"02 00 4E 02 9E 01 03", 0xF4},
                                           SumRow{"02 00 4F 04 83 FF 01 3E 03", 0x19}),
                         [](const auto& info) {
                             // Test names cannot contain spaces, so the hex bytes are joined.
                             return QByteArray(info.param.frame).replace(' ', "").toStdString();
                         });

// The size of the span limits the sum when LEN promises more. 02 + 00 + 4F + C8 + 90 is 1A9, which
// leaves A9. An empty span has no LEN to read and gives 0.
TEST(RwFrame, SumOfATruncatedFrameStaysInsideIt) {
    // LEN claims 200 data bytes; only what is there is summed.
    const uint8_t frame[] = {0x02, 0x00, 0x4F, 0xC8, 0x90};
    EXPECT_EQ(RwFrame::CalcFrameSum(frame), 0xA9);
    EXPECT_EQ(RwFrame::CalcFrameSum({}), 0);
}

// LEN is a single byte, so 255 data bytes are the most a frame takes. Seven bytes around them make
// 262.
TEST(RwFrame, DataBeyondOneByteOfLenGivesNoFrame) {
    const std::vector<uint8_t> data(256, 0);
    EXPECT_FALSE(RwFrame(0x4F, data).valid());
    EXPECT_EQ(RwFrame(0x4F, std::span(data).first(255)).size(), 262u);
}

// The limit counts bytes, not characters: three two-byte kana and "123" use up all nine. In the
// first case the ninth byte is the trailing space, which is kept, and the tenth is left out.
// Half-width kana take one byte each.
TEST(ShiftJisText, EndsAtTheFirstNulOrAfterNineCharacters) {
    EXPECT_EQ(ShiftJisText("NVQ-HX08 \x01", 9), "NVQ-HX08 ");
    EXPECT_EQ(ShiftJisText("AB\0CDEFGH", 9), "AB");
    EXPECT_EQ(ShiftJisText("\x83\x65\x83\x58\x83\x67"
                           "123",
                           9),
              QString::fromUtf8("テスト123"));
    EXPECT_EQ(ShiftJisText("\xB1\xB2\xB3", 3), QString::fromUtf8("ｱｲｳ"));  // half-width kana
}

}  // namespace
