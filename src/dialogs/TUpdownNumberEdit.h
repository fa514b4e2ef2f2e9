#pragma once

#include <functional>

#include "dialogs/TNumberEdit.h"

class TInnerUpdown;
class TUpdownNumberEdit;

using TNotifyEvent = std::function<void(TUpdownNumberEdit& sender)>;
// Called before a step of the up/down button or of an arrow key is applied
// (while the button shows). allowChange comes in true from the button and
// as (newValue differs from Value) from an arrow key; the step happens only
// when it goes out true.
using TUDClickEvent = std::function<void(TUpdownNumberEdit& sender, bool& allowChange,
                                         long double newValue, TArrowKeyDirection direction)>;

// A TNumberEdit with a small up/down button inside its right edge. The arrow
// keys step it by default. Return clicks the default button of the form.
class TUpdownNumberEdit : public TNumberEdit {
    Q_OBJECT
  public:
    explicit TUpdownNumberEdit(QWidget* parent = nullptr);

    // The button's own step follows the edit's.
    void SetIncrement(long double increment) override;

    Qt::Orientation Orientation() const;
    void SetOrientation(Qt::Orientation orientation);
    bool VisibleUpdown() const { return FVisibleUpdown; }
    void SetVisibleUpdown(bool visible);
    TInnerUpdown* Updown() const { return FUpdown; }
    // The width at which text shows whole beside the button, in the edit's
    // current font and style.
    int WidthForText(const QString& text) const;

    // A click on the button: the edit takes the focus; unless it is
    // read-only, Value ± the button's Increment, stopped at the bounds with
    // Limit (never wrapping), confirmed by OnUDClick, set, the edit marked
    // modified and OnUDChanged called.
    void UpdownClick(TArrowKeyDirection direction);

    TNotifyEvent OnUDChanged;
    TUDClickEvent OnUDClick;

  protected:
    bool ConfirmStep(TArrowKeyDirection direction, long double& newValue) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void UpdateLayout();
    // The first default button, enabled and showing, among the children of
    // the parent, then of the parent's parents.
    bool ClickDefaultButton();

    TInnerUpdown* FUpdown;
    bool FVisibleUpdown = true;
};
