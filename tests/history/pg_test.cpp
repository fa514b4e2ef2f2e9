// The history in a PostgreSQL database that the stations of a line share,
// on the throw-away server of the test run: the store's tests, and where
// the password comes from (the password file or the service file; never
// the URL).
#include <QFile>
#include <QScopeGuard>

#include "history/HistoryStoreTest.h"

INSTANTIATE_TEST_SUITE_P(PostgreSql, HistoryStoreTest, ::testing::Values(Backend::PostgreSql),
                         BackendName);
INSTANTIATE_TEST_SUITE_P(PostgreSql, HistoryFilterTest, ::testing::Values(Backend::PostgreSql),
                         BackendName);

namespace {

// Sets an environment variable for the rest of the scope.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedEnvironment() {
        if (had_) {
            qputenv(name_, old_);
        } else {
            qunsetenv(name_);
        }
    }

  private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

void WriteOwnerOnly(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_EQ(file.write(text), text.size());
}

}  // namespace

TEST(PostgresHistory, ThePasswordComesFromThePasswordFileOrTheServiceFile) {
    QString why;
    const QString url = PostgresTestUrl(why);
    ASSERT_FALSE(url.isEmpty()) << why.toStdString();
    HistoryLocation server;
    ASSERT_TRUE(HistoryLocation::Parse(url, server).ok());
    // The password the test server's password file holds (*:*:*:nvq:PASSWORD).
    QFile passFile(QString::fromLocal8Bit(qgetenv("PGPASSFILE")));
    ASSERT_TRUE(passFile.open(QIODevice::ReadOnly));
    const QByteArray password = passFile.readAll().trimmed().split(':').value(4);
    ASSERT_FALSE(password.isEmpty());

    QTemporaryDir folder;
    const QString emptyPassFile = folder.filePath(QStringLiteral("pgpass"));
    WriteOwnerOnly(emptyPassFile, QByteArray());
    ScopedEnvironment noPassword("PGPASSFILE", QFile::encodeName(emptyPassFile));
    {
        HistoryStore store(server);
        const HistoryOutcome opened = store.Open();
        EXPECT_EQ(opened.error, HistoryError::CannotOpen);
        EXPECT_TRUE(opened.message.startsWith(QStringLiteral("history database ") + url))
            << opened.message.toStdString();
        EXPECT_TRUE(
            opened.message.contains(QStringLiteral("~/.pgpass, PGPASSFILE or the service file")))
            << opened.message.toStdString();
    }

    const QString serviceFile = folder.filePath(QStringLiteral("pg_service.conf"));
    WriteOwnerOnly(serviceFile, "[line2]\nhost=" + QFile::encodeName(server.host()) +
                                    "\ndbname=" + server.database().toUtf8() + "\nuser=" +
                                    server.user().toUtf8() + "\npassword=" + password + "\n");
    ScopedEnvironment services("PGSERVICEFILE", QFile::encodeName(serviceFile));
    HistoryLocation byService;
    ASSERT_TRUE(
        HistoryLocation::Parse(QStringLiteral("postgresql:///?service=line2"), byService).ok());
    HistoryStore store(byService);
    const HistoryOutcome opened = store.Open();
    EXPECT_TRUE(opened.ok()) << opened.message.toStdString();
}

TEST(PostgresHistory, AServerThatDoesNotAnswerIsReported) {
    QTemporaryDir folder;
    HistoryLocation nowhere;
    const QString url = QStringLiteral("postgresql://nvq@/nvq_history?host=") + folder.path();
    ASSERT_TRUE(HistoryLocation::Parse(url, nowhere).ok());
    HistoryStore store(nowhere);
    HistoryRecord record;
    record.start = QDateTime::currentDateTimeUtc();
    const HistoryOutcome refused = store.Append(record);
    EXPECT_EQ(refused.error, HistoryError::CannotOpen);
    EXPECT_TRUE(refused.message.startsWith(QStringLiteral("history database ") + url +
                                           QStringLiteral(": cannot open: ")))
        << refused.message.toStdString();
}
