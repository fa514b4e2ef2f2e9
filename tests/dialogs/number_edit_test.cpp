// The numeric edit controls as the user meets them: keys typed into the
// real widget, the value it holds while typing and the text it shows after
// the focus has left, in decimal and hexadecimal, with the rounding modes,
// grouping, limits, steps, the up/down button and pasting.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFocusEvent>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include "dialogs/NumberText.h"
#include "dialogs/TInnerUpdown.h"
#include "dialogs/TNumberEdit.h"
#include "dialogs/TUpdownNumberEdit.h"

namespace {

// The separators of the tests unless a test says otherwise: '.' and ','.
class NumberEditTest : public ::testing::Test {
  protected:
    // The expected strings in this file are spelled with US separators, so they are set before
    // each test whatever the machine's locale is.
    void SetUp() override { UseLocale(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // The default locale and the separators taken from it are shared by the whole process. Without
    // this reset the German ones of a test would still apply in the next.
    void TearDown() override { UseLocale(QLocale::system()); }

    // The order matters: TakeLocale reads the default locale, so the new default has to be in
    // place before the separators are taken from it.
    static void UseLocale(const QLocale& locale) {
        QLocale::setDefault(locale);
        NumberSeparators::TakeLocale();
    }

    // Replaces the whole text by typing, as a user who selected all would.
    static void Type(TNumberEdit& edit, const QString& keys) {
        // A sign key keeps the selection, so "-99.999" over the initial "0" first gives "-0" with
        // the 0 still selected, and the 9 then replaces it. The sign also toggles: on an edit that
        // already shows a minus, a leading '-' would remove it.
        edit.selectAll();
        QTest::keyClicks(&edit, keys);
    }

    // The focus leaves the edit (Tab to the next control).
    static void Leave(TNumberEdit& edit) {
        // The event is sent straight to the edit, so no window has to be shown or active.
        // sendEvent returns after the edit has handled it, and the rewritten text can be checked
        // at once.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(&edit, &out);
    }

    static void Enter(TNumberEdit& edit, Qt::FocusReason reason = Qt::TabFocusReason) {
        QFocusEvent in(QEvent::FocusIn, reason);
        QApplication::sendEvent(&edit, &in);
    }
};

// The defaults match a new edit where StartsAsDocumented checks them, so a row names only what it
// changes. Designated initializers must follow the order of these members; moving one stops the
// constants and rows that use it from compiling.
struct Format {
    TNumberType type = ntDecimal;
    // -1 keeps the decimals as they are. Otherwise it is the number of decimals, or in hexadecimal
    // the least number of digits.
    int figure = -1;
    bool fixed = false;
    bool comma = false;
    TRoundMode round = rmDown;
    bool validMinus = false;
    bool zeroVisible = true;
    // 0 sets no limit: the Comma row of KeyFilter types seven digits with it.
    int maxIntLength = 0;
};

// Call it before typing or setting a value. The setters can rewrite the text and round the value,
// so a format applied afterwards could lose digits the row still needs.
void Apply(TNumberEdit& edit, const Format& f) {
    edit.SetNumberType(f.type);
    edit.SetFigure(f.figure);
    edit.SetFixed(f.fixed);
    edit.SetComma(f.comma);
    edit.SetRoundMode(f.round);
    edit.SetValidMinus(f.validMinus);
    edit.SetZeroVisible(f.zeroVisible);
    edit.SetMaxIntLength(f.maxIntLength);
}

constexpr Format kDec{};
constexpr Format kHex{.type = ntHex};
constexpr Format kHexSigned{.type = ntHex, .validMinus = true};
constexpr Format kHex4{.type = ntHex, .figure = 4};
// The next three differ only in rounding. 1.239 separates rmDown (1.23) from the other two (1.24),
// and 1.2301 separates rmRound (1.23) from rmUp (1.24).
constexpr Format kFixed2Down{.figure = 2, .fixed = true, .round = rmDown};
constexpr Format kFixed2Round{.figure = 2, .fixed = true, .round = rmRound};
constexpr Format kFixed2Up{.figure = 2, .fixed = true, .round = rmUp};
constexpr Format kFigure2Round{.figure = 2, .round = rmRound};
constexpr Format kComma{.comma = true};
constexpr Format kComma2Fixed{.figure = 2, .fixed = true, .comma = true};

}  // namespace

// Other tests lean on these defaults without setting them: rmDown when SetFigure drops digits,
// ZeroEnabled when 0 passes a Min of 1, and AllowKeys off when the arrow keys must not step.
TEST_F(NumberEditTest, StartsAsDocumented) {
    TNumberEdit edit;
    EXPECT_EQ(edit.text(), "0");
    EXPECT_EQ(edit.Value(), 0);
    EXPECT_EQ(edit.NumberType(), ntDecimal);
    EXPECT_EQ(edit.Figure(), -1);
    EXPECT_EQ(edit.RoundMode(), rmDown);
    EXPECT_FALSE(edit.Limit());
    EXPECT_EQ(edit.LimitOptions(), TLimitOptions(loMax) | loMin);
    EXPECT_EQ(edit.Increment(), 1.0L);
    EXPECT_TRUE(edit.ZeroEnabled());
    EXPECT_TRUE(edit.ZeroVisible());
    EXPECT_FALSE(edit.AllowKeys());
    EXPECT_EQ(edit.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_FALSE(edit.testAttribute(Qt::WA_InputMethodEnabled));

    TUpdownNumberEdit updown;
    // The edit with the button turns this default around, which is why UpdownArrowKeysAskOnUDClick
    // can send arrow keys without calling SetAllowKeys.
    EXPECT_TRUE(updown.AllowKeys());
    EXPECT_TRUE(updown.VisibleUpdown());
    EXPECT_EQ(updown.Orientation(), Qt::Vertical);
}

// Typed text -> the value while typing -> the text after leaving.
TEST_F(NumberEditTest, TypedTextValueAndShownText) {
    struct Row {
        const char* name;
        Format format;
        const char* typed;
        long double value;
        const char* shown;
    };
    // Rounding looks at the typed digits. "9.996" cut to two decimals leaves 9.99 with a 6 behind
    // it, so rmRound carries through both nines to 10.00. "1A-" moves the minus to the front and
    // gives -(16 + 10) = -26. "-0.004" loses its last digit, and a zero result is shown without
    // the minus.
    const Row rows[] = {
        {"integer", kDec, "123", 123, "123"},
        {"decimals kept without Figure", kDec, "0.125", 0.125L, "0.125"},
        {"sign only", kDec, "-", 0, "0"},
        {"a leading + stays", kDec, "+12", 12, "+12"},
        {"trailing separator dropped", kDec, "7.", 7, "7"},
        {"Fixed pads", kFixed2Down, "4", 4, "4.00"},
        {"Fixed keeps two", kFixed2Down, "13.56", 13.56L, "13.56"},
        {"rmDown drops", kFixed2Down, "1.239", 1.23L, "1.23"},
        {"rmRound rounds 9 up", kFixed2Round, "1.239", 1.24L, "1.24"},
        {"rmUp rounds 9 up", kFixed2Up, "1.239", 1.24L, "1.24"},
        {"rmUp rounds any non-zero up", kFixed2Up, "1.2301", 1.24L, "1.24"},
        {"rmRound keeps below 5", kFixed2Round, "1.2301", 1.23L, "1.23"},
        {"rmRound at exactly 5", kFixed2Round, "0.125", 0.13L, "0.13"},
        {"carry into the integer part", kFixed2Round, "9.996", 10, "10.00"},
        {"carry past a minus", kFixed2Round, "-99.999", -100, "-100.00"},
        {"rmUp of a negative grows its magnitude", kFixed2Up, "-1.231", -1.24L, "-1.24"},
        {"without Fixed no padding", kFigure2Round, "2.5", 2.5L, "2.5"},
        {"tiny negative rounds to a plain 0", kFixed2Down, "-0.004", 0, "0.00"},
        {"Comma groups", kComma, "1234567.25", 1234567.25L, "1,234,567.25"},
        {"Comma with Fixed", kComma2Fixed, "-1234.5", -1234.5L, "-1,234.50"},
        {"hex", kHex, "ff", 255, "FF"},
        {"hex, Figure 4", kHex4, "ff", 255, "00FF"},
        {"hex, 32 bits", kHex, "FFFFFFFF", 4294967295.0L, "FFFFFFFF"},
        {"hex beyond 32 bits saturates", kHex, "123456789", 4294967295.0L, "FFFFFFFF"},
        {"hex, ValidMinus", kHexSigned, "1A-", -26, "-1A"},
        {"hex, ValidMinus, 64 bits", kHexSigned, "-8000000000000000", -9223372036854775808.0L,
         "-8000000000000000"},
    };
    // Each row gets a new edit, so no format, sign or selection of the row before can leak into
    // it.
    for (const Row& row : rows) {
        TNumberEdit edit;
        Apply(edit, row.format);
        Type(edit, row.typed);
        // The value is already rounded while the text is not: "1.239" with kFixed2Down counts as
        // 1.23 before the focus leaves. The comparison is exact, so the value has to be the same
        // long double as the literal, not merely close to it.
        EXPECT_EQ(edit.Value(), row.value) << row.name;
        Leave(edit);
        EXPECT_EQ(edit.text(), row.shown) << row.name;
        // Leaving rewrites the text, and reading the new text must give the same value again.
        EXPECT_EQ(edit.Value(), row.value) << row.name;
    }
}

// Value set by the program -> the text shown.
TEST_F(NumberEditTest, ValueShownText) {
    struct Row {
        const char* name;
        Format format;
        long double value;
        const char* shown;
    };
    // 13.57f is really about 13.5699997, so showing 13.57 depends on rmRound; rmDown would cut it
    // to 13.56. Hexadecimal ignores the rounding mode: kHex has rmDown, yet 254.5 becomes 255,
    // "FF". With ZeroVisible off the rounded number decides, so 0.04 at one decimal is shown as
    // nothing.
    const Row rows[] = {
        {"single precision 13.56 at two decimals", kFixed2Round, 13.56f, "13.56"},
        {"single precision 13.57 at two decimals", kFixed2Round, 13.57f, "13.57"},
        {"15 significant digits", kDec, 13.56f, "13.5600004196167"},
        {"no exponent for large values", kDec, 1e20L, "100000000000000000000"},
        {"no exponent for small values", kDec, 1e-5L, "0.00001"},
        {"negative", kDec, -0.5L, "-0.5"},
        {"Figure 0 drops the separator", Format{.figure = 0, .fixed = true, .round = rmRound}, 2.5L,
         "3"},
        {"hex rounds to an integer", kHex, 254.5L, "FF"},
        {"hex without ValidMinus has no sign", kHex, -5, "0"},
        {"hex ValidMinus", kHexSigned, -255, "-FF"},
        {"ZeroVisible off", Format{.zeroVisible = false}, 0, ""},
        {"ZeroVisible off, rounded to 0", Format{.figure = 1, .zeroVisible = false}, 0.04L, ""},
        {"Comma", kComma, -1234567, "-1,234,567"},
        {"Comma below a thousand", kComma, 999, "999"},
    };
    for (const Row& row : rows) {
        TNumberEdit edit;
        Apply(edit, row.format);
        edit.SetValue(row.value);
        EXPECT_EQ(edit.text(), row.shown) << row.name;
        EXPECT_EQ(edit.FormattedText(), row.shown) << row.name;
    }
}

// The edit does not keep the number it was given but the one its text stands for, so digits lost
// in formatting are lost in the value too.
TEST_F(NumberEditTest, ValueBecomesWhatTheTextShows) {
    TNumberEdit edit;
    Apply(edit, kFixed2Round);
    edit.SetValue(13.56f);  // 13.5600004196167...
    EXPECT_EQ(edit.Value(), 13.56L);
    // NaN has no text of its own; it becomes 0 and is then padded like any other 0.
    edit.SetValue(std::numeric_limits<long double>::quiet_NaN());
    EXPECT_EQ(edit.Value(), 0);
    EXPECT_EQ(edit.text(), "0.00");
    edit.SetFigure(-1);
    edit.SetValue(std::numeric_limits<long double>::infinity());
    EXPECT_TRUE(std::isfinite(edit.Value()));
    // An infinity is brought down to a huge finite number. The bound is loose because the text
    // carries only 15 significant digits, so the value read back need not equal LDBL_MAX. The
    // literal needs a long double with a wider range than double.
    EXPECT_GT(edit.Value(), 1e4000L);
}

// Keys typed one by one -> the text in the edit (before leaving).
TEST_F(NumberEditTest, KeyFilter) {
    struct Row {
        const char* name;
        Format format;
        const char* keys;
        const char* text;
    };
    // A sign key works wherever the caret is and toggles: "12-+" goes from "12" to "-12" to "+12",
    // and another '+' would leave "12". In hexadecimal '+' only replaces a minus, so "1+" stays
    // "1". MaxIntLength counts digits before the separator, without the sign: "-123" with a limit
    // of 2 stops at "-12".
    const Row rows[] = {
        {"letters refused", kDec, "1a2x", "12"},
        {"second separator refused", kDec, "1.2.3", "1.23"},
        {"thousands separator is not typed", kDec, "1,2", "12"},
        {"- sets the sign at the front", kDec, "12-", "-12"},
        {"- again removes it", kDec, "12--", "12"},
        {"+ turns - into +", kDec, "12-+", "+12"},
        {"+ again removes it", kDec, "12++", "12"},
        {"hex digits", kHex, "09afAF", "09afAF"},
        {"hex refuses g", kHex, "1g", "1"},
        {"hex refuses the separator", kHex, "1.2", "12"},
        {"hex - needs ValidMinus", kHex, "1-", "1"},
        {"hex - with ValidMinus", kHexSigned, "1-", "-1"},
        {"hex + only over a -", kHexSigned, "1+", "1"},
        {"hex + over a -", kHexSigned, "1-+", "+1"},
        {"MaxIntLength stops the integer part", Format{.maxIntLength = 3}, "12345", "123"},
        {"MaxIntLength leaves the decimals", Format{.maxIntLength = 3}, "123.4567", "123.4567"},
        {"MaxIntLength counts no sign", Format{.maxIntLength = 2}, "-123", "-12"},
        {"MaxIntLength in hex", Format{.type = ntHex, .maxIntLength = 4}, "ABCDE", "ABCD"},
        {"Comma groups while typing", kComma, "1234567", "1,234,567"},
    };
    for (const Row& row : rows) {
        TNumberEdit edit;
        Apply(edit, row.format);
        // A new edit shows "0". Left in place, it would stand in front of the typed digits and use
        // up one of the places MaxIntLength allows.
        edit.clear();
        QTest::keyClicks(&edit, row.keys);
        EXPECT_EQ(edit.text(), row.text) << row.name;
    }
}

TEST_F(NumberEditTest, CaretStaysAtItsPlace) {
    TNumberEdit edit;
    edit.SetComma(true);
    edit.clear();
    QTest::keyClicks(&edit, "1234567");
    EXPECT_EQ(edit.text(), "1,234,567");
    // The caret counts the separators as well: seven digits and two commas put the end at 9.
    EXPECT_EQ(edit.cursorPosition(), 9);
    EXPECT_EQ(edit.Value(), 1234567);

    // "1,2|34" + 9 -> "12,9|34": after the same digit.
    edit.setText("1234");
    // The text is already grouped as "1,234" here, so position 3 lies behind the 2. The inserted 9
    // moves the comma one place to the right, and the caret must end up behind the 9, at 4.
    edit.setCursorPosition(3);
    QTest::keyClicks(&edit, "9");
    EXPECT_EQ(edit.text(), "12,934");
    EXPECT_EQ(edit.cursorPosition(), 4);

    // A sign moves the caret with the digits.
    TNumberEdit plain;
    plain.setText("45");
    plain.setCursorPosition(1);
    QTest::keyClicks(&plain, "-");
    EXPECT_EQ(plain.text(), "-45");
    EXPECT_EQ(plain.cursorPosition(), 2);
    // The second minus removes the first one. The text gets shorter in front of the caret, which
    // moves back from 2 to 1 and stays behind the 4.
    QTest::keyClicks(&plain, "-");
    EXPECT_EQ(plain.cursorPosition(), 1);

    // A sign typed over a selected number keeps the digits selected, so the
    // digits that follow replace them.
    plain.setText("45");
    plain.selectAll();
    QTest::keyClicks(&plain, "-12");
    EXPECT_EQ(plain.text(), "-12");
    plain.selectAll();
    // The text is "-12", so this minus takes the sign away and leaves "12" selected; the 3 then
    // replaces both digits. The result is "3" and not "-3".
    QTest::keyClicks(&plain, "-3");
    EXPECT_EQ(plain.text(), "3");

    // MaxIntLength lets a digit replace a selection.
    TNumberEdit limited;
    limited.SetMaxIntLength(2);
    limited.setText("12");
    // Both allowed places are taken, but the 1 is selected and about to go. The check has to leave
    // selected digits out of its count, or the 9 would be refused.
    limited.setSelection(0, 1);
    QTest::keyClicks(&limited, "9");
    EXPECT_EQ(limited.text(), "92");
}

TEST_F(NumberEditTest, Paste) {
    struct Row {
        const char* name;
        Format format;
        const char* before;
        int caret;
        int selected;  // characters selected from the caret
        const char* clip;
        const char* after;
    };
    // Pasted text is filtered before it is inserted. "1.5" behind "2.0" loses its separator
    // because the text has one already, so "15" is added and gives "2.015". A sign counts only as
    // the first character pasted at the front, and nothing goes in before an existing sign. If no
    // character is left, the selection must survive, so the filter has to run before the old text
    // is removed.
    const Row rows[] = {
        {"thousands separators dropped", kDec, "", 0, 0, "1,234.5", "1234.5"},
        {"only the characters of a number", kDec, "", 0, 0, "abc 12 x3", "123"},
        {"second separator dropped", kDec, "2.0", 3, 0, "1.5", "2.015"},
        {"a sign at the front", kDec, "3", 0, 0, "-5", "-53"},
        {"a sign not at the front", kDec, "3", 1, 0, "-5", "35"},
        {"a sign not first", kDec, "", 0, 0, "5-", "5"},
        {"nothing before a sign", kDec, "-3", 0, 0, "7", "-3"},
        {"selection replaced", kDec, "12345", 1, 2, "9", "1945"},
        {"hex digits only", kHex, "", 0, 0, "0x1F-zz", "01F"},
        {"hex drops a sign", kHexSigned, "", 0, 0, "-1F", "1F"},
        {"nothing usable leaves the selection", kDec, "12", 0, 2, "abc", "12"},
    };
    for (const Row& row : rows) {
        TNumberEdit edit;
        Apply(edit, row.format);
        edit.setText(row.before);
        if (row.selected > 0) {
            edit.setSelection(row.caret, row.selected);
        } else {
            edit.setCursorPosition(row.caret);
        }
        // The clipboard is shared by all rows, so it is filled again right before each paste.
        QGuiApplication::clipboard()->setText(row.clip);
        QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit.text(), row.after) << row.name;
    }
}

TEST_F(NumberEditTest, ContextMenuPasteGoesThroughTheFilter) {
    TNumberEdit edit;
    edit.setText("");
    edit.show();
    QGuiApplication::clipboard()->setText("x4,2y");
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), edit.mapToGlobal(QPoint(2, 2)));
    // The menu has to be opened without waiting for a choice. If the handler ran it modally,
    // sendEvent would not return and the test would hang.
    QApplication::sendEvent(&edit, &event);
    QMenu* menu = nullptr;
    // The test has no pointer to the menu, so it takes the visible QMenu among the top-level
    // windows. An invisible one left from elsewhere must not match.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* m = qobject_cast<QMenu*>(top); m != nullptr && m->isVisible()) menu = m;
    }
    ASSERT_NE(menu, nullptr);
    QAction* paste = nullptr;
    for (QAction* action : menu->actions()) {
        // The label is compared by its beginning because Qt may append the shortcut to it, and
        // through QLineEdit::tr so that a translated menu is matched too.
        if (action->text().startsWith(QLineEdit::tr("&Paste"))) paste = action;
    }
    ASSERT_NE(paste, nullptr);
    paste->trigger();
    menu->close();
    // The letters and the thousands separator are gone. QLineEdit's own paste action would have
    // inserted "x4,2y" unchanged.
    EXPECT_EQ(edit.text(), "42");
}

TEST_F(NumberEditTest, GermanSeparators) {
    UseLocale(QLocale(QLocale::German, QLocale::Germany));
    TNumberEdit edit;
    edit.SetComma(true);
    edit.SetFigure(2);
    edit.SetFixed(true);
    Type(edit, "1234,5.");  // '.' is the thousands separator here
    // The last typed '.' was refused. The dot in the text comes from grouping, and Fixed does not
    // pad to two decimals until the focus leaves.
    EXPECT_EQ(edit.text(), "1.234,5");
    EXPECT_EQ(edit.Value(), 1234.5L);
    Leave(edit);
    EXPECT_EQ(edit.text(), "1.234,50");

    TNumberEdit keypad;
    keypad.clear();
    QTest::keyClicks(&keypad, "3");
    // The period of the keypad stands for the decimal separator of the locale, so it types ','
    // here, while the '.' typed above without the keypad modifier was refused.
    QTest::keyClick(&keypad, Qt::Key_Period, Qt::KeypadModifier);
    QTest::keyClicks(&keypad, "5");
    EXPECT_EQ(keypad.text(), "3,5");
    EXPECT_EQ(keypad.Value(), 3.5L);
}

TEST_F(NumberEditTest, Limits) {
    TNumberEdit edit;
    edit.SetMax(10);
    edit.SetMin(1);
    edit.SetLimit(true);
    edit.SetValue(0);  // ZeroEnabled
    EXPECT_EQ(edit.Value(), 0);
    EXPECT_EQ(edit.text(), "0");
    edit.SetValue(20);
    EXPECT_EQ(edit.Value(), 10);
    edit.SetValue(-3);
    EXPECT_EQ(edit.Value(), 1);

    // While typing the value is clamped, the text is not; leaving rewrites it.
    Type(edit, "25");
    EXPECT_EQ(edit.text(), "25");
    EXPECT_EQ(edit.Value(), 10);
    Leave(edit);
    EXPECT_EQ(edit.text(), "10");

    // Only the bounds in LimitOptions apply.
    edit.SetLimitOptions(loMin);
    edit.SetValue(25);
    EXPECT_EQ(edit.Value(), 25);
    edit.SetValue(-25);
    EXPECT_EQ(edit.Value(), 1);

    // ZeroEnabled off moves a 0 to Min (when positive) or Max (when negative).
    edit.SetLimitOptions({loMin, loMax});
    // The 0 is set while it is still enabled, so switching ZeroEnabled off has to correct the
    // value already held. The second SetValue(0) then covers a 0 that arrives later.
    edit.SetValue(0);
    edit.SetZeroEnabled(false);
    EXPECT_EQ(edit.Value(), 1);
    edit.SetValue(0);
    EXPECT_EQ(edit.Value(), 1);

    TNumberEdit negative;
    // With the range -9 to -2 the bound nearest to 0 is Max, so the 0 moves to -2.
    negative.SetMin(-9);
    negative.SetMax(-2);
    negative.SetLimit(true);
    negative.SetValue(0);
    negative.SetZeroEnabled(false);
    EXPECT_EQ(negative.Value(), -2);
}

// The bound set last wins and drags the other one along when they would cross, which keeps Min
// from exceeding Max.
TEST_F(NumberEditTest, BoundsFollowEachOther) {
    TNumberEdit edit;
    edit.SetValue(7);
    edit.SetMax(5);  // Max below Min (0) is fine; Min follows only when needed
    EXPECT_EQ(edit.Min(), 0);
    edit.SetMin(8);  // above Max: Max rises
    EXPECT_EQ(edit.Max(), 8);
    EXPECT_EQ(edit.Value(), 7);  // no Limit: nothing clamped
    edit.SetMax(3);              // below Min: Min falls
    EXPECT_EQ(edit.Min(), 3);

    edit.SetLimit(true);  // Limit rewrites the text with the bounds
    EXPECT_EQ(edit.Value(), 3);
    // Both bounds are 3 here. Min 4 pushes Max up to 4 as well, so 4 is the only value left;
    // SetMax(2) then pulls both down to 2 in the same way.
    edit.SetMin(4);
    EXPECT_EQ(edit.Value(), 4);
    edit.SetMax(2);
    EXPECT_EQ(edit.Value(), 2);
}

TEST_F(NumberEditTest, PropertiesRewriteTheText) {
    TNumberEdit edit;
    edit.SetValue(1234.567L);
    EXPECT_EQ(edit.text(), "1234.567");
    // The default rmDown cuts the digits off, and they do not come back: at three decimals the
    // text further down is "1,234.500" and not "1,234.567".
    edit.SetFigure(1);
    EXPECT_EQ(edit.text(), "1234.5");
    edit.SetComma(true);
    EXPECT_EQ(edit.text(), "1,234.5");
    edit.SetFixed(true);
    edit.SetFigure(3);
    EXPECT_EQ(edit.text(), "1,234.500");
    // The rounding changes the value for good: 1234.5 becomes 1235 = 4 * 256 + 13 * 16 + 3, "4D3".
    // Back in decimal the number is still 1235, while Figure, Fixed and Comma have survived and
    // show "1,235.000".
    edit.SetNumberType(ntHex);
    EXPECT_EQ(edit.text(), "4D3");  // 1234.5 rounds away from zero
    EXPECT_EQ(edit.Value(), 1235);
    edit.SetNumberType(ntDecimal);
    EXPECT_EQ(edit.text(), "1,235.000");
}

TEST_F(NumberEditTest, IntegerAndTextViews) {
    struct Row {
        const char* name;
        TRoundMode round;
        long double value;
        int32_t asInteger;
        int64_t asInt64;
        const char* asText;
    };
    // Only the integer views round; AsText keeps the decimals. What does not fit stops at the
    // limit of the type instead of wrapping: 1e12 is the largest int32_t in AsInteger but exact in
    // AsInt64, and 1e30 is too large for both.
    const Row rows[] = {
        {"rmDown truncates", rmDown, 4.9L, 4, 4, "4.9"},
        {"rmRound", rmRound, 4.5L, 5, 5, "4.5"},
        {"rmRound of a negative", rmRound, -2.5L, -3, -3, "-2.5"},
        {"rmUp", rmUp, 4.01L, 5, 5, "4.01"},
        {"beyond 32 bits", rmDown, 1e12L, std::numeric_limits<int32_t>::max(), 1000000000000,
         "1000000000000"},
        {"below 32 bits", rmDown, -1e12L, std::numeric_limits<int32_t>::min(), -1000000000000,
         "-1000000000000"},
        {"beyond 64 bits", rmDown, 1e30L, std::numeric_limits<int32_t>::max(),
         std::numeric_limits<int64_t>::max(), "1000000000000000000000000000000"},
    };
    for (const Row& row : rows) {
        TNumberEdit edit;
        edit.SetRoundMode(row.round);
        edit.SetValue(row.value);
        EXPECT_EQ(edit.AsInteger(), row.asInteger) << row.name;
        EXPECT_EQ(edit.IntValue(), row.asInteger) << row.name;
        EXPECT_EQ(edit.AsInt64(), row.asInt64) << row.name;
        EXPECT_EQ(edit.AsText(), row.asText) << row.name;
    }
    TNumberEdit hex;
    hex.SetNumberType(ntHex);
    hex.SetFigure(4);
    hex.SetAsInteger(255);
    // AsText leaves out the zeros that Figure 4 adds to the visible text.
    EXPECT_EQ(hex.AsText(), "FF");
    EXPECT_EQ(hex.text(), "00FF");
}

TEST_F(NumberEditTest, ArrowKeysStep) {
    struct Row {
        const char* name;
        bool limit;
        bool wrap;
        long double start;
        Qt::Key key;
        long double result;
    };
    // A step is one increment and is then checked against the limits. From an enabled 0 the step
    // down reaches -1, which is below Min and becomes 1. With Limit off the bounds play no part,
    // so 1 goes down to 0 although Min is 1.
    const Row rows[] = {
        {"up", false, false, 10, Qt::Key_Up, 11},
        {"down", false, false, 1, Qt::Key_Down, 0},
        {"up at Max stays", true, false, 10, Qt::Key_Up, 10},
        {"up at Max wraps to Min", true, true, 10, Qt::Key_Up, 1},
        {"down at Min stays", true, false, 1, Qt::Key_Down, 1},
        {"down at Min wraps to Max", true, true, 1, Qt::Key_Down, 10},
        {"down from an enabled 0 goes to Min", true, false, 0, Qt::Key_Down, 1},
    };
    for (const Row& row : rows) {
        TNumberEdit edit;
        edit.SetAllowKeys(true);
        edit.SetMax(10);
        edit.SetMin(1);
        edit.SetLimit(row.limit);
        edit.SetWrap(row.wrap);
        // The start value comes last, when the limits already apply. The start of 0 lies below Min
        // and survives only because ZeroEnabled is on by default.
        edit.SetValue(row.start);
        QTest::keyClick(&edit, row.key);
        EXPECT_EQ(edit.Value(), row.result) << row.name;
    }

    // Wrapping needs the limit at the other end: with only one limit on,
    // the value stops at it instead of jumping to the unchecked one.
    struct OneLimit {
        const char* name;
        TLimitOptions options;
        long double start;
        Qt::Key key;
        long double result;
    };
    const OneLimit oneLimit[] = {
        {"down at Min without loMax stays", TLimitOptions(loMin), 1, Qt::Key_Down, 1},
        {"up at Max without loMin stays", TLimitOptions(loMax), 10, Qt::Key_Up, 10},
    };
    for (const OneLimit& row : oneLimit) {
        TNumberEdit edit;
        edit.SetAllowKeys(true);
        edit.SetMax(10);
        edit.SetMin(1);
        edit.SetLimit(true);
        // The options are narrowed before the start value is set, so the value and the key both
        // meet just the one limit of the row.
        edit.SetLimitOptions(row.options);
        edit.SetWrap(true);
        edit.SetValue(row.start);
        QTest::keyClick(&edit, row.key);
        EXPECT_EQ(edit.Value(), row.result) << row.name;
    }

    TNumberEdit off;  // AllowKeys off: the keys do not step
    off.SetValue(5);
    QTest::keyClick(&off, Qt::Key_Up);
    EXPECT_EQ(off.Value(), 5);
}

TEST_F(NumberEditTest, ArrowKeyEventMayChangeTheNewValue) {
    TNumberEdit edit;
    edit.SetAllowKeys(true);
    edit.SetIncrement(0.5L);
    edit.SetValue(2);
    std::optional<TArrowKeyDirection> seen;
    long double offered = 0;
    edit.OnArrowKeyChange = [&](TNumberEdit& sender, TArrowKeyDirection direction,
                                long double& newValue) {
        EXPECT_EQ(&sender, &edit);
        seen = direction;
        offered = newValue;
        // The handler gets the new value by reference, already stepped: 2 - 0.5 = 1.5. What it
        // leaves there is what the edit takes, so 42 wins.
        newValue = 42;
    };
    QTest::keyClick(&edit, Qt::Key_Down);
    EXPECT_EQ(seen, adDown);
    EXPECT_EQ(offered, 1.5L);
    EXPECT_EQ(edit.Value(), 42);
    EXPECT_EQ(edit.text(), "42");

    // The step starts from what is being typed.
    edit.OnArrowKeyChange = nullptr;
    // The edit is not left before the key, so the 7 has only been typed. The step must read it
    // from the text: 7 + 0.5 = 7.5.
    Type(edit, "7");
    QTest::keyClick(&edit, Qt::Key_Up);
    EXPECT_EQ(edit.Value(), 7.5L);
}

TEST_F(NumberEditTest, UpdownArrowKeysAskOnUDClick) {
    TUpdownNumberEdit edit;
    edit.SetMax(10);
    edit.SetLimit(true);
    edit.SetValue(10);
    QList<bool> allowed;
    bool veto = false;
    edit.OnUDClick = [&](TUpdownNumberEdit&, bool& allowChange, long double, TArrowKeyDirection) {
        // The flag comes in telling whether the step would change anything. At Max the step from
        // 10 ends at 10 again, so the handler is still called but with false.
        allowed.append(allowChange);
        if (veto) allowChange = false;
    };
    QTest::keyClick(&edit, Qt::Key_Up);  // stays at Max: no change offered
    QTest::keyClick(&edit, Qt::Key_Down);
    EXPECT_EQ(allowed, (QList<bool>{false, true}));
    EXPECT_EQ(edit.Value(), 9);
    veto = true;
    QTest::keyClick(&edit, Qt::Key_Down);
    EXPECT_EQ(edit.Value(), 9);

    // With the button hidden the arrow keys call OnArrowKeyChange instead.
    edit.SetVisibleUpdown(false);
    int arrowEvents = 0;
    edit.OnArrowKeyChange = [&](TNumberEdit&, TArrowKeyDirection, long double&) { ++arrowEvents; };
    // The veto is still on. The step to 8 therefore shows as well that OnUDClick is no longer
    // asked once the button is hidden.
    QTest::keyClick(&edit, Qt::Key_Down);
    EXPECT_EQ(arrowEvents, 1);
    EXPECT_EQ(edit.Value(), 8);
}

TEST_F(NumberEditTest, UpdownButton) {
    QWidget form;
    // Something else must hold the focus first, or the check that a click on the button brings it
    // to the edit would prove nothing.
    auto* other = new QPushButton("other", &form);
    auto* edit = new TUpdownNumberEdit(&form);
    edit->move(0, 40);
    edit->SetMax(10);
    edit->SetMin(1);
    edit->SetLimit(true);
    edit->SetWrap(true);  // the button never wraps
    edit->SetValue(9);
    int changed = 0;
    edit->OnUDChanged = [&](TUpdownNumberEdit& sender) {
        EXPECT_EQ(&sender, edit);
        ++changed;
    };
    form.show();
    form.activateWindow();
    // A widget has the focus only while its window is active, so the test cannot go on before the
    // window system has activated the form.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    other->setFocus();

    QToolButton* up = edit->Updown()->UpButton();
    QToolButton* down = edit->Updown()->DownButton();
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->Value(), 10);
    EXPECT_TRUE(edit->isModified());
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(edit->Value(), 10);
    // The second click left the value at 10 and was counted all the same: OnUDChanged reports
    // clicks, not differences.
    EXPECT_EQ(changed, 2);

    // From 10 the three clicks give 6, 2 and then -2, which the limit raises to 1.
    edit->SetIncrement(4);  // the button's step follows
    EXPECT_EQ(edit->Updown()->Increment(), 4);
    QTest::mouseClick(down, Qt::LeftButton);
    EXPECT_EQ(edit->Value(), 6);
    QTest::mouseClick(down, Qt::LeftButton);
    EXPECT_EQ(edit->Value(), 2);
    QTest::mouseClick(down, Qt::LeftButton);
    EXPECT_EQ(edit->Value(), 1);  // stops at Min

    edit->OnUDClick = [](TUpdownNumberEdit&, bool& allowChange, long double newValue,
                         TArrowKeyDirection direction) {
        EXPECT_TRUE(allowChange);
        EXPECT_EQ(direction, adUp);
        // The offered value is 1 + 4. It is refused, so the edit stays at 1 and OnUDChanged is not
        // called.
        EXPECT_EQ(newValue, 5);
        allowChange = false;
    };
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(edit->Value(), 1);
    // Without this the handler would veto the next click too, and the check of the read-only edit
    // would pass for the wrong reason.
    edit->OnUDClick = nullptr;

    edit->setReadOnly(true);
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(edit->Value(), 1);
    // Two clicks up and three down. The vetoed click and the one on the read-only edit add
    // nothing.
    EXPECT_EQ(changed, 5);
}

TEST_F(NumberEditTest, UpdownSitsInsideTheRightEdge) {
    TUpdownNumberEdit edit;
    edit.resize(100, 21);
    // Qt holds back the resize event of a hidden widget until it is shown, so the geometry is read
    // only after this.
    edit.show();
    // The width comes from the style in use, so the checks below are relative to it and hold
    // whatever its scroll bars measure.
    const int extent = edit.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &edit);
    const QRect button = edit.Updown()->geometry();
    EXPECT_EQ(button.width(), extent);
    EXPECT_LE(button.right(), edit.width() - 1);
    EXPECT_GE(button.right(), edit.width() - 3);  // at most the frame from the edge
    EXPECT_EQ(edit.textMargins().right(), extent + 2);

    edit.SetOrientation(Qt::Horizontal);
    EXPECT_EQ(edit.Updown()->width(), extent + 10);
    // The margin keeps 2 pixels more than the button takes, so the text does not run under it:
    // extent + 10 + 2 for the horizontal one.
    EXPECT_EQ(edit.textMargins().right(), extent + 12);

    edit.resize(160, 30);
    // The edit grew by 100 to 160, so the right edge of the button must move by the same 60
    // although the orientation has changed since it was measured.
    EXPECT_EQ(edit.Updown()->geometry().right(), button.right() + 60);

    edit.SetVisibleUpdown(false);
    EXPECT_TRUE(edit.Updown()->isHidden());
    EXPECT_EQ(edit.textMargins().right(), 0);

    edit.setEnabled(false);
    EXPECT_FALSE(edit.Updown()->UpButton()->isEnabled());
}

TEST_F(NumberEditTest, ReturnClicksTheDefaultButton) {
    QDialog form;
    auto* page = new QWidget(&form);
    // The edit sits on a page inside the dialog, so the default button is a child of neither the
    // edit nor its parent.
    auto* edit = new TUpdownNumberEdit(page);
    auto* ok = new QPushButton("OK", &form);
    ok->setDefault(true);
    QSignalSpy clicks(ok, &QPushButton::clicked);
    form.show();

    Type(*edit, "12");
    QTest::keyClick(edit, Qt::Key_Return);
    // Exactly one click: QDialog presses its default button itself when a Return reaches it, so an
    // edit that clicked and also passed the key on would give two.
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(edit->Value(), 12);

    ok->setEnabled(false);  // a disabled default button is not clicked
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(NumberEditTest, EnteringSelectsLeavingSetsModified) {
    TNumberEdit edit;
    edit.SetValue(123);
    Enter(edit);
    EXPECT_EQ(edit.selectedText(), "123");

    edit.SetAutoSelect(false);
    Leave(edit);
    Enter(edit);
    EXPECT_FALSE(edit.hasSelectedText());
    EXPECT_EQ(edit.cursorPosition(), 3);
    Leave(edit);
    // Neither SetValue nor entering and leaving counts as a change by the user.
    EXPECT_FALSE(edit.isModified());  // nothing typed

    Enter(edit);
    // With AutoSelect off, entering puts the caret at the end and selects nothing, so the 4 is
    // appended instead of replacing the 123.
    QTest::keyClicks(&edit, "4");
    Leave(edit);
    EXPECT_TRUE(edit.isModified());
    EXPECT_EQ(edit.text(), "1234");

    // A menu taking the focus is no leaving: the text is not rewritten.
    edit.SetFigure(1);
    edit.SetFixed(true);
    Enter(edit);
    edit.end(false);
    // The text is "1234.0" by now, and Figure 1 does not stop a second decimal while typing.
    // "1234.05" stays through the popup; the real leaving applies rmDown and cuts the 5 again.
    QTest::keyClicks(&edit, "5");
    QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(&edit, &popup);
    EXPECT_EQ(edit.text(), "1234.05");
    Leave(edit);
    EXPECT_EQ(edit.text(), "1234.0");
}
