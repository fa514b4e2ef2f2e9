#include "history/HistoryRecord.h"

#include <QJsonValue>
#include <QSysInfo>

namespace {

QJsonValue TextOrNull(const QString& text) {
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

QJsonValue TimeOrNull(const QDateTime& time) {
    if (!time.isValid()) return QJsonValue(QJsonValue::Null);
    return time.toUTC().toString(Qt::ISODateWithMs);
}

}  // namespace

std::optional<int64_t> HistoryRecord::DurationMs() const {
    if (!start.isValid() || !end.isValid()) return std::nullopt;
    return start.msecsTo(end);
}

QString HistoryRecord::ImageCrcText() const {
    if (!imageCrc) return QString();
    return QStringLiteral("%1").arg(*imageCrc, 4, 16, QLatin1Char('0')).toUpper();
}

QJsonObject HistoryRecord::ToJson() const {
    QJsonObject port;
    port[QStringLiteral("com")] = TextOrNull(comName);
    port[QStringLiteral("path")] = TextOrNull(devicePath);

    QJsonValue image(QJsonValue::Null);
    if (imageSource != ImageSource::None) {
        QJsonObject fields;
        fields[QStringLiteral("source")] = NameOf(imageSource);
        fields[QStringLiteral("path")] = TextOrNull(imagePath);
        fields[QStringLiteral("crc")] = TextOrNull(ImageCrcText());
        fields[QStringLiteral("version")] = TextOrNull(imageVersion);
        image = fields;
    }

    QJsonObject object;
    object[QStringLiteral("id")] = static_cast<qint64>(id);
    object[QStringLiteral("mode")] = NameOf(mode);
    object[QStringLiteral("result")] = NameOf(result);
    object[QStringLiteral("exitStatus")] = exitStatus;
    object[QStringLiteral("station")] = TextOrNull(station);
    object[QStringLiteral("port")] = port;
    object[QStringLiteral("stage")] = NameOf(stage);
    object[QStringLiteral("step")] = TextOrNull(step);
    object[QStringLiteral("needsRewrite")] = needsRewrite;
    object[QStringLiteral("image")] = image;
    object[QStringLiteral("model")] = TextOrNull(model);
    object[QStringLiteral("romVersionBefore")] = TextOrNull(romVersionBefore);
    object[QStringLiteral("romVersionAfter")] = TextOrNull(romVersionAfter);
    object[QStringLiteral("factoryFingerprint")] = TextOrNull(factoryFingerprint);
    object[QStringLiteral("settings")] = settings;
    object[QStringLiteral("start")] = TimeOrNull(start);
    object[QStringLiteral("end")] = TimeOrNull(end);
    const std::optional<int64_t> duration = DurationMs();
    object[QStringLiteral("durationSeconds")] =
        duration ? QJsonValue(static_cast<double>(*duration) / 1000.0)
                 : QJsonValue(QJsonValue::Null);
    object[QStringLiteral("toolVersion")] = TextOrNull(toolVersion);
    return object;
}

QString HistoryRecord::ThisStation() { return QSysInfo::machineHostName(); }
