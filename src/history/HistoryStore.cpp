#include "history/HistoryStore.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <atomic>

#include "core/PrintableText.h"
#include "history/DatabaseFile.h"

namespace {

constexpr const char* kSqliteDriver = "QSQLITE";
constexpr const char* kPostgreSqlDriver = "QPSQL";

// Stations that meet an empty PostgreSQL database at the same moment create
// its tables one after the other: the first holds this transaction lock,
// the others find the tables made when they get it.
constexpr const char* kSchemaLockQuery = "SELECT pg_advisory_xact_lock(5138093465326196)";

// The columns of a run, in the order of the insert and of the listing.
constexpr const char* kColumns[] = {
    "mode",
    "started_at",
    "ended_at",
    "duration_ms",
    "station",
    "port_com",
    "device_path",
    "model",
    "rom_version_before",
    "rom_version_after",
    "factory_fingerprint",
    "image_source",
    "image_path",
    "image_version",
    "image_crc",
    "result",
    "stage",
    "step",
    "exit_status",
    "needs_rewrite",
    "settings",
    "tool_version",
};
enum Column {
    kMode,
    kStartedAt,
    kEndedAt,
    kDurationMs,
    kStation,
    kPortCom,
    kDevicePath,
    kModel,
    kRomVersionBefore,
    kRomVersionAfter,
    kFactoryFingerprint,
    kImageSource,
    kImagePath,
    kImageVersion,
    kImageCrc,
    kResult,
    kStage,
    kStep,
    kExitStatus,
    kNeedsRewrite,
    kSettings,
    kToolVersion,
    kColumnCount,
};
static_assert(std::size(kColumns) == kColumnCount);

bool IsTimeColumn(int column) { return column == kStartedAt || column == kEndedAt; }

// Settings keys that name an access code or another secret, whatever their
// case and separators: progModeCode, IdCode1, id_test_code, dbPassword. A key
// that names where one is kept (codesFile, credentialsDirectory) is no
// secret.
const QRegularExpression& SecretKey() {
    static const QRegularExpression kSecretKey(
        QStringLiteral("(code[0-9]*|password|passwd|secret|token)$"),
        QRegularExpression::CaseInsensitiveOption);
    return kSecretKey;
}

std::atomic<uint64_t> g_connectionCount{0};

QVariant SqlTextOrNull(const QString& text) {
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

// Times travel as UTC ISO 8601 text with milliseconds both ways, so that the
// two drivers' own conversions of dates and zones never come into play.
QString TimeText(const QDateTime& time) { return time.toUTC().toString(Qt::ISODateWithMs); }

// One line of a driver's message, printable.
QString DriverText(const QSqlError& error) { return PrintableText(error.text().simplified()); }

bool NamesSecret(const QJsonObject& object, QString& key) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        QString bare = it.key();
        bare.remove(QLatin1Char('_')).remove(QLatin1Char('-'));
        if (SecretKey().match(bare).hasMatch()) {
            key = it.key();
            return true;
        }
        if (it.value().isObject() && NamesSecret(it.value().toObject(), key)) return true;
    }
    return false;
}

// Begins a write transaction and rolls it back unless committed. SQLite
// takes its write lock at the start (BEGIN IMMEDIATE), so that a writer
// waits its turn there instead of failing halfway.
class WriteTransaction {
  public:
    WriteTransaction(QSqlDatabase& db, HistorySchema::Dialect dialect)
        : db_(db), dialect_(dialect) {}
    ~WriteTransaction() {
        if (active_) QSqlQuery(db_).exec(QStringLiteral("ROLLBACK"));
    }
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    bool Begin(QString& error) {
        QSqlQuery query(db_);
        const QString begin = dialect_ == HistorySchema::Dialect::Sqlite
                                  ? QStringLiteral("BEGIN IMMEDIATE")
                                  : QStringLiteral("BEGIN");
        if (!query.exec(begin)) {
            error = DriverText(query.lastError());
            return false;
        }
        active_ = true;
        return true;
    }

    bool Commit(QString& error) {
        QSqlQuery query(db_);
        if (!query.exec(QStringLiteral("COMMIT"))) {
            error = DriverText(query.lastError());
            return false;
        }
        active_ = false;
        return true;
    }

  private:
    QSqlDatabase& db_;
    HistorySchema::Dialect dialect_;
    bool active_ = false;
};

QString SelectList(HistorySchema::Dialect dialect) {
    QStringList columns{QStringLiteral("id")};
    for (int column = 0; column < kColumnCount; ++column) {
        const QString name = QLatin1String(kColumns[column]);
        if (IsTimeColumn(column) && dialect == HistorySchema::Dialect::PostgreSql) {
            columns << QStringLiteral(
                           "to_char(%1 AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')")
                           .arg(name);
        } else {
            columns << name;
        }
    }
    return columns.join(QStringLiteral(", "));
}

// "com33" names the port COM33 as the records store it.
QString StoredComName(const QString& port) {
    static const QRegularExpression kComName(QStringLiteral("^com[0-9]+$"),
                                             QRegularExpression::CaseInsensitiveOption);
    return kComName.match(port).hasMatch() ? port.toUpper() : port;
}

// One stored row as a record; false, with the reason, for a value this
// program cannot read.
bool ReadRow(const QSqlQuery& query, HistoryRecord& record, QString& why) {
    const auto text = [&query](int column) { return query.value(column + 1).toString(); };
    const auto time = [&](int column, QDateTime& out, bool required) {
        const QString value = text(column);
        if (value.isEmpty() && !required) return true;
        out = QDateTime::fromString(value, Qt::ISODateWithMs);
        if (!out.isValid()) {
            why = QStringLiteral("%1 is not a time: %2")
                      .arg(QLatin1String(kColumns[column]), PrintableText(value));
            return false;
        }
        out = out.toUTC();
        return true;
    };
    const auto unknown = [&](int column) {
        why = QStringLiteral("unknown %1 \"%2\"")
                  .arg(QLatin1String(kColumns[column]), PrintableText(text(column)));
        return false;
    };

    record.id = query.value(0).toLongLong();
    const auto mode = RunModeNamed(text(kMode));
    if (!mode) return unknown(kMode);
    record.mode = *mode;
    if (!time(kStartedAt, record.start, true)) return false;
    if (!time(kEndedAt, record.end, false)) return false;
    record.station = text(kStation);
    record.comName = text(kPortCom);
    record.devicePath = text(kDevicePath);
    record.model = text(kModel);
    record.romVersionBefore = text(kRomVersionBefore);
    record.romVersionAfter = text(kRomVersionAfter);
    record.factoryFingerprint = text(kFactoryFingerprint);
    record.imageSource = ImageSource::None;
    if (!text(kImageSource).isEmpty()) {
        const auto source = ImageSourceNamed(text(kImageSource));
        if (!source) return unknown(kImageSource);
        record.imageSource = *source;
    }
    record.imagePath = text(kImagePath);
    record.imageVersion = text(kImageVersion);
    record.imageCrc.reset();
    if (!text(kImageCrc).isEmpty()) {
        bool number = false;
        const uint crc = text(kImageCrc).toUInt(&number, 16);
        if (!number || text(kImageCrc).size() != 4 || crc > 0xFFFF) return unknown(kImageCrc);
        record.imageCrc = static_cast<uint16_t>(crc);
    }
    const auto result = RunResultNamed(text(kResult));
    if (!result) return unknown(kResult);
    record.result = *result;
    const auto stage = RunStageNamed(text(kStage));
    if (!stage) return unknown(kStage);
    record.stage = *stage;
    record.step = text(kStep);
    bool number = false;
    record.exitStatus = query.value(kExitStatus + 1).toInt(&number);
    if (!number || record.exitStatus < 0 || record.exitStatus > 255) return unknown(kExitStatus);
    record.needsRewrite = query.value(kNeedsRewrite + 1).toBool();
    QJsonParseError parseError{};
    const QJsonDocument settings = QJsonDocument::fromJson(text(kSettings).toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !settings.isObject()) {
        why = QStringLiteral("the settings are not a JSON object");
        return false;
    }
    record.settings = settings.object();
    record.toolVersion = text(kToolVersion);
    return true;
}

}  // namespace

HistoryStore::HistoryStore(HistoryLocation location)
    : location_(std::move(location)),
      connectionName_(QStringLiteral("nvq-history-%1").arg(++g_connectionCount)) {}

HistoryStore::~HistoryStore() {
    if (QSqlDatabase::contains(connectionName_)) {
        {
            QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(connectionName_);
    }
}

HistorySchema::Dialect HistoryStore::dialect() const {
    return location_.kind() == HistoryLocation::Kind::SqliteFile
               ? HistorySchema::Dialect::Sqlite
               : HistorySchema::Dialect::PostgreSql;
}

HistoryOutcome HistoryStore::Failure(HistoryError error, const QString& what,
                                     const QString& detail) const {
    QString message = QStringLiteral("history database %1: %2").arg(location_.DisplayName(), what);
    if (!detail.isEmpty()) message += QStringLiteral(": ") + detail;
    return HistoryOutcome::Fail(error, message);
}

HistoryOutcome HistoryStore::Open() {
    if (open_) return HistoryOutcome::Ok();
    HistoryOutcome connected = Connect();
    if (!connected.ok()) return connected;
    HistoryOutcome schema = EnsureSchema();
    if (!schema.ok()) {
        QSqlDatabase::database(connectionName_, false).close();
        return schema;
    }
    open_ = true;
    return HistoryOutcome::Ok();
}

HistoryOutcome HistoryStore::Connect() {
    const bool sqlite = dialect() == HistorySchema::Dialect::Sqlite;
    const QString driver = QLatin1String(sqlite ? kSqliteDriver : kPostgreSqlDriver);
    if (!QSqlDatabase::isDriverAvailable(driver)) {
        return Failure(HistoryError::NoDriver,
                       QStringLiteral("the Qt SQL driver %1 is not installed (Debian: %2)")
                           .arg(driver, sqlite ? QStringLiteral("libqt6sql6-sqlite")
                                               : QStringLiteral("libqt6sql6-psql")),
                       QString());
    }
    if (sqlite) {
        HistoryOutcome place = PrepareDatabaseFile(location_.filePath());
        if (!place.ok()) return place;
    }

    QSqlDatabase db = QSqlDatabase::contains(connectionName_)
                          ? QSqlDatabase::database(connectionName_, false)
                          : QSqlDatabase::addDatabase(driver, connectionName_);
    if (sqlite) {
        db.setDatabaseName(location_.filePath());
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    } else {
        // No password is ever set: libpq takes it from the password file or
        // the service file.
        db.setHostName(location_.host());
        db.setPort(location_.port());
        db.setDatabaseName(location_.database());
        db.setUserName(location_.user());
        db.setConnectOptions(location_.ConnectOptions());
    }
    if (!db.open()) {
        QString detail = DriverText(db.lastError());
        if (!sqlite && detail.contains(QLatin1String("password"), Qt::CaseInsensitive)) {
            detail += QStringLiteral(
                " (the password comes from ~/.pgpass, PGPASSFILE or the service file)");
        }
        return Failure(HistoryError::CannotOpen, QStringLiteral("cannot open"), detail);
    }
    if (sqlite) {
        // Several processes write at once: readers never wait for the
        // writer, and writers take turns within the busy time-out. This is
        // also the first read of the file: one that is no SQLite database
        // is refused here, before anything is written to it.
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("PRAGMA journal_mode=WAL"))) {
            const QString detail = DriverText(query.lastError());
            db.close();
            return Failure(HistoryError::CannotOpen, QStringLiteral("cannot open"), detail);
        }
    }
    return HistoryOutcome::Ok();
}

int HistoryStore::ReadSchemaVersion(QString& error) {
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    QSqlQuery count(db);
    count.prepare(HistorySchema::TableCountQuery(dialect()));
    count.addBindValue(QLatin1String(HistorySchema::kVersionTable));
    if (!count.exec() || !count.next()) {
        error = DriverText(count.lastError());
        return -1;
    }
    if (count.value(0).toInt() == 0) return 0;
    QSqlQuery version(db);
    if (!version.exec(QStringLiteral("SELECT MAX(version) FROM %1")
                          .arg(QLatin1String(HistorySchema::kVersionTable))) ||
        !version.next()) {
        error = DriverText(version.lastError());
        return -1;
    }
    return version.value(0).toInt();
}

HistoryOutcome HistoryStore::EnsureSchema() {
    const auto newer = [this](int version) {
        return Failure(HistoryError::NewerSchema,
                       QStringLiteral("its schema version %1 is newer than this program knows "
                                      "(up to %2): update the tool on this station")
                           .arg(version)
                           .arg(HistorySchema::kVersion),
                       QString());
    };
    QString error;
    int version = ReadSchemaVersion(error);
    if (version < 0) {
        return Failure(HistoryError::SchemaFailed, QStringLiteral("cannot read the schema version"),
                       error);
    }
    if (version == HistorySchema::kVersion) return HistoryOutcome::Ok();
    if (version > HistorySchema::kVersion) return newer(version);

    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    WriteTransaction transaction(db, dialect());
    if (!transaction.Begin(error)) {
        return Failure(HistoryError::SchemaFailed, QStringLiteral("cannot create the tables"),
                       error);
    }
    if (dialect() == HistorySchema::Dialect::PostgreSql) {
        QSqlQuery lock(db);
        if (!lock.exec(QLatin1String(kSchemaLockQuery))) {
            return Failure(HistoryError::SchemaFailed, QStringLiteral("cannot create the tables"),
                           DriverText(lock.lastError()));
        }
    }
    // Another station may have got there first.
    version = ReadSchemaVersion(error);
    if (version < 0) {
        return Failure(HistoryError::SchemaFailed, QStringLiteral("cannot read the schema version"),
                       error);
    }
    if (version > HistorySchema::kVersion) return newer(version);
    for (int step = version + 1; step <= HistorySchema::kVersion; ++step) {
        for (const QString& statement : HistorySchema::StepTo(step, dialect())) {
            QSqlQuery query(db);
            if (!query.exec(statement)) {
                return Failure(HistoryError::SchemaFailed,
                               QStringLiteral("cannot bring the tables to version %1").arg(step),
                               DriverText(query.lastError()));
            }
        }
        QSqlQuery applied(db);
        applied.prepare(QStringLiteral("INSERT INTO %1 (version, applied_at, tool_version) "
                                       "VALUES (?, ?, ?)")
                            .arg(QLatin1String(HistorySchema::kVersionTable)));
        applied.addBindValue(step);
        applied.addBindValue(TimeText(QDateTime::currentDateTimeUtc()));
        applied.addBindValue(SqlTextOrNull(QCoreApplication::applicationVersion()));
        if (!applied.exec()) {
            return Failure(HistoryError::SchemaFailed,
                           QStringLiteral("cannot record schema version %1").arg(step),
                           DriverText(applied.lastError()));
        }
    }
    if (!transaction.Commit(error)) {
        return Failure(HistoryError::SchemaFailed, QStringLiteral("cannot create the tables"),
                       error);
    }
    return HistoryOutcome::Ok();
}

HistoryOutcome HistoryStore::Append(const HistoryRecord& record, int64_t* id) {
    QString secretKey;
    if (NamesSecret(record.settings, secretKey)) {
        return Failure(HistoryError::BadRecord,
                       QStringLiteral("a record's settings must not hold access codes or "
                                      "passwords (key \"%1\"); nothing was written")
                           .arg(PrintableText(secretKey)),
                       QString());
    }
    if (!record.start.isValid()) {
        return Failure(HistoryError::BadRecord,
                       QStringLiteral("a record needs its start time; nothing was written"),
                       QString());
    }
    HistoryOutcome opened = Open();
    if (!opened.ok()) return opened;

    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    const auto writeFailed = [this](const QString& detail) {
        return Failure(HistoryError::WriteFailed, QStringLiteral("the record was not written"),
                       detail);
    };
    QString error;
    WriteTransaction transaction(db, dialect());
    if (!transaction.Begin(error)) return writeFailed(error);

    int64_t newId = 0;
    {
        QStringList columns;
        QStringList marks;
        for (const char* column : kColumns) {
            columns << QLatin1String(column);
            marks << QStringLiteral("?");
        }
        QString insert =
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(QLatin1String(HistorySchema::kRunsTable), columns.join(QStringLiteral(", ")),
                     marks.join(QStringLiteral(", ")));
        const bool returning = dialect() == HistorySchema::Dialect::PostgreSql;
        if (returning) insert += QStringLiteral(" RETURNING id");

        const std::optional<int64_t> duration = record.DurationMs();
        QVariantList values(kColumnCount);
        values[kMode] = NameOf(record.mode);
        values[kStartedAt] = TimeText(record.start);
        values[kEndedAt] =
            record.end.isValid() ? QVariant(TimeText(record.end)) : SqlTextOrNull({});
        values[kDurationMs] = duration ? QVariant(static_cast<qlonglong>(*duration))
                                       : QVariant(QMetaType::fromType<qlonglong>());
        values[kStation] = record.station;
        values[kPortCom] = SqlTextOrNull(record.comName);
        values[kDevicePath] = SqlTextOrNull(record.devicePath);
        values[kModel] = SqlTextOrNull(record.model);
        values[kRomVersionBefore] = SqlTextOrNull(record.romVersionBefore);
        values[kRomVersionAfter] = SqlTextOrNull(record.romVersionAfter);
        values[kFactoryFingerprint] = SqlTextOrNull(record.factoryFingerprint);
        values[kImageSource] = SqlTextOrNull(NameOf(record.imageSource));
        values[kImagePath] = SqlTextOrNull(record.imagePath);
        values[kImageVersion] = SqlTextOrNull(record.imageVersion);
        values[kImageCrc] = SqlTextOrNull(record.ImageCrcText());
        values[kResult] = NameOf(record.result);
        values[kStage] = NameOf(record.stage);
        values[kStep] = SqlTextOrNull(record.step);
        values[kExitStatus] = record.exitStatus;
        values[kNeedsRewrite] = record.needsRewrite;
        values[kSettings] =
            QString::fromUtf8(QJsonDocument(record.settings).toJson(QJsonDocument::Compact));
        values[kToolVersion] = SqlTextOrNull(record.toolVersion);

        QSqlQuery query(db);
        if (!query.prepare(insert)) return writeFailed(DriverText(query.lastError()));
        for (const QVariant& value : values) query.addBindValue(value);
        if (!query.exec()) return writeFailed(DriverText(query.lastError()));
        if (returning) {
            if (!query.next()) return writeFailed(DriverText(query.lastError()));
            newId = query.value(0).toLongLong();
        } else {
            newId = query.lastInsertId().toLongLong();
        }
    }
    if (!transaction.Commit(error)) return writeFailed(error);
    if (id != nullptr) *id = newId;
    return HistoryOutcome::Ok();
}

HistoryOutcome HistoryStore::List(const HistoryFilter& filter,
                                  std::vector<HistoryRecord>& records) {
    records.clear();
    HistoryOutcome opened = Open();
    if (!opened.ok()) return opened;

    // The statement is made of fixed pieces; every value is bound.
    QString select = QStringLiteral("SELECT %1 FROM %2 WHERE 1 = 1")
                         .arg(SelectList(dialect()), QLatin1String(HistorySchema::kRunsTable));
    QVariantList values;
    if (filter.since) {
        select += QStringLiteral(" AND started_at >= ?");
        values << TimeText(*filter.since);
    }
    if (filter.result) {
        select += QStringLiteral(" AND result = ?");
        values << NameOf(*filter.result);
    }
    if (!filter.port.isEmpty()) {
        select += QStringLiteral(" AND (port_com = ? OR device_path = ?)");
        values << StoredComName(filter.port) << filter.port;
    }
    if (!filter.version.isEmpty()) {
        select += QStringLiteral(" AND (image_version = ? OR rom_version_after = ?)");
        values << filter.version << filter.version;
    }
    select += QStringLiteral(" ORDER BY started_at DESC, id DESC");
    if (filter.limit > 0) {
        select += QStringLiteral(" LIMIT ?");
        values << filter.limit;
    }

    QSqlQuery query(QSqlDatabase::database(connectionName_, false));
    query.setForwardOnly(true);
    const auto readFailed = [this](const QString& detail) {
        return Failure(HistoryError::ReadFailed, QStringLiteral("cannot list the records"), detail);
    };
    if (!query.prepare(select)) return readFailed(DriverText(query.lastError()));
    for (const QVariant& value : values) query.addBindValue(value);
    if (!query.exec()) return readFailed(DriverText(query.lastError()));
    while (query.next()) {
        HistoryRecord record;
        QString why;
        if (!ReadRow(query, record, why)) {
            records.clear();
            return readFailed(
                QStringLiteral("record %1: %2").arg(query.value(0).toLongLong()).arg(why));
        }
        records.push_back(std::move(record));
    }
    if (query.lastError().isValid()) {
        records.clear();
        return readFailed(DriverText(query.lastError()));
    }
    return HistoryOutcome::Ok();
}
