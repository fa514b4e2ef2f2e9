#include "history/TestDatabase.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include "history/HistoryLocation.h"

QString PostgresTestUrl(QString& why) {
    QFile state(QStringLiteral(NVQ_PG_STATE));
    if (!state.open(QIODevice::ReadOnly)) {
        why = QStringLiteral(
            "no PostgreSQL test server (" NVQ_PG_STATE
            " is missing): run these tests through ctest, whose fixture history_pg_start starts "
            "one (scripts/pg-test-server; scripts/bootstrap installs PostgreSQL)");
        return QString();
    }
    QString url;
    for (const QByteArray& line : state.readAll().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0) continue;
        const QByteArray key = line.left(equals);
        const QByteArray value = line.mid(equals + 1);
        if (key == "NVQ_PG_URL") url = QString::fromUtf8(value);
        if (key == "PGPASSFILE") qputenv("PGPASSFILE", value);
    }
    if (url.isEmpty()) why = QStringLiteral(NVQ_PG_STATE " names no server");
    return url;
}

QString FreshDatabase(Backend backend, const QTemporaryDir& folder) {
    if (backend == Backend::Sqlite) return folder.filePath(QStringLiteral("history.sqlite"));
    QString why;
    const QString url = PostgresTestUrl(why);
    if (url.isEmpty()) {
        ADD_FAILURE() << why.toStdString();
        return QString();
    }
    {
        QSqlDatabase db = RawConnection(url, QStringLiteral("fresh-database"));
        QSqlQuery drop(db);
        EXPECT_TRUE(
            drop.exec(QStringLiteral("DROP TABLE IF EXISTS nvq_history_runs, nvq_history_schema")))
            << drop.lastError().text().toStdString();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fresh-database"));
    return url;
}

QSqlDatabase RawConnection(const QString& location, const QString& name) {
    HistoryLocation parsed;
    EXPECT_TRUE(HistoryLocation::Parse(location, parsed).ok());
    QSqlDatabase db;
    if (parsed.kind() == HistoryLocation::Kind::SqliteFile) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(parsed.filePath());
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(parsed.host());
        db.setPort(parsed.port());
        db.setDatabaseName(parsed.database());
        db.setUserName(parsed.user());
        db.setConnectOptions(parsed.ConnectOptions());
    }
    EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    return db;
}
