#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdio>
#include <optional>

#include "cli/RunReport.h"
#include "history/HistoryFilter.h"

// The station's history as the headless front end keeps it: every run on one
// R/W (an update, --info, --read, each port of a gang) appends one record to
// the database --history-db names, or to the station's own SQLite file;
// --history lists them.
//
// A build without Qt SQL (the Windows build: NVQ_HISTORY=OFF) keeps no
// history: the build links the implementation that says so instead
// (RunHistoryNotKept.cpp), and these functions are all the front end knows
// of the history, besides the filter's plain types.
namespace RunHistory {

// In a build that keeps no history: the usage error of --history and
// --history-db ("this build keeps no history", naming the option); none in a
// build that keeps one.
std::optional<QString> NotKept(const QString& option);

// --history-db's text is a usable location: false with *error (which never
// repeats a password) when it is not.
bool CheckLocation(const QString& text, QString* error);

// Where the records go when --history-db is not given (--show-config).
QString DefaultLocationName();

// Appends the run's record; false with *error naming the database when it
// could not be written. A build that keeps no history writes nothing and
// returns true.
bool Append(const QString& historyDb, const RunReport& report, QString* error);

// --since: an ISO 8601 date (from its local midnight) or date and time; an
// invalid QDateTime for anything else.
QDateTime SinceOf(const QString& text);

// --result: the result a name stands for, and every name.
std::optional<RunResult> ResultNamed(QStringView name);
QStringList ResultNames();

// --history: the records the filter lets through, newest first, as a table
// or (json) one JSON array. The exit status: 0, or 1 when the history could
// not be read (said on err); 2 in a build that keeps no history.
int List(const QString& historyDb, const HistoryFilter& filter, bool json, std::FILE* out,
         std::FILE* err);

}  // namespace RunHistory
