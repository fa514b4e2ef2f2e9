// What the station's history adds to a run: one record written the way a
// run writes it (a store opened, the schema checked, one transaction), in an
// SQLite file and in a PostgreSQL database on a local throw-away server
// (scripts/pg-test-server, over its Unix socket and with its password
// check), beside the whole update of the demo image against the paced
// simulated R/W at 115,200 bit/s (the shortest update, so the largest
// share) measured in the same run. Printed at the end as a share of the
// update.
//
// NVQ_BENCH_NO_PACED=1 leaves the update out (and with it the shares).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <string>

#include "SilentRun.h"
#include "controller/TFlashWrRXCont.h"
#include "core/LogMemo.h"
#include "history/HistoryLocation.h"
#include "history/HistoryStore.h"
#include "resources/Resources.h"
#include "sim/Simulator.h"
#include "update/UpdateRun.h"
#include "update/UpdateView.h"

namespace {

using nvqbench::NoMemo;
using nvqbench::SilentView;

// The record of a good update, as the front end would fill it in.
HistoryRecord UpdateRecord() {
    HistoryRecord record;
    record.start = QDateTime::currentDateTimeUtc();
    record.end = record.start.addSecs(21);
    record.station = HistoryRecord::ThisStation();
    record.comName = QStringLiteral("COM33");
    record.devicePath = QStringLiteral("/dev/ttyUSB0");
    record.model = QStringLiteral("NVQ-HX08 ");
    record.romVersionBefore = QStringLiteral("V01.05.00");
    record.romVersionAfter = QStringLiteral("V02.01.00");
    record.factoryFingerprint =
        QStringLiteral("f5d54625671a8873fa7e162269250099b1307e8b8b07d6c420357ecb1284b0d8");
    record.imageSource = ImageSource::Carried;
    record.imageVersion = QStringLiteral("V02.01.00");
    record.imageCrc = 0x65CD;
    record.result = RunResult::Ok;
    record.exitStatus = 0;
    record.settings = QJsonObject{{QStringLiteral("cpu"), QStringLiteral("rx231")},
                                  {QStringLiteral("bootRate"), 115200},
                                  {QStringLiteral("resetWaitMs"), 1000}};
    record.toolVersion = QStringLiteral("1.1.0.0");
    return record;
}

// Mean seconds of one record, store closed, per database: [0] SQLite, [1] PostgreSQL.
double g_recordSeconds[2] = {0, 0};

HistoryLocation g_sqlite;
HistoryLocation g_postgres;

void RecordRuns(benchmark::State& state, const HistoryLocation& location, double& mean) {
    QElapsedTimer clock;
    int64_t records = 0;
    qint64 nanoseconds = 0;
    for (auto _ : state) {
        clock.start();
        HistoryOutcome written;
        {
            // Closing is part of it: SQLite checkpoints its log when the
            // last connection closes.
            HistoryStore store(location);
            written = store.Append(UpdateRecord());
        }
        nanoseconds += clock.nsecsElapsed();
        ++records;
        if (!written.ok()) {
            static std::string message;
            message = written.message.toStdString();
            state.SkipWithError(message.c_str());
            return;
        }
    }
    if (records > 0) mean = static_cast<double>(nanoseconds) / 1e9 / static_cast<double>(records);
}

void BM_RecordOneRun_Sqlite(benchmark::State& state) {
    RecordRuns(state, g_sqlite, g_recordSeconds[0]);
}

void BM_RecordOneRun_PostgreSql(benchmark::State& state) {
    if (g_postgres.kind() != HistoryLocation::Kind::PostgreSql) {
        state.SkipWithError("no PostgreSQL server (scripts/pg-test-server start failed)");
        return;
    }
    RecordRuns(state, g_postgres, g_recordSeconds[1]);
}

BENCHMARK(BM_RecordOneRun_Sqlite)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RecordOneRun_PostgreSql)
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The throw-away server: started before the benchmarks, stopped after.
class PostgresServer {
  public:
    explicit PostgresServer(const QString& stateFile) : stateFile_(stateFile) {}
    ~PostgresServer() {
        if (started_) QProcess::execute(QStringLiteral(NVQ_PG_TEST_SERVER), {"stop", stateFile_});
    }

    // The server's URL, PGPASSFILE set for this process; empty when it did not start.
    QString Start() {
        QProcess script;
        script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        script.start(QStringLiteral(NVQ_PG_TEST_SERVER), {"start", stateFile_});
        started_ = script.waitForFinished(120000) && script.exitCode() == 0;
        if (!started_) return QString();
        QFile state(stateFile_);
        if (!state.open(QIODevice::ReadOnly)) return QString();
        QString url;
        for (const QByteArray& line : state.readAll().split('\n')) {
            if (line.startsWith("NVQ_PG_URL=")) url = QString::fromUtf8(line.mid(11));
            if (line.startsWith("PGPASSFILE=")) qputenv("PGPASSFILE", line.mid(11));
        }
        return url;
    }

  private:
    QString stateFile_;
    bool started_ = false;
};

double PacedUpdateSeconds(bool& ok) {
    nvqsim::SimulatorOptions options;
    options.pacing = true;
    nvqsim::Simulator sim(options);
    sim.start();
    qputenv("NVQ_PORTS_ONLY", "1");
    qputenv("NVQ_PORTS", QByteArray("COM7=") + QByteArray::fromStdString(sim.slavePath()));
    NoMemo memo;
    OPTION_DATA option;
    option.Port = 7;
    option.BPSspeed = 115200;
    TFlashWrRXCont cont(nullptr, &memo, option, AccessCodes::Demo());
    cont.image.LoadEmbedded(LoadResource(kHexData1));
    cont.RWReady = 1;
    Log windowLog(&memo);
    MainSettings settings;  // ResWaitTime as shipped: 1,000 ms
    SilentView view;
    UpdateRun run(cont, windowLog, option, settings, view);
    QElapsedTimer clock;
    clock.start();
    run.RunUpdate();
    ok = view.ok;
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir folder;
    g_sqlite = HistoryLocation::SqliteFile(folder.filePath(QStringLiteral("history.sqlite")));
    PostgresServer server(folder.filePath(QStringLiteral("pg-test-server.env")));
    const QString url = server.Start();
    if (!url.isEmpty() && !HistoryLocation::Parse(url, g_postgres).ok()) g_postgres = {};

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const char* const names[] = {"SQLite", "PostgreSQL"};
    std::printf("\none record (store opened, schema checked, one transaction, closed):\n");
    for (int i = 0; i < 2; ++i) {
        if (g_recordSeconds[i] > 0)
            std::printf("  %-10s %.2f ms\n", names[i], g_recordSeconds[i] * 1e3);
    }
    if (qEnvironmentVariableIsSet("NVQ_BENCH_NO_PACED")) return 0;
    bool ok = false;
    const double update = PacedUpdateSeconds(ok);
    std::printf("\npaced update, RX231, 115200 bit/s, demo image, reset wait 1000 ms: %s, %.2f s\n",
                ok ? "OK" : "NG", update);
    for (int i = 0; i < 2; ++i) {
        if (g_recordSeconds[i] <= 0) continue;
        std::printf("  a record in %-10s adds %.4f %% of the update (ratio %.6f)\n", names[i],
                    100.0 * g_recordSeconds[i] / update, g_recordSeconds[i] / update);
    }
    return 0;
}
