#include "cli/LogFile.h"

#include <QDateTime>

bool LogFile::Open(const QString& path, QString* error) {
    QString why;
    if (file_.Open(path, OutputFile::Mode::Append, &why)) return true;
    *error = QStringLiteral("cannot open the log file ") + why;
    return false;
}

QString LogFile::TimeStamp() {
    const QDateTime now = QDateTime::currentDateTime();
    // Local time with its offset from UTC, so stamps from machines in other
    // zones still compare.
    return now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

void LogFile::Write(const QString& line) {
    if (!file_.isOpen()) return;
    if (!file_.Write((TimeStamp() + QLatin1Char(' ') + line + QLatin1Char('\n')).toUtf8()))
        ReportFailure();
}

bool LogFile::Close() {
    if (!file_.Close()) ReportFailure();
    return !file_.failed();
}

void LogFile::ReportFailure() {
    if (reported_ || err_ == nullptr) return;
    reported_ = true;
    std::fprintf(err_,
                 "nvq-hx08-update: cannot write the log file %s: %s; it misses the lines from "
                 "here on\n",
                 file_.shownName().toUtf8().constData(), file_.failure().toUtf8().constData());
    std::fflush(err_);
}
