#include "cli/RunHistory.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

#include "cli/ExitStatus.h"
#include "core/PrintableText.h"
#include "history/HistoryLocation.h"
#include "history/HistoryRecord.h"
#include "history/HistoryStore.h"

#ifndef NVQ_PRODUCT_VERSION
#define NVQ_PRODUCT_VERSION "unknown"
#endif

namespace RunHistory {

namespace {

// --history-db's location, or the station's default file when the text is
// empty.
bool LocationOf(const QString& text, HistoryLocation& location, QString* error) {
    if (text.isEmpty()) {
        location = HistoryLocation::Default();
        return true;
    }
    const HistoryOutcome parsed = HistoryLocation::Parse(text, location);
    if (!parsed.ok()) *error = QStringLiteral("--history-db: ") + parsed.message;
    return parsed.ok();
}

// The run's report as the history keeps it: the same result, stage and
// field names as the run's JSON.
HistoryRecord RecordOf(const RunReport& report) {
    HistoryRecord record;
    record.mode = RunModeNamed(report.mode).value_or(RunMode::Update);
    record.start = report.start.toUTC();
    record.end = report.end.isValid() ? report.end.toUTC() : QDateTime();
    record.station = HistoryRecord::ThisStation();
    record.comName = report.comName;
    record.devicePath = report.devicePath;
    record.model = report.model.trimmed();
    record.romVersionBefore = report.romVersionBefore;
    record.romVersionAfter = report.romVersionAfter;
    record.factoryFingerprint = report.factoryFingerprint;
    record.imageSource = ImageSourceNamed(report.imageSource).value_or(ImageSource::None);
    if (record.imageSource != ImageSource::None) {
        record.imagePath = report.imagePath;
        record.imageVersion = report.imageVersion;
        record.imageCrc = report.imageCrc;
    }
    // The report's result names are the history's.
    record.result =
        RunResultNamed(RunReport::ResultName(report.result)).value_or(RunResult::Failed);
    record.stage = report.failStage;
    record.step = report.step;
    record.exitStatus = report.exitStatus;
    record.needsRewrite = report.needsRewrite;
    record.settings = report.settings;
    record.toolVersion = QStringLiteral(NVQ_PRODUCT_VERSION);
    return record;
}

}  // namespace

std::optional<QString> NotKept(const QString&) { return std::nullopt; }

bool CheckLocation(const QString& text, QString* error) {
    HistoryLocation location;
    return LocationOf(text, location, error);
}

QString DefaultLocationName() { return HistoryLocation::Default().DisplayName(); }

std::optional<RunResult> ResultNamed(QStringView name) { return RunResultNamed(name); }

QStringList ResultNames() { return RunResultNames(); }

bool Append(const QString& historyDb, const RunReport& report, QString* error) {
    HistoryLocation location;
    if (!LocationOf(historyDb, location, error)) return false;
    HistoryStore store(location);
    const HistoryOutcome appended = store.Append(RecordOf(report));
    if (!appended.ok()) *error = appended.message;
    return appended.ok();
}

QDateTime SinceOf(const QString& text) {
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (time.isValid()) return time;
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (date.isValid()) return date.startOfDay();
    return QDateTime();
}

namespace {

QString Shown(const QString& text) {
    return text.isEmpty() ? QStringLiteral("-") : PrintableText(text);
}

QStringList Row(const HistoryRecord& r) {
    const std::optional<int64_t> ms = r.DurationMs();
    return {r.start.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
            Shown(r.station),
            Shown(r.comName),
            NameOf(r.mode),
            NameOf(r.result),
            NameOf(r.stage),
            Shown(r.romVersionBefore),
            Shown(r.romVersionAfter),
            Shown(r.imageVersion),
            r.factoryFingerprint.isEmpty() ? QStringLiteral("-") : r.factoryFingerprint.left(16),
            ms ? QString::number(static_cast<double>(*ms) / 1000.0, 'f', 1) + QStringLiteral(" s")
               : QStringLiteral("-")};
}

}  // namespace

int List(const QString& historyDb, const HistoryFilter& filter, bool json, std::FILE* out,
         std::FILE* err) {
    HistoryLocation location;
    QString error;
    std::vector<HistoryRecord> records;
    if (LocationOf(historyDb, location, &error)) {
        HistoryStore store(location);
        const HistoryOutcome listed = store.List(filter, records);
        if (!listed.ok()) error = listed.message;
    }
    if (!error.isEmpty()) {
        std::fprintf(err, "nvq-hx08-update: %s\n", error.toUtf8().constData());
        return kExitFailed;
    }
    if (json) {
        QJsonArray array;
        for (const HistoryRecord& record : records) array.append(record.ToJson());
        std::fputs(QJsonDocument(array).toJson(QJsonDocument::Indented).constData(), out);
        return std::fflush(out) == 0 ? kExitOk : kExitRecordNotWritten;
    }
    QList<QStringList> rows{{"START", "STATION", "PORT", "MODE", "RESULT", "STAGE", "BEFORE",
                             "AFTER", "IMAGE", "FINGERPRINT", "TIME"}};
    for (const HistoryRecord& record : records) rows << Row(record);
    QList<qsizetype> widths(rows.front().size(), 0);
    for (const QStringList& row : rows)
        for (qsizetype i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
    for (const QStringList& row : rows) {
        QString line;
        for (qsizetype i = 0; i < row.size(); ++i)
            line += i + 1 == row.size() ? row[i] : row[i].leftJustified(widths[i] + 2);
        std::fprintf(out, "%s\n", line.trimmed().toUtf8().constData());
    }
    std::fprintf(err, "nvq-hx08-update: %zu records in %s\n", records.size(),
                 location.DisplayName().toUtf8().constData());
    return kExitOk;
}

}  // namespace RunHistory
