#pragma once

#include <QString>
#include <cstdio>

#include "cli/RunReport.h"
#include "history/HistoryFilter.h"
#include "history/HistoryLocation.h"
#include "history/HistoryRecord.h"

// The station's history as the headless front end keeps it: every run on one
// R/W (an update, --info, each worker of a gang) appends one record to the
// database --history-db names, or to the station's own SQLite file; --history
// lists them.
namespace RunHistory {

// --history-db's location, or the station's default file when the text is
// empty; false with *error (which never repeats a password) when the text
// is no usable location.
bool LocationOf(const QString& text, HistoryLocation& location, QString* error);

// The run's report as the history keeps it: the same result, stage and
// field names as the run's JSON.
HistoryRecord RecordOf(const RunReport& report);

// Appends the run's record; false with *error naming the database when it
// could not be written.
bool Append(const QString& historyDb, const RunReport& report, QString* error);

// --since: an ISO 8601 date (from its local midnight) or date and time; an
// invalid QDateTime for anything else.
QDateTime SinceOf(const QString& text);

// --history: the records the filter lets through, newest first, as a table
// or (json) one JSON array. The exit status: 0, or 1 when the history could
// not be read (said on err).
int List(const QString& historyDb, const HistoryFilter& filter, bool json, std::FILE* out,
         std::FILE* err);

}  // namespace RunHistory
