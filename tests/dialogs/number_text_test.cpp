// The text rules of the numeric edits and the conversions of the
// configuration's values, at the edges where a careless conversion would be
// undefined: huge and tiny numbers, NaN, infinities, 64-bit hex. These run
// in the sanitizer build too.
#include <gtest/gtest.h>

#include <QLocale>
#include <cfloat>
#include <cmath>
#include <limits>

#include "dialogs/ConfigValues.h"
#include "dialogs/NumberText.h"

namespace {

// These limits and the digit counts further down assume a long double with at least 64 bits of
// mantissa and the exponent range of the x87 format. In a plain double kInt64Max would round up to
// 2^63.
constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();
constexpr long double kInf = std::numeric_limits<long double>::infinity();
constexpr long double kInt64Max = 9223372036854775807.0L;
constexpr long double kInt64Min = -9223372036854775808.0L;

// '.' and ',' whatever the machine's locale.
NumberText Decimal() {
    // The separators are set in the object itself, so these tests need no fixture that changes the
    // default locale.
    NumberText text;
    text.Separators = {QLatin1Char('.'), QLatin1Char(',')};
    return text;
}

NumberText Hex(bool validMinus) {
    NumberText text = Decimal();
    text.NumberType = ntHex;
    text.ValidMinus = validMinus;
    return text;
}

}  // namespace

TEST(NumberText, ParseText) {
    struct Row {
        const char* name;
        NumberText rules;
        QString text;
        long double value;
    };
    // Parsing takes the number at the start and ignores what follows. "0x10" therefore stops
    // behind the 0, where the C library would read 16. A one with 5000 zeros is beyond the largest
    // long double, about 1.19e4932, and becomes LDBL_MAX instead of infinity. Twenty F are 80
    // bits, more than either hexadecimal range holds.
    const Row rows[] = {
        {"empty", Decimal(), "", 0},
        {"minus only", Decimal(), "-", 0},
        {"plus only", Decimal(), "+", 0},
        {"grouped", Decimal(), "-1,234.5", -1234.5L},
        {"control characters ignored", Decimal(), "\t5\n", 5},
        {"leading number of a longer text", Decimal(), "12abc", 12},
        {"no number", Decimal(), "abc", 0},
        {"exponent", Decimal(), "1e3", 1000},
        {"dangling exponent", Decimal(), "2e", 2},
        {"no nan", Decimal(), "nan", 0},
        {"no inf", Decimal(), "inf", 0},
        {"no C hex", Decimal(), "0x10", 0},
        {"beyond extended", Decimal(), "1" + QString(5000, '0'), LDBL_MAX},
        {"below extended", Decimal(), "-1e99999", -LDBL_MAX},
        {"underflow", Decimal(), "1e-99999", 0},
        {"hex", Hex(false), "ff", 255},
        {"hex saturates at 32 bits", Hex(false), QString(20, 'F'), 4294967295.0L},
        {"hex has no sign without ValidMinus", Hex(false), "-1", 0},
        {"hex, ValidMinus, saturates up", Hex(true), QString(20, 'F'), kInt64Max},
        {"hex, ValidMinus, saturates down", Hex(true), "-" + QString(20, 'F'), kInt64Min},
        {"hex, no digits", Hex(true), "zz", 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.rules.ParseText(row.text), row.value) << row.name;
    }
}

TEST(NumberText, RoundToFigure) {
    struct Row {
        TRoundMode mode;
        const char* text;
        int figure;
        const char* rounded;
    };
    // The rounding works on the decimal digits, so "0.995" goes up to "1.00" however its binary
    // value lies. A text with no more decimals than asked for comes back unpadded. Figure 0 keeps
    // the separator, as in "-10."; dropping it is left to the step that builds the shown text. In
    // "+99.90001" a 1 in the fifth decimal is enough for rmUp to carry up to 100.
    const Row rows[] = {
        {rmUp, "1.5", -1, "1.5"},
        {rmUp, "1.5", 3, "1.5"},
        {rmUp, "12", 2, "12"},
        {rmRound, "-9.9", 0, "-10."},
        {rmUp, "0.0001", 3, "0.001"},
        {rmDown, "1,234.567", 2, "1234.56"},
        {rmRound, "0.994", 2, "0.99"},
        {rmRound, "0.995", 2, "1.00"},
        {rmUp, "+99.90001", 1, "+100.0"},
    };
    for (const Row& row : rows) {
        NumberText rules = Decimal();
        rules.RoundMode = row.mode;
        EXPECT_EQ(rules.RoundToFigure(row.text, row.figure), row.rounded) << row.text;
    }
}

TEST(NumberText, PlainTextOfExtremes) {
    const NumberText rules = Decimal();
    EXPECT_EQ(rules.PlainText(-0.0L), "0");
    EXPECT_EQ(rules.PlainText(0.1L), "0.1");
    // Only 15 significant digits are kept: 123456789012345|678 rounds up to ...346 and is filled
    // with zeros.
    EXPECT_EQ(rules.PlainText(123456789012345678.0L), "123456789012346000");
    EXPECT_EQ(rules.PlainText(kNaN), "0");

    const QString largest = rules.PlainText(LDBL_MAX);
    // LDBL_MAX is about 1.19e4932, which written without an exponent has 4933 digits.
    EXPECT_EQ(largest.size(), 4933);
    EXPECT_TRUE(largest.startsWith("118973149535723")) << largest.left(20).toStdString();
    EXPECT_EQ(rules.PlainText(-LDBL_MAX), "-" + largest);

    const QString tiniest = rules.PlainText(std::numeric_limits<long double>::denorm_min());
    // The smallest number is about 3.645e-4951, so 4950 zeros stand between the separator and the
    // first digit.
    EXPECT_TRUE(tiniest.startsWith("0." + QString(4950, '0') + "3645")) << tiniest.size();
}

TEST(NumberText, HexTextClamps) {
    struct Row {
        bool validMinus;
        long double value;
        int digits;
        const char* text;
    };
    // Converting a floating-point number outside the range of an integer type is undefined in C++,
    // so the value has to be clamped first: to 0..FFFFFFFF without ValidMinus, to the signed
    // 64-bit range with it. Halves go away from zero, and digits is a least width filled with
    // zeros.
    const Row rows[] = {
        {false, LDBL_MAX, 1, "FFFFFFFF"},
        {false, -LDBL_MAX, 1, "0"},
        {true, LDBL_MAX, 1, "7FFFFFFFFFFFFFFF"},
        {true, -LDBL_MAX, 1, "-8000000000000000"},
        {true, kNaN, 1, "0"},
        {true, 2.5L, 1, "3"},
        {true, -2.5L, 1, "-3"},
        {false, 255, 8, "000000FF"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Hex(row.validMinus).HexText(row.value, row.digits), row.text)
            << static_cast<double>(row.value);
    }
}

TEST(NumberText, GroupThousands) {
    const NumberText rules = Decimal();
    // Groups are counted from the separator to the left; the decimals and the sign take no part.
    EXPECT_EQ(rules.GroupThousands("-1234567.891"), "-1,234,567.891");
    EXPECT_EQ(rules.GroupThousands("+1000"), "+1,000");
    // Old separators are removed before the grouping, so text that is already or wrongly grouped
    // can be passed in.
    EXPECT_EQ(rules.GroupThousands("1,23,4"), "1,234");
    EXPECT_EQ(rules.GroupThousands("12"), "12");
    EXPECT_EQ(rules.GroupThousands(""), "");
}

TEST(NumberText, FiniteValue) {
    // NaN has no nearest number and becomes 0, while an infinity keeps its sign and becomes the
    // largest finite value.
    EXPECT_EQ(FiniteValue(kNaN), 0);
    EXPECT_EQ(FiniteValue(kInf), LDBL_MAX);
    EXPECT_EQ(FiniteValue(-kInf), -LDBL_MAX);
    EXPECT_EQ(FiniteValue(-2.5L), -2.5L);
}

TEST(NumberSeparators, FollowTheLocaleWhenTakenAgain) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    NumberSeparators::TakeLocale();
    EXPECT_EQ(NumberSeparators::Current().decimal, QLatin1Char(','));
    EXPECT_EQ(NumberSeparators::Current().thousands, QLatin1Char('.'));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    NumberSeparators::TakeLocale();
    EXPECT_EQ(NumberSeparators::Current().decimal, QLatin1Char('.'));
    // This test has no fixture to clean up after it, so it puts the system locale back itself for
    // the tests that follow.
    QLocale::setDefault(QLocale::system());
    NumberSeparators::TakeLocale();
}

TEST(ConfigValues, Conversions) {
    struct RatioRow {
        long double value;
        uint8_t ratio;
    };
    // The fraction is cut off and the low eight bits remain, so the result wraps: 300 - 256 = 44,
    // -1 gives 255, and 4294967300.5 is 2^32 + 4 and gives 4. NaN and infinity give 0.
    const RatioRow ratios[] = {{4.9L, 4},   {300, 44},      {-1, 255},          {-0.9L, 0},
                               {-257, 255}, {255.99L, 255}, {4294967300.5L, 4}, {1e30L, 0},
                               {kNaN, 0},   {kInf, 0}};
    for (const RatioRow& row : ratios) {
        EXPECT_EQ(RatioOf(row.value), row.ratio) << static_cast<double>(row.value);
    }

    struct IntRow {
        long double value;
        int32_t result;
    };
    // Unlike RatioOf this one does not wrap: it cuts towards zero and stops at the limits of
    // int32_t, so 3e9 becomes 2147483647.
    const IntRow ints[] = {{57600.99L, 57600},
                           {-2.9L, -2},
                           {2147483647.9L, 2147483647},
                           {3e9L, std::numeric_limits<int32_t>::max()},
                           {-3e9L, std::numeric_limits<int32_t>::min()},
                           {kInf, std::numeric_limits<int32_t>::max()},
                           {kNaN, 0}};
    for (const IntRow& row : ints) {
        EXPECT_EQ(TruncatedInt32(row.value), row.result) << static_cast<double>(row.value);
    }

    EXPECT_EQ(SingleOf(13.56L), 13.56f);
    // 1e40 is above the largest float, about 3.4e38, and must stay finite.
    EXPECT_EQ(SingleOf(1e40L), FLT_MAX);
    EXPECT_EQ(SingleOf(-kInf), -FLT_MAX);
    EXPECT_EQ(SingleOf(kNaN), 0.0f);

    EXPECT_EQ(CpuListItemOf(6), 0);
    EXPECT_EQ(CpuListItemOf(7), 1);
    // Any value but 6 and 7 lands on item 2, and item 2 gives back 5. The two functions are
    // therefore no exact inverses: a 0 that goes through the list comes back as 5.
    EXPECT_EQ(CpuListItemOf(5), 2);
    EXPECT_EQ(CpuListItemOf(0), 2);
    EXPECT_EQ(CpuTypeOfListItem(0), 6);
    EXPECT_EQ(CpuTypeOfListItem(1), 7);
    EXPECT_EQ(CpuTypeOfListItem(2), 5);
    EXPECT_EQ(CpuTypeOfListItem(-1), 5);
}
