#pragma once

#include <QString>
#include <cstdio>

#include "core/LogMemo.h"

// The log of the headless front end: each line goes to a stream (stdout) as
// UTF-8, exactly as the memo would show it. Emptying the memo (its 1,000-line
// rule, or "クリア") cannot take back printed lines; it only restarts the count.
class TerminalMemo : public LogMemo {
  public:
    explicit TerminalMemo(std::FILE* out) : out_(out) {}

    int lineCount() const override { return lines_; }
    void clear() override { lines_ = 0; }
    void appendLine(const QString& text) override;

    // Called before a line is printed (the progress bar clears itself).
    void setBeforeLine(void (*hook)(void*), void* context) {
        beforeLine_ = hook;
        context_ = context;
    }

  private:
    std::FILE* out_;
    int lines_ = 0;
    void (*beforeLine_)(void*) = nullptr;
    void* context_ = nullptr;
};
