#pragma once

#include <QColor>
#include <QFont>

class QWidget;

// The look the forms of this tool share: the Japanese Gothic faces (the
// Windows names first, then the IPA fonts that stand in for them on Linux),
// fixed client areas, text colours and the place on the screen.

// The forms' own font size, in pixels.
inline constexpr int kFormFontPx = 12;

// "ＭＳ Ｐゴシック": the proportional Gothic of the forms.
QFont ProportionalGothic(int pixelSize);
// "ＭＳ ゴシック": the fixed-pitch Gothic of the large result and the memo.
QFont FixedGothic(int pixelSize);

// A dialog with a fixed border: the given client area, no resizing, and no
// minimise or maximise. A window manager that offers to minimise it anyway
// (openbox does for every dialog) sees it come straight back: a dialog left
// iconified behind a disabled main window would make the program look frozen.
void SetFixedClientSize(QWidget* form, int width, int height);
// Brings a top-level widget back from iconified, in front, activated.
void BringToFront(QWidget* form);
// The colour of a widget's text (labels, check boxes, the form's default).
void SetTextColor(QWidget* widget, const QColor& color);
// Centres a top-level widget on the screen its owner is on (or the primary one).
void CenterOnScreen(QWidget* form);
