#pragma once

#include <QString>

#include "core/DisplayFlags.h"
#include "core/LogMemo.h"

// AddLog of the main window and of the controller: both write into the same
// memo, each with its own copy of the display flags.
class Log {
  public:
    // The memo holds at most this many lines: the line that finds this many
    // already present empties the memo and becomes its first line.
    static constexpr int kMaxLines = 1000;

    explicit Log(LogMemo* memo = nullptr) : memo_(memo) {}

    void setMemo(LogMemo* memo) { memo_ = memo; }
    LogMemo* memo() const { return memo_; }

    DisplayFlags& flags() { return flags_; }
    const DisplayFlags& flags() const { return flags_; }

    // Lines with force 0 appear only while fDispDebugInfo is on.
    void AddLog(const QString& text, int force);

    // True when a line written with force 0 would appear; callers test this
    // before they format a trace, so no trace text is built while it is off.
    bool debugShown() const { return flags_.fDispDebugInfo != 0 && memo_ != nullptr; }
    bool txTraceShown() const { return flags_.fDispTxInfo != 0 && debugShown(); }
    bool rxTraceShown() const { return flags_.fDispRecInfo != 0 && debugShown(); }

  private:
    LogMemo* memo_;
    DisplayFlags flags_;
};
