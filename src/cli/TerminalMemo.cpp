#include "cli/TerminalMemo.h"

void TerminalMemo::appendLine(const QString& text) {
    if (beforeLine_ != nullptr) beforeLine_(context_);
    const QByteArray utf8 = text.toUtf8();
    std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), out_);
    std::fputc('\n', out_);
    std::fflush(out_);
    ++lines_;
}
