#include "dialogs/TNumberEdit.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool IsHexDigit(QChar c) {
    return IsDigit(c) || (c >= QLatin1Char('A') && c <= QLatin1Char('F')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
}

template <typename Int>
Int ClampedTo(long double value) {
    constexpr auto kMin = static_cast<long double>(std::numeric_limits<Int>::min());
    // Int's maximum is 2^n - 1; as long double that stays exact for 32 and 64 bits.
    constexpr auto kMax = static_cast<long double>(std::numeric_limits<Int>::max());
    if (std::isnan(value)) return 0;
    if (value <= kMin) return std::numeric_limits<Int>::min();
    if (value >= kMax) return std::numeric_limits<Int>::max();
    return static_cast<Int>(value);
}

}  // namespace

TNumberEdit::TNumberEdit(QWidget* parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Numbers need no input method; dropped text would pass by the filter.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setAcceptDrops(false);
    FChangeSave = true;
    setText(QStringLiteral("0"));
    FChangeSave = false;
    connect(this, &QLineEdit::textChanged, this, &TNumberEdit::TextChanged);
}

// --- the value and its text ---

long double TNumberEdit::Clamped(long double value) const {
    if (FLimitOptions.testFlag(loMin) && value < FMin) value = FMin;
    if (FLimitOptions.testFlag(loMax) && value > FMax) value = FMax;
    return value;
}

long double TNumberEdit::LimitedValue(long double value) const {
    if (!FLimit || (value == 0 && FZeroEnabled)) return value;
    return Clamped(value);
}

void TNumberEdit::SetValue(long double value) {
    FValue = LimitedValue(FiniteValue(value));
    RewriteText();
}

QString TNumberEdit::FormattedText() const {
    return format_.FormatValue(LimitedValue(FValue), text());
}

void TNumberEdit::RewriteText() {
    const QString formatted = FormattedText();
    if (formatted != text()) {
        FChangeSave = true;
        setText(formatted);
        FChangeSave = false;
    }
    FValue = format_.ParseText(formatted);
}

void TNumberEdit::TextChanged() {
    if (FChangeSave) return;
    if (format_.Comma && format_.NumberType == ntDecimal) {
        const QString typed = text();
        const QString grouped = format_.GroupThousands(typed);
        if (grouped != typed) {
            // The caret stays after the same digit.
            const QChar separator = format_.Separators.thousands;
            int before = 0;
            for (int i = 0; i < cursorPosition() && i < typed.size(); ++i) {
                if (typed[i] != separator) ++before;
            }
            int caret = 0;
            for (; caret < grouped.size() && before > 0; ++caret) {
                if (grouped[caret] != separator) --before;
            }
            FChangeSave = true;
            setText(grouped);
            setCursorPosition(caret);
            FChangeSave = false;
        }
    }
    FValue = LimitedValue(format_.ParseText(format_.RoundToFigure(text(), format_.Figure)));
}

void TNumberEdit::SetNumberType(TNumberType type) {
    if (format_.NumberType == type) return;
    format_.NumberType = type;
    RewriteText();
}

void TNumberEdit::SetFigure(int figure) {
    if (format_.Figure == figure) return;
    format_.Figure = figure;
    RewriteText();
}

void TNumberEdit::SetFixed(bool fixed) {
    if (format_.Fixed == fixed) return;
    format_.Fixed = fixed;
    RewriteText();
}

void TNumberEdit::SetComma(bool comma) {
    if (format_.Comma == comma) return;
    format_.Comma = comma;
    RewriteText();
}

void TNumberEdit::SetLimit(bool limit) {
    if (FLimit == limit) return;
    FLimit = limit;
    RewriteText();
}

void TNumberEdit::SetLimitOptions(TLimitOptions options) {
    if (FLimitOptions == options) return;
    FLimitOptions = options;
    RewriteText();
}

void TNumberEdit::SetZeroVisible(bool visible) {
    if (format_.ZeroVisible == visible) return;
    format_.ZeroVisible = visible;
    RewriteText();
}

void TNumberEdit::SetMin(long double min) {
    FMin = FiniteValue(min);
    if (FMin > FMax) FMax = FMin;
    if (FLimit && FLimitOptions.testFlag(loMin)) SetValue(FValue);
}

void TNumberEdit::SetMax(long double max) {
    FMax = FiniteValue(max);
    if (FMax < FMin) FMin = FMax;
    if (FLimit && FLimitOptions.testFlag(loMax)) SetValue(FValue);
}

void TNumberEdit::SetIncrement(long double increment) { FIncrement = FiniteValue(increment); }

void TNumberEdit::SetZeroEnabled(bool enabled) {
    if (FZeroEnabled == enabled) return;
    FZeroEnabled = enabled;
    if (enabled || FValue != 0 || !FLimit) return;
    if (FMin > 0) {
        SetValue(FMin);
    } else if (FMax < 0) {
        SetValue(FMax);
    }
}

long double TNumberEdit::RoundedToInteger() const {
    NumberText decimal = format_;
    decimal.NumberType = ntDecimal;
    return decimal.ParseText(decimal.RoundToFigure(decimal.PlainText(FValue), 0));
}

int32_t TNumberEdit::AsInteger() const { return ClampedTo<int32_t>(RoundedToInteger()); }

int64_t TNumberEdit::AsInt64() const { return ClampedTo<int64_t>(RoundedToInteger()); }

QString TNumberEdit::AsText() const {
    return format_.NumberType == ntHex ? format_.HexText(FValue, 1) : format_.PlainText(FValue);
}

// --- stepping ---

void TNumberEdit::StepValue(TArrowKeyDirection direction) {
    if (isReadOnly()) return;
    long double next = FiniteValue(direction == adUp ? FValue + FIncrement : FValue - FIncrement);
    if (FLimit) {
        if (FLimitOptions.testFlag(loMin) && next < FMin) {
            next = FWrap && FLimitOptions.testFlag(loMax) ? FMax : FMin;
        } else if (FLimitOptions.testFlag(loMax) && next > FMax) {
            next = FWrap && FLimitOptions.testFlag(loMin) ? FMin : FMax;
        }
    }
    if (!ConfirmStep(direction, next)) return;
    SetValue(next);
}

bool TNumberEdit::ConfirmStep(TArrowKeyDirection direction, long double& newValue) {
    if (OnArrowKeyChange) OnArrowKeyChange(*this, direction, newValue);
    return true;
}

// --- typing ---

void TNumberEdit::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (FAllowKeys && (key == Qt::Key_Up || key == Qt::Key_Down) &&
        !(event->modifiers() & Qt::AltModifier)) {
        StepValue(key == Qt::Key_Up ? adUp : adDown);
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        Paste();
        event->accept();
        return;
    }
    const QString typed = event->text();
    if (!typed.isEmpty()) FKeyin = true;
    // Control keys, editing keys and every Ctrl combination pass.
    if ((event->modifiers() & Qt::ControlModifier) || typed.isEmpty() || typed[0].unicode() < 32 ||
        typed[0].unicode() == 127 || isReadOnly()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    for (QChar c : typed) {
        // The keypad's point is the decimal separator whatever the locale.
        if ((event->modifiers() & Qt::KeypadModifier) &&
            (c == QLatin1Char('.') || c == QLatin1Char(',')) && format_.NumberType == ntDecimal)
            c = format_.Separators.decimal;
        TypeChar(c);
    }
    event->accept();
}

bool TNumberEdit::TypeChar(QChar c) {
    const bool hex = format_.NumberType == ntHex;
    const QChar point = format_.Separators.decimal;
    if (c == QLatin1Char('-')) {
        if (hex && !format_.ValidMinus) return false;
        SetSign(c);
        return true;
    }
    if (c == QLatin1Char('+')) {
        if (hex && !text().startsWith(QLatin1Char('-'))) return false;
        SetSign(c);
        return true;
    }
    if (!hex && c == point) {
        // A second separator is refused; one inside the selection is replaced.
        QString rest = text();
        if (hasSelectedText()) rest.remove(selectionStart(), selectedText().size());
        if (rest.contains(point)) return false;
        insert(QString(c));
        return true;
    }
    if (!(hex ? IsHexDigit(c) : IsDigit(c))) return false;
    if (FMaxIntLength > 0 && !hasSelectedText()) {
        const QString current = text();
        const auto pointAt = hex ? -1 : current.indexOf(point);
        if (pointAt < 0 || cursorPosition() <= pointAt) {
            const auto end = pointAt < 0 ? current.size() : pointAt;
            int digits = 0;
            for (qsizetype i = 0; i < end; ++i) {
                if (hex ? IsHexDigit(current[i]) : IsDigit(current[i])) ++digits;
            }
            if (digits >= FMaxIntLength) return false;
        }
    }
    insert(QString(c));
    return true;
}

// '-' adds or removes a leading '-'; '+' turns a leading '-' into '+', or
// adds or removes a leading '+'. The caret and a selection keep their place
// in the digits, so a sign typed over a selected number leaves the digits
// selected for the keys that follow.
void TNumberEdit::SetSign(QChar sign) {
    QString current = text();
    const bool selection = hasSelectedText();
    int start = selection ? static_cast<int>(selectionStart()) : cursorPosition();
    int length = selection ? static_cast<int>(selectedText().size()) : 0;
    const QChar lead = current.isEmpty() ? QChar() : current[0];
    const QChar other = sign == QLatin1Char('-') ? QLatin1Char('+') : QLatin1Char('-');
    int shift = 0;
    if (lead == sign) {
        current.remove(0, 1);
        shift = -1;
    } else if (lead == other) {
        current[0] = sign;
    } else {
        current.prepend(sign);
        shift = 1;
    }
    start += shift;
    if (start < 0) {  // the removed sign was selected
        length = std::max(length + start, 0);
        start = 0;
    }
    setText(current);
    if (length > 0) {
        setSelection(start, length);
    } else {
        setCursorPosition(start);
    }
}

void TNumberEdit::Paste(QClipboard::Mode mode) {
    if (isReadOnly()) return;
    const QString clip = QGuiApplication::clipboard()->text(mode);
    if (clip.isEmpty()) return;

    QString rest = text();
    qsizetype at = cursorPosition();
    if (hasSelectedText()) {
        at = selectionStart();
        rest.remove(at, selectedText().size());
    }
    // Digits in front of a sign would make no number.
    for (qsizetype i = at; i < rest.size(); ++i) {
        if (IsSign(rest[i])) return;
    }
    const bool hex = format_.NumberType == ntHex;
    const QChar point = format_.Separators.decimal;
    bool hasPoint = rest.contains(point);
    QString taken;
    for (const QChar c : clip) {
        if (hex) {
            if (IsHexDigit(c)) taken += c;
        } else if (IsDigit(c)) {
            taken += c;
        } else if (c == point) {
            if (!hasPoint) taken += c;
            hasPoint = true;
        } else if (IsSign(c)) {
            // Only as the first character, pasted at the front of the text.
            if (taken.isEmpty() && at == 0) taken += c;
        }
    }
    if (taken.isEmpty()) return;
    FKeyin = true;
    insert(taken);
}

void TNumberEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu();
    // The standard menu's paste action, by its name or, where Qt gives it
    // none, by the caption Qt gives it.
    for (QAction* action : menu->actions()) {
        if (action->objectName() != QLatin1String("edit-paste") &&
            !action->text().startsWith(QLineEdit::tr("&Paste")))
            continue;
        disconnect(action, &QAction::triggered, nullptr, nullptr);
        connect(action, &QAction::triggered, this, [this] { Paste(); });
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TNumberEdit::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        deselect();
        Paste(QClipboard::Selection);
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

// --- focus ---

namespace {

// Focus that comes back from a menu or another window is no entering or
// leaving of the edit.
bool IsPassingFocus(Qt::FocusReason reason) {
    return reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason;
}

}  // namespace

void TNumberEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (IsPassingFocus(event->reason())) return;
    FKeyin = false;
    // A click places the caret itself.
    if (event->reason() == Qt::MouseFocusReason) return;
    if (autoSelect_) {
        selectAll();
    } else {
        end(false);
    }
}

void TNumberEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (IsPassingFocus(event->reason())) return;
    RewriteText();
    setModified(FKeyin);
}
