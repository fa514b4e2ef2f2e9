#include "history/DatabaseFile.h"

#include <QDir>
#include <QFileInfo>

#include "core/PrintableText.h"

namespace {

constexpr const char* kCompanionSuffixes[] = {"", "-wal", "-shm", "-journal"};

// The first 16 bytes of every SQLite 3 database file.
constexpr char kSqliteHeader[] = "SQLite format 3";  // and its NUL

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

HistoryOutcome Unsafe(const QString& path, const QString& what) {
    return HistoryOutcome::Fail(
        HistoryError::UnsafePath,
        QStringLiteral("history database %1: %2").arg(PrintableText(path), what));
}

}  // namespace

HistoryOutcome PrepareDatabaseFile(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        // Each missing folder on the way is created for its owner alone.
        QStringList missing;
        QString at = folder;
        while (!QFileInfo::exists(at) && !QFileInfo(at).isSymLink()) {
            missing.prepend(at);
            const QString parent = QFileInfo(at).absolutePath();
            if (parent == at) break;
            at = parent;
        }
        for (const QString& step : missing) {
            if (!QDir().mkdir(step, kOwnerOnly) && !QFileInfo(step).isDir()) {
                return Unsafe(
                    path, QStringLiteral("cannot create the folder %1").arg(PrintableText(step)));
            }
        }
        if (!QFileInfo(folder).isDir()) {
            return Unsafe(path, QStringLiteral("%1 is not a folder").arg(PrintableText(folder)));
        }
    }
    for (const char* suffix : kCompanionSuffixes) {
        const QString file = path + QLatin1String(suffix);
        const QFileInfo info(file);
        if (info.isSymLink()) {
            return Unsafe(path, QStringLiteral("%1 is a symbolic link: name the real file, or "
                                               "remove the link")
                                    .arg(PrintableText(file)));
        }
        if (info.exists() && !info.isFile()) {
            return Unsafe(path, QStringLiteral("%1 is not a plain file").arg(PrintableText(file)));
        }
    }
    QFile existing(path);
    if (existing.exists() && existing.size() > 0) {
        if (!existing.open(QIODevice::ReadOnly)) {
            return HistoryOutcome::Fail(HistoryError::CannotOpen,
                                        QStringLiteral("history database %1: cannot open: %2")
                                            .arg(PrintableText(path), existing.errorString()));
        }
        if (existing.read(sizeof kSqliteHeader) !=
            QByteArray(kSqliteHeader, sizeof kSqliteHeader)) {
            return HistoryOutcome::Fail(
                HistoryError::NotADatabase,
                QStringLiteral("history database %1: the file is no SQLite database; it was left "
                               "as it is: name another file")
                    .arg(PrintableText(path)));
        }
    }
    return HistoryOutcome::Ok();
}
