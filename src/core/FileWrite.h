#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Writes every byte to an open file (a descriptor on Linux, a HANDLE on
// Windows): short writes go on where they stopped, an interrupted write is
// tried again. Returns the system's words for the first failure ("No space
// left on device"), empty when every byte was written; *written (when
// given) is how many bytes reached the file either way.
QString WriteAllBytes(qintptr file, const QByteArray& bytes, qsizetype* written = nullptr);
