#include "image/ImageFileReader.h"

#include <QFile>
#include <QFileInfo>

#include "image/ImageFileError.h"

namespace {

constexpr qint64 kReadChunk = 64 * 1024;

ImageFileError TooLarge(const QString& path) {
    return ImageFileError(
        path, QStringLiteral("The file is larger than %1 bytes.").arg(kMaxImageFileSize));
}

}  // namespace

QByteArray ReadImageFile(const QString& path) {
    if (QFileInfo(path).isDir()) throw ImageFileError(path, QStringLiteral("It is a directory."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw ImageFileError(path, file.errorString());
    QByteArray content;
    if (!file.isSequential()) {
        if (file.size() > kMaxImageFileSize) throw TooLarge(path);
        content = file.readAll();
    } else {
        // A device without a size (a pipe, a character device) is read in
        // chunks up to the limit, so an endless one cannot exhaust memory.
        for (;;) {
            const QByteArray chunk = file.read(kReadChunk);
            if (chunk.isEmpty()) break;
            content += chunk;
            if (content.size() > kMaxImageFileSize) throw TooLarge(path);
        }
    }
    if (file.error() != QFileDevice::NoError) throw ImageFileError(path, file.errorString());
    return content;
}
