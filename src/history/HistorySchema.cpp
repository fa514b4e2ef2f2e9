#include "history/HistorySchema.h"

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
