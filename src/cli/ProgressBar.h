#pragma once

#include <QElapsedTimer>
#include <QString>
#include <cstdio>

// The progress of the update on stderr, from the one progress source (the
// step texts and the gauge of the update run).
//  - Bar: on a terminal, step name, bar, percent and time left, redrawn on
//    one line.
//  - Lines: when stderr is not a terminal (a pipe, a production log) or the
//    terminal is dumb: one plain line per 10 % of each pass that has a name
//    ("write: 40 % (12 s left)"), no escape sequences.
//  - Silent: nothing; a worker of a gang, whose parent shows the progress.
class ProgressBar {
  public:
    enum class Style { Bar, Lines, Silent };

    ProgressBar(std::FILE* out, Style style);
    // Bar on a terminal whose TERM is not "dumb", Lines otherwise.
    static Style StyleFor(std::FILE* out);

    Style style() const { return style_; }
    // A new step: its text for the bar, and for the lines the name of its
    // pass ("erase", "write"); steps without a pass name print no lines.
    void SetStep(const QString& step, const QString& pass = QString());
    void SetPercent(int percent);
    // Erases the bar so that a line can be printed in its place.
    void Clear();

    // The estimate shown: seconds left after elapsedMs at percent, -1 when
    // there is nothing to go on yet.
    static int SecondsLeft(qint64 elapsedMs, int percent);
    // "write: 40 % (12 s left)", or without the estimate when there is none.
    static QString LineText(const QString& pass, int percent, int secondsLeft);
    // The bar's line ("ライト [#####-----]  40%  12 s left") in fewer than
    // columns terminal columns, so that it never wraps: the bar narrows,
    // then the estimate goes, then the bar, then the step is cut. Wide
    // (Japanese) characters take two columns. columns <= 0: no limit.
    static QString BarText(const QString& step, int percent, int secondsLeft, int columns);
    // Terminal columns a text takes.
    static int ColumnsOf(const QString& text);

  private:
    void Draw();
    void PrintLine();
    qint64 StepElapsedMs() const;

    std::FILE* out_;
    Style style_;
    bool drawn_ = false;
    QString step_;
    QString pass_;
    int percent_ = 0;
    int linesPrinted_ = 0;  // tenths of the pass already printed
    QElapsedTimer stepClock_;
};
