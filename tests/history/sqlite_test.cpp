// The history in an SQLite file: the store's tests, the file's place
// (folders for the owner alone, no planted links), and a file that is no
// history left as it was.
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QSqlQuery>

#include "history/HistoryStoreTest.h"

INSTANTIATE_TEST_SUITE_P(Sqlite, HistoryStoreTest, ::testing::Values(Backend::Sqlite), BackendName);
INSTANTIATE_TEST_SUITE_P(Sqlite, HistoryFilterTest, ::testing::Values(Backend::Sqlite),
                         BackendName);

namespace {

HistoryRecord Minimal() {
    HistoryRecord record;
    record.start = QDateTime::currentDateTimeUtc();
    record.station = QStringLiteral("station");
    return record;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

}  // namespace

TEST(SqliteHistory, MissingFoldersAreCreatedForTheOwnerAlone) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("state/nvq-hx08/history.sqlite"));
    HistoryStore store(HistoryLocation::SqliteFile(path));
    const HistoryOutcome appended = store.Append(Minimal());
    ASSERT_TRUE(appended.ok()) << appended.message.toStdString();
    for (const char* made : {"state", "state/nvq-hx08"}) {
        struct stat info {};
        ASSERT_EQ(
            ::stat(QFile::encodeName(folder.filePath(QLatin1String(made))).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << made;
    }
    EXPECT_TRUE(QFileInfo(path).isFile());
}

// The planted link points at a file of the user's that must not change.
TEST(SqliteHistory, APlantedLinkIsRefusedAndItsTargetUntouched) {
    for (const char* linked : {"history.sqlite", "history.sqlite-wal", "history.sqlite-journal"}) {
        QTemporaryDir folder;
        const QString target = folder.filePath(QStringLiteral("precious.mot"));
        WriteFile(target, "S00600004844521B\n");
        ASSERT_TRUE(QFile::link(target, folder.filePath(QLatin1String(linked))));
        const QString path = folder.filePath(QStringLiteral("history.sqlite"));

        HistoryStore store(HistoryLocation::SqliteFile(path));
        const HistoryOutcome appended = store.Append(Minimal());
        EXPECT_EQ(appended.error, HistoryError::UnsafePath) << linked;
        EXPECT_TRUE(appended.message.contains(QStringLiteral("symbolic link")))
            << appended.message.toStdString();
        EXPECT_EQ(ReadAll(target), QByteArray("S00600004844521B\n")) << linked;
    }
}

TEST(SqliteHistory, AFileThatIsNoDatabaseIsRefusedAndLeftAsItWas) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("fw.hex"));
    QByteArray firmware;
    for (int i = 0; i < 64; ++i) firmware += ":10000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00\n";
    WriteFile(path, firmware);

    HistoryStore store(HistoryLocation::SqliteFile(path));
    const HistoryOutcome appended = store.Append(Minimal());
    EXPECT_EQ(appended.error, HistoryError::NotADatabase);
    EXPECT_TRUE(appended.message.startsWith(QStringLiteral("history database ") + path))
        << appended.message.toStdString();
    EXPECT_EQ(ReadAll(path), firmware);
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));
}

TEST(SqliteHistory, APlaceThatCannotHoldTheFileIsReported) {
    QTemporaryDir folder;
    WriteFile(folder.filePath(QStringLiteral("plain")), "x");
    const struct {
        const char* path;
        HistoryError error;
    } rows[] = {
        {"plain/history.sqlite", HistoryError::UnsafePath},  // a file where a folder should be
        {"plain", HistoryError::NotADatabase},  // shorter than a page: SQLite would take it
        {".", HistoryError::UnsafePath},        // a folder
    };
    for (const auto& row : rows) {
        HistoryStore store(HistoryLocation::SqliteFile(folder.filePath(QLatin1String(row.path))));
        const HistoryOutcome appended = store.Append(Minimal());
        EXPECT_EQ(appended.error, row.error) << row.path << ": " << appended.message.toStdString();
    }
    EXPECT_EQ(ReadAll(folder.filePath(QStringLiteral("plain"))), QByteArray("x"));
}

// A value this program cannot read (written by hand, or by a tool that
// broke the rules) stops the listing with the record's number, not with a
// wrong record.
TEST(SqliteHistory, AStoredValueThisProgramDoesNotKnowIsReported) {
    const struct {
        const char* change;
        const char* named;
    } rows[] = {
        {"UPDATE nvq_history_runs SET result = 'exploded'", "unknown result \"exploded\""},
        {"UPDATE nvq_history_runs SET started_at = 'yesterday'", "started_at is not a time"},
        {"UPDATE nvq_history_runs SET image_crc = 'XYZW'", "unknown image_crc"},
        {"UPDATE nvq_history_runs SET settings = '[1]'", "the settings are not a JSON object"},
    };
    for (const auto& row : rows) {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("history.sqlite"));
        {
            HistoryStore store(HistoryLocation::SqliteFile(path));
            ASSERT_TRUE(store.Append(Minimal()).ok());
        }
        {
            QSqlDatabase db = RawConnection(path, QStringLiteral("change"));
            QSqlQuery query(db);
            ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA ignore_check_constraints = ON")));
            ASSERT_TRUE(query.exec(QLatin1String(row.change))) << row.change;
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("change"));
        HistoryStore store(HistoryLocation::SqliteFile(path));
        std::vector<HistoryRecord> records;
        const HistoryOutcome listed = store.List({}, records);
        EXPECT_EQ(listed.error, HistoryError::ReadFailed) << row.change;
        EXPECT_TRUE(
            listed.message.contains(QStringLiteral("record 1: ") + QLatin1String(row.named)))
            << listed.message.toStdString();
        EXPECT_TRUE(records.empty());
    }
}
