#include "core/Log.h"

void Log::AddLog(const QString& text, int force) {
    if (flags_.fDispDebugInfo == 0 && force == 0) return;
    if (memo_ == nullptr) return;
    if (memo_->lineCount() >= kMaxLines) memo_->clear();
    memo_->appendLine(text);
}
