#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>

// Shift-JIS text as the R/W maker's Windows reads it (code page 932).
// nullopt when the platform has no decoder: Qt on Linux decodes it through
// ICU (ShiftJisIcu.cpp), Windows itself through its code page
// (ShiftJisWin.cpp), so a Qt built without ICU still reads it there.
std::optional<QString> DecodeShiftJis(QByteArrayView bytes);
