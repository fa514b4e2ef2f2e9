#include "image/ImageFileReader.h"

#include <QFile>
#include <QFileInfo>

#include "image/ImageFileError.h"

namespace {

using Kind = ImageFileError::Kind;

constexpr qint64 kReadChunk = 256 * 1024;

ImageFileError TooLarge(const QString& path) {
    return ImageFileError(
        path, Kind::TooLarge,
        QStringLiteral("The file is larger than %1 bytes").arg(kMaxImageFileSize));
}

}  // namespace

void CheckImageFile(const QString& path) {
    const QFileInfo info(path);  // follows symbolic links
    if (!info.exists()) {
        throw ImageFileError(path, Kind::NotFound, QStringLiteral("No such file or directory"));
    }
    if (info.isDir()) throw ImageFileError(path, Kind::Directory, QStringLiteral("Is a directory"));
    if (!info.isFile()) {
        throw ImageFileError(path, Kind::NotRegularFile,
                             QStringLiteral("Not a regular file (a FIFO, socket or device)"));
    }
    if (!info.isReadable()) {
        throw ImageFileError(path, Kind::AccessDenied, QStringLiteral("Permission denied"));
    }
    if (info.size() > kMaxImageFileSize) throw TooLarge(path);
}

QByteArray ReadImageFile(const QString& path) {
    CheckImageFile(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw ImageFileError(path, Kind::ReadFailed, file.errorString());
    }
    // The file may have grown since it was looked at: its size is checked
    // again, and readAll reads no more than the size it finds.
    const qint64 fileSize = file.size();
    if (fileSize > kMaxImageFileSize) throw TooLarge(path);
    QByteArray content;
    if (fileSize > 0) {
        content = file.readAll();
    } else {
        // A file of the kernel's reports no size: read in chunks up to the
        // limit (slower than one read, and only for such files).
        for (;;) {
            const QByteArray chunk = file.read(kReadChunk);
            if (chunk.isEmpty()) break;
            content += chunk;
            if (content.size() > kMaxImageFileSize) throw TooLarge(path);
        }
    }
    if (content.size() > kMaxImageFileSize) throw TooLarge(path);
    if (file.error() != QFileDevice::NoError) {
        throw ImageFileError(path, Kind::ReadFailed, file.errorString());
    }
    return content;
}
