#include "dialogs/TInnerUpdown.h"

#include <QToolButton>

#include "dialogs/TUpdownNumberEdit.h"

namespace {

QToolButton* ArrowButton(QWidget* parent, const QString& name) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRepeat(true);
    return button;
}

}  // namespace

TInnerUpdown::TInnerUpdown(TUpdownNumberEdit* ownerEdit)
    : QWidget(ownerEdit),
      FOwnerEdit(ownerEdit),
      up_(ArrowButton(this, QStringLiteral("UpButton"))),
      down_(ArrowButton(this, QStringLiteral("DownButton"))) {
    // The edit's text cursor does not belong over the buttons.
    setCursor(Qt::ArrowCursor);
    connect(up_, &QToolButton::clicked, this, [this] { FOwnerEdit->UpdownClick(adUp); });
    connect(down_, &QToolButton::clicked, this, [this] { FOwnerEdit->UpdownClick(adDown); });
    Arrange();
}

void TInnerUpdown::SetOrientation(Qt::Orientation orientation) {
    orientation_ = orientation;
    Arrange();
}

void TInnerUpdown::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Arrange();
}

void TInnerUpdown::Arrange() {
    const int w = width();
    const int h = height();
    if (orientation_ == Qt::Vertical) {
        up_->setArrowType(Qt::UpArrow);
        down_->setArrowType(Qt::DownArrow);
        up_->setGeometry(0, 0, w, h / 2);
        down_->setGeometry(0, h / 2, w, h - h / 2);
    } else {
        up_->setArrowType(Qt::RightArrow);
        down_->setArrowType(Qt::LeftArrow);
        down_->setGeometry(0, 0, w / 2, h);
        up_->setGeometry(w / 2, 0, w - w / 2, h);
    }
}
