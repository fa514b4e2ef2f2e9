#include "dialogs/TUpdownNumberEdit.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>

#include "dialogs/TInnerUpdown.h"

namespace {

// Room between the text and the button.
constexpr int kTextGap = 2;
// A horizontal button is this much wider than a vertical one.
constexpr int kHorizontalExtra = 10;
// QLineEdit's own room between its frame and its text.
constexpr int kLineEditMargin = 2;

}  // namespace

TUpdownNumberEdit::TUpdownNumberEdit(QWidget* parent)
    : TNumberEdit(parent), FUpdown(new TInnerUpdown(this)) {
    FUpdown->setObjectName(QStringLiteral("Updown"));
    SetAllowKeys(true);
    UpdateLayout();
}

void TUpdownNumberEdit::SetIncrement(long double increment) {
    TNumberEdit::SetIncrement(increment);
    FUpdown->SetIncrement(Increment());
}

Qt::Orientation TUpdownNumberEdit::Orientation() const { return FUpdown->Orientation(); }

void TUpdownNumberEdit::SetOrientation(Qt::Orientation orientation) {
    FUpdown->SetOrientation(orientation);
    UpdateLayout();
}

void TUpdownNumberEdit::SetVisibleUpdown(bool visible) {
    FVisibleUpdown = visible;
    UpdateLayout();
}

void TUpdownNumberEdit::UpdateLayout() {
    QStyleOptionFrame option;
    initStyleOption(&option);
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    int buttonWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    if (FUpdown->Orientation() == Qt::Horizontal) buttonWidth += kHorizontalExtra;
    FUpdown->setGeometry(width() - frame - buttonWidth, frame, buttonWidth, height() - 2 * frame);
    FUpdown->setVisible(FVisibleUpdown);
    setTextMargins(0, 0, FVisibleUpdown ? buttonWidth + kTextGap : 0, 0);
}

int TUpdownNumberEdit::WidthForText(const QString& text) const {
    QStyleOptionFrame option;
    initStyleOption(&option);
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    const QMargins margins = textMargins();
    // QLineEdit keeps kLineEditMargin pixels inside its frame on either side
    // of the text, and the caret after the last character takes one more.
    return 2 * frame + 2 * kLineEditMargin + margins.left() + margins.right() +
           fontMetrics().horizontalAdvance(text) + 1;
}

void TUpdownNumberEdit::resizeEvent(QResizeEvent* event) {
    TNumberEdit::resizeEvent(event);
    UpdateLayout();
}

void TUpdownNumberEdit::changeEvent(QEvent* event) {
    TNumberEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) UpdateLayout();
}

void TUpdownNumberEdit::UpdownClick(TArrowKeyDirection direction) {
    setFocus(Qt::OtherFocusReason);
    if (isReadOnly()) return;
    const long double step = FUpdown->Increment();
    long double next = FiniteValue(direction == adUp ? Value() + step : Value() - step);
    if (Limit()) {
        if (LimitOptions().testFlag(loMin) && next < Min()) next = Min();
        if (LimitOptions().testFlag(loMax) && next > Max()) next = Max();
    }
    bool allow = true;
    if (OnUDClick) OnUDClick(*this, allow, next, direction);
    if (!allow) return;
    SetValue(next);
    setModified(true);
    if (OnUDChanged) OnUDChanged(*this);
}

bool TUpdownNumberEdit::ConfirmStep(TArrowKeyDirection direction, long double& newValue) {
    if (!FVisibleUpdown) return TNumberEdit::ConfirmStep(direction, newValue);
    bool allow = newValue != Value();
    if (OnUDClick) OnUDClick(*this, allow, newValue, direction);
    return allow;
}

void TUpdownNumberEdit::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) &&
        ClickDefaultButton()) {
        event->accept();
        return;
    }
    TNumberEdit::keyPressEvent(event);
}

bool TUpdownNumberEdit::ClickDefaultButton() {
    for (QWidget* level = parentWidget(); level != nullptr; level = level->parentWidget()) {
        for (QObject* child : level->children()) {
            auto* button = qobject_cast<QPushButton*>(child);
            if (button != nullptr && button->isDefault() && button->isEnabled() &&
                button->isVisible()) {
                button->click();
                return true;
            }
        }
    }
    return false;
}
