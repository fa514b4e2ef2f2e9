#include "cli/TerminalMemo.h"

#include "cli/LogFile.h"

void TerminalMemo::appendLine(const QString& text) {
    if (beforeLine_) beforeLine_(text);
    const QByteArray utf8 = text.toUtf8();
    std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), out_);
    std::fputc('\n', out_);
    std::fflush(out_);
    if (logFile_ != nullptr) logFile_->Write(text);
    ++lines_;
}
