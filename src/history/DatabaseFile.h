#pragma once

#include <QString>

#include "history/HistoryOutcome.h"

// Gets an SQLite file's place ready before the database is opened: the
// folders that lead to it are created, readable by their owner only (0700),
// and neither the file nor the files SQLite keeps beside it (-wal, -shm,
// -journal) may be a symbolic link or anything but a plain file, so that a
// planted link cannot make the history write somewhere else. A file that is
// there already must begin as an SQLite database does: SQLite itself would
// take a file shorter than one page for an empty database and overwrite it.
HistoryOutcome PrepareDatabaseFile(const QString& path);
