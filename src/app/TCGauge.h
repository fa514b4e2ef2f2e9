#pragma once

#include <QColor>
#include <QProgressBar>

// The percentage gauge of the main window (CGauge1): a blue bar on white
// with the percentage in its middle. The text is drawn in white where the
// bar covers it and in black elsewhere, so "51%" reads whole when the edge
// of the bar runs through it, and "100%" stands out on the full bar. The
// colours stay the same while the window is disabled for a run.
class TCGauge : public QProgressBar {
    Q_OBJECT
  public:
    static const QColor kForeColor;  // the bar
    static const QColor kBackColor;  // the rest
    static const QColor kTextOnBack;
    static const QColor kTextOnFore;

    explicit TCGauge(QWidget* parent = nullptr);

    // The part of the inside that the bar covers at the current value.
    QRect BarRect() const;
    // The inside of the frame.
    QRect InsideRect() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
};
