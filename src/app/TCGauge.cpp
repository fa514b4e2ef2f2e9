#include "app/TCGauge.h"

#include <QPainter>

namespace {
constexpr int kFrameWidth = 1;
const QColor kFrameColor(0x80, 0x80, 0x80);
}  // namespace

const QColor TCGauge::kForeColor = QColor(0x00, 0x00, 0xFF);
const QColor TCGauge::kBackColor = QColor(0xFF, 0xFF, 0xFF);
const QColor TCGauge::kTextOnBack = QColor(0x00, 0x00, 0x00);
const QColor TCGauge::kTextOnFore = QColor(0xFF, 0xFF, 0xFF);

TCGauge::TCGauge(QWidget* parent) : QProgressBar(parent) {
    setTextVisible(true);
    setAlignment(Qt::AlignCenter);
}

QRect TCGauge::InsideRect() const {
    return rect().adjusted(kFrameWidth, kFrameWidth, -kFrameWidth, -kFrameWidth);
}

QRect TCGauge::BarRect() const {
    const QRect inside = InsideRect();
    const qint64 span = static_cast<qint64>(maximum()) - minimum();
    if (span <= 0 || value() <= minimum())
        return QRect(inside.topLeft(), QSize(0, inside.height()));
    const qint64 done = static_cast<qint64>(value()) - minimum();
    const int width = static_cast<int>(inside.width() * done / span);
    return QRect(inside.topLeft(), QSize(width, inside.height()));
}

void TCGauge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(kFrameColor);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    const QRect inside = InsideRect();
    const QRect bar = BarRect();
    painter.fillRect(inside, kBackColor);
    painter.fillRect(bar, kForeColor);
    if (!isTextVisible()) return;
    // The same text twice, each clipped to its side of the bar's edge.
    const QString shown = text();
    painter.setFont(font());
    painter.setClipRect(inside);
    painter.setClipRect(bar, Qt::IntersectClip);
    painter.setPen(kTextOnFore);
    painter.drawText(inside, Qt::AlignCenter, shown);
    painter.setClipRect(inside);
    painter.setClipRegion(QRegion(inside).subtracted(QRegion(bar)));
    painter.setPen(kTextOnBack);
    painter.drawText(inside, Qt::AlignCenter, shown);
}
