#pragma once

#include <QList>
#include <QPair>
#include <QProcessEnvironment>
#include <QString>

#include "history/HistoryOutcome.h"

// Where the history lives: an SQLite file on this station, or a PostgreSQL
// database that the stations of a line share, given as
//   postgresql://[user@][host][:port][/database][?parameter=value&...]
// (postgres:// too). The password never travels in the location: libpq takes
// it from the password file (PGPASSFILE, ~/.pgpass) or the service file
// (?service=NAME, PGSERVICEFILE, ~/.pg_service.conf); a URL with one is
// refused.
class HistoryLocation {
  public:
    enum class Kind { SqliteFile, PostgreSql };

    // The libpq parameters a URL may carry after "?". host (a server name or
    // the folder of a Unix socket) and port may stand there instead of in
    // the authority part.
    static const QStringList& UrlParameters();

    // A postgresql:// URL or a file path (a relative one from the current
    // folder). Anything else, and a URL that carries a password, gives an
    // outcome that says why (never repeating the password).
    static HistoryOutcome Parse(const QString& text, HistoryLocation& location);

    static HistoryLocation SqliteFile(const QString& path);

    // The station's own file: $STATE_DIRECTORY/history.sqlite under systemd
    // (StateDirectory=nvq-hx08), else $XDG_STATE_HOME/nvq-hx08/history.sqlite,
    // else ~/.local/state/nvq-hx08/history.sqlite, and for a service with
    // none of these /var/lib/nvq-hx08/history.sqlite.
    static QString DefaultPath(const QProcessEnvironment& environment);
    static HistoryLocation Default();

    Kind kind() const { return kind_; }
    // SQLite: the absolute path of the database file.
    const QString& filePath() const { return filePath_; }

    // PostgreSQL: empty (or port -1) where libpq's default or the service
    // file decides.
    const QString& user() const { return user_; }
    const QString& host() const { return host_; }
    int port() const { return port_; }
    const QString& database() const { return database_; }
    // The other parameters of the URL, in their order.
    const QList<QPair<QString, QString>>& parameters() const { return parameters_; }

    // The parameters as QSqlDatabase::setConnectOptions takes them for
    // QPSQL, each value quoted; a connect time-out is added unless given.
    QString ConnectOptions() const;

    // The path, or the URL; printable, for messages.
    QString DisplayName() const;

  private:
    static HistoryOutcome ParseUrl(const QString& text, HistoryLocation& location);

    Kind kind_ = Kind::SqliteFile;
    QString filePath_;
    QString user_;
    QString host_;
    int port_ = -1;
    QString database_;
    QList<QPair<QString, QString>> parameters_;
};
