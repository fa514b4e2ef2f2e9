#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

#include "core/RunStage.h"

// What a worker of a gang tells its parent on the progress channel
// (--progress-fd): one line per change, "<stage> <percent>\n", for example
// "write 40", the stage by its key (KeyOf). The parent reads it from another
// process, so Parse takes nothing on trust: an unknown stage, a percent
// outside 0..100 or a line longer than kMaxLineBytes is no record.
struct ProgressRecord {
    static constexpr int kMaxLineBytes = 64;

    // None: the worker runs, nothing reported yet.
    RunStage stage = RunStage::None;
    int percent = 0;  // of the stage's pass; 0 for stages without one

    // "program mode": the words of the progress lines and the table.
    static QString TextOf(RunStage stage);

    QByteArray Line() const;
    // One line without its '\n'.
    static std::optional<ProgressRecord> Parse(QByteArrayView line);
};
