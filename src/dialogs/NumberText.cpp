#include "dialogs/NumberText.h"

#include <QLocale>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/CNumber.h"

namespace {

NumberSeparators SeparatorsOf(const QLocale& locale) {
    // A locale whose separators are longer than one character (none of the
    // common ones) falls back to the C locale's.
    const QString decimal = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    return {decimal.size() == 1 ? decimal.front() : QLatin1Char('.'),
            group.size() == 1 ? group.front() : QLatin1Char(',')};
}

NumberSeparators& Separators() {
    static NumberSeparators separators = SeparatorsOf(QLocale());
    return separators;
}

int HexDigitValue(QChar c) {
    if (IsDigit(c)) return c.unicode() - '0';
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F')) return c.unicode() - 'A' + 10;
    if (c >= QLatin1Char('a') && c <= QLatin1Char('f')) return c.unicode() - 'a' + 10;
    return -1;
}

// Adds 1 to the last digit of text, carrying to the left over the separator;
// a carry out of the first digit puts a 1 in front of it (after a sign).
QString IncrementLastDigit(QString text) {
    int i = static_cast<int>(text.size()) - 1;
    for (; i >= 0; --i) {
        if (!IsDigit(text[i])) {
            if (IsSign(text[i])) break;
            continue;  // the decimal separator
        }
        if (text[i] != QLatin1Char('9')) {
            text[i] = QChar(text[i].unicode() + 1);
            return text;
        }
        text[i] = QLatin1Char('0');
    }
    text.insert(i + 1, QLatin1Char('1'));
    return text;
}

}  // namespace

const NumberSeparators& NumberSeparators::Current() { return Separators(); }

void NumberSeparators::TakeLocale() { Separators() = SeparatorsOf(QLocale()); }

long double FiniteValue(long double value) {
    if (std::isnan(value)) return 0;
    if (std::isinf(value)) return value > 0 ? LDBL_MAX : -LDBL_MAX;
    return value;
}

long double NumberText::HexMin(bool validMinus) {
    return validMinus ? static_cast<long double>(std::numeric_limits<int64_t>::min()) : 0;
}

long double NumberText::HexMax(bool validMinus) {
    return validMinus ? static_cast<long double>(std::numeric_limits<int64_t>::max())
                      : static_cast<long double>(std::numeric_limits<uint32_t>::max());
}

QString NumberText::Cleaned(const QString& text) const {
    QString cleaned;
    cleaned.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() < 32 || c == Separators.thousands) continue;
        cleaned.append(c);
    }
    return cleaned;
}

long double NumberText::ParseText(const QString& text) const {
    const QString cleaned = Cleaned(text).trimmed();
    if (cleaned.isEmpty() || cleaned == QLatin1String("-") || cleaned == QLatin1String("+"))
        return 0;

    int i = 0;
    bool negative = false;
    if (IsSign(cleaned[0])) {
        negative = cleaned[0] == QLatin1Char('-');
        ++i;
    }

    if (NumberType == ntHex) {
        constexpr uint64_t kSaturated = std::numeric_limits<uint64_t>::max();
        uint64_t magnitude = 0;
        for (; i < cleaned.size(); ++i) {
            const int digit = HexDigitValue(cleaned[i]);
            if (digit < 0) break;
            magnitude = magnitude > (kSaturated - digit) / 16 ? kSaturated : magnitude * 16 + digit;
        }
        long double value = static_cast<long double>(magnitude);
        if (negative) value = -value;
        return std::clamp(value, HexMin(ValidMinus), HexMax(ValidMinus));
    }

    // The longest leading part of the form [sign]digits[.digits][e[sign]digits],
    // written for the C library with '.' as its point.
    std::string number = negative ? "-" : "";
    bool anyDigit = false;
    for (; i < cleaned.size() && IsDigit(cleaned[i]); ++i, anyDigit = true)
        number += static_cast<char>(cleaned[i].unicode());
    if (i < cleaned.size() && cleaned[i] == Separators.decimal) {
        number += '.';
        for (++i; i < cleaned.size() && IsDigit(cleaned[i]); ++i, anyDigit = true)
            number += static_cast<char>(cleaned[i].unicode());
    }
    if (!anyDigit) return 0;
    if (i < cleaned.size() && (cleaned[i] == QLatin1Char('e') || cleaned[i] == QLatin1Char('E'))) {
        std::string exponent = "e";
        int j = i + 1;
        if (j < cleaned.size() && IsSign(cleaned[j]))
            exponent += static_cast<char>(cleaned[j++].unicode());
        const int firstExponentDigit = j;
        for (; j < cleaned.size() && IsDigit(cleaned[j]); ++j)
            exponent += static_cast<char>(cleaned[j].unicode());
        if (j > firstExponentDigit) number += exponent;
    }
    return FiniteValue(CLocaleStrtold(number.c_str(), nullptr));
}

QString NumberText::RoundToFigure(const QString& text, int figure) const {
    const QString cleaned = Cleaned(text);
    const auto point = cleaned.indexOf(Separators.decimal);
    if (figure < 0 || point < 0 || cleaned.size() - point - 1 <= figure) return cleaned;

    const QString kept = cleaned.left(point + 1 + figure);
    const QString dropped = cleaned.mid(point + 1 + figure);
    bool roundUp = false;
    switch (RoundMode) {
        case rmDown:
            break;
        case rmRound:
            roundUp = dropped[0] >= QLatin1Char('5') && dropped[0] <= QLatin1Char('9');
            break;
        case rmUp:
            for (const QChar c : dropped)
                roundUp = roundUp || (IsDigit(c) && c != QLatin1Char('0'));
            break;
    }
    return roundUp ? IncrementLastDigit(kept) : kept;
}

QString NumberText::PlainText(long double value) const {
    if (value == 0 || !std::isfinite(value)) return QStringLiteral("0");
    // "d.dddde+x": the digits and the exponent are read back; the point is
    // whatever LC_NUMERIC makes it and is not used.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*Le", kSignificantDigits - 1, value);
    QString digits;
    const char* p = buffer;
    for (; *p != '\0' && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9') digits += QLatin1Char(*p);
    }
    const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0'))) digits.chop(1);

    const int integerDigits = exponent + 1;
    QString text = value < 0 ? QStringLiteral("-") : QString();
    if (integerDigits <= 0) {
        text += QLatin1Char('0') + QString(Separators.decimal) +
                QString(-integerDigits, QLatin1Char('0')) + digits;
    } else if (integerDigits >= digits.size()) {
        text += digits + QString(integerDigits - digits.size(), QLatin1Char('0'));
    } else {
        text += digits.left(integerDigits) + Separators.decimal + digits.mid(integerDigits);
    }
    return text;
}

QString NumberText::HexText(long double value, int minDigits) const {
    const long double limited =
        std::clamp(std::round(FiniteValue(value)), HexMin(ValidMinus), HexMax(ValidMinus));
    const bool negative = limited < 0;
    // -2^63 has no positive int64; its magnitude still fits 64 unsigned bits.
    const uint64_t magnitude =
        negative ? static_cast<uint64_t>(-(limited + 1)) + 1 : static_cast<uint64_t>(limited);
    QString digits = QString::number(magnitude, 16).toUpper();
    if (digits.size() < minDigits) digits.prepend(QString(minDigits - digits.size(), '0'));
    return negative ? QLatin1Char('-') + digits : digits;
}

QString NumberText::GroupThousands(const QString& text) const {
    const QString cleaned = Cleaned(text);
    const int start = !cleaned.isEmpty() && IsSign(cleaned[0]) ? 1 : 0;
    int end = static_cast<int>(cleaned.indexOf(Separators.decimal));
    if (end < 0) end = static_cast<int>(cleaned.size());
    const QString integer = cleaned.mid(start, end - start);
    QString grouped;
    for (int i = 0; i < integer.size(); ++i) {
        if (i > 0 && (integer.size() - i) % 3 == 0) grouped += Separators.thousands;
        grouped += integer[i];
    }
    return cleaned.left(start) + grouped + cleaned.mid(end);
}

QString NumberText::FormatValue(long double value, const QString& previousText) const {
    QString text;
    if (NumberType == ntHex) {
        text = HexText(value, std::max(Figure, 1));
    } else {
        text = RoundToFigure(PlainText(value), Figure);
        if (Comma) text = GroupThousands(text);
        if (Fixed && Figure >= 0) {
            const auto point = text.indexOf(Separators.decimal);
            const int decimals = point < 0 ? 0 : static_cast<int>(text.size() - point - 1);
            if (point < 0 && Figure > 0) text += Separators.decimal;
            if (decimals < Figure) text += QString(Figure - decimals, QLatin1Char('0'));
            if (point >= 0) text.truncate(point + (Figure > 0 ? 1 + Figure : 0));
        }
        if (previousText.startsWith(QLatin1Char('+')) && !text.startsWith(QLatin1Char('-')))
            text.prepend(QLatin1Char('+'));
        if (text.endsWith(Separators.decimal)) text.chop(1);
    }
    if (ParseText(text) == 0) {
        // "-0.00" after rounding a small negative value is shown as 0.
        if (text.startsWith(QLatin1Char('-'))) text.remove(0, 1);
        if (!ZeroVisible) text.clear();
    }
    return text;
}
