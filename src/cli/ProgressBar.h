#pragma once

#include <QElapsedTimer>
#include <QString>
#include <cstdio>

// The terminal's progress bar: step name, percent and time left, redrawn on
// one line of a terminal (stderr). Silent when the stream is not a terminal.
class ProgressBar {
  public:
    explicit ProgressBar(std::FILE* out);

    bool enabled() const { return enabled_; }
    void SetStep(const QString& step);
    void SetPercent(int percent);
    // Erases the bar so that a log line can be printed in its place.
    void Clear();

    // The estimate shown: seconds left after elapsedMs at percent, -1 when
    // there is nothing to go on yet.
    static int SecondsLeft(qint64 elapsedMs, int percent);

  private:
    void Draw();

    std::FILE* out_;
    bool enabled_;
    bool drawn_ = false;
    QString step_;
    int percent_ = 0;
    QElapsedTimer stepClock_;
};
