#pragma once

#include <QStringList>

#include "core/LogMemo.h"

// A memo that keeps its lines in a list, for tests that read the log.
class MemoLines : public LogMemo {
  public:
    int lineCount() const override { return static_cast<int>(lines.size()); }
    void clear() override { lines.clear(); }
    void appendLine(const QString& text) override { lines.append(text); }
    QString joined() const { return lines.join(QLatin1Char('\n')); }

    QStringList lines;
};
