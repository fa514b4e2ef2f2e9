#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include "cli/ProgressRecord.h"

// What a gang did, once every worker has ended: the table on stderr (port,
// path, result, stage reached, ROM version before and after, CRC, time, what
// to do next), the lines under it (each port's summary that was not OK, the
// one command that re-writes every R/W that needs it), the exit status and
// the JSON array of the single-port objects.
//
// With --all the gang is the ports where an R/W answered: a port where
// none did, or that could not be opened, is listed under the table and
// counts for nothing. The status is 3 when no port had an R/W at all.
class GangReport {
  public:
    struct Port {
        QJsonObject report;  // the single-port JSON object
        int exitStatus = 0;
        RunStage reached = RunStage::None;
        QString argument;  // the PORT as the worker was given it
    };

    // all: the ports come from --all. perPortArguments: the options every
    // worker was given, repeated in the re-write command.
    GangReport(bool all, QStringList perPortArguments)
        : all_(all), perPortArguments_(std::move(perPortArguments)) {}

    void Add(const Port& port) { ports_ << port; }
    const QList<Port>& ports() const { return ports_; }

    // Whether the port is a row of the table: always for named ports; with
    // --all, when an R/W answered on it.
    bool InTable(const Port& port) const;
    int ExitStatus() const;
    // The heading and one row per port of the gang; nothing when the gang
    // is empty.
    QStringList TableLines() const;
    QStringList NoteLines() const;
    QJsonArray ToJson() const;

    // 0 when every status is 0, else the most severe: interrupted (5), failed
    // after program mode (1), image refused (4), usage (2), not changed (3),
    // ended OK without its whole record (6).
    // No status at all (no R/W found) is 3.
    static int MostSevere(const QList<int>& statuses);
    // The RESULT column's word for a JSON result: "OK", "NG", "NOT FOUND".
    static QString ResultText(const QString& result);

  private:
    QString NextStep(const Port& port) const;
    QString RewriteCommand() const;

    bool all_;
    QStringList perPortArguments_;
    QList<Port> ports_;
};
