#include "history/HistorySchema.h"

#include <iterator>

namespace {

// Column types that differ between the two databases.
struct DialectTypes {
    const char* id;
    const char* time;
    const char* flag;
    const char* json;
};

constexpr DialectTypes kSqliteTypes{"INTEGER PRIMARY KEY AUTOINCREMENT", "TEXT",
                                    "INTEGER NOT NULL CHECK (needs_rewrite IN (0, 1))", "TEXT"};
constexpr DialectTypes kPostgreSqlTypes{"BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY",
                                        "TIMESTAMPTZ", "BOOLEAN NOT NULL", "JSONB"};

// Version 1, as released. SQLite keeps times as UTC ISO 8601 text with
// milliseconds ("2025-06-03T08:15:30.250Z"), which sorts as time does.
constexpr const char* kVersion1[] = {
    "CREATE TABLE nvq_history_schema ("
    " version INTEGER PRIMARY KEY,"
    " applied_at %TIME NOT NULL,"
    " tool_version TEXT)",

    "CREATE TABLE nvq_history_runs ("
    " id %ID,"
    " mode TEXT NOT NULL CHECK (mode IN ('update', 'info', 'read')),"
    " started_at %TIME NOT NULL,"
    " ended_at %TIME,"
    " duration_ms BIGINT,"
    " station TEXT NOT NULL,"
    " port_com TEXT,"
    " device_path TEXT,"
    " model TEXT,"
    " rom_version_before TEXT,"
    " rom_version_after TEXT,"
    " factory_fingerprint TEXT,"
    " image_source TEXT CHECK (image_source IN ('carried', 'file')),"
    " image_path TEXT,"
    " image_version TEXT,"
    " image_crc TEXT CHECK (length(image_crc) = 4),"
    " result TEXT NOT NULL CHECK (result IN ('ok', 'failed', 'not-found', 'port-not-opened',"
    " 'unsupported-model', 'image-refused', 'interrupted', 'usage-error', 'worker-failed')),"
    " stage TEXT NOT NULL CHECK (stage IN ('none', 'id-check', 'erase', 'write', 'verify')),"
    " step TEXT,"
    " exit_status INTEGER NOT NULL CHECK (exit_status BETWEEN 0 AND 255),"
    " needs_rewrite %FLAG,"
    " settings %JSON NOT NULL,"
    " tool_version TEXT)",

    "CREATE INDEX nvq_history_runs_started ON nvq_history_runs (started_at)",
    "CREATE INDEX nvq_history_runs_fingerprint ON nvq_history_runs (factory_fingerprint)",
    "CREATE INDEX nvq_history_runs_port ON nvq_history_runs (port_com)",
};

// Version 2: the results "model-not-answered", "code-refused", "current" and
// "version-refused". PostgreSQL replaces the column's check; SQLite cannot
// change a check, so the table is made anew with it and the records copied
// over whole (ids included), inside the step's transaction.
constexpr const char* kVersion1Results = "'usage-error', 'worker-failed')";
constexpr const char* kVersion2Results =
    "'usage-error', 'worker-failed', 'model-not-answered', 'code-refused', 'current',"
    " 'version-refused')";

constexpr const char* kVersion2PostgreSql[] = {
    "ALTER TABLE nvq_history_runs DROP CONSTRAINT nvq_history_runs_result_check",
    "ALTER TABLE nvq_history_runs ADD CONSTRAINT nvq_history_runs_result_check CHECK (result IN"
    " ('ok', 'failed', 'not-found', 'port-not-opened', 'unsupported-model', 'image-refused',"
    " 'interrupted', 'usage-error', 'worker-failed', 'model-not-answered', 'code-refused',"
    " 'current', 'version-refused'))",
};

QString WithTypes(const char* statement, const DialectTypes& types) {
    QString text = QString::fromLatin1(statement);
    text.replace(QStringLiteral("%ID"), QLatin1String(types.id));
    text.replace(QStringLiteral("%TIME"), QLatin1String(types.time));
    text.replace(QStringLiteral("%FLAG"), QLatin1String(types.flag));
    text.replace(QStringLiteral("%JSON"), QLatin1String(types.json));
    return text;
}

}  // namespace

QStringList HistorySchema::StepTo(int version, Dialect dialect) {
    const DialectTypes& types = dialect == Dialect::Sqlite ? kSqliteTypes : kPostgreSqlTypes;
    QStringList statements;
    if (version == 1) {
        for (const char* statement : kVersion1) statements << WithTypes(statement, types);
    }
    if (version == 2 && dialect == Dialect::PostgreSql) {
        for (const char* statement : kVersion2PostgreSql) statements << statement;
    }
    if (version == 2 && dialect == Dialect::Sqlite) {
        // The runs table of version 1 with the new check, under a new name.
        QString create = WithTypes(kVersion1[1], types);
        create.replace(QLatin1String(kVersion1Results), QLatin1String(kVersion2Results));
        create.replace(QStringLiteral("CREATE TABLE nvq_history_runs ("),
                       QStringLiteral("CREATE TABLE nvq_history_runs_v2 ("));
        statements << create
                   << QStringLiteral(
                          "INSERT INTO nvq_history_runs_v2 SELECT * FROM nvq_history_runs")
                   << QStringLiteral("DROP TABLE nvq_history_runs")
                   << QStringLiteral("ALTER TABLE nvq_history_runs_v2 RENAME TO nvq_history_runs");
        // Dropping the table dropped its indexes.
        for (size_t i = 2; i < std::size(kVersion1); ++i) statements << kVersion1[i];
    }
    return statements;
}

QString HistorySchema::TableCountQuery(Dialect dialect) {
    if (dialect == Dialect::Sqlite) {
        return QStringLiteral(
            "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?");
    }
    return QStringLiteral(
        "SELECT COUNT(*) FROM pg_catalog.pg_tables"
        " WHERE schemaname = current_schema() AND tablename = ?");
}
