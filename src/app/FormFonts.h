#pragma once

#include <QFont>

// The Mincho faces of the main window (its Gothic comes from dialogs/FormLook). The Windows names
// come first, then the IPA fonts that stand in for them on Linux; Qt takes the first one installed.

// Mincho (serif): the title text (24 points) and the log memo (13 pixels).
QFont JapaneseSerifPoints(int pointSize);
QFont JapaneseSerifPixels(int pixelSize);
