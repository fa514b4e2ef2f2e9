#include "cli/LogFile.h"

#include <QDateTime>

bool LogFile::Open(const QString& path, QString* error) {
    file_.setFileName(path);
    if (file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) return true;
    *error = QStringLiteral("cannot open the log file %1: %2").arg(path, file_.errorString());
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
    file_.write((TimeStamp() + QLatin1Char(' ') + line + QLatin1Char('\n')).toUtf8());
    file_.flush();
}
