#pragma once

#include <QByteArray>
#include <QString>

// Saves a firmware file read from an R/W so that the name never holds half
// a file: the bytes go to a new file in the same folder (created
// exclusively, never through a link), are flushed to the disk, and only
// then is it renamed to path; the folder is flushed after the rename. A
// path that is a symbolic link is refused, not followed. On failure
// nothing is left under path's name that was not there before, the
// temporary file is removed, and *error names the file and the reason.
// path is the file's name as the system spells it (QFile::encodeName, or
// the command line's bytes).
bool SaveImageFile(const QByteArray& path, const QByteArray& bytes, QString* error);
