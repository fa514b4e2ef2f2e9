#pragma once

#include <QStringList>
#include <functional>

#include "core/LogMemo.h"

// A memo that keeps its lines in a list, for tests that read the log.
class MemoLines : public LogMemo {
  public:
    int lineCount() const override { return static_cast<int>(lines.size()); }
    void clear() override { lines.clear(); }
    void appendLine(const QString& text) override {
        lines.append(text);
        if (onLine) onLine(text);
    }
    QString joined() const { return lines.join(QLatin1Char('\n')); }

    QStringList lines;
    // Called with every line as it is written (a test acts at that moment).
    std::function<void(const QString&)> onLine;
};
