#pragma once

// The databases the history tests write: an SQLite file in a temporary
// folder, or the throw-away PostgreSQL server of the test run, emptied
// first. The server is started by the CTest fixture history_pg_start
// (scripts/pg-test-server), which leaves its URL and password file in a
// state file.
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

enum class Backend { Sqlite, PostgreSql };

// The PostgreSQL test server's URL (no password: PGPASSFILE, set here for
// this process and its children, holds it); empty, with the reason in
// `why`, when there is none.
QString PostgresTestUrl(QString& why);

// An empty database of the backend: its location as --history-db would
// name it. SQLite files go into `folder`.
QString FreshDatabase(Backend backend, const QTemporaryDir& folder);

// The same database opened directly, for what the store never does itself
// (a newer schema, a value of a newer tool). Closed and removed by the
// caller with QSqlDatabase::removeDatabase(name).
QSqlDatabase RawConnection(const QString& location, const QString& name);
