#include "image/ImageFileError.h"

namespace {

QString EnglishTextOf(const QString& path, const QString& reason) {
    return QStringLiteral("Cannot open file \"%1\". %2").arg(path, reason);
}

QString JapaneseReasonOf(ImageFileError::Kind kind) {
    switch (kind) {
        case ImageFileError::Kind::NotFound:
            return QStringLiteral("ファイルが見つかりません。");
        case ImageFileError::Kind::AccessDenied:
            return QStringLiteral("アクセスが拒否されました。");
        case ImageFileError::Kind::Directory:
            return QStringLiteral("フォルダです。ファイルを選んでください。");
        case ImageFileError::Kind::NotRegularFile:
            return QStringLiteral("通常のファイルではありません。");
        case ImageFileError::Kind::TooLarge:
            return QStringLiteral("ファイルが大きすぎます。");
        case ImageFileError::Kind::ReadFailed:
            break;
    }
    return QStringLiteral("読み込み中にエラーが発生しました。");
}

}  // namespace

ImageFileError::ImageFileError(const QString& path, Kind kind, const QString& reason)
    : std::runtime_error(EnglishTextOf(path, reason).toStdString()),
      path_(path),
      kind_(kind),
      reason_(reason) {}

QString ImageFileError::englishText() const { return EnglishTextOf(path_, reason_); }

QString ImageFileError::japaneseReason() const { return JapaneseReasonOf(kind_); }

QString ImageFileError::text() const {
    return QStringLiteral("ファイルを読み込めません。\nファイル：%1\n理由：%2")
        .arg(path_, japaneseReason());
}
