// nvq-hx08-update updating several simulated R/Ws at once, each on its own
// pseudo-terminal: one R/W's fault leaves the others alone, the table and
// the JSON array name each port's outcome, --all finds the R/Ws, --jobs
// caps the workers, Ctrl-C stops every worker the safe way, and the R/Ws
// that need it recover with --rewrite.
#include <fcntl.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <algorithm>
#include <optional>

#include "CliRun.h"

namespace {

// The demo image the program carries: its CRC over the range the update
// writes.
uint16_t CarriedImageCrc() { return RawImageCrc(NVQ_DEMO_IMAGE); }

class GangTest : public CliFixture {
  public:
    // Devices COM7, COM8, ... with their options, offered as the COM map.
    void StartDevices(int count,
                      const std::function<void(int, nvqsim::SimulatorOptions&)>& setUp = {}) {
        for (int i = 0; i < count; ++i) {
            nvqsim::SimulatorOptions options;
            if (setUp) setUp(i, options);
            devices.push_back(std::make_unique<nvqsim::Simulator>(options));
            devices.back()->start();
            ports << QStringLiteral("COM%1=%2")
                         .arg(7 + i)
                         .arg(QString::fromStdString(devices.back()->slavePath()));
        }
        OfferPorts();
    }
    void OfferPorts() {
        extraEnv.removeIf([](const auto& entry) { return entry.first == "NVQ_PORTS"; });
        extraEnv.append({"NVQ_PORTS", ports.join(';')});
    }

    static uint16_t CrcOf(const nvqsim::Simulator& device) {
        return nvqsim::crc16X25(device.readFlash(kCrcStart, kCrcLength));
    }
    static bool HeardAnything(const nvqsim::Simulator& device) {
        for (const auto& entry : device.trace())
            if (entry.direction == nvqsim::TraceDirection::FromHost) return true;
        return false;
    }

    static QJsonArray Array(const CliResult& r) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(r.out, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << r.Describe();
        EXPECT_TRUE(document.isArray());
        return document.array();
    }
    // The records of the station's history file (the test's own), newest
    // first. None in a build that keeps no history (NVQ_HISTORY=OFF), which
    // refuses --history, as checked here.
    std::optional<QJsonArray> History() {
        const CliResult r = Run({"--history", "--json", "-"}, false);
        if (!NVQ_HISTORY_KEPT) {
            EXPECT_EQ(r.exitCode, 2) << r.Describe();
            EXPECT_TRUE(r.err.contains("--history: this build keeps no history")) << r.Describe();
            return std::nullopt;
        }
        EXPECT_EQ(r.exitCode, 0) << r.Describe();
        return Array(r);
    }
    // The table row of a port, split into its columns.
    static QStringList Row(const CliResult& r, const QString& com) {
        const QStringList lines = r.err.split('\n');
        const qsizetype header = lines.lastIndexOf(QRegularExpression("PORT +PATH +RESULT.*"));
        if (header < 0) return {};
        for (qsizetype i = header + 1; i < lines.size() && !lines[i].isEmpty(); ++i)
            if (lines[i].startsWith(com + ' '))
                return lines[i].split(QRegularExpression("\\s{2,}"));
        return {};
    }

    std::vector<std::unique_ptr<nvqsim::Simulator>> devices;
    QStringList ports;
};

// Three R/Ws, a write fault on the second: the other two end OK with the
// image's CRC, the second NG; status 1; the table and the JSON name the
// failing port, each port keeps its log; that R/W alone then recovers
// with --rewrite.
TEST_F(GangTest, OneRwsWriteFaultLeavesTheOthersAlone) {
    StartDevices(3, [](int i, nvqsim::SimulatorOptions& o) {
        if (i == 1) o.faults.push_back(nvqsim::FaultRule::parse("boot:50:error=53@3"));
    });
    const QString logs = dir.filePath("logs");
    const CliResult r =
        Run(QStringList{"COM7", "COM8", "COM9", "--json", "-", "--log-dir", logs} + kFast, false);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 1) << r.Describe();
    const QString crc = Hex4(CarriedImageCrc());

    const QJsonArray json = Array(r);
    ASSERT_EQ(json.size(), 3);
    for (int i : {0, 2}) {
        const QJsonObject port = json[i].toObject();
        EXPECT_EQ(port["result"].toString(), "ok") << i;
        EXPECT_EQ(port["port"].toObject()["com"].toString(), QStringLiteral("COM%1").arg(7 + i));
        EXPECT_EQ(port["image"].toObject()["crc"].toString(), crc);
        EXPECT_EQ(Hex4(CrcOf(*devices[i])), crc) << i;
        EXPECT_EQ(devices[i]->firmwareVersion(), "V02.01.00");
        EXPECT_EQ(Row(r, QStringLiteral("COM%1").arg(7 + i)).mid(2, 5),
                  (QStringList{"OK", "done", "V01.05.00", "V02.01.00", crc}))
            << r.err.toStdString();
    }
    const QJsonObject failed = json[1].toObject();
    EXPECT_EQ(failed["result"].toString(), "failed");
    EXPECT_EQ(failed["exitStatus"].toInt(), 1);
    EXPECT_EQ(failed["stage"].toString(), "write");
    EXPECT_TRUE(failed["needsRewrite"].toBool());
    EXPECT_NE(Hex4(CrcOf(*devices[1])), crc);
    const QStringList row = Row(r, "COM8");
    ASSERT_GE(row.size(), 4) << r.err.toStdString();
    EXPECT_EQ(row[2], "NG");
    EXPECT_EQ(row[3], "write");
    EXPECT_EQ(row.last(), "power-cycle, --rewrite");
    EXPECT_TRUE(r.err.contains("\n  nvq-hx08-update --rewrite --reset-wait 100 COM8\n"))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("2 of 3 R/Ws ended OK; not OK: COM8"));

    // Each port's log: a block on stderr (stdout holds the JSON) and a file
    // with ISO 8601 time stamps.
    EXPECT_TRUE(r.err.contains("\nCOM8: ライト     : NG\n")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("\nCOM9: ベリファイ : OK\n"));
    const QRegularExpression stamped(QStringLiteral(
        "^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}(Z|[+-]\\d\\d:\\d\\d) "));
    for (int i = 0; i < 3; ++i) {
        QFile log(QDir(logs).filePath(QStringLiteral("COM%1.log").arg(7 + i)));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
        const QStringList lines = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
        ASSERT_GT(lines.size(), 10);
        for (const QString& line : lines)
            EXPECT_TRUE(stamped.match(line).hasMatch()) << line.toStdString();
        const QString verdict = i == 1 ? "ライト     : NG" : "ベリファイ : OK";
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& l) {
            return l.endsWith(' ' + verdict);
        })) << i;
    }

    // Switched off and on, the failed R/W alone: re-write mode recovers it.
    nvqsim::Simulator& broken = *devices[1];
    broken.clearFaults();
    broken.setRwSilent(true);
    broken.powerCycle();
    const CliResult again = Run(QStringList{"--rewrite", "COM8"} + kFast, false);
    ASSERT_EQ(again.exitCode, 0) << again.Describe();
    EXPECT_EQ(Hex4(CrcOf(broken)), crc);
}

// --all: four R/Ws and a port whose device is gone. The four are updated,
// each to the image's CRC; the empty port is listed, not counted; --jobs 2
// runs two at a time.
TEST_F(GangTest, AllUpdatesEveryRwFoundTwoAtATime) {
    StartDevices(4);
    ports << "COM11=" + dir.filePath("unplugged");
    OfferPorts();
    const QString jsonPath = dir.filePath("gang.json");
    const CliResult r = Run(QStringList{"--all", "--jobs", "2", "--json", jsonPath} + kFast, false);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.Describe();
    for (const auto& device : devices) {
        EXPECT_EQ(CrcOf(*device), CarriedImageCrc());
        EXPECT_EQ(device->firmwareVersion(), "V02.01.00");
    }
    EXPECT_TRUE(
        r.err.contains(QStringLiteral("Could not be opened, not searched: COM11 (%1) (not counted)")
                           .arg(dir.filePath("unplugged"))))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("All 4 R/Ws ended OK."));
    EXPECT_TRUE(Row(r, "COM11").isEmpty()) << "a port without an R/W in the table";

    QFile file(jsonPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray json = QJsonDocument::fromJson(file.readAll()).array();
    ASSERT_EQ(json.size(), 5);
    // Starts and ends of the runs: never more than two at once.
    QList<std::pair<QDateTime, int>> events;
    for (const QJsonValue& value : json) {
        const QJsonObject port = value.toObject();
        if (port["port"].toObject()["com"] == "COM11") {
            EXPECT_EQ(port["result"].toString(), "port-not-opened");
            continue;
        }
        EXPECT_EQ(port["result"].toString(), "ok");
        events << std::pair{QDateTime::fromString(port["start"].toString(), Qt::ISODateWithMs), 1}
               << std::pair{QDateTime::fromString(port["end"].toString(), Qt::ISODateWithMs), -1};
    }
    std::sort(events.begin(), events.end());
    int atOnce = 0;
    int most = 0;
    for (const auto& [when, step] : events) most = std::max(most, atOnce += step);
    EXPECT_EQ(most, 2);
}

// Ctrl-C during the write pass, to the whole foreground job: the parent
// forwards it once to each worker (the workers are not in the terminal's
// job), each finishes the exchange under way, sends nothing more and says
// what to do; then one command re-writes all three.
TEST_F(GangTest, CtrlCDuringTheWritePassStopsEveryRwTheSafeWay) {
    StartDevices(3, [](int, nvqsim::SimulatorOptions& o) {
        o.faults.push_back(nvqsim::FaultRule::parse("boot:50:late=20@100+"));
    });
    signalProcessGroup = true;
    const CliResult r = RunAndSignal(
        QStringList{"COM7", "COM8", "COM9", "--json", "-"} + kFast,
        [](const QString& err) {
            return err.contains("COM7: write: 20 %") && err.contains("COM8: write: 20 %") &&
                   err.contains("COM9: write: 20 %");
        },
        SIGINT, 1, false, 20000);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 5) << r.Describe();
    EXPECT_FALSE(r.err.contains("a second signal: stopped at once")) << "a worker got it twice";
    const QJsonArray json = Array(r);
    ASSERT_EQ(json.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QJsonObject port = json[i].toObject();
        EXPECT_EQ(port["result"].toString(), "interrupted") << i;
        EXPECT_EQ(port["stage"].toString(), "write") << i;
        EXPECT_TRUE(port["needsRewrite"].toBool()) << i;
        // The worker's own verdict: it stopped by its handler, after the
        // exchange under way.
        EXPECT_TRUE(port["message"].toString().contains(
            "interrupted by SIGINT during ライト (stage write): the exchange under way was "
            "finished and nothing more was sent"))
            << port["message"].toString().toStdString();
        const std::vector<nvqsim::TraceEntry> trace = devices[i]->trace();
        auto last = std::find_if(trace.rbegin(), trace.rend(), [](const nvqsim::TraceEntry& e) {
            return e.direction != nvqsim::TraceDirection::Note;
        });
        ASSERT_NE(last, trace.rend());
        EXPECT_EQ(last->direction, nvqsim::TraceDirection::ToHost) << i << ": " << last->text;
        EXPECT_EQ(devices[i]->mode(), nvqsim::DeviceMode::BootProgram);
        EXPECT_TRUE(Row(r, QStringLiteral("COM%1").arg(7 + i)).endsWith("power-cycle, --rewrite"));
    }
    EXPECT_TRUE(r.err.contains("\n  nvq-hx08-update --rewrite --reset-wait 100 COM7 COM8 COM9\n"))
        << r.err.toStdString();

    for (const auto& device : devices) {
        device->clearFaults();
        device->setRwSilent(true);
        device->powerCycle();
    }
    signalProcessGroup = false;
    const CliResult again = Run(QStringList{"--rewrite", "COM7", "COM8", "COM9"} + kFast, false);
    ASSERT_EQ(again.exitCode, 0) << again.Describe();
    for (const auto& device : devices) EXPECT_EQ(CrcOf(*device), CarriedImageCrc());
}

// The worker of a gang whose PORT argument is port: a child of the gang's
// process, found by its command line; 0 when there is none.
pid_t WorkerOf(pid_t gang, const QString& port) {
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(gang));
    if (!children.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& pid : children.readAll().split(' ')) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(QString::fromLatin1(pid)));
        if (!cmdline.open(QIODevice::ReadOnly)) continue;
        QList<QByteArray> arguments = cmdline.readAll().split('\0');
        if (!arguments.isEmpty() && arguments.last().isEmpty()) arguments.removeLast();
        if (!arguments.isEmpty() && arguments.last() == port.toUtf8()) return pid.toInt();
    }
    return 0;
}

// A worker killed outright (SIGKILL: no handler, no report) during its
// write pass: the parent reports it by the stage its progress reached, the
// write, with the re-write it needs, in the JSON and the table; the other
// R/W's update is not touched.
TEST_F(GangTest, AWorkerKilledDuringTheWritePassNeedsARewrite) {
    StartDevices(2, [](int i, nvqsim::SimulatorOptions& o) {
        if (i == 1) o.faults.push_back(nvqsim::FaultRule::parse("boot:50:late=20@20+"));
    });
    pid_t killed = 0;
    const CliResult r = RunAndAct(
        QStringList{"COM7", "COM8", "--json", "-"} + kFast,
        [](const QString& err) { return err.contains("COM8: write: 10 %"); },
        [&killed](pid_t gang) {
            killed = WorkerOf(gang, "COM8");
            if (killed > 0) ::kill(killed, SIGKILL);
        },
        false);
    ASSERT_TRUE(r.finished);
    ASSERT_GT(killed, 0) << "no worker for COM8: " << r.err.toStdString();
    EXPECT_EQ(r.exitCode, 1) << r.Describe();
    const QJsonArray json = Array(r);
    ASSERT_EQ(json.size(), 2);
    EXPECT_EQ(json[0].toObject()["result"].toString(), "ok");
    EXPECT_EQ(CrcOf(*devices[0]), CarriedImageCrc());
    const QJsonObject port = json[1].toObject();
    EXPECT_EQ(port["result"].toString(), "worker-failed");
    EXPECT_EQ(port["stage"].toString(), "write");
    EXPECT_EQ(port["failStage"].toInt(), 3);
    EXPECT_TRUE(port["programModeSent"].toBool());
    EXPECT_TRUE(port["needsRewrite"].toBool());
    EXPECT_TRUE(port["message"].toString().contains("its worker was ended by signal 9"))
        << port["message"].toString().toStdString();
    const QStringList row = Row(r, "COM8");
    ASSERT_GE(row.size(), 4) << r.err.toStdString();
    EXPECT_EQ(row[2], "WORKER FAILED");
    EXPECT_EQ(row[3], "write");
    EXPECT_EQ(row.last(), "power-cycle, --rewrite");
    EXPECT_TRUE(r.err.contains("\n  nvq-hx08-update --rewrite --reset-wait 100 COM8\n"))
        << r.err.toStdString();

    // The history holds each run once: COM7's own record, and the one the
    // parent wrote for the worker that could not, with the same verdict.
    const std::optional<QJsonArray> records = History();
    if (!records) return;
    ASSERT_EQ(records->size(), 2);
    const QJsonObject dead = (*records)[0].toObject()["port"].toObject()["com"] == "COM8"
                                 ? (*records)[0].toObject()
                                 : (*records)[1].toObject();
    EXPECT_EQ(dead["port"].toObject()["com"].toString(), "COM8");
    EXPECT_EQ(dead["mode"].toString(), "update");
    EXPECT_EQ(dead["result"].toString(), "worker-failed");
    EXPECT_EQ(dead["stage"].toString(), "write");
    EXPECT_TRUE(dead["needsRewrite"].toBool());
    EXPECT_EQ(dead["exitStatus"].toInt(), 1);
    EXPECT_EQ(dead["image"].toObject()["crc"].toString(), Hex4(CarriedImageCrc()));
}

// What stops a gang before any worker starts: nothing is sent to any R/W.
TEST_F(GangTest, RefusedBeforeAnyWorkerStarts) {
    StartDevices(2);
    QFile bad(dir.filePath("bad.hex"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(":02000004FFFCFF\n:04000000DEADBEEF00\n:00000001FF\n");
    bad.close();
    QFile plain(dir.filePath("a-file"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // A link planted where a worker's log goes, pointing at a file of the
    // user's.
    const QString planted = dir.filePath("planted");
    ASSERT_TRUE(QDir().mkpath(planted));
    ASSERT_TRUE(QFile::link(plain.fileName(), planted + "/COM8.log"));
    struct Row {
        QStringList arguments;
        QList<std::pair<QString, QString>> env;
        int status;
        const char* said;           // once on stderr
        const char* resultOfEvery;  // in the JSON array; nullptr: no JSON
    };
    const QString path7 = QString::fromStdString(devices[0]->slavePath());
    const Row rows[] = {
        {{"COM7", path7}, {}, 2, "name the same device", nullptr},
        {{"COM8", "COM7", "--log-dir", plain.fileName() + "/logs"},
         {},
         2,
         "cannot create the log directory",
         nullptr},
        {{"COM7", "COM8", "--log-dir", dir.path(), "--json", dir.filePath("./COM8.log")},
         {},
         2,
         "name the same file",
         nullptr},
        {{"COM7", "COM8", "--log-dir", planted},
         {},
         2,
         "COM8.log is a symbolic link: not followed",
         nullptr},
        {{"COM7", "COM8", "--image", bad.fileName(), "--json", "-"},
         {},
         4,
         "bad.hex: line 2: bad checksum",
         "image-refused"},
        {{"COM7", "COM8", "--json", "-"},
         {{"NVQ_ID_CODE1", "short"}},
         2,
         "NVQ_ID_CODE1",
         "usage-error"},
    };
    for (const Row& row : rows) {
        const auto before = extraEnv;
        extraEnv.append(row.env);
        const CliResult r = Run(row.arguments + kFast, false);
        extraEnv = before;
        EXPECT_EQ(r.exitCode, row.status) << r.Describe();
        EXPECT_EQ(r.err.count(QLatin1String(row.said)), 1) << r.Describe();
        if (row.resultOfEvery != nullptr) {
            const QJsonArray json = Array(r);
            ASSERT_EQ(json.size(), 2);
            for (const QJsonValue& port : json) {
                EXPECT_EQ(port.toObject()["result"].toString(), row.resultOfEvery);
                EXPECT_EQ(port.toObject()["exitStatus"].toInt(), row.status);
            }
        }
    }
    for (const auto& device : devices) EXPECT_FALSE(HeardAnything(*device));
    EXPECT_EQ(QFileInfo(plain.fileName()).size(), 0) << "the planted link was followed";
    // Each port's run that reached the end of its checks has its record, as
    // a run of one port would; a command line refused has none.
    const std::optional<QJsonArray> records = History();
    if (!records) return;
    QStringList recorded;
    for (const QJsonValue& record : *records) {
        recorded << record.toObject()["port"].toObject()["com"].toString() + ' ' +
                        record.toObject()["result"].toString();
    }
    recorded.sort();
    EXPECT_EQ(recorded.join(", ").toStdString(),
              "COM7 image-refused, COM7 usage-error, COM8 image-refused, COM8 usage-error");
}

// Descriptors of this process that a child started now would inherit.
int InheritedDescriptors() {
    int count = 0;
    for (const QString& name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files)) {
        const int fd = name.toInt();
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0 && (flags & FD_CLOEXEC) == 0) ++count;
    }
    return count;
}

// A gang that runs out of file descriptors starts the ports it can and
// queues the others until a worker ends, instead of failing them. The
// parent needs about 7 descriptors of its own with the standard three, 16
// free to start a worker and 4 for each running one: a limit 20 above
// what it inherits starts one worker, not the three at once.
TEST_F(GangTest, OutOfFileDescriptorsThePortsWaitTheirTurn) {
    StartDevices(3);
    openFilesLimit = InheritedDescriptors() + 24;
    const CliResult r = Run(QStringList{"COM7", "COM8", "COM9", "--json", "-"} + kFast, false);
    ASSERT_EQ(r.exitCode, 0) << r.Describe();
    EXPECT_TRUE(
        r.err.contains(QStringLiteral("no more file descriptors (limit %1)").arg(openFilesLimit)))
        << r.err.toStdString();
    for (const QJsonValue& port : Array(r)) EXPECT_EQ(port.toObject()["result"].toString(), "ok");
    for (const auto& device : devices) EXPECT_EQ(CrcOf(*device), CarriedImageCrc());
}

}  // namespace
