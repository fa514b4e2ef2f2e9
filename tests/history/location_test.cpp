// Where the history lives: file paths and postgresql:// URLs, what a URL
// may carry (never a password), the options handed to the driver, and the
// station's default file.
#include <gtest/gtest.h>

#include <QDir>

#include "history/HistoryLocation.h"
#include "history/Printers.h"

namespace {

struct UrlRow {
    const char* text;
    const char* user;
    const char* host;
    int port;
    const char* database;
    const char* options;  // ConnectOptions()
};

const UrlRow kGoodUrls[] = {
    {"postgresql://nvq@db.line2.example:5433/history?service=line2&sslmode=verify-full", "nvq",
     "db.line2.example", 5433, "history",
     "service='line2';sslmode='verify-full';connect_timeout='10'"},
    {"postgres://db/history", "", "db", -1, "history", "connect_timeout='10'"},
    {"postgresql://nvq@/nvq_history?host=/run/postgresql", "nvq", "/run/postgresql", -1,
     "nvq_history", "connect_timeout='10'"},
    {"postgresql:///?service=line2", "", "", -1, "", "service='line2';connect_timeout='10'"},
    {"postgresql://[::1]/h?port=6543&connect_timeout=3", "", "::1", 6543, "h",
     "connect_timeout='3'"},
    {"postgresql://db/h?application_name=it's%20station%5C4", "", "db", -1, "h",
     "application_name='it\\'s station\\\\4';connect_timeout='10'"},
    {"postgresql://%E5%B7%A5%E5%A0%B4@db/%E5%B1%A5%E6%AD%B4", "工場", "db", -1, "履歴",
     "connect_timeout='10'"},
};

TEST(HistoryLocation, PostgresqlUrls) {
    for (const UrlRow& row : kGoodUrls) {
        HistoryLocation location;
        const HistoryOutcome parsed = HistoryLocation::Parse(QString::fromUtf8(row.text), location);
        ASSERT_TRUE(parsed.ok()) << row.text << ": " << parsed.message.toStdString();
        EXPECT_EQ(location.kind(), HistoryLocation::Kind::PostgreSql) << row.text;
        EXPECT_EQ(location.user(), QString::fromUtf8(row.user)) << row.text;
        EXPECT_EQ(location.host(), QString::fromUtf8(row.host)) << row.text;
        EXPECT_EQ(location.port(), row.port) << row.text;
        EXPECT_EQ(location.database(), QString::fromUtf8(row.database)) << row.text;
        EXPECT_EQ(location.ConnectOptions(), QString::fromUtf8(row.options)) << row.text;

        // The name in messages reads as a URL that means the same.
        HistoryLocation again;
        ASSERT_TRUE(HistoryLocation::Parse(location.DisplayName(), again).ok())
            << location.DisplayName().toStdString();
        EXPECT_EQ(again.DisplayName(), location.DisplayName());
        EXPECT_EQ(again.host(), location.host());
        EXPECT_EQ(again.ConnectOptions(), location.ConnectOptions());
    }
}

struct RefusedRow {
    const char* text;
    HistoryError error;
    const char* says;
};

// None of the messages may repeat a password: "s3cret" stands for one.
const RefusedRow kRefused[] = {
    {"postgresql://nvq:s3cret@db/history", HistoryError::PasswordInLocation, "carries a password"},
    {"postgresql://nvq:@db/history", HistoryError::PasswordInLocation, "carries a password"},
    {"postgresql://nvq@db/history?password=s3cret", HistoryError::PasswordInLocation,
     "carries a password"},
    {"postgresql://nvq@db/history?PASSWORD=s3cret&service=x", HistoryError::PasswordInLocation,
     "carries a password"},
    {"postgresql://nvq:s3cret x@db/history", HistoryError::BadLocation, "not a valid URL"},
    {"postgresql://nvq:s3cret/x#y@db/history", HistoryError::BadLocation, "not a valid URL"},
    {"postgresql://nvq:s3cret?@db/history", HistoryError::BadLocation, "not a valid URL"},
    {"postgresql://nvq@db/history?sslmode=require;password=s3cret", HistoryError::BadLocation,
     "without \";\""},
    {"postgresql://db/history?options=-csearch_path%3Dx", HistoryError::BadLocation,
     "unknown parameter \"options\""},
    {"postgresql://db/history?service=", HistoryError::BadLocation, "needs a value"},
    {"postgresql://db/history?service=a&service=b", HistoryError::BadLocation, "given twice"},
    {"postgresql://db/history?host=/run/postgresql", HistoryError::BadLocation,
     "host is given twice"},
    {"postgresql://db:5432/history?port=5433", HistoryError::BadLocation, "port is given twice"},
    {"postgresql://db/history?port=70000", HistoryError::BadLocation, "1 to 65535"},
    {"postgresql://db:0/history", HistoryError::BadLocation, "1 to 65535"},
    {"postgresql://db/line/history", HistoryError::BadLocation, "one database"},
    {"postgresql://db/history#top", HistoryError::BadLocation, "fragment"},
    {"postgresql://db/hist%0Aory", HistoryError::BadLocation, "control characters"},
    {"mysql://nvq:s3cret@db/history", HistoryError::BadLocation, "only postgresql://"},
    {"postgresql:/nvq:s3cret@db/history", HistoryError::BadLocation, "begins postgresql://"},
    {"", HistoryError::BadLocation, "empty path"},
    {"  ", HistoryError::BadLocation, "empty path"},
    {"history\n.sqlite", HistoryError::BadLocation, "control characters"},
};

TEST(HistoryLocation, RefusedLocationsSayWhyAndNeverShowThePassword) {
    for (const RefusedRow& row : kRefused) {
        HistoryLocation location;
        const HistoryOutcome parsed = HistoryLocation::Parse(QString::fromUtf8(row.text), location);
        EXPECT_EQ(parsed.error, row.error) << row.text << ": " << parsed.message.toStdString();
        EXPECT_TRUE(parsed.message.contains(QString::fromUtf8(row.says)))
            << row.text << ": " << parsed.message.toStdString();
        EXPECT_FALSE(parsed.message.contains(QStringLiteral("s3cret")))
            << parsed.message.toStdString();
        EXPECT_FALSE(parsed.message.contains(QLatin1Char('\n'))) << parsed.message.toStdString();
    }
}

TEST(HistoryLocation, FilePathsAreMadeAbsolute) {
    const struct {
        const char* text;
        QString path;
    } rows[] = {
        {"/var/lib/nvq-hx08/history.sqlite", QStringLiteral("/var/lib/nvq-hx08/history.sqlite")},
        {"logs/../history.sqlite",
         QDir::current().absoluteFilePath(QStringLiteral("history.sqlite"))},
        {"C:history.sqlite", QDir::current().absoluteFilePath(QStringLiteral("C:history.sqlite"))},
    };
    for (const auto& row : rows) {
        HistoryLocation location;
        ASSERT_TRUE(HistoryLocation::Parse(QString::fromUtf8(row.text), location).ok()) << row.text;
        EXPECT_EQ(location.kind(), HistoryLocation::Kind::SqliteFile);
        EXPECT_EQ(location.filePath(), row.path) << row.text;
        EXPECT_EQ(location.DisplayName(), row.path);
    }
}

TEST(HistoryLocation, TheStationsDefaultFile) {
    const struct {
        const char* name;
        QStringList environment;
        const char* path;
    } rows[] = {
        {"User", {"HOME=/home/tech"}, "/home/tech/.local/state/nvq-hx08/history.sqlite"},
        {"XdgStateHome",
         {"HOME=/home/tech", "XDG_STATE_HOME=/data/state"},
         "/data/state/nvq-hx08/history.sqlite"},
        {"RelativeXdgStateHomeIsIgnored",
         {"HOME=/home/tech", "XDG_STATE_HOME=state"},
         "/home/tech/.local/state/nvq-hx08/history.sqlite"},
        {"SystemdStateDirectory",
         {"HOME=/root", "XDG_STATE_HOME=/x", "STATE_DIRECTORY=/var/lib/nvq-hx08:/var/lib/other"},
         "/var/lib/nvq-hx08/history.sqlite"},
        {"ServiceWithoutHome", {}, "/var/lib/nvq-hx08/history.sqlite"},
    };
    for (const auto& row : rows) {
        QProcessEnvironment environment;
        for (const QString& entry : row.environment) {
            environment.insert(entry.section(QLatin1Char('='), 0, 0),
                               entry.section(QLatin1Char('='), 1));
        }
        EXPECT_EQ(HistoryLocation::DefaultPath(environment), QLatin1String(row.path)) << row.name;
    }
}

}  // namespace
