#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstdio>

#include "cli/ProgressRecord.h"

class GangWorker;

// The progress of a gang on stderr while its workers run.
//  - Live, on a terminal whose TERM is not "dumb": one line per port,
//    redrawn in place: COM name, path, stage, bar, percent and the time left
//    in the pass; a port that ended keeps its outcome on its line. Lines
//    that would not fit the terminal are summed up in a last line.
//  - Lines, anywhere else (a pipe, a production log): one plain line per
//    stage and per 10 % of a pass, each prefixed with the port
//    ("COM7: write: 40 % (12 s left)"), and each port's summary line when it
//    ends; no escape sequence.
// Everything else the gang prints goes through Print, so that it lands above
// the live lines instead of through them.
class GangDisplay : public QObject {
    Q_OBJECT
  public:
    enum class Style { Live, Lines };

    GangDisplay(std::FILE* err, Style style);
    ~GangDisplay() override;
    // Live on a terminal whose TERM is not "dumb", Lines otherwise.
    static Style StyleFor(std::FILE* err);

    Style style() const { return style_; }
    // The workers, in the order their lines are shown.
    void SetWorkers(const QList<GangWorker*>& workers);
    void Started(GangWorker* worker);
    void Progressed(GangWorker* worker);
    void Finished(GangWorker* worker);

    // Lines to stream (stdout or stderr), above the live lines.
    void Print(std::FILE* stream, const QStringList& lines);
    // Erases the live lines for good: the table follows.
    void Close();

    // "COM7  /dev/pts/3  write  [####------]  40 %  12 s left", padded to the
    // widths given; a waiting or finished port says so.
    static QString LiveLine(const GangWorker& worker, int comWidth, int pathWidth);

  private:
    void Erase();
    void Draw();
    void Redraw();
    QStringList LiveLines(int maxLines) const;

    std::FILE* err_;
    Style style_;
    QList<GangWorker*> workers_;
    // Tenths of the current pass printed, per worker (Lines).
    QList<int> tenthsPrinted_;
    QList<RunStage> stageShown_;
    int drawnLines_ = 0;
    bool closed_ = false;
    QTimer redrawTimer_;
};
