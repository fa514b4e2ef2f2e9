#pragma once

#include <QClipboard>
#include <QFlags>
#include <QLineEdit>
#include <cstdint>
#include <functional>

#include "dialogs/NumberText.h"

// Which bounds of a limited numeric edit apply.
enum TLimitOption { loMax = 0x1, loMin = 0x2 };
Q_DECLARE_FLAGS(TLimitOptions, TLimitOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TLimitOptions)

// The direction of a step (arrow key or up/down button).
enum TArrowKeyDirection { adNone, adUp, adDown };

class TNumberEdit;

// Called before an arrow-key step is applied; the handler may change
// newValue. The events are single handlers set by the owner, as the form's
// event properties are: a plain std::function, so the out parameters have
// exactly one writer.
using TArrowKeyEvent =
    std::function<void(TNumberEdit& sender, TArrowKeyDirection direction, long double& newValue)>;

// A single-line edit whose text is always a number. The value is an extended
// (long double) number; the text follows the value and the value follows
// what is typed. Typing is filtered to what the number type allows, signs
// are set at the front whatever the caret position, pasting keeps only the
// characters of a number, and leaving the edit rewrites the text in the
// control's format. Up and Down step the value when AllowKeys is on.
class TNumberEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit TNumberEdit(QWidget* parent = nullptr);

    // The number. Setting it clamps it with Limit (a 0 stays when
    // ZeroEnabled) and rewrites the text; the value then becomes what the
    // text reads as (rounded by Figure). NaN is stored as 0 and infinities
    // as the largest extended value.
    long double Value() const { return FValue; }
    void SetValue(long double value);

    TNumberType NumberType() const { return format_.NumberType; }
    void SetNumberType(TNumberType type);
    // Decimals kept, negative = no rounding; in hexadecimal, the least digits.
    int Figure() const { return format_.Figure; }
    void SetFigure(int figure);
    // Always show exactly Figure decimals.
    bool Fixed() const { return format_.Fixed; }
    void SetFixed(bool fixed);
    // Group the integer part with the locale's thousands separator.
    bool Comma() const { return format_.Comma; }
    void SetComma(bool comma);
    TRoundMode RoundMode() const { return format_.RoundMode; }
    void SetRoundMode(TRoundMode mode) { format_.RoundMode = mode; }

    bool Limit() const { return FLimit; }
    void SetLimit(bool limit);
    TLimitOptions LimitOptions() const { return FLimitOptions; }
    void SetLimitOptions(TLimitOptions options);
    // Setting Min above Max raises Max to it, setting Max below Min lowers Min.
    long double Min() const { return FMin; }
    void SetMin(long double min);
    long double Max() const { return FMax; }
    void SetMax(long double max);
    // A step past one bound jumps to the other (arrow keys only).
    bool Wrap() const { return FWrap; }
    void SetWrap(bool wrap) { FWrap = wrap; }
    long double Increment() const { return FIncrement; }
    virtual void SetIncrement(long double increment);

    bool ValidMinus() const { return format_.ValidMinus; }
    void SetValidMinus(bool validMinus) { format_.ValidMinus = validMinus; }
    // 0 is accepted even outside the bounds.
    bool ZeroEnabled() const { return FZeroEnabled; }
    void SetZeroEnabled(bool enabled);
    // When off, a zero value shows as an empty text.
    bool ZeroVisible() const { return format_.ZeroVisible; }
    void SetZeroVisible(bool visible);
    // Most digits before the decimal separator that typing accepts (0 = any).
    int MaxIntLength() const { return FMaxIntLength; }
    void SetMaxIntLength(int length) { FMaxIntLength = length; }
    // Up and Down step the value by Increment.
    bool AllowKeys() const { return FAllowKeys; }
    void SetAllowKeys(bool allow) { FAllowKeys = allow; }
    // Entering the edit by keyboard selects all; otherwise the caret goes to the end.
    bool AutoSelect() const { return autoSelect_; }
    void SetAutoSelect(bool autoSelect) { autoSelect_ = autoSelect; }

    // The value rounded to 0 decimals by RoundMode, clamped to 32 bits.
    int32_t AsInteger() const;
    void SetAsInteger(int32_t value) { SetValue(value); }
    // The same clamped to 64 bits.
    int64_t AsInt64() const;
    void SetAsInt64(int64_t value) { SetValue(static_cast<long double>(value)); }
    int32_t IntValue() const { return AsInteger(); }
    // Decimal: the value's plain text; hexadecimal: its integer in hex digits.
    QString AsText() const;
    // The text leaving the edit would show now.
    QString FormattedText() const;

    // Replaces the default paste (Ctrl+V, Shift+Insert, the context menu, the
    // middle button): only the characters of a number are inserted.
    void Paste(QClipboard::Mode mode = QClipboard::Clipboard);

    TArrowKeyEvent OnArrowKeyChange;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    // Up/Down: Value ± Increment, limited (wrapping with Wrap), confirmed by
    // ConfirmStep, then set.
    void StepValue(TArrowKeyDirection direction);
    // The step's event; false cancels the step. Here: OnArrowKeyChange.
    virtual bool ConfirmStep(TArrowKeyDirection direction, long double& newValue);
    // Value clamped by the bounds that apply (no zero exception).
    long double Clamped(long double value) const;

  private:
    void TextChanged();
    // The key filter for one typed character; true when it was taken.
    bool TypeChar(QChar c);
    void SetSign(QChar sign);
    void RewriteText();
    long double RoundedToInteger() const;
    long double LimitedValue(long double value) const;

    NumberText format_;
    long double FValue = 0;
    bool FLimit = false;
    TLimitOptions FLimitOptions = {loMax, loMin};
    long double FMin = 0;
    long double FMax = 0;
    bool FWrap = false;
    long double FIncrement = 1.0;
    bool FZeroEnabled = true;
    int FMaxIntLength = 0;
    bool FAllowKeys = false;
    bool autoSelect_ = true;
    bool FChangeSave = false;  // the control itself rewrites its text
    bool FKeyin = false;       // a key was typed since the edit got the focus
};
