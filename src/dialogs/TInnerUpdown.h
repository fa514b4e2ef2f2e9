#pragma once

#include <QWidget>

#include "dialogs/TNumberEdit.h"

class QToolButton;
class TUpdownNumberEdit;

// The small up/down button inside a TUpdownNumberEdit: two arrow buttons
// that repeat while held. It steps its owner by its own Increment (kept
// equal to the edit's) and never wraps at a bound.
class TInnerUpdown : public QWidget {
    Q_OBJECT
  public:
    explicit TInnerUpdown(TUpdownNumberEdit* ownerEdit);

    long double Increment() const { return FIncrement; }
    void SetIncrement(long double increment) { FIncrement = increment; }

    // Vertical: up above down. Horizontal: down (left) beside up (right).
    Qt::Orientation Orientation() const { return orientation_; }
    void SetOrientation(Qt::Orientation orientation);

    QToolButton* UpButton() const { return up_; }
    QToolButton* DownButton() const { return down_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void Arrange();

    long double FIncrement = 1.0;
    TUpdownNumberEdit* FOwnerEdit;
    Qt::Orientation orientation_ = Qt::Vertical;
    QToolButton* up_;
    QToolButton* down_;
};
