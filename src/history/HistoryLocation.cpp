#include "history/HistoryLocation.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include "core/PrintableText.h"

namespace {

constexpr const char* kFileName = "history.sqlite";
constexpr const char* kAppFolder = "nvq-hx08";
constexpr const char* kServiceFolder = "/var/lib/nvq-hx08";

// A server that does not answer must not hold the end of an update for
// minutes: libpq waits this long for the connection unless the URL says.
constexpr const char* kConnectTimeoutSeconds = "10";

// Text that names no password: whatever stands between the first ":" after
// the scheme and the last "@" is hidden (a password may hold "/", "?" or
// "#", so the authority's end cannot be trusted), and so are the values of
// password parameters. Used to name a URL that is refused; it may hide more
// than the password, never less.
QString RedactedUrlText(const QString& text) {
    QString redacted = text;
    const qsizetype authorityStart = redacted.indexOf(QStringLiteral("://"));
    if (authorityStart >= 0) {
        const qsizetype from = authorityStart + 3;
        const qsizetype at = redacted.lastIndexOf(QLatin1Char('@'));
        const qsizetype colon = redacted.indexOf(QLatin1Char(':'), from);
        if (at > from && colon >= 0 && colon < at) {
            redacted.replace(colon, at - colon, QStringLiteral(":***"));
        }
    }
    static const QRegularExpression kPasswordValue(QStringLiteral("(password=)[^&#]*"),
                                                   QRegularExpression::CaseInsensitiveOption);
    redacted.replace(kPasswordValue, QStringLiteral("\\1***"));
    return PrintableText(redacted);
}

bool HasControlCharacter(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.category() == QChar::Other_Control; });
}

// The URL scheme of a location, or empty for a file path. A drive letter
// ("C:\...") has no "//" after it.
QString SchemeOf(const QString& text) {
    static const QRegularExpression kScheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*)://"));
    const QRegularExpressionMatch match = kScheme.match(text);
    return match.hasMatch() ? match.captured(1).toLower() : QString();
}

HistoryOutcome BadUrl(const QString& text, const QString& why) {
    return HistoryOutcome::Fail(
        HistoryError::BadLocation,
        QStringLiteral("history database URL %1: %2").arg(RedactedUrlText(text), why));
}

QString Quoted(const QString& value) {
    QString escaped = value;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

}  // namespace

const QStringList& HistoryLocation::UrlParameters() {
    static const QStringList kParameters = {
        QStringLiteral("host"),
        QStringLiteral("port"),
        QStringLiteral("service"),
        QStringLiteral("passfile"),
        QStringLiteral("sslmode"),
        QStringLiteral("sslrootcert"),
        QStringLiteral("sslcert"),
        QStringLiteral("sslkey"),
        QStringLiteral("sslcrl"),
        QStringLiteral("connect_timeout"),
        QStringLiteral("application_name"),
        QStringLiteral("target_session_attrs"),
    };
    return kParameters;
}

HistoryLocation HistoryLocation::SqliteFile(const QString& path) {
    HistoryLocation location;
    location.kind_ = Kind::SqliteFile;
    location.filePath_ = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    return location;
}

QString HistoryLocation::DefaultPath(const QProcessEnvironment& environment) {
    const QString file = QString::fromLatin1(kFileName);
    // systemd's StateDirectory= may list several folders; the first is ours.
    const QString stateDirectory =
        environment.value(QStringLiteral("STATE_DIRECTORY")).section(QLatin1Char(':'), 0, 0);
    if (QDir::isAbsolutePath(stateDirectory)) return QDir(stateDirectory).filePath(file);
    const QString appFile = QString::fromLatin1(kAppFolder) + QLatin1Char('/') + file;
    // The XDG base directory rules ignore a relative XDG_STATE_HOME.
    const QString stateHome = environment.value(QStringLiteral("XDG_STATE_HOME"));
    if (QDir::isAbsolutePath(stateHome)) return QDir(stateHome).filePath(appFile);
    const QString home = environment.value(QStringLiteral("HOME"));
    if (QDir::isAbsolutePath(home)) {
        return QDir(home).filePath(QStringLiteral(".local/state/") + appFile);
    }
    return QString::fromLatin1(kServiceFolder) + QLatin1Char('/') + file;
}

HistoryLocation HistoryLocation::Default() {
    return SqliteFile(DefaultPath(QProcessEnvironment::systemEnvironment()));
}

HistoryOutcome HistoryLocation::Parse(const QString& text, HistoryLocation& location) {
    const QString scheme = SchemeOf(text);
    if (scheme == QLatin1String("postgresql") || scheme == QLatin1String("postgres")) {
        return ParseUrl(text, location);
    }
    // "postgresql:/db" is a URL typed wrong, not a folder to create.
    static const QRegularExpression kBrokenUrl(QStringLiteral("^postgres(ql)?:(?!//)"),
                                               QRegularExpression::CaseInsensitiveOption);
    if (kBrokenUrl.match(text).hasMatch()) {
        // Not repeated: without "//" nothing tells where a password would be.
        return HistoryOutcome::Fail(HistoryError::BadLocation,
                                    QStringLiteral("the history database URL is not valid: a URL "
                                                   "begins postgresql://"));
    }
    if (!scheme.isEmpty()) {
        return BadUrl(text, QStringLiteral("only postgresql:// URLs or file paths name a history "
                                           "database"));
    }
    if (text.trimmed().isEmpty()) {
        return HistoryOutcome::Fail(HistoryError::BadLocation,
                                    QStringLiteral("the history database is named by an empty "
                                                   "path"));
    }
    if (HasControlCharacter(text)) {
        return HistoryOutcome::Fail(
            HistoryError::BadLocation,
            QStringLiteral("history database %1: the path holds control characters")
                .arg(PrintableText(text)));
    }
    location = SqliteFile(text);
    return HistoryOutcome::Ok();
}

HistoryOutcome HistoryLocation::ParseUrl(const QString& text, HistoryLocation& location) {
    const QUrl url(text, QUrl::StrictMode);
    // QUrl's own error text repeats the whole URL, password included: never
    // shown.
    if (!url.isValid()) return BadUrl(text, QStringLiteral("not a valid URL"));
    const QString userInfo = url.userInfo(QUrl::FullyEncoded);
    if (!url.password().isEmpty() || userInfo.contains(QLatin1Char(':'))) {
        return HistoryOutcome::Fail(
            HistoryError::PasswordInLocation,
            QStringLiteral("history database URL %1 carries a password: remove it from the URL "
                           "and keep it in the password file (~/.pgpass or PGPASSFILE) or the "
                           "service file (?service=NAME, ~/.pg_service.conf)")
                .arg(RedactedUrlText(text)));
    }
    if (url.hasFragment())
        return BadUrl(text, QStringLiteral("a URL fragment (#) means nothing here"));

    HistoryLocation parsed;
    parsed.kind_ = Kind::PostgreSql;
    parsed.user_ = url.userName();
    parsed.host_ = url.host();
    parsed.port_ = url.port();
    QString path = url.path();
    if (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
    if (path.contains(QLatin1Char('/'))) {
        return BadUrl(text, QStringLiteral("the path names one database: /DATABASE"));
    }
    parsed.database_ = path;

    const QUrlQuery query(url);
    for (const auto& item : query.queryItems(QUrl::FullyDecoded)) {
        // Named copies: a lambda below captures the key (clang 14 cannot
        // capture a structured binding).
        const QString key = item.first;
        const QString value = item.second;
        if (key.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0) {
            return HistoryOutcome::Fail(
                HistoryError::PasswordInLocation,
                QStringLiteral("history database URL %1 carries a password: keep it in the "
                               "password file (~/.pgpass or PGPASSFILE) or the service file "
                               "(?service=NAME, ~/.pg_service.conf)")
                    .arg(RedactedUrlText(text)));
        }
        if (!UrlParameters().contains(key)) {
            return BadUrl(text,
                          QStringLiteral("unknown parameter \"%1\" (known: %2)")
                              .arg(PrintableText(key), UrlParameters().join(QStringLiteral(", "))));
        }
        // The driver joins the parameters with blanks in place of ";".
        if (value.isEmpty() || value.contains(QLatin1Char(';')) || HasControlCharacter(value)) {
            return BadUrl(text, QStringLiteral("parameter %1 needs a value without \";\" or "
                                               "control characters")
                                    .arg(key));
        }
        const auto sameKey = [&key](const QPair<QString, QString>& p) { return p.first == key; };
        if (std::any_of(parsed.parameters_.begin(), parsed.parameters_.end(), sameKey)) {
            return BadUrl(text, QStringLiteral("parameter %1 is given twice").arg(key));
        }
        if (key == QLatin1String("host")) {
            if (!parsed.host_.isEmpty()) {
                return BadUrl(text, QStringLiteral("the host is given twice"));
            }
            parsed.host_ = value;
            continue;
        }
        if (key == QLatin1String("port")) {
            bool number = false;
            const int port = value.toInt(&number);
            if (parsed.port_ != -1) {
                return BadUrl(text, QStringLiteral("the port is given twice"));
            }
            if (!number || port < 1 || port > 65535) {
                return BadUrl(text, QStringLiteral("the port must be 1 to 65535"));
            }
            parsed.port_ = port;
            continue;
        }
        parsed.parameters_.append({key, value});
    }
    if (parsed.port_ == 0) return BadUrl(text, QStringLiteral("the port must be 1 to 65535"));
    if (HasControlCharacter(parsed.user_) || HasControlCharacter(parsed.database_) ||
        HasControlCharacter(parsed.host_)) {
        return BadUrl(text, QStringLiteral("control characters in the user, host or database"));
    }
    location = parsed;
    return HistoryOutcome::Ok();
}

QString HistoryLocation::ConnectOptions() const {
    QStringList options;
    bool timeoutGiven = false;
    for (const auto& [key, value] : parameters_) {
        options << key + QLatin1Char('=') + Quoted(value);
        if (key == QLatin1String("connect_timeout")) timeoutGiven = true;
    }
    if (!timeoutGiven) {
        options << QStringLiteral("connect_timeout=") +
                       Quoted(QString::fromLatin1(kConnectTimeoutSeconds));
    }
    return options.join(QLatin1Char(';'));
}

QString HistoryLocation::DisplayName() const {
    if (kind_ == Kind::SqliteFile) return PrintableText(filePath_);
    // Written out by hand: QUrl drops an empty authority ("postgresql:///h"),
    // which would make the name read as a file path.
    const auto encoded = [](const QString& text, const char* keep = "") {
        return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArray(keep)));
    };
    QString url = QStringLiteral("postgresql://");
    if (!user_.isEmpty()) url += encoded(user_) + QLatin1Char('@');
    QList<QPair<QString, QString>> query;
    // A socket folder is not a host name: it goes into the query.
    if (host_.startsWith(QLatin1Char('/'))) {
        query.append({QStringLiteral("host"), host_});
    } else if (host_.contains(QLatin1Char(':'))) {
        url += QLatin1Char('[') + host_ + QLatin1Char(']');
    } else {
        url += encoded(host_);
    }
    if (port_ != -1) url += QLatin1Char(':') + QString::number(port_);
    url += QLatin1Char('/') + encoded(database_);
    query.append(parameters_);
    QStringList items;
    for (const auto& [key, value] : query) items << key + QLatin1Char('=') + encoded(value, "/");
    if (!items.isEmpty()) url += QLatin1Char('?') + items.join(QLatin1Char('&'));
    return PrintableText(url);
}
