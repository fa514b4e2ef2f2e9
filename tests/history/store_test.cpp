// The history store on either database: records round trip whole, the
// filters, the schema's versions, records that are refused, and several
// processes appending at once.
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <set>

#include "history/HistoryStoreTest.h"

namespace {

QDateTime Utc(const char* iso) {
    QDateTime time = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
    EXPECT_TRUE(time.isValid()) << iso;
    return time.toUTC();
}

// An update of COM33 that ended OK, every field set.
HistoryRecord GoodUpdate() {
    HistoryRecord record;
    record.mode = RunMode::Update;
    record.start = Utc("2025-06-03T08:15:30.250Z");
    record.end = Utc("2025-06-03T08:16:05.730Z");
    record.station = QStringLiteral("line2-station4");
    record.comName = QStringLiteral("COM33");
    record.devicePath = QStringLiteral("/dev/ttyUSB0");
    record.model = QStringLiteral("NVQ-HX08 ");
    record.romVersionBefore = QStringLiteral("V01.05.00");
    record.romVersionAfter = QStringLiteral("V02.01.00");
    record.factoryFingerprint =
        QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");
    record.imageSource = ImageSource::File;
    record.imagePath = QStringLiteral("/srv/firmware/fw 2.1 ファーム.mot");
    record.imageVersion = QStringLiteral("V02.01.00");
    record.imageCrc = 0x65CD;
    record.result = RunResult::Ok;
    record.stage = RunStage::None;
    record.step = QStringLiteral("ROMバージョン");
    record.exitStatus = 0;
    record.settings = QJsonObject{
        {QStringLiteral("cpu"), QStringLiteral("rx231")},
        {QStringLiteral("bootRate"), 115200},
        {QStringLiteral("freq"), 13.56},
        {QStringLiteral("init"), true},
        {QStringLiteral("parity"), QStringLiteral("none")},
        {QStringLiteral("ports"), QJsonArray{QStringLiteral("COM33"), QStringLiteral("COM34")}},
    };
    record.toolVersion = QStringLiteral("1.1.0.0");
    return record;
}

// The write pass failed: the R/W needs re-write mode, status 1.
HistoryRecord FailedUpdate() {
    HistoryRecord record = GoodUpdate();
    record.start = Utc("2025-06-03T09:00:00.000Z");
    record.end = Utc("2025-06-03T09:00:21.004Z");
    record.romVersionAfter.clear();
    record.result = RunResult::Failed;
    record.stage = RunStage::Write;
    record.step = QStringLiteral("ライト");
    record.exitStatus = 1;
    record.needsRewrite = true;
    return record;
}

std::vector<HistoryRecord> ListAll(HistoryStore& store, HistoryFilter filter = {}) {
    std::vector<HistoryRecord> records;
    const HistoryOutcome listed = store.List(filter, records);
    EXPECT_TRUE(listed.ok()) << listed.message.toStdString();
    return records;
}

}  // namespace

TEST_P(HistoryStoreTest, RecordsComeBackWholeNewestFirst) {
    HistoryRecord sparse;  // --info on a port whose R/W did not answer
    sparse.mode = RunMode::Info;
    sparse.start = Utc("2025-06-03T10:00:00.001Z");
    sparse.station = QStringLiteral("line2-station4");
    sparse.result = RunResult::NotFound;
    sparse.exitStatus = 3;

    HistoryStore store(parsed);
    int64_t ids[3] = {};
    const HistoryRecord written[3] = {GoodUpdate(), FailedUpdate(), sparse};
    for (int i = 0; i < 3; ++i) {
        const HistoryOutcome appended = store.Append(written[i], &ids[i]);
        ASSERT_TRUE(appended.ok()) << appended.message.toStdString();
    }
    EXPECT_LT(ids[0], ids[1]);
    EXPECT_LT(ids[1], ids[2]);

    // Read back through a second connection, as another station would.
    HistoryStore reader(parsed);
    const std::vector<HistoryRecord> records = ListAll(reader);
    ASSERT_EQ(records.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        HistoryRecord expected = written[i];
        expected.id = ids[i];
        EXPECT_EQ(records[2 - i], expected) << "record " << i;
    }
    EXPECT_EQ(records[0].DurationMs(), std::nullopt);
    EXPECT_EQ(records[1].DurationMs(), 21004);
    EXPECT_EQ(records[1].start.timeSpec(), Qt::UTC);
}

// What the front end's --history --json prints of the failed update: the
// result, where it stopped, the status, and which R/W it was.
TEST_P(HistoryStoreTest, AFailedUpdateIsKeptWithItsStageAndStatus) {
    {
        HistoryStore store(parsed);
        ASSERT_TRUE(store.Append(GoodUpdate()).ok());
        ASSERT_TRUE(store.Append(FailedUpdate()).ok());
    }
    HistoryStore store(parsed);
    HistoryFilter failed;
    failed.result = RunResult::Failed;
    const std::vector<HistoryRecord> records = ListAll(store, failed);
    ASSERT_EQ(records.size(), 1u);
    const QJsonObject json = records[0].ToJson();
    EXPECT_EQ(json[QStringLiteral("result")], QStringLiteral("failed"));
    EXPECT_EQ(json[QStringLiteral("stage")], QStringLiteral("write"));
    EXPECT_EQ(json[QStringLiteral("step")], QStringLiteral("ライト"));
    EXPECT_EQ(json[QStringLiteral("exitStatus")], 1);
    EXPECT_EQ(json[QStringLiteral("needsRewrite")], true);
    EXPECT_EQ(json[QStringLiteral("romVersionAfter")], QJsonValue(QJsonValue::Null));
    EXPECT_EQ(json[QStringLiteral("factoryFingerprint")], GoodUpdate().factoryFingerprint);
    EXPECT_EQ(json[QStringLiteral("image")][QStringLiteral("crc")], QStringLiteral("65CD"));
    EXPECT_EQ(json[QStringLiteral("start")], QStringLiteral("2025-06-03T09:00:00.000Z"));
    EXPECT_EQ(json[QStringLiteral("durationSeconds")], 21.004);
    EXPECT_EQ(json[QStringLiteral("port")][QStringLiteral("path")], QStringLiteral("/dev/ttyUSB0"));
}

// Every name the program can write is accepted by the schema's checks and
// read back as the same value: a new result or stage needs a new schema
// version, and this fails until it has one.
TEST_P(HistoryStoreTest, EveryModeResultStageAndSourceIsStored) {
    std::vector<HistoryRecord> written;
    const auto add = [&written](auto change) {
        HistoryRecord record = GoodUpdate();
        record.start = record.start.addSecs(static_cast<qint64>(written.size()));
        change(record);
        written.push_back(record);
    };
    for (const QString& name : RunModeNames())
        add([&](HistoryRecord& r) { r.mode = *RunModeNamed(name); });
    for (const QString& name : RunResultNames()) {
        add([&](HistoryRecord& r) { r.result = *RunResultNamed(name); });
    }
    for (const QString& name : RunStageNames()) {
        add([&](HistoryRecord& r) { r.stage = *RunStageNamed(name); });
    }
    for (ImageSource source : {ImageSource::None, ImageSource::Carried, ImageSource::File}) {
        add([&](HistoryRecord& r) { r.imageSource = source; });
    }
    add([](HistoryRecord& r) { r.exitStatus = 255; });

    HistoryStore store(parsed);
    for (HistoryRecord& record : written) {
        const HistoryOutcome appended = store.Append(record, &record.id);
        ASSERT_TRUE(appended.ok()) << appended.message.toStdString();
    }
    std::vector<HistoryRecord> records = ListAll(store);
    std::reverse(records.begin(), records.end());
    EXPECT_EQ(records, written);
}

struct FilterRow {
    const char* name;
    HistoryFilter filter;
    const char* expected;  // the labels (step) of the records listed, in order
};

// a to f, with f started at the same moment as e but written later.
void HistoryFilterTest::Seed() {
    struct Seed {
        const char* label;
        const char* start;
        RunMode mode;
        RunResult result;
        const char* com;
        const char* path;
        const char* image;
        const char* after;
    };
    const Seed seeds[] = {
        {"a", "2025-06-01T08:00:00.123Z", RunMode::Update, RunResult::Ok, "COM33", "/dev/ttyUSB0",
         "V02.01.00", "V02.01.00"},
        {"b", "2025-06-01T09:00:00.000Z", RunMode::Update, RunResult::Failed, "COM34",
         "/dev/ttyUSB1", "V02.01.00", ""},
        {"c", "2025-06-02T10:00:00.000Z", RunMode::Update, RunResult::Ok, "COM34", "/dev/ttyUSB1",
         "V02.02.00", "V02.02.00"},
        {"d", "2025-06-02T11:00:00.000Z", RunMode::Info, RunResult::Ok, "COM33", "/dev/ttyUSB0", "",
         "V02.01.00"},
        {"e", "2025-06-03T12:00:00.000Z", RunMode::Update, RunResult::NotFound, "COM35",
         "/dev/ttyUSB2", "V02.02.00", ""},
        {"f", "2025-06-03T12:00:00.000Z", RunMode::Update, RunResult::Ok, "COM36", "/dev/ttyUSB3",
         "V02.02.00", "V02.02.00"},
    };
    HistoryStore store(parsed);
    for (const Seed& seed : seeds) {
        HistoryRecord record = GoodUpdate();
        record.step = QLatin1String(seed.label);
        record.start = Utc(seed.start);
        record.end = record.start.addSecs(35);
        record.mode = seed.mode;
        record.result = seed.result;
        record.comName = QLatin1String(seed.com);
        record.devicePath = QLatin1String(seed.path);
        record.imageVersion = QLatin1String(seed.image);
        record.imageSource = *seed.image ? ImageSource::Carried : ImageSource::None;
        record.romVersionAfter = QLatin1String(seed.after);
        ASSERT_TRUE(store.Append(record).ok());
    }
}

std::string HistoryFilterTest::Labels(const HistoryFilter& filter) {
    if (!reader) reader = std::make_unique<HistoryStore>(parsed);
    std::string labels;
    for (const HistoryRecord& record : ListAll(*reader, filter))
        labels += record.step.toStdString();
    return labels;
}

TEST_P(HistoryFilterTest, EachFilterAndTheirCombinations) {
    Seed();
    const auto since = [](const char* iso) {
        HistoryFilter f;
        f.since = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
        return f;
    };
    const auto result = [](RunResult r) {
        HistoryFilter f;
        f.result = r;
        return f;
    };
    const auto port = [](const char* p) {
        HistoryFilter f;
        f.port = QLatin1String(p);
        return f;
    };
    const auto version = [](const char* v) {
        HistoryFilter f;
        f.version = QLatin1String(v);
        return f;
    };
    const auto with = [](HistoryFilter f, auto change) {
        change(f);
        return f;
    };
    const FilterRow rows[] = {
        {"None", {}, "fedcba"},
        {"SinceADay", since("2025-06-02T00:00:00.000Z"), "fedc"},
        {"SinceIsInclusive", since("2025-06-02T10:00:00.000Z"), "fedc"},
        {"SinceTheMillisecondAfter", since("2025-06-01T08:00:00.124Z"), "fedcb"},
        {"SinceInAnotherZone", since("2025-06-02T19:00:00.000+09:00"), "fedc"},
        {"SinceTheFuture", since("2030-01-01T00:00:00.000Z"), ""},
        {"ResultOk", result(RunResult::Ok), "fdca"},
        {"ResultFailed", result(RunResult::Failed), "b"},
        {"ResultInterrupted", result(RunResult::Interrupted), ""},
        {"PortByComName", port("COM34"), "cb"},
        {"PortByComNameInLowerCase", port("com34"), "cb"},
        {"PortByDevicePath", port("/dev/ttyUSB2"), "e"},
        {"PortUnknown", port("COM99"), ""},
        {"PortIsNoPattern", port("COM3%"), ""},
        {"VersionWrittenOrReported", version("V02.01.00"), "dba"},
        {"VersionNewer", version("V02.02.00"), "fec"},
        {"VersionIsNoPattern", version("V02%"), ""},
        {"ResultAndPort",
         with(result(RunResult::Ok), [](HistoryFilter& f) { f.port = QStringLiteral("COM33"); }),
         "da"},
        {"SinceAndVersion",
         with(since("2025-06-02T00:00:00.000Z"),
              [](HistoryFilter& f) { f.version = QStringLiteral("V02.01.00"); }),
         "d"},
        {"Limit", with({}, [](HistoryFilter& f) { f.limit = 2; }), "fe"},
        {"LimitAfterFilter", with(result(RunResult::Ok), [](HistoryFilter& f) { f.limit = 3; }),
         "fdc"},
    };
    for (const FilterRow& row : rows) EXPECT_EQ(Labels(row.filter), row.expected) << row.name;
}

TEST_P(HistoryStoreTest, ANewerSchemaIsRefusedAndNothingIsWritten) {
    {
        HistoryStore store(parsed);
        ASSERT_TRUE(store.Append(GoodUpdate()).ok());
    }
    {
        QSqlDatabase db = RawConnection(location, QStringLiteral("newer"));
        QSqlQuery newer(db);
        ASSERT_TRUE(
            newer.exec(QStringLiteral("INSERT INTO nvq_history_schema (version, applied_at) "
                                      "VALUES (%1, '2026-01-01T00:00:00.000Z')")
                           .arg(HistorySchema::kVersion + 1)))
            << newer.lastError().text().toStdString();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("newer"));

    HistoryStore store(parsed);
    const HistoryOutcome opened = store.Open();
    EXPECT_EQ(opened.error, HistoryError::NewerSchema);
    EXPECT_TRUE(opened.message.contains(parsed.DisplayName())) << opened.message.toStdString();
    EXPECT_TRUE(opened.message.contains(
        QStringLiteral("schema version %1").arg(HistorySchema::kVersion + 1)))
        << opened.message.toStdString();
    EXPECT_EQ(store.Append(FailedUpdate()).error, HistoryError::NewerSchema);
    std::vector<HistoryRecord> records;
    EXPECT_EQ(store.List({}, records).error, HistoryError::NewerSchema);

    QSqlDatabase db = RawConnection(location, QStringLiteral("count"));
    {
        QSqlQuery count(db);
        ASSERT_TRUE(count.exec(QStringLiteral("SELECT COUNT(*) FROM nvq_history_runs")));
        ASSERT_TRUE(count.next());
        EXPECT_EQ(count.value(0).toInt(), 1);
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("count"));
}

TEST_P(HistoryStoreTest, TheSchemaIsCreatedOnceAndItsVersionRecorded) {
    for (int i = 0; i < 2; ++i) {
        HistoryStore store(parsed);
        ASSERT_TRUE(store.Open().ok());
    }
    QSqlDatabase db = RawConnection(location, QStringLiteral("versions"));
    {
        QSqlQuery versions(db);
        ASSERT_TRUE(versions.exec(QStringLiteral("SELECT version FROM nvq_history_schema")));
        std::vector<int> seen;
        while (versions.next()) seen.push_back(versions.value(0).toInt());
        std::sort(seen.begin(), seen.end());
        std::vector<int> all;
        for (int version = 1; version <= HistorySchema::kVersion; ++version) all.push_back(version);
        EXPECT_EQ(seen, all);
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("versions"));
}

// A database of version 1, written by an earlier tool, is brought to the
// current version on first use: its records stay whole, and the results
// that came later can be stored.
TEST_P(HistoryStoreTest, AVersionOneDatabaseIsUpgradedWithItsRecords) {
    const HistorySchema::Dialect dialect = parsed.kind() == HistoryLocation::Kind::SqliteFile
                                               ? HistorySchema::Dialect::Sqlite
                                               : HistorySchema::Dialect::PostgreSql;
    {
        QSqlDatabase db = RawConnection(location, QStringLiteral("v1"));
        QSqlQuery query(db);
        for (const QString& statement : HistorySchema::StepTo(1, dialect))
            ASSERT_TRUE(query.exec(statement)) << query.lastError().text().toStdString();
        ASSERT_TRUE(
            query.exec(QStringLiteral("INSERT INTO nvq_history_schema (version, applied_at) "
                                      "VALUES (1, '2025-01-01T00:00:00.000Z')")));
        ASSERT_TRUE(query.exec(
            QStringLiteral(
                "INSERT INTO nvq_history_runs (mode, started_at, station, result, stage, "
                "exit_status, needs_rewrite, settings) VALUES ('update', "
                "'2025-01-02T00:00:00.000Z', 'old-station', 'failed', 'write', 1, %1, '{}')")
                .arg(dialect == HistorySchema::Dialect::Sqlite ? QStringLiteral("1")
                                                               : QStringLiteral("TRUE"))))
            << query.lastError().text().toStdString();
        query = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("v1"));

    HistoryStore store(parsed);
    for (RunResult result : {RunResult::Current, RunResult::VersionRefused, RunResult::CodeRefused,
                             RunResult::ModelNotAnswered}) {
        HistoryRecord record = GoodUpdate();
        record.result = result;
        const HistoryOutcome appended = store.Append(record);
        ASSERT_TRUE(appended.ok()) << appended.message.toStdString();
    }
    const std::vector<HistoryRecord> records = ListAll(store);
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records.back().station, "old-station");
    EXPECT_EQ(records.back().result, RunResult::Failed);
    EXPECT_EQ(records.back().stage, RunStage::Write);
    EXPECT_TRUE(records.back().needsRewrite);
    EXPECT_EQ(records.back().id, 1);
}

// The settings travel into a database that every station of a line reads:
// a key that names an access code or a password refuses the record. So does
// a record without its start time. Nothing of a refused record is written.
TEST_P(HistoryStoreTest, RecordsThatCannotBeStoredAreRefused) {
    const QJsonObject refused[] = {
        {{QStringLiteral("progModeCode"), QStringLiteral("123456789")}},
        {{QStringLiteral("IdCode1"), QStringLiteral("ABCDEFGHIJKLMNOP")}},
        {{QStringLiteral("cpu"), QStringLiteral("rx231")},
         {QStringLiteral("codes"), QJsonObject{{QStringLiteral("id_test_code"), 1}}}},
        {{QStringLiteral("db"), QJsonObject{{QStringLiteral("PASSWORD"), QStringLiteral("pw")}}}},
    };
    HistoryStore store(parsed);
    for (const QJsonObject& settings : refused) {
        HistoryRecord record = GoodUpdate();
        record.settings = settings;
        const HistoryOutcome appended = store.Append(record);
        EXPECT_EQ(appended.error, HistoryError::BadRecord)
            << QJsonDocument(settings).toJson().toStdString();
        EXPECT_FALSE(appended.message.contains(QStringLiteral("123456789")));
        EXPECT_FALSE(appended.message.contains(QStringLiteral("ABCDEFGHIJKLMNOP")));
    }
    HistoryRecord timeless = GoodUpdate();
    timeless.start = QDateTime();
    const HistoryOutcome appended = store.Append(timeless);
    EXPECT_EQ(appended.error, HistoryError::BadRecord);
    EXPECT_TRUE(appended.message.contains(QStringLiteral("start time")))
        << appended.message.toStdString();
    EXPECT_TRUE(ListAll(store).empty());

    // Where the codes are kept is no secret.
    HistoryRecord record = GoodUpdate();
    record.settings = {{QStringLiteral("codesFile"), QStringLiteral("/etc/nvq-hx08/codes")},
                       {QStringLiteral("credentialsDirectory"), QStringLiteral("/run/cred")}};
    const HistoryOutcome kept = store.Append(record);
    EXPECT_TRUE(kept.ok()) << kept.message.toStdString();
}

// Two lines of stations at once (gangs of workers, each run opening the
// history for its own record), all starting on a database that has no
// tables yet: every record arrives once.
TEST_P(HistoryStoreTest, SeveralProcessesAppendingAtOnceLoseNothing) {
    constexpr int kWriters = 4;
    constexpr int kEach = 10;
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int w = 0; w < kWriters; ++w) {
        auto writer = std::make_unique<QProcess>();
        writer->setProgram(QStringLiteral(NVQ_HISTORY_WRITER));
        writer->setArguments(
            {location, QStringLiteral("station%1").arg(w), QString::number(kEach)});
        writers.push_back(std::move(writer));
    }
    for (auto& writer : writers) writer->start();
    for (auto& writer : writers) {
        ASSERT_TRUE(writer->waitForFinished(120000));
        EXPECT_EQ(writer->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(writer->exitCode(), 0) << writer->readAllStandardError().toStdString();
    }

    HistoryStore store(parsed);
    const std::vector<HistoryRecord> records = ListAll(store);
    std::set<std::pair<QString, int>> seen;
    std::set<int64_t> ids;
    for (const HistoryRecord& record : records) {
        seen.insert({record.station, record.settings[QStringLiteral("n")].toInt()});
        ids.insert(record.id);
    }
    EXPECT_EQ(records.size(), size_t{kWriters * kEach});
    EXPECT_EQ(seen.size(), size_t{kWriters * kEach});
    EXPECT_EQ(ids.size(), size_t{kWriters * kEach});
}
