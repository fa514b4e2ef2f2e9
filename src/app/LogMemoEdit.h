#pragma once

#include <QPlainTextEdit>

#include "core/LogMemo.h"

// The log memo SPTMemo: a read-only multi-line text box that the log writes
// whole lines into. Only the log writes it (through the LogMemo operations);
// the user can read, select and copy.
class LogMemoEdit : public QPlainTextEdit, public LogMemo {
    Q_OBJECT
  public:
    explicit LogMemoEdit(QWidget* parent = nullptr);

    // An empty memo has 0 lines; every appended line counts, an empty one
    // included.
    int lineCount() const override;
    void clear() override;
    void appendLine(const QString& text) override;

  private:
    // A document that holds one empty line looks exactly like an empty one;
    // this tells the two apart.
    bool soleEmptyLine_ = false;
};
