#pragma once

// The store's behaviour on either database: the same tests run on SQLite
// (history_unit_tests) and on the PostgreSQL test server
// (history_pg_tests).
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "history/HistoryStore.h"
#include "history/Printers.h"
#include "history/TestDatabase.h"

class HistoryStoreTest : public ::testing::TestWithParam<Backend> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        location = FreshDatabase(GetParam(), folder);
        ASSERT_FALSE(location.isEmpty());
        ASSERT_TRUE(HistoryLocation::Parse(location, parsed).ok());
    }

    QTemporaryDir folder;
    QString location;
    HistoryLocation parsed;
};

// The filters over six seeded records.
class HistoryFilterTest : public HistoryStoreTest {
  protected:
    void Seed();
    // The labels of the records the filter lists, in their order.
    std::string Labels(const HistoryFilter& filter);

    std::unique_ptr<HistoryStore> reader;
};

inline std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Sqlite ? "Sqlite" : "PostgreSql";
}
