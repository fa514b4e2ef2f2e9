// The pieces of a gang (several R/Ws at once) without a device: the command
// line, the ports and their duplicates, the progress records a worker sends,
// the worker process seen from the parent (with stand-in workers that crash,
// babble or leave no report), the table and the exit status.
#include <gtest/gtest.h>
#include <signal.h>

#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTimer>

#include "cli/CliOptions.h"
#include "cli/ExitStatus.h"
#include "cli/GangPorts.h"
#include "cli/GangReport.h"
#include "cli/GangWorker.h"
#include "cli/ParseArguments.h"
#include "cli/ProgressRecord.h"

namespace {

TEST(GangOptions, SeveralPortsAndWhatEachWorkerIsGiven) {
    QString error;
    const auto o = Parse(
        {"--cpu", "rx630", "--boot-rate", "115200", "--rewrite", "--debug", "--image", "fw one.mot",
         "COM7", "ttyUSB1", "/dev/ttyACM0", "--jobs", "2", "--log-dir", "logs", "--json", "-"},
        &error);
    ASSERT_TRUE(o) << error.toStdString();
    EXPECT_TRUE(o->gang());
    EXPECT_FALSE(o->port) << "no single port";
    ASSERT_EQ(o->ports.size(), 3);
    EXPECT_EQ(o->ports[1].devicePath(), "/dev/ttyUSB1");
    EXPECT_EQ(o->jobs, 2);
    EXPECT_EQ(o->logDir, "logs");
    // The run's own options as given, not the gang's (--jobs, --log-dir,
    // --json) and not the ports.
    EXPECT_EQ(o->perPortArguments, (QStringList{"--rewrite", "--debug", "--image", "fw one.mot",
                                                "--cpu", "rx630", "--boot-rate", "115200"}));

    // One PORT alone stays the single-port run; a gang option makes it a
    // gang of one (the JSON is then an array, whatever the count).
    EXPECT_FALSE(Parse({"COM7"}, &error)->gang());
    EXPECT_TRUE(Parse({"--jobs", "1", "COM7"}, &error)->gang());
    EXPECT_TRUE(Parse({"--log-dir", "logs", "COM7"}, &error)->gang());
    const auto all = Parse({"--all", "--info"}, &error);
    ASSERT_TRUE(all) << error.toStdString();
    EXPECT_TRUE(all->gang());
    EXPECT_TRUE(all->ports.isEmpty());
    EXPECT_EQ(all->perPortArguments, QStringList{"--info"});
}

// Two workers on one device would both drive the same R/W: a device named
// twice, in any form, is refused; with --all a device the map holds under
// two numbers is searched once.
TEST(GangPorts, EachDeviceOnce) {
    QTemporaryDir dir;
    const QString device = dir.filePath("vcom0");
    const QString other = dir.filePath("vcom1");
    QFile(device).open(QIODevice::WriteOnly);
    QFile(other).open(QIODevice::WriteOnly);
    const QString link = dir.filePath("usb-NVQ-if00-port0");
    ASSERT_TRUE(QFile::link(device, link));
    const QString nvqPorts = QStringLiteral("COM7=%1;COM8=%2;COM40=%3").arg(device, other, link);
    qputenv("NVQ_PORTS", nvqPorts.toUtf8());
    const auto named = [](const QStringList& texts, QString* error) {
        QList<PortArgument> arguments;
        for (const QString& text : texts) arguments << *PortArgument::Parse(text, error);
        return GangPorts::FromArguments(arguments, error);
    };
    struct Row {
        QStringList ports;
        const char* named;  // in the error; nullptr: accepted
    };
    const Row rows[] = {
        {{"COM7", "COM8"}, nullptr},
        {{"COM7", device}, "PORT COM7 and "},
        {{link, "COM7"}, "name the same device"},
        {{"COM40", device}, "PORT COM40 and "},
        {{"COM9", "com9"}, "(COM9)"},
        {{"COM8", "/tmp/nvq-gang-test-a", "/tmp/nvq-gang-test-b"}, nullptr},
    };
    for (const Row& row : rows) {
        QString error;
        const auto gang = named(row.ports, &error);
        EXPECT_EQ(gang.has_value(), row.named == nullptr) << row.ports.join(' ').toStdString();
        if (row.named != nullptr) {
            EXPECT_TRUE(error.contains(QLatin1String(row.named))) << error.toStdString();
        }
    }

    // Paths outside the map get numbers here, the next free ones from COM97
    // up, and each worker is handed its entry on its command line (the
    // device is all after the first "="). A path is registered for the rest
    // of the process: these are this test's own.
    const ComMap before = ComMap::FromSystem();
    int first = 97;
    while (before.find(first) != nullptr) ++first;
    int second = first + 1;
    while (before.find(second) != nullptr) ++second;
    const QString outsideA = dir.filePath("nvq-gang-test-a");
    const QString outsideB = dir.filePath("nvq-gang=test;b");
    QString error;
    const auto outside = named({"COM8", outsideA, outsideB}, &error);
    ASSERT_TRUE(outside);
    EXPECT_EQ(outside->ports()[1].argument, outsideA);
    QStringList handed;
    for (const GangPorts::Port& port : outside->ports()) {
        handed << WorkerPortEntry::Text(port.entry);
        const auto back = WorkerPortEntry::Parse(handed.last());
        ASSERT_TRUE(back.has_value()) << handed.last().toStdString();
        EXPECT_EQ(back->number, port.entry.number);
        EXPECT_EQ(back->devicePath, port.entry.devicePath);
    }
    EXPECT_EQ(handed.mid(1), (QStringList{QStringLiteral("COM%1=%2").arg(first).arg(outsideA),
                                          QStringLiteral("COM%1=%2").arg(second).arg(outsideB)}));
    for (const char* bad : {"", "COM0=/dev/x", "COM256=/dev/x", "COM7", "ttyUSB0=/dev/ttyUSB0"})
        EXPECT_FALSE(WorkerPortEntry::Parse(bad).has_value()) << bad;
    // A worker's entry goes with its one PORT only.
    EXPECT_FALSE(Parse({"--port-entry", "COM7=/dev/x", "COM7", "COM8"}, &error));
    EXPECT_FALSE(Parse({"--port-entry", "COM7=/dev/x", "--auto-check"}, &error));
    ASSERT_TRUE(Parse({"--port-entry", "COM97=/dev/x", "/dev/x"}, &error));

    // --all over the map of the NVQ_PORTS entries alone.
    const GangPorts all = GangPorts::FromMap(ComMap::Build({}, nvqPorts, true));
    ASSERT_EQ(all.ports().size(), 2);
    EXPECT_EQ(all.ports()[0].argument, "COM7");
    EXPECT_EQ(all.ports()[1].argument, "COM8");
    ASSERT_EQ(all.sameDeviceNotes().size(), 1);
    EXPECT_TRUE(all.sameDeviceNotes()[0].startsWith("COM40 ("));
    qunsetenv("NVQ_PORTS");
}

// The records come from another process: anything but a known stage and a
// percent of 0 to 100 is no record.
TEST(ProgressRecord, ParsesOnlyWellFormedLines) {
    struct Row {
        const char* line;
        bool valid;
        RunStage stage;
        int percent;
    };
    using S = RunStage;
    const Row rows[] = {
        {"write 40", true, S::Write, 40},
        {"erase 0", true, S::Erase, 0},
        {"rom-version 100", true, S::RomVersion, 100},
        {"program-mode 0", true, S::ProgramMode, 0},
        {"write 101", false, S::None, 0},
        {"write -1", false, S::None, 0},
        {"write 0040", false, S::None, 0},
        {"write 4x", false, S::None, 0},
        {"write  40", false, S::None, 0},
        {"write", false, S::None, 0},
        {"write ", false, S::None, 0},
        {" write 40", false, S::None, 0},
        {"Write 40", false, S::None, 0},
        {"format 40", false, S::None, 0},
        {"", false, S::None, 0},
    };
    for (const Row& row : rows) {
        const auto record = ProgressRecord::Parse(QByteArrayView(row.line));
        ASSERT_EQ(record.has_value(), row.valid) << row.line;
        if (record) {
            EXPECT_EQ(record->stage, row.stage) << row.line;
            EXPECT_EQ(record->percent, row.percent) << row.line;
        }
    }
    EXPECT_FALSE(ProgressRecord::Parse(QByteArray("write 1") + QByteArray(100, ' ')));
    // Every stage survives the trip through its line.
    for (int s = 0; s <= static_cast<int>(S::Read); ++s) {
        ProgressRecord record;
        record.stage = static_cast<S>(s);
        record.percent = 57;
        const QByteArray line = record.Line();
        ASSERT_TRUE(line.endsWith('\n'));
        const auto back = ProgressRecord::Parse(line.chopped(1));
        ASSERT_TRUE(back) << line.constData();
        EXPECT_EQ(back->stage, record.stage);
        EXPECT_EQ(back->percent, 57);
    }
}

// A stand-in worker: /bin/sh runs the script with the worker's arguments
// after it ($3 is the progress descriptor, $5 the PORT).
struct StandIn {
    explicit StandIn(const QString& script, const QString& mode = QStringLiteral("update")) {
        GangPorts::Port port;
        port.entry.number = 7;
        port.entry.devicePath = QStringLiteral("/dev/pts/99");
        port.argument = QStringLiteral("COM7");
        RunReport known;
        known.mode = mode;
        worker = std::make_unique<GangWorker>(port, known);
        QObject::connect(worker.get(), &GangWorker::finished, &loop, &QEventLoop::quit);
        worker->Start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script},
                      QProcessEnvironment::systemEnvironment());
    }
    void Wait() {
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        if (worker->state() != GangWorker::State::Finished) loop.exec();
        ASSERT_EQ(worker->state(), GangWorker::State::Finished);
    }
    QEventLoop loop;
    std::unique_ptr<GangWorker> worker;
};

// A worker that leaves no report gets one from the parent, by how far its
// progress came: before the program-mode command the R/W was not changed
// (status 3); from the erase on it needs --rewrite (status 1).
TEST(GangWorker, AWorkerWithoutItsReport) {
    struct Row {
        const char* name;
        const char* script;
        int status;
        const char* result;
        bool needsRewrite;
        const char* inMessage;
    };
    const Row rows[] = {
        {"crash during the write",
         "echo 'search 0' >&$3; echo 'write 0' >&$3; echo 'write 30' >&$3; kill -SEGV $$", 1,
         "worker-failed", true, "--rewrite COM7"},
        {"exit during the search",
         "echo 'search 0' >&$3; echo 'ROM Version : V01.05.00' >&2; exit 0", 3, "worker-failed",
         false, "the R/W was not changed"},
        {"a report that is no JSON", "echo 'connect 0' >&$3; echo '{not json'; exit 1", 1,
         "worker-failed", false, "switch the R/W off and on, then update it again"},
        {"babble past the JSON ceiling", "head -c 2000000 /dev/zero | tr '\\0' x; exit 0", 3,
         "worker-failed", false, "exited with status 0"},
        {"a refused command line",
         "echo 'nvq-hx08-update: cannot open the log file l/COM7.log: Is a directory' >&2; exit 2",
         2, "usage-error", false, "cannot open the log file l/COM7.log: Is a directory; the R/W"},
        {"garbage on the progress channel",
         "printf 'write 40\\nwrite 400\\nbogus\\n%0300d\\nerase 5' 0 >&$3; exit 0", 1,
         "worker-failed", true, "during write"},
    };
    for (const Row& row : rows) {
        StandIn run(QString::fromUtf8(row.script));
        run.Wait();
        const GangWorker& w = *run.worker;
        EXPECT_EQ(w.exitStatus(), row.status) << row.name;
        const QJsonObject& report = w.report();
        EXPECT_EQ(report["result"].toString(), row.result) << row.name;
        EXPECT_EQ(report["exitStatus"].toInt(), row.status) << row.name;
        EXPECT_EQ(report["needsRewrite"].toBool(), row.needsRewrite) << row.name;
        EXPECT_EQ(report["port"].toObject()["com"].toString(), "COM7");
        EXPECT_TRUE(report["message"].toString().contains(QLatin1String(row.inMessage)))
            << row.name << ": " << report["message"].toString().toStdString();
        // Its run has no record yet: the parent writes this report's.
        EXPECT_TRUE(w.ownReport().has_value()) << row.name;
    }
}

TEST(GangWorker, KeepsTheReportTheLogAndTheStage) {
    StandIn run(QStringLiteral(
        "printf 'erase 0\\nerase 50\\n' >&$3; printf 'line one\\nline two' >&2; "
        "echo '{\"result\":\"ok\",\"exitStatus\":0,\"args\":\"'\"$1 $2 $4 $5\"'\"}'; exit 0"));
    run.Wait();
    const GangWorker& w = *run.worker;
    EXPECT_EQ(w.exitStatus(), 0);
    EXPECT_EQ(w.report()["result"].toString(), "ok");
    // The worker is told to report as JSON on stdout, and its PORT after "--".
    EXPECT_EQ(w.report()["args"].toString(), "- --progress-fd -- COM7");
    EXPECT_EQ(w.logLines(), (QStringList{"line one", "line two"}));
    EXPECT_EQ(w.stage(), RunStage::Erase);
    EXPECT_EQ(w.percent(), 50);
    // The worker recorded its run itself: the parent must not again.
    EXPECT_FALSE(w.ownReport().has_value());
}

// The log of a worker is bounded: an endless line is cut, and lines past
// the whole log's ceiling are counted, not kept.
TEST(GangWorker, BoundsTheLog) {
    StandIn run(
        QStringLiteral("head -c 100000 /dev/zero | tr '\\0' a >&2; echo >&2; "
                       "head -c 19500000 /dev/zero | tr '\\0' b | fold -w 65000 >&2; exit 3"));
    run.Wait();
    const GangWorker& w = *run.worker;
    ASSERT_GE(w.logLines().size(), 2);
    EXPECT_EQ(w.logLines()[0].size(), GangWorker::kMaxLineBytes);
    EXPECT_EQ(w.logLines()[1].size(), 100000 - GangWorker::kMaxLineBytes);
    qsizetype kept = 0;
    for (const QString& line : w.logLines()) kept += line.size();
    EXPECT_LE(kept, GangWorker::kMaxLogBytes);
    EXPECT_GT(w.logLinesLeftOut(), 0);
}

// A signal forwarded to a running worker, and one that finds a worker
// still waiting for its turn.
TEST(GangWorker, SignalsReachTheWorkerOrKeepItFromStarting) {
    StandIn running(QStringLiteral(
        "trap 'echo \"{\\\"result\\\":\\\"interrupted\\\",\\\"exitStatus\\\":5}\"; exit 5' INT; "
        "echo 'write 10' >&$3; while :; do sleep 0.05; done"));
    QEventLoop untilWrite;
    QObject::connect(running.worker.get(), &GangWorker::progressed, &untilWrite, &QEventLoop::quit);
    QTimer::singleShot(10000, &untilWrite, &QEventLoop::quit);
    untilWrite.exec();
    ASSERT_EQ(running.worker->stage(), RunStage::Write);
    running.worker->Signal(SIGINT);
    running.Wait();
    EXPECT_EQ(running.worker->exitStatus(), kExitInterrupted);
    EXPECT_EQ(running.worker->report()["result"].toString(), "interrupted");
    EXPECT_FALSE(running.worker->ownReport().has_value());

    GangPorts::Port port;
    port.entry.number = 8;
    port.argument = QStringLiteral("COM8");
    GangWorker waiting(port, RunReport{});
    waiting.Signal(SIGTERM);
    EXPECT_EQ(waiting.state(), GangWorker::State::Finished);
    EXPECT_FALSE(waiting.started());
    EXPECT_EQ(waiting.exitStatus(), kExitInterrupted);
    EXPECT_TRUE(waiting.report()["message"].toString().contains(
        "interrupted by SIGTERM before its update started: the R/W was not changed"))
        << waiting.report()["message"].toString().toStdString();
    ASSERT_TRUE(waiting.ownReport().has_value());
    EXPECT_EQ(waiting.ownReport()->result, RunReport::Result::Interrupted);
}

TEST(GangReport, TheMostSevereStatus) {
    struct Row {
        QList<int> statuses;
        int status;
    };
    const Row rows[] = {
        {{0, 0, 0}, 0},
        {{0, 3}, 3},
        {{3, 4, 0}, 4},
        {{3, 4, 1}, 1},
        {{1, 5, 0}, 5},
        {{2, 3}, 2},
        {{4, 2}, 4},
        {{}, 3},
        {{0, 7}, 1},
        // Updated without its whole record: after every outcome that
        // concerns an R/W, never 0.
        {{0, 6, 0}, 6},
        {{6, 3}, 3},
    };
    for (const Row& row : rows) EXPECT_EQ(GangReport::MostSevere(row.statuses), row.status);
}

QJsonObject Report(const char* com, const char* result, int status, bool needsRewrite = false,
                   const char* after = nullptr) {
    const QString number = QString::fromLatin1(com).mid(3);
    QJsonObject port{{"com", com}, {"path", QStringLiteral("/dev/pts/") + number}};
    QJsonObject image{{"crc", "65CD"}};
    QJsonObject report{{"result", result},
                       {"exitStatus", status},
                       {"port", port},
                       {"image", image},
                       {"mode", "update"},
                       {"needsRewrite", needsRewrite},
                       {"romVersionBefore", "V01.05.00"},
                       {"durationSeconds", 35.24},
                       {"message", QStringLiteral("%1: %2").arg(result, com)}};
    if (after != nullptr) report["romVersionAfter"] = after;
    if (QLatin1String(result) != "not-found" && QLatin1String(result) != "port-not-opened")
        report["programModeSent"] = true;
    else
        report.remove("romVersionBefore");
    return report;
}

TEST(GangReport, TheTableNamesEachPortAndWhatToDoNext) {
    using S = RunStage;
    GangReport gang(false, {"--cpu", "rx630", "--image", "my fw.mot"});
    gang.Add({Report("COM7", "ok", 0, false, "V02.01.00"), 0, S::RomVersion, "COM7"});
    gang.Add({Report("COM8", "failed", 1, true), 1, S::Write, "/dev/ttyUSB0"});
    gang.Add({Report("COM9", "interrupted", 5, true), 5, S::Erase, "COM9"});
    gang.Add({Report("COM10", "failed", 1), 1, S::IdCheck, "COM10"});
    const QStringList table = gang.TableLines();
    ASSERT_EQ(table.size(), 5);
    EXPECT_TRUE(table[0].startsWith("PORT   PATH"));
    const auto row = [&](int i) { return table[i].split(' ', Qt::SkipEmptyParts); };
    EXPECT_EQ(row(1), (QStringList{"COM7", "/dev/pts/7", "OK", "done", "V01.05.00", "V02.01.00",
                                   "65CD", "35.2", "s", "-"}));
    EXPECT_EQ(row(2).mid(0, 7),
              (QStringList{"COM8", "/dev/pts/8", "NG", "write", "V01.05.00", "-", "-"}));
    EXPECT_TRUE(table[2].endsWith("power-cycle, --rewrite"));
    EXPECT_EQ(row(3)[2], "INTERRUPTED");
    EXPECT_TRUE(table[3].endsWith("power-cycle, --rewrite"));
    EXPECT_TRUE(table[4].endsWith("power-cycle, update again"));
    // Columns line up.
    const qsizetype resultColumn = table[0].indexOf("RESULT");
    for (int i = 1; i < table.size(); ++i)
        EXPECT_NE(table[i].at(resultColumn), ' ') << table[i].toStdString();

    const QStringList notes = gang.NoteLines();
    EXPECT_TRUE(notes.contains("failed: COM8"));
    EXPECT_TRUE(notes.contains(
        "  nvq-hx08-update --rewrite --cpu rx630 --image 'my fw.mot' /dev/ttyUSB0 COM9"))
        << notes.join('\n').toStdString();
    EXPECT_EQ(notes.last(), "1 of 4 R/Ws ended OK; not OK: COM8, COM9, COM10");
    EXPECT_EQ(gang.ExitStatus(), kExitInterrupted);
    EXPECT_EQ(gang.ToJson().size(), 4);
}

// --all: the gang is the ports where an R/W answered; the others are listed
// and count for nothing, unless no R/W answered anywhere.
TEST(GangReport, AllCountsOnlyThePortsWithAnRw) {
    using S = RunStage;
    GangReport gang(true, {});
    gang.Add({Report("COM1", "not-found", 3), 3, S::Search, "COM1"});
    gang.Add({Report("COM7", "ok", 0, false, "V02.01.00"), 0, S::RomVersion, "COM7"});
    gang.Add({Report("COM2", "port-not-opened", 3), 3, S::Search, "COM2"});
    EXPECT_EQ(gang.ExitStatus(), kExitOk);
    const QStringList table = gang.TableLines();
    ASSERT_EQ(table.size(), 2);
    EXPECT_TRUE(table[1].startsWith("COM7"));
    const QStringList notes = gang.NoteLines();
    EXPECT_TRUE(notes.contains("No R/W answered on COM1 (/dev/pts/1) (not counted)"))
        << notes.join('\n').toStdString();
    EXPECT_TRUE(
        notes.contains("Could not be opened, not searched: COM2 (/dev/pts/2) (not counted)"));
    EXPECT_EQ(notes.last(), "The R/W ended OK.");

    GangReport none(true, {});
    none.Add({Report("COM1", "not-found", 3), 3, S::Search, "COM1"});
    EXPECT_EQ(none.ExitStatus(), kExitNotChanged);
    EXPECT_TRUE(none.TableLines().isEmpty());
    EXPECT_EQ(none.NoteLines().last(),
              "No R/W answered on any of the 1 port searched; check the cables, the power and "
              "--list-ports");
}

}  // namespace
