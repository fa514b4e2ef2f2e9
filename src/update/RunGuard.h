#pragma once

#include <QString>
#include <functional>

#include "core/Log.h"

// How a run's steps ended: their own result, or cut short because a stop
// was asked for before the next frame (LineStopped) or the line was lost
// (its text, for the report).
struct RunEnd {
    bool ok = false;
    bool interrupted = false;
    QString lineError;
};

// The log line of a run stopped on request: whether the R/W was changed.
QString InterruptionLine(bool programModeSent, const QString& step);

// Runs steps and turns a stop asked for and a lost line into a RunEnd, each
// with its log line (force 1): the interruption's, or the step where the
// line failed. programModeSent and step are asked once the steps ended.
RunEnd RunGuarded(Log& log, const std::function<bool()>& steps,
                  const std::function<bool()>& programModeSent,
                  const std::function<QString()>& step);
