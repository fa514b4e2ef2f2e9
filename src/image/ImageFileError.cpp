#include "image/ImageFileError.h"

namespace {

QString MessageOf(const QString& path, const QString& reason) {
    return QStringLiteral("Cannot open file \"%1\". %2").arg(path, reason);
}

}  // namespace

ImageFileError::ImageFileError(const QString& path, const QString& reason)
    : std::runtime_error(MessageOf(path, reason).toStdString()), path_(path), reason_(reason) {}

QString ImageFileError::text() const { return MessageOf(path_, reason_); }
