#include "cli/RunReport.h"

#include <QJsonValue>

#include "core/PrintableText.h"

namespace {

QString IsoTime(const QDateTime& time) {
    if (!time.isValid()) return QString();
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

QJsonValue TextOrNull(const QString& text) {
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

}  // namespace

QString RunReport::ResultName(Result result) {
    switch (result) {
        case Result::Ok:
            return QStringLiteral("ok");
        case Result::Failed:
            return QStringLiteral("failed");
        case Result::NotFound:
            return QStringLiteral("not-found");
        case Result::PortNotOpened:
            return QStringLiteral("port-not-opened");
        case Result::UnsupportedModel:
            return QStringLiteral("unsupported-model");
        case Result::ModelNotAnswered:
            return QStringLiteral("model-not-answered");
        case Result::CodeRefused:
            return QStringLiteral("code-refused");
        case Result::ImageRefused:
            return QStringLiteral("image-refused");
        case Result::Interrupted:
            return QStringLiteral("interrupted");
        case Result::UsageError:
            return QStringLiteral("usage-error");
        case Result::WorkerFailed:
            return QStringLiteral("worker-failed");
        case Result::Current:
            return QStringLiteral("current");
        case Result::VersionRefused:
            return QStringLiteral("version-refused");
    }
    return QString();
}

QString RunReport::PortLabel() const {
    // The path may come from anywhere (a link the user named, NVQ_PORTS).
    const QString path = PrintableText(devicePath);
    if (comName.isEmpty()) return path;
    if (devicePath.isEmpty()) return comName;
    return comName + QStringLiteral(" (") + path + QLatin1Char(')');
}

double RunReport::DurationSeconds() const {
    if (!start.isValid() || !end.isValid()) return 0.0;
    return static_cast<double>(start.msecsTo(end)) / 1000.0;
}

QJsonObject RunReport::ToJson() const {
    QJsonObject port;
    port[QStringLiteral("com")] = TextOrNull(comName);
    port[QStringLiteral("path")] = TextOrNull(devicePath);

    QJsonObject image;
    image[QStringLiteral("source")] = imageSource;
    image[QStringLiteral("path")] = TextOrNull(imagePath);
    image[QStringLiteral("crc")] =
        imageCrc
            ? QJsonValue(QStringLiteral("%1").arg(*imageCrc, 4, 16, QLatin1Char('0')).toUpper())
            : QJsonValue(QJsonValue::Null);
    image[QStringLiteral("version")] = TextOrNull(imageVersion);

    QJsonObject object;
    object[QStringLiteral("mode")] = mode;
    object[QStringLiteral("result")] = ResultName(result);
    object[QStringLiteral("exitStatus")] = exitStatus;
    object[QStringLiteral("port")] = port;
    object[QStringLiteral("stage")] = KeyOf(failStage);
    object[QStringLiteral("failStage")] = FailStageNumber(failStage);
    object[QStringLiteral("step")] = TextOrNull(step);
    object[QStringLiteral("programModeSent")] = programModeSent;
    object[QStringLiteral("needsRewrite")] = needsRewrite;
    // --info writes no image.
    object[QStringLiteral("image")] =
        imageSource.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(image);
    object[QStringLiteral("versionCheck")] = versionCheck
                                                 ? QJsonValue(VersionCheck::NameOf(*versionCheck))
                                                 : QJsonValue(QJsonValue::Null);
    object[QStringLiteral("romVersionBefore")] = TextOrNull(romVersionBefore);
    object[QStringLiteral("romVersionAfter")] = TextOrNull(romVersionAfter);
    object[QStringLiteral("model")] = TextOrNull(model);
    object[QStringLiteral("factoryFingerprint")] = TextOrNull(factoryFingerprint);
    object[QStringLiteral("settings")] = settings;
    if (mode == QLatin1String("info")) {
        QJsonObject inquiries;
        inquiries[QStringLiteral("asked")] = inquiriesAsked;
        inquiries[QStringLiteral("answered")] = inquiriesAnswered;
        object[QStringLiteral("inquiries")] = inquiries;
    }
    if (mode == QLatin1String("read")) {
        QJsonObject read;
        read[QStringLiteral("file")] = TextOrNull(readFile);
        read[QStringLiteral("bytes")] = static_cast<qint64>(readBytes);
        object[QStringLiteral("read")] = read;
    }
    if (!backupFile.isEmpty()) object[QStringLiteral("backup")] = backupFile;
    if (readBackAgreed) {
        QJsonObject readBack;
        readBack[QStringLiteral("agreed")] = *readBackAgreed;
        if (!*readBackAgreed) {
            readBack[QStringLiteral("address")] =
                QStringLiteral("%1").arg(readBackAddress, 8, 16, QLatin1Char('0')).toUpper();
            readBack[QStringLiteral("device")] = static_cast<int>(readBackDevice);
            readBack[QStringLiteral("image")] = static_cast<int>(readBackImage);
        }
        object[QStringLiteral("verifyRead")] = readBack;
    }
    object[QStringLiteral("start")] = TextOrNull(IsoTime(start));
    object[QStringLiteral("end")] = TextOrNull(IsoTime(end));
    object[QStringLiteral("durationSeconds")] = qRound(DurationSeconds() * 1000.0) / 1000.0;
    object[QStringLiteral("message")] = SummaryLine();
    return object;
}

QString RunReport::SummaryLine() const {
    const QString seconds = QString::number(DurationSeconds(), 'f', 1);
    const QString where = PortLabel().isEmpty() ? QString() : PortLabel() + QStringLiteral(": ");
    if (result == Result::Ok) {
        if (mode == QLatin1String("info")) {
            return QStringLiteral(
                       "OK: %1 identified, %2 inquiries answered, firmware %3 answers "
                       "again, in %4 s")
                .arg(PortLabel())
                .arg(inquiriesAnswered)
                .arg(PrintableText(romVersionAfter), seconds);
        }
        if (mode == QLatin1String("read")) {
            return QStringLiteral(
                       "OK: %1 read, %2 bytes saved as %3, firmware %4 answers again, "
                       "in %5 s")
                .arg(PortLabel())
                .arg(readBytes)
                .arg(readFile, PrintableText(romVersionAfter), seconds);
        }
        return QStringLiteral("OK: %1 updated to %2 in %3 s")
            .arg(PortLabel(), PrintableText(romVersionAfter), seconds);
    }
    if (result == Result::Current) {
        return QStringLiteral(
                   "CURRENT: %1 runs %2 already, the image's version: nothing was "
                   "erased or written (%3 s)")
            .arg(PortLabel(), PrintableText(romVersionBefore), seconds);
    }
    if (result == Result::UsageError) return QStringLiteral("nvq-hx08-update: ") + detail;
    const QString head =
        result == Result::Interrupted ? QStringLiteral("INTERRUPTED: ") : QStringLiteral("NG: ");
    return head + where + detail;
}
