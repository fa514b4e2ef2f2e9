#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// Whole-file reads of firmware files and of the embedded image.
//
// The largest image (the 2M ROM size) written as S-records is about 6 MiB;
// a file far beyond that is no firmware file, and reading it whole would
// only exhaust memory.
inline constexpr int64_t kMaxImageFileSize = int64_t{64} * 1024 * 1024;

// Looks at the file without opening it: throws ImageFileError when it does
// not exist, is a directory or anything else but a regular file (a FIFO
// would block the open until a writer comes, a device may never end), cannot
// be read by this user or is larger than kMaxImageFileSize.
void CheckImageFile(const QString& path);

// Reads the whole file (a path on disk or a Qt resource path ":/...") after
// CheckImageFile. Throws ImageFileError naming the file and the reason when
// it is refused or cannot be opened or read.
QByteArray ReadImageFile(const QString& path);
