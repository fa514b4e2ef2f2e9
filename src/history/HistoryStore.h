#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "history/HistoryFilter.h"
#include "history/HistoryLocation.h"
#include "history/HistoryOutcome.h"
#include "history/HistoryRecord.h"
#include "history/HistorySchema.h"

// The station's history of runs in a database: an SQLite file (Qt's QSQLITE
// driver) or a PostgreSQL database shared by the stations of a line (QPSQL).
//
// Open() connects and creates the tables on first use, inside one
// transaction that stations starting at the same moment take in turn, and
// refuses a database whose schema is newer than this program knows. Each
// Append is one transaction; several processes may append at once and none
// loses a record (SQLite: write-ahead log and a busy time-out; PostgreSQL:
// plain transactions). Every query binds its values.
//
// Every failure comes back as an outcome naming the database; nothing is
// thrown. One store is one connection, used on the thread that made it.
class HistoryStore {
  public:
    // SQLite waits this long for another writer before it gives up.
    static constexpr int kBusyTimeoutMs = 10000;

    explicit HistoryStore(HistoryLocation location);
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    HistoryOutcome Open();
    bool isOpen() const { return open_; }
    const HistoryLocation& location() const { return location_; }

    // Writes the record (opening the database first if need be). The new
    // record's id goes to *id when given. A record whose settings name an
    // access code is refused, and nothing is written.
    HistoryOutcome Append(const HistoryRecord& record, int64_t* id = nullptr);

    // The records the filter lets through, newest first.
    HistoryOutcome List(const HistoryFilter& filter, std::vector<HistoryRecord>& records);

  private:
    HistorySchema::Dialect dialect() const;
    HistoryOutcome Connect();
    HistoryOutcome EnsureSchema();
    // The schema version the database holds, 0 when it has no tables yet;
    // negative when it could not be read.
    int ReadSchemaVersion(QString& error);
    HistoryOutcome Failure(HistoryError error, const QString& what, const QString& detail) const;

    HistoryLocation location_;
    QString connectionName_;
    bool open_ = false;
};
