#pragma once

#include <QString>
#include <cstdio>
#include <functional>

#include "core/LogMemo.h"

class LogFile;

// The log of the headless front end: each line goes to a stream (stdout, or
// stderr when --json writes to stdout) as UTF-8, exactly as the memo would
// show it, and to the --log file with its time stamp. Emptying the memo (its
// 1,000-line rule, or "クリア") cannot take back printed lines; it only
// restarts the count.
class TerminalMemo : public LogMemo {
  public:
    TerminalMemo(std::FILE* out, LogFile* logFile) : out_(out), logFile_(logFile) {}

    int lineCount() const override { return lines_; }
    void clear() override { lines_ = 0; }
    void appendLine(const QString& text) override;

    // Called with each line before it is printed (the progress bar clears
    // itself; a worker of a gang tells its parent that the verify passed).
    void setBeforeLine(std::function<void(const QString& text)> hook) {
        beforeLine_ = std::move(hook);
    }

  private:
    std::FILE* out_;
    LogFile* logFile_;
    int lines_ = 0;
    std::function<void(const QString& text)> beforeLine_;
};
