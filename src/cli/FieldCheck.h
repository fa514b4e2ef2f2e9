#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdio>

// --field-check DIR PORT: the first run against a real R/W, recorded whole
// so that it can be attached to a bug report. Four steps, each a run of
// this program with its own log, JSON and wire trace in DIR:
//   1 identify        --info: the boot program's answers, nothing changed
//   2 backup          --read DIR/backup.mot: the firmware as it was
//   3 update          the update with --verify-read (the image read back)
//   4 identify-after  --info again: what the R/W reports now
// A failed identify or backup stops the check before anything is erased;
// after a failed update the second identify still runs, so the report shows
// the state the R/W was left in. DIR/report.json holds every step's command,
// status and JSON; DIR/README.txt says the same for a person.
class FieldCheck {
  public:
    struct Step {
        QString name;           // "identify", "backup", "update", "identify-after"
        QStringList arguments;  // of this program, the port last
        QStringList files;      // what the step leaves in DIR, by name
        bool stopsTheCheck;     // a failure here ends the check
    };

    // program: this program's path; runArguments: the run's own options
    // (the image, the CPU, the settings), without the port and outputs.
    FieldCheck(QString program, QString dir, QString port, QStringList runArguments);

    // The plan: what each step runs.
    QList<Step> Steps() const;

    // Runs the steps; the exit status: 0 when every step ended OK, the first
    // failed step's status otherwise (5 when a signal stopped the check, 2
    // when DIR cannot be used).
    int Run(FILE* err);

  private:
    QString Path(const QString& name) const;
    bool PrepareDirectory(QString* why) const;
    bool WriteReport(const QJsonObject& report, const QString& summary, FILE* err) const;
    QString Summary(const QJsonObject& report) const;
    static QString Verdict(const QJsonObject& report);

    QString program_;
    QString dir_;
    QString port_;
    QStringList runArguments_;
};
