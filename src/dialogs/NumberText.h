#pragma once

#include <QChar>
#include <QString>

// The number types, rounding modes and text rules of the numeric edit
// controls (TNumberEdit, TUpdownNumberEdit). The text side lives here, apart
// from the widget, so each rule can be checked on its own.

enum TNumberType { ntDecimal, ntHex };

// The characters of a decimal number's text: digits 0 to 9 and a sign.
inline bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
inline bool IsSign(QChar c) { return c == QLatin1Char('-') || c == QLatin1Char('+'); }
enum TRoundMode { rmDown, rmRound, rmUp };

// The decimal and thousands separators of the user's locale. They are taken
// once, at the first use; TakeLocale() reads the default locale again (a
// program that changes QLocale::setDefault, or a test, calls it).
struct NumberSeparators {
    QChar decimal;
    QChar thousands;

    static const NumberSeparators& Current();
    static void TakeLocale();
};

// How a value is written and read back. All texts use the locale's
// separators as given.
class NumberText {
  public:
    // Significant digits of a value's plain text, as the general float
    // format writes an extended. A single-precision setting shows its noise
    // ("13.5600004196167") unless Figure rounds it away.
    static constexpr int kSignificantDigits = 15;

    TNumberType NumberType = ntDecimal;
    int Figure = -1;  // decimals kept; negative = no rounding
    bool Fixed = false;
    bool Comma = false;
    TRoundMode RoundMode = rmDown;
    bool ValidMinus = false;  // hexadecimal values may be negative
    bool ZeroVisible = true;
    NumberSeparators Separators = NumberSeparators::Current();

    // The number a text reads as. Empty, "-" and "+" read as 0. Decimal:
    // thousands separators and control characters are ignored; a text that
    // is not wholly a number reads as its leading number (0 when it has
    // none). Hexadecimal: 0..FFFFFFFF, with ValidMinus a signed 64-bit value;
    // more digits than that saturate. The result is always finite: a decimal
    // beyond the extended range reads as the largest extended value.
    long double ParseText(const QString& text) const;

    // The text with its surplus decimals removed by RoundMode: rmDown drops
    // them, rmRound rounds up when the first dropped digit is 5 or more, rmUp
    // when any dropped digit is not 0. Rounding up carries through the kept
    // decimals into the integer part ("9.996", 2, rmRound -> "10.00"). With a
    // negative figure, or no more decimals than figure, the text is returned
    // cleaned but unrounded. Figure 0 leaves a trailing separator ("3.").
    QString RoundToFigure(const QString& text, int figure) const;

    // The value's decimal text without exponent: at most kSignificantDigits
    // significant digits, no trailing zeros after the separator.
    QString PlainText(long double value) const;

    // The value as a hexadecimal integer (rounded half away from zero,
    // clamped to the range ParseText reads), upper case, at least minDigits.
    QString HexText(long double value, int minDigits) const;

    // The text the control shows for a value already limited by its owner.
    // previousText is the text shown so far: a '+' that led it stays in front.
    // A result that reads as 0 loses a '-' sign, and is empty when
    // ZeroVisible is off.
    QString FormatValue(long double value, const QString& previousText) const;

    // The integer part regrouped with the thousands separator ("#,##0"),
    // a leading sign and the decimals kept as they are.
    QString GroupThousands(const QString& text) const;

    // The text without thousands separators and characters below 32.
    QString Cleaned(const QString& text) const;

    // Range of the hexadecimal values.
    static long double HexMin(bool validMinus);
    static long double HexMax(bool validMinus);
};

// An extended value made finite: NaN gives 0, infinities the largest finite
// value of their sign.
long double FiniteValue(long double value);
