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

// Reads the whole file (a path on disk or a Qt resource path ":/...").
// Throws ImageFileError naming the file and the reason when it cannot be
// opened or read, is a directory, or is larger than kMaxImageFileSize.
QByteArray ReadImageFile(const QString& path);
