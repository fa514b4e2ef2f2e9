#pragma once

#include <QString>

// The multi-line text box the log writes into (the main window's memo, or the
// terminal of the headless front end). The log decides what to write; the
// memo only stores lines.
class LogMemo {
  public:
    virtual ~LogMemo() = default;
    virtual int lineCount() const = 0;
    virtual void clear() = 0;
    virtual void appendLine(const QString& text) = 0;
};
