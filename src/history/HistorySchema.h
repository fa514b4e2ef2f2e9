#pragma once

#include <QString>
#include <QStringList>

// The history's tables and the steps between their versions. The table
// nvq_history_schema holds one row per version applied; the runs are in
// nvq_history_runs. Each step is frozen once released: a later change (a new
// column, a new result name that the checks must accept) is a new version
// with a step of its own, and a tool refuses a database newer than the last
// step it has.
class HistorySchema {
  public:
    enum class Dialect { Sqlite, PostgreSql };

    // The version this program writes and reads.
    static constexpr int kVersion = 2;

    static constexpr const char* kVersionTable = "nvq_history_schema";
    static constexpr const char* kRunsTable = "nvq_history_runs";

    // The statements that bring a database of version - 1 to version (1 to
    // kVersion); version 1 creates the tables.
    static QStringList StepTo(int version, Dialect dialect);

    // Counts the tables of one name (the bound parameter) that the
    // connection sees.
    static QString TableCountQuery(Dialect dialect);
};
