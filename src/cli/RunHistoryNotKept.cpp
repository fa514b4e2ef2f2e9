// The front end of a build that keeps no history (NVQ_HISTORY=OFF: the
// Windows build, whose Qt has no Qt SQL). --history and --history-db are
// refused before anything is opened or sent; an update records nothing and
// runs as it would with a history.
#include <QDateTime>

#include "cli/ExitStatus.h"
#include "cli/RunHistory.h"

namespace RunHistory {

namespace {

QString NotKeptText(const QString& option) {
    return QStringLiteral(
               "%1: this build keeps no history; leave out --history and "
               "--history-db (and history-db in the settings files)")
        .arg(option);
}

}  // namespace

std::optional<QString> NotKept(const QString& option) { return NotKeptText(option); }

bool CheckLocation(const QString&, QString* error) {
    *error = NotKeptText(QStringLiteral("--history-db"));
    return false;
}

QString DefaultLocationName() { return QStringLiteral("(none: this build keeps no history)"); }

bool Append(const QString&, const RunReport&, QString*) { return true; }

// Without a history there is nothing to filter: --history is refused first.
QDateTime SinceOf(const QString&) { return QDateTime(); }
std::optional<RunResult> ResultNamed(QStringView) { return std::nullopt; }
QStringList ResultNames() { return {}; }

int List(const QString&, const HistoryFilter&, bool, std::FILE*, std::FILE* err) {
    std::fprintf(err, "nvq-hx08-update: %s\n",
                 NotKeptText(QStringLiteral("--history")).toUtf8().constData());
    return kExitUsage;
}

}  // namespace RunHistory
