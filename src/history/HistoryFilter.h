#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "history/HistoryNames.h"

// Which records a listing shows; every filter that is set must hold.
struct HistoryFilter {
    // Runs that started at or after this time.
    std::optional<QDateTime> since;
    std::optional<RunResult> result;
    // The port as a COM name (any case: "com33") or a device path.
    QString port;
    // The firmware version written (the image's) or reported after the run.
    QString version;
    // At most this many records, newest first; 0 for all.
    int limit = 0;
};
