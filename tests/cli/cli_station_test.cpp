// The production station: the codes from a file, the settings files,
// --skip-current and the history of every run, through the real program
// against the simulated R/W. Small ROMs (32K) keep each update short.
#include <sys/stat.h>

#include <QDir>
#include <QJsonArray>
#include <QRegularExpression>

#include "CliRun.h"
#include "history/TestDatabase.h"

namespace {

// Runs the update program and judges it from outside, by its exit status, its output, its JSON
// report and the frames the simulator traces. The fixture supplies three things that have to
// agree: the 32K given in kSmall, the device's romSize and the area the image fills. The codes of
// SmallDevice and the defaults of CodesFile have to agree too, or an update ends at the ID check.
// A test that needs traffic starts the device first, sets extraEnv before the run, and notes the
// trace length before a run whose frames it counts. The history tests read back through --history
// what earlier runs stored.
const QStringList kSmall = {"--rom-size", "32K", "--reset-wait", "100"};

// The mode is set by chmod after the file is closed, so the umask of the test run has no say in
// it: 0600 and 0644 come out exactly as asked. A failed ASSERT returns from this helper alone; the
// calling test is marked as failed but goes on.
void WriteFile(const QString& path, const QByteArray& bytes, mode_t mode = 0600) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

class StationTest : public CliFixture {
  protected:
    // An RX231 with a 32K user area and codes of its own.
    static nvqsim::SimulatorOptions SmallDevice() {
        nvqsim::SimulatorOptions options;
        options.romSize = 32 * 1024;
        options.codes.progModeCode = "314159265";
        options.codes.idCode1 = "STATION-ID-00001";
        options.codes.idCode2 = "STATION-ID-00002";
        // With the protection on, the device compares the ID codes it is sent. The history test
        // relies on this to get a run that fails at the stage "id-check".
        options.idProtection = true;
        return options;
    }
    void StartSmallDevice() { StartDevice(SmallDevice()); }

    // A .MOT of the 32K user area (0xFFFF8000) whose what-string names the
    // version.
    QString Image(const QByteArray& version) {
        // The upper half of the 32K stays 0xFF, like erased flash. The lower half gets bytes that
        // step by 7 and wrap at 256: for "V02.00.00" they begin 0x30, 0x37, 0x3E.
        QByteArray raw(0x8000, '\xFF');
        for (int i = 0; i < 0x4000; ++i) raw[i] = static_cast<char>((i * 7 + version[5]) & 0xFF);
        const QByteArray what = "@(#)NVQ-HX08 " + version;
        // Replaces as many bytes as the string is long, so the image keeps its 0x8000 bytes. At
        // offset 0x100 the string lands at 0xFFFF8100 once srec_cat has moved the image up.
        raw.replace(0x100, what.size(), what);
        const QString bin = dir.filePath(QString::fromLatin1(version) + ".bin");
        const QString mot = dir.filePath(QString::fromLatin1(version) + ".mot");
        WriteFile(bin, raw);
        // The offset plus 0x8000 ends exactly at the top of the 32-bit address space, which is why
        // the addresses need four bytes. EXPECT is used because an ASSERT cannot return from a
        // method that has a result; after a failed conversion the path is still returned.
        EXPECT_EQ(QProcess::execute(NVQ_SREC_CAT, {bin, "-binary", "-offset", "0xFFFF8000", "-o",
                                                   mot, "-Motorola", "-address-length=4"}),
                  0);
        return mot;
    }

    // There is one path for the codes file, so a second call in a test replaces the codes of the
    // first. Callers that need other codes for a later run depend on this, and must not call it
    // while an earlier run may still have to read the file.
    QString CodesFile(mode_t mode, const QByteArray& id1 = "STATION-ID-00001",
                      const QByteArray& id2 = "STATION-ID-00002") {
        const QString path = dir.filePath("codes");
        WriteFile(path,
                  "# station codes\nNVQ_PROG_MODE_CODE=314159265\nNVQ_ID_CODE1=" + id1 +
                      "\nNVQ_ID_CODE2=" + id2 + "\n",
                  mode);
        return path;
    }

    // Boot frames the device received from this trace position on.
    int BootFramesSince(size_t from) const {
        const std::vector<nvqsim::TraceEntry> trace = sim->trace();
        int n = 0;
        for (size_t i = from; i < trace.size(); ++i) {
            if (trace[i].direction == nvqsim::TraceDirection::FromHost &&
                trace[i].program == nvqsim::Protocol::Boot)
                ++n;
        }
        return n;
    }
};

TEST_F(StationTest, CodesOnlyInAPrivateFileUpdateAndAnOpenFileIsRefused) {
    StartSmallDevice();
    const QString image = Image("V02.00.00");
    const QString codes = CodesFile(0600);
    CliResult r =
        Run(QStringList{"--codes-file", codes, "--image", image, "--json", "-", "COM7"} + kSmall);
    ASSERT_EQ(r.exitCode, 0) << r.Describe();
    EXPECT_EQ(r.Json()["romVersionAfter"].toString(), "V02.00.00");

    // The same file that just worked is opened to group and others, so the mode is the one thing
    // that differs between the two runs.
    ASSERT_EQ(::chmod(QFile::encodeName(codes).constData(), 0644), 0);
    const size_t before = sim->trace().size();
    r = Run(QStringList{"--codes-file", codes, "--image", image, "COM7"} + kSmall);
    EXPECT_EQ(r.exitCode, 2) << r.Describe();
    EXPECT_TRUE(r.err.contains("codes file " + codes + " has mode 0644")) << r.err.toStdString();
    // Compares the whole trace length and not just boot frames: the refusal has to come before the
    // device is spoken to at all.
    EXPECT_EQ(sim->trace().size(), before) << "something was sent";
    // The refusal may name the file but not its contents. "STATION-ID" is the common start of both
    // ID codes, so one search covers the two.
    for (const char* code : {"314159265", "STATION-ID"})
        EXPECT_FALSE(r.err.contains(code) || r.out.contains(code)) << code;
}

// After an update, --skip-current leaves the R/W alone: no boot program,
// no erase, no write. An older image is refused with --refuse-older.
TEST_F(StationTest, SkipCurrentAndRefuseOlderLeaveTheRwUntouched) {
    StartSmallDevice();
    // Here the codes file is named through the environment, so the runs below need no
    // --codes-file.
    extraEnv = {{"NVQ_CODES_FILE", CodesFile(0600)}};
    const QString image = Image("V02.00.00");
    CliResult r = Run(QStringList{"--image", image, "COM7"} + kSmall);
    ASSERT_EQ(r.exitCode, 0) << r.Describe();

    // Taken after the first update, whose own boot frames would otherwise be counted against the
    // run that should send none.
    size_t from = sim->trace().size();
    r = Run(QStringList{"--skip-current", "--image", image, "--json", "-", "COM7"} + kSmall);
    EXPECT_EQ(r.exitCode, 0) << r.Describe();
    QJsonObject json = r.Json();
    EXPECT_EQ(json["result"].toString(), "current");
    EXPECT_EQ(json["versionCheck"].toString(), "current");
    // The program may still talk to the R/W's firmware to learn its version, so the trace can
    // grow. What must stay at zero is the number of boot frames.
    EXPECT_EQ(BootFramesSince(from), 0);
    EXPECT_TRUE(r.err.contains("CURRENT: COM7")) << r.err.toStdString();

    from = sim->trace().size();
    r = Run(QStringList{"--refuse-older", "--image", Image("V01.09.00"), "--json", "-", "COM7"} +
            kSmall);
    // A refused version has a status of its own: 3, where a usage error gives 2 and a failed
    // update 1. A calling script can tell them apart without reading the text.
    EXPECT_EQ(r.exitCode, 3) << r.Describe();
    json = r.Json();
    EXPECT_EQ(json["result"].toString(), "version-refused");
    EXPECT_EQ(json["versionCheck"].toString(), "older");
    EXPECT_EQ(BootFramesSince(from), 0);
    EXPECT_EQ(sim->mode(), nvqsim::DeviceMode::RwFirmware);
}

// The boot rate of a --config file reaches the device.
TEST_F(StationTest, ConfigFileBootRateReachesTheDevice) {
    StartSmallDevice();
    // XDG_CONFIG_HOME points to a directory that is never made, so the settings of whoever runs
    // the tests cannot mix in. It also shows that a missing default settings file is no error,
    // while a missing --config file is one.
    extraEnv = {{"NVQ_CODES_FILE", CodesFile(0600)}, {"XDG_CONFIG_HOME", dir.filePath("none")}};
    const QString config = dir.filePath("update.conf");
    WriteFile(config,
              "; the line's station\nboot-rate = 115200\nrom-size = 32K\nreset-wait = 100\n");
    // kSmall is left out on purpose: the ROM size and the reset wait have to come from the file
    // too, after a comment line with a lone apostrophe in it.
    const CliResult r = Run({"--config", config, "--image", Image("V02.00.00"), "COM7"});
    ASSERT_EQ(r.exitCode, 0) << r.Describe();
    bool afterNewRate = false;
    int framesAtNewRate = 0;
    for (const auto& e : sim->trace()) {
        if (e.direction != nvqsim::TraceDirection::FromHost || e.program != nvqsim::Protocol::Boot)
            continue;
        // rfind with position 0 tests whether the text starts with these bytes. The command that
        // announces the new rate is itself still sent at the old one, so it is skipped and the
        // rate is checked from the next boot frame on.
        if (e.text.rfind("3F 07 04 80", 0) == 0) {
            afterNewRate = true;
            continue;
        }
        if (afterNewRate) {
            EXPECT_EQ(e.bitRate, 115200u) << e.text;
            ++framesAtNewRate;
        }
    }
    EXPECT_TRUE(afterNewRate) << "no new-bit-rate command";
    // Without this floor the rate check above would also pass if no frame had followed the
    // command.
    EXPECT_GT(framesAtNewRate, 10);
}

// The files in their order, then the command line; each error names the
// file, the line and the key, and nothing is sent.
TEST_F(StationTest, SettingsPrecedenceAndErrors) {
    const QString xdg = dir.filePath("xdg");
    ASSERT_TRUE(QDir().mkpath(xdg + "/nvq-hx08"));
    extraEnv = {{"XDG_CONFIG_HOME", xdg}};
    WriteFile(xdg + "/nvq-hx08/update.conf", "boot-rate = 38400\nreset-wait = 500\njobs = 2\n");
    const QString config = dir.filePath("line.conf");
    WriteFile(config, "[General]\nreset-wait = 200\ncpu = rx630\n");
    CliResult r = Run({"--config", config, "--show-config", "--cpu", "rx63t"});
    ASSERT_EQ(r.exitCode, 0) << r.Describe();
    const QString shown = QString::fromUtf8(r.out);
    for (const QString& line :
         {QString("boot-rate = 38400    (%1/nvq-hx08/update.conf:1)").arg(xdg),
          QString("jobs = 2    (%1/nvq-hx08/update.conf:3)").arg(xdg),
          QString("reset-wait = 200    (%1:2)").arg(config),
          QString("cpu = rx63t    (command line)"), QString("freq = 13.56    (default)")})
        EXPECT_TRUE(shown.contains(line)) << line.toStdString() << "\n" << shown.toStdString();

    const struct {
        const char* text;
        const char* expected;
    } rows[] = {
        {"cpu = rx999\n", ":1: key cpu: --cpu takes rx231, rx630 or rx63t"},
        {"\nboot-rate = fast\n", ":2: key boot-rate: --boot-rate"},
        {"rom-size = 32K\nbaud = 9600\n", ":2: key baud: unknown"},
        {"prog-mode-code = 314159265\n",
         ":1: key prog-mode-code: the settings file holds no "
         "access codes"},
        {"reset-wait 100\n", ":1: this line is no \"key = value\" line"},
        {"[ports]\njobs = 2\n", ":2: key ports/jobs: unknown"},
        {"skip-current = maybe\n", ":1: key skip-current: give true or false"},
    };
    for (const auto& row : rows) {
        WriteFile(config, row.text);
        r = Run({"--config", config, "COM7"}, false);
        EXPECT_EQ(r.exitCode, 2) << row.text << r.Describe();
        EXPECT_TRUE(r.err.contains(config + row.expected)) << row.text << r.err.toStdString();
        // Matters for the prog-mode-code row, where the refused value is a code and must not be
        // echoed in the message.
        EXPECT_FALSE(r.err.contains("314159265"));
    }
    r = Run({"--config", dir.filePath("missing.conf"), "COM7"}, false);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("missing.conf: cannot be read")) << r.err.toStdString();
}

// Every run appends its record, on SQLite and on the PostgreSQL server of
// the test run: an update, and a failed one (the ID codes refused), listed
// by --history with their results and the R/W's fingerprint.
class HistoryTest : public StationTest, public ::testing::WithParamInterface<Backend> {};

TEST_P(HistoryTest, UpdatesAreListedWithTheirResultsAndFingerprint) {
    const QString db = FreshDatabase(GetParam(), dir);
    ASSERT_FALSE(db.isEmpty());
    StartSmallDevice();
    const QString image = Image("V02.00.00");
    CliResult r = Run(QStringList{"--history-db", db, "--codes-file", CodesFile(0600), "--image",
                                  image, "--json", "-", "COM7"} +
                      kSmall);
    ASSERT_EQ(r.exitCode, 0) << r.Describe();
    const QString fingerprint = r.Json()["factoryFingerprint"].toString();
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{64}$").match(fingerprint).hasMatch())
        << fingerprint.toStdString();
    // CodesFile overwrites the file before this run starts, with ID codes of the right length but
    // the wrong content. The programming mode code stays right, so the run gets as far as the ID
    // check.
    r = Run(QStringList{"--history-db", db, "--codes-file",
                        CodesFile(0600, "WRONG-ID-CODE-01", "WRONG-ID-CODE-02"), "--image", image,
                        "COM7"} +
            kSmall);
    ASSERT_EQ(r.exitCode, 1) << r.Describe();

    r = Run({"--history", "--history-db", db, "--json", "-"}, false);
    ASSERT_EQ(r.exitCode, 0) << r.Describe();
    const QJsonArray records = QJsonDocument::fromJson(r.out).array();
    ASSERT_EQ(records.size(), 2) << r.out.toStdString();
    // The list begins with the newest run, so the failed one comes first although it was made
    // second.
    const QJsonObject failed = records[0].toObject();
    const QJsonObject ok = records[1].toObject();
    EXPECT_EQ(failed["result"].toString(), "failed");
    EXPECT_EQ(failed["stage"].toString(), "id-check");
    EXPECT_EQ(failed["exitStatus"].toInt(), 1);
    EXPECT_EQ(ok["result"].toString(), "ok");
    // SmallDevice sets no version, so this is the one the simulated R/W starts with.
    EXPECT_EQ(ok["romVersionBefore"].toString(), "V01.05.00");
    EXPECT_EQ(ok["romVersionAfter"].toString(), "V02.00.00");
    EXPECT_EQ(ok["image"].toObject()["version"].toString(), "V02.00.00");
    EXPECT_EQ(ok["port"].toObject()["com"].toString(), "COM7");
    // The failed run has to carry the same fingerprint, so a record can be traced to its R/W even
    // when the update stopped at the ID check.
    for (const QJsonObject& record : {ok, failed})
        EXPECT_EQ(record["factoryFingerprint"].toString(), fingerprint);
    EXPECT_FALSE(r.out.contains("STATION-ID")) << "a code in the history";

    r = Run({"--history", "--history-db", db, "--result", "ok"}, false);
    ASSERT_EQ(r.exitCode, 0) << r.Describe();
    EXPECT_EQ(r.outLines.size(), 2) << r.out.toStdString();  // the heading and one record
}

// Two gangs of two R/Ws each, started together, writing one database: each
// worker appends its record through a connection of its own while the
// others do. --history lists the four runs, each port once, none lost.
TEST_P(HistoryTest, TwoGangsAtOnceLoseNoRecord) {
    const QString db = FreshDatabase(GetParam(), dir);
    ASSERT_FALSE(db.isEmpty());
    // Owns the four simulators until the test ends; they must outlive both gangs. The fixture's
    // own device is not started here. All four share the codes of SmallDevice, so one codes file
    // serves both gangs.
    std::vector<std::unique_ptr<nvqsim::Simulator>> devices;
    QStringList ports;
    for (int i = 0; i < 4; ++i) {
        devices.push_back(std::make_unique<nvqsim::Simulator>(SmallDevice()));
        devices.back()->start();
        ports << QStringLiteral("COM%1=%2")
                     .arg(7 + i)
                     .arg(QString::fromStdString(devices.back()->slavePath()));
    }
    extraEnv = {{"NVQ_PORTS", ports.join(';')}};
    const QStringList common = QStringList{"--history-db",  db,        "--codes-file",
                                           CodesFile(0600), "--image", Image("V02.00.00"),
                                           "--json",        "-"} +
                               kSmall;
    // Both processes are started before either is waited for. Calling Finish between the two would
    // run them one after the other and the test would no longer have two writers.
    const std::unique_ptr<QProcess> gangs[] = {Start(common + QStringList{"COM7", "COM8"}, false),
                                               Start(common + QStringList{"COM9", "COM10"}, false)};
    QList<std::pair<QDateTime, QDateTime>> spans;  // each gang's first start and last end
    for (const auto& gang : gangs) {
        CliResult r;
        Finish(*gang, r);
        ASSERT_EQ(r.exitCode, 0) << r.Describe();
        QDateTime first;
        QDateTime last;
        for (const QJsonValue& port : QJsonDocument::fromJson(r.out).array()) {
            const auto start =
                QDateTime::fromString(port.toObject()["start"].toString(), Qt::ISODateWithMs);
            const auto end =
                QDateTime::fromString(port.toObject()["end"].toString(), Qt::ISODateWithMs);
            // The first port sets both ends, because a new QDateTime is not valid; later ports
            // only widen the span.
            if (!first.isValid() || start < first) first = start;
            if (!last.isValid() || end > last) last = end;
        }
        spans << std::pair{first, last};
    }
    // The gangs did run at the same time: each started before the other ended.
    ASSERT_EQ(spans.size(), 2);
    // Two spans overlap when each begins before the other ends. Spans of 0 to 8 s and 1 to 9 s
    // pass, as 0 < 9 and 1 < 8; 0 to 8 s and 9 to 17 s fail, as 9 is not below 8.
    EXPECT_LT(spans[0].first, spans[1].second);
    EXPECT_LT(spans[1].first, spans[0].second);

    const CliResult r = Run({"--history", "--history-db", db, "--json", "-"}, false);
    ASSERT_EQ(r.exitCode, 0) << r.Describe();
    QStringList recorded;
    for (const QJsonValue& value : QJsonDocument::fromJson(r.out).array()) {
        const QJsonObject record = value.toObject();
        recorded << record["port"].toObject()["com"].toString() + ' ' +
                        record["result"].toString() + ' ' + record["romVersionAfter"].toString();
    }
    // The order in which the workers finish is not fixed, so the records are sorted as text. That
    // puts COM10 before COM7, since '1' sorts before '7'.
    recorded.sort();
    EXPECT_EQ(recorded.join(", ").toStdString(),
              "COM10 ok V02.00.00, COM7 ok V02.00.00, COM8 ok V02.00.00, COM9 ok V02.00.00")
        << r.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Databases, HistoryTest,
                         ::testing::Values(Backend::Sqlite, Backend::PostgreSql),
                         [](const auto& info) {
                             // Gives the instances readable names in place of 0 and 1. Test names
                             // may hold letters and digits but no blanks or dashes.
                             return info.param == Backend::Sqlite ? "Sqlite" : "PostgreSql";
                         });

}  // namespace
