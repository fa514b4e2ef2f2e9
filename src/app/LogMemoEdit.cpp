#include "app/LogMemoEdit.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

LogMemoEdit::LogMemoEdit(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    // Long lines (the advice after a failed run) wrap: nothing the user must
    // read hides behind a horizontal scroll.
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setUndoRedoEnabled(false);
}

int LogMemoEdit::lineCount() const {
    if (document()->isEmpty()) return soleEmptyLine_ ? 1 : 0;
    return document()->blockCount();
}

void LogMemoEdit::clear() {
    QPlainTextEdit::clear();
    soleEmptyLine_ = false;
}

void LogMemoEdit::appendLine(const QString& text) {
    const bool first = lineCount() == 0;
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    if (!first) cursor.insertBlock();
    cursor.insertText(text);
    soleEmptyLine_ = first && text.isEmpty();
    // Keep the newest line in view, as the memo always did.
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}
