// nvq-hx08-update as a script or a production line runs it, against the
// simulated R/W on a pseudo-terminal: exit statuses, the JSON record, the
// log file, the progress lines, the port on the command line, signals and
// the recovery with --rewrite.
#include <fcntl.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>

#include "CliRun.h"
#include "core/Log.h"
#include "serial/SerialLink.h"
#include "support/MemoLines.h"
#include "support/PtyLine.h"

namespace {

// Runs that are not about the reset wait use a short one.

const QString kProgramModeFrame = QStringLiteral("02 00 4E 0A 9B");

class CliTest : public CliFixture {};

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The demo image the program carries: its CRC over the range the update
// writes.
uint16_t CarriedImageCrc() { return RawImageCrc(NVQ_DEMO_IMAGE); }

TEST_F(CliTest, UpdatesTheRwAndLogsAsTheWindowDoes) {
    StartDevice();
    const CliResult r = Run(QStringList{"COM7"} + kFast);
    ASSERT_EQ(r.exitCode, 0) << r.Describe();
    const QStringList expected = {"ROM Version : V01.05.00",
                                  "Find R/W ",
                                  "PORT   : 7",
                                  "Speed  : 57600",
                                  "Module : NVQ-H7Z2 ",
                                  "",
                                  "書込設定   : OK",
                                  "ID照合     : OK",
                                  "イレース   : OK",
                                  "ライト     : OK",
                                  "ベリファイ : OK",
                                  "ROM Verision : V02.01.00",
                                  "アップデートが正常に終了しました。",
                                  ""};
    EXPECT_EQ(r.outLines, expected);
    EXPECT_EQ(sim->firmwareVersion(), "V02.01.00");
    EXPECT_EQ(DeviceCrc(), CarriedImageCrc());
    const QString path = QString::fromStdString(sim->slavePath());
    // Before the write: the device path, the image, its CRC and version;
    // at the end one English summary.
    EXPECT_TRUE(r.err.contains(QStringLiteral("writing the carried image to COM7 (%1): CRC 0x%2, "
                                              "version V02.01.00")
                                   .arg(path, Hex4(CarriedImageCrc()))))
        << r.err.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\\nOK: COM7 \\(%1\\) updated to V02\\.01\\.00 "
                                                  "in \\d+\\.\\d s\\n$")
                                       .arg(QRegularExpression::escape(path)))
                    .match(r.err)
                    .hasMatch())
        << r.err.toStdString();
}

// stderr is not a terminal: one plain line per 10 % of each pass, no bar,
// no escape sequence.
TEST_F(CliTest, ProgressIsOneLinePerTenPercentWhenStderrIsNoTerminal) {
    StartDevice();
    extraEnv = {{"TERM", "xterm"}};
    const CliResult r = Run(QStringList{"COM7"} + kFast);
    ASSERT_EQ(r.exitCode, 0) << r.Describe();
    for (const char* pass : {"erase", "write"}) {
        QStringList lines;
        for (const QString& line : r.err.split('\n'))
            if (line.startsWith(QLatin1String(pass) + ':')) lines << line.section(' ', 0, 2);
        QStringList expected;
        for (int p = 10; p <= 100; p += 10) expected << QStringLiteral("%1: %2 %").arg(pass).arg(p);
        EXPECT_EQ(lines, expected) << pass;
    }
    EXPECT_FALSE(r.err.contains('\r'));
    EXPECT_FALSE(r.err.contains('\x1b'));
}

// --json - writes one object to stdout (the log moves to stderr) whose CRC
// and versions are those the device holds; --log appends every line with
// an ISO 8601 time stamp.
TEST_F(CliTest, JsonAndLogFileRecordTheRun) {
    StartDevice();
    const QString logPath = dir.filePath("update.log");
    QFile earlier(logPath);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier run\n");
    earlier.close();

    const CliResult r = Run(QStringList{"--json", "-", "--log", logPath, "COM7"} + kFast);
    ASSERT_EQ(r.exitCode, 0) << r.Describe();
    const QJsonObject json = r.Json();
    EXPECT_EQ(json["result"].toString(), "ok");
    EXPECT_EQ(json["exitStatus"].toInt(), 0);
    EXPECT_EQ(json["mode"].toString(), "update");
    EXPECT_EQ(json["port"].toObject()["com"].toString(), "COM7");
    EXPECT_EQ(json["port"].toObject()["path"].toString(), QString::fromStdString(sim->slavePath()));
    EXPECT_EQ(json["stage"].toString(), "none");
    EXPECT_TRUE(json["programModeSent"].toBool());
    EXPECT_EQ(json["image"].toObject()["source"].toString(), "carried");
    EXPECT_EQ(json["image"].toObject()["crc"].toString(), Hex4(DeviceCrc()));
    EXPECT_EQ(json["image"].toObject()["version"].toString(), "V02.01.00");
    EXPECT_EQ(json["romVersionBefore"].toString(), "V01.05.00");
    EXPECT_EQ(json["romVersionAfter"].toString(), QString::fromStdString(sim->firmwareVersion()));
    EXPECT_EQ(json["model"].toString(), "NVQ-H7Z2 ");
    const QDateTime start = QDateTime::fromString(json["start"].toString(), Qt::ISODateWithMs);
    const QDateTime end = QDateTime::fromString(json["end"].toString(), Qt::ISODateWithMs);
    ASSERT_TRUE(start.isValid() && end.isValid()) << json["start"].toString().toStdString();
    EXPECT_NEAR(json["durationSeconds"].toDouble(), start.msecsTo(end) / 1000.0, 0.002);
    EXPECT_TRUE(json["message"].toString().startsWith("OK: COM7"));
    // The human log went to stderr.
    EXPECT_TRUE(r.err.contains("ベリファイ : OK"));

    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_GT(lines.size(), 10);
    EXPECT_EQ(lines.front(), "earlier run") << "the log file is appended to";
    const QRegularExpression stamp(QStringLiteral(
        "^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}(Z|[+-]\\d\\d:\\d\\d) "));
    for (qsizetype i = 1; i < lines.size(); ++i)
        EXPECT_TRUE(stamp.match(lines[i]).hasMatch()) << lines[i].toStdString();
    const auto logged = [&](const QString& text) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const QString& l) { return l.endsWith(' ' + text); });
    };
    EXPECT_TRUE(logged("ベリファイ : OK"));
    EXPECT_TRUE(logged("ROM Verision : V02.01.00"));
    EXPECT_TRUE(logged(json["message"].toString()));
}

TEST_F(CliTest, UpdatesAnRx630ThroughAByIdStyleLink) {
    nvqsim::SimulatorOptions options;
    options.flavour = nvqsim::Flavour::Rx630;
    StartDevice(options);
    // A link to the device (as /dev/serial/by-id/ holds them) names the same
    // port as the device path.
    const QString link = dir.filePath("usb-NVQ_HX08_0001-if00-port0");
    ASSERT_TRUE(QFile::link(QString::fromStdString(sim->slavePath()), link));
    const CliResult r = Run(QStringList{"--cpu", "rx630", link, "--json", "-"} + kFast);
    ASSERT_EQ(r.exitCode, 0) << r.Describe();
    EXPECT_EQ(r.Json()["port"].toObject()["com"].toString(), "COM7");
    EXPECT_EQ(sim->firmwareVersion(), "V02.01.00");
}

// A device path the COM map lacks gets a number of its own from COM97 up,
// and every English line names both.
TEST_F(CliTest, ADevicePathOutsideTheMapIsAddedWithItsNumber) {
    StartDevice();
    const QString path = QString::fromStdString(sim->slavePath());
    const CliResult r = Run(QStringList{path, "--json", "-"} + kFast, false);
    ASSERT_EQ(r.exitCode, 0) << r.Describe();
    EXPECT_TRUE(r.err.contains(QStringLiteral("OK: COM97 (%1) updated").arg(path)));
    EXPECT_EQ(r.Json()["port"].toObject()["com"].toString(), "COM97");
}

// One R/W, one program, however the port is named: a second program that
// reaches the device through a link is refused and told who holds it.
TEST_F(CliTest, APortInUseThroughAnotherPathIsRefusedNamingItsHolder) {
    StartDevice();
    MemoLines memo;
    Log log{&memo};
    SerialLink holder{log};
    ASSERT_EQ(holder.OpenPort(PtyLine(QString::fromStdString(sim->slavePath()), 57600)), 1);
    const QString link = dir.filePath("usb-NVQ_HX08_0001-if00-port0");
    ASSERT_TRUE(QFile::link(QString::fromStdString(sim->slavePath()), link));

    const CliResult r = Run(QStringList{link, "--json", "-"} + kFast);
    EXPECT_EQ(r.exitCode, 3) << r.Describe();
    EXPECT_TRUE(r.err.contains(QStringLiteral("in use by PID %1 (cli_e2e_tests)").arg(::getpid())))
        << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("Permission")) << r.err.toStdString();
    EXPECT_EQ(r.Json()["result"].toString(), "port-not-opened");
    EXPECT_FALSE(AnythingFromHost());
}

// The R/W answers the program-mode command with its error: its firmware is
// alive and did not take the code. The run goes on to the boot program as
// the window's does, finds none, and says why, naming the variable and
// never its value: the R/W was not changed.
TEST_F(CliTest, ARefusedProgramModeCodeLeavesTheRwUnchangedAndSaysSo) {
    StartDevice();
    const uint16_t crcBefore = DeviceCrc();
    const QString wrongCode = QStringLiteral("123456789");
    extraEnv = {{"NVQ_PROG_MODE_CODE", wrongCode}};
    const QString log = dir.filePath("refused.log");
    const CliResult r = Run(QStringList{"COM7", "--json", "-", "--log", log} + kFast);
    EXPECT_EQ(r.exitCode, 3) << r.Describe();
    EXPECT_EQ(FramesFromHost(kProgramModeFrame.toStdString()), 1);
    EXPECT_TRUE(r.err.contains("refused the program-mode access code (NVQ_PROG_MODE_CODE)"))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("the R/W was not changed")) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("--rewrite")) << r.err.toStdString();
    QFile logFile(log);
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    for (const QByteArray& output : {r.out, r.err.toUtf8(), logFile.readAll()})
        EXPECT_FALSE(output.contains(wrongCode.toLatin1())) << "the code was shown";
    const QJsonObject json = r.Json();
    EXPECT_EQ(json["result"].toString(), "code-refused");
    EXPECT_EQ(json["exitStatus"].toInt(), 3);
    EXPECT_FALSE(json["needsRewrite"].toBool());
    EXPECT_EQ(sim->mode(), nvqsim::DeviceMode::RwFirmware);
    EXPECT_EQ(DeviceCrc(), crcBefore);
}

// What the run writes never clobbers what it reads, nor one output
// another: the files are compared by device and inode before any is
// opened. A link planted where an output goes is not followed. Each is a
// usage error; nothing is sent and every file stays as it was.
TEST_F(CliTest, OutputsNeverClobberTheImageOrEachOther) {
    StartDevice();
    const QString image = dir.filePath("fw.mot");
    const QByteArray imageBytes = "S00600004844521B\nS9030000FC\n";
    WriteFile(image, imageBytes);
    const QString victim = dir.filePath("victim.txt");
    WriteFile(victim, "the user's own file\n");
    ASSERT_TRUE(QFile::link(victim, dir.filePath("planted.json")));
    ASSERT_TRUE(QFile::link(victim, dir.filePath("planted.log")));
    ASSERT_TRUE(QFile::link(image, dir.filePath("fw-link.json")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("out")));
    struct Row {
        QStringList arguments;
        const char* said;
    };
    const Row rows[] = {
        {{"--image", image, "--json", image}, "name the same file"},
        {{"--image", image, "--log", dir.path() + "/./fw.mot"}, "name the same file"},
        {{"--image", image, "--json", dir.filePath("fw-link.json")}, "name the same file"},
        {{"--json", dir.filePath("out/x"), "--log", dir.path() + "/out/./x"}, "name the same file"},
        {{"--json", dir.filePath("planted.json")}, "planted.json is a symbolic link: not followed"},
        {{"--log", dir.filePath("planted.log")}, "planted.log is a symbolic link: not followed"},
    };
    for (const Row& row : rows) {
        const CliResult r = Run(row.arguments + QStringList{"COM7"} + kFast);
        EXPECT_EQ(r.exitCode, 2) << r.Describe();
        EXPECT_EQ(r.err.count(QLatin1String(row.said)), 1) << r.Describe();
    }
    QFile imageFile(image);
    ASSERT_TRUE(imageFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(imageFile.readAll(), imageBytes) << "the image was written";
    QFile victimFile(victim);
    ASSERT_TRUE(victimFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(victimFile.readAll(), QByteArray("the user's own file\n"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("out/x")));
    EXPECT_FALSE(AnythingFromHost());
}

// A record that cannot be written is said, naming the file, and an update
// that ended OK without it ends with a status of its own, never 0.
TEST_F(CliTest, AnUpdateWhoseRecordCannotBeWrittenDoesNotEndWithZero) {
    StartDevice();
    for (const char* output : {"--json", "--log"}) {
        const CliResult r = Run(QStringList{output, "/dev/full", "COM7"} + kFast);
        EXPECT_EQ(r.exitCode, 6) << r.Describe();
        EXPECT_EQ(r.err.count("/dev/full: No space left on device"), 1) << r.Describe();
        EXPECT_TRUE(r.err.contains("ended OK, but its record could not be written whole"))
            << r.Describe();
        EXPECT_EQ(DeviceCrc(), CarriedImageCrc());
    }
}

// Names from outside reach messages with their control characters escaped,
// so that a newline in a file name forges no line; a name that is no UTF-8
// still names its file.
TEST_F(CliTest, FileNamesAreShownEscapedAndOpenWhateverTheirBytes) {
    StartDevice();
    const CliResult forged = Run({"--image", dir.path() + "/x\nNG: COM7 forged.mot", "COM7"});
    EXPECT_EQ(forged.exitCode, 4) << forged.Describe();
    EXPECT_TRUE(forged.err.contains("x\\nNG: COM7 forged.mot")) << forged.Describe();
    for (const QString& line : forged.err.split('\n'))
        EXPECT_FALSE(line.startsWith("NG: COM7 forged")) << forged.Describe();

    // The S-record file of the carried image under a name with the byte 0xFF.
    const QString mot = dir.filePath("fw.mot");
    ASSERT_EQ(QProcess::execute(NVQ_SREC_CAT, {NVQ_DEMO_IMAGE, "-binary", "-offset", "0xFFFC0000",
                                               "-o", mot, "-Motorola", "-address-length=4"}),
              0);
    QFile source(mot);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray records = source.readAll();
    const QByteArray foreignName = QFile::encodeName(dir.path()) + "/fw\xFF.mot";
    const int fd = ::open(foreignName.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, records.constData(), static_cast<size_t>(records.size())),
              static_cast<ssize_t>(records.size()));
    ::close(fd);
    sim->withDevice([](nvqsim::DeviceModel& d) {
        d.flash().load(kCrcStart, std::vector<uint8_t>(kCrcLength, 0x00));
    });
    extraEnv = {{"IMAGE_DIR", dir.path()}};
    shell =
        QStringLiteral("exec \"$0\" \"$@\" --image \"$(printf '%s/fw\\377.mot' \"$IMAGE_DIR\")\"");
    const CliResult r = Run(QStringList{"COM7", "--json", "-"} + kFast);
    ASSERT_EQ(r.exitCode, 0) << r.Describe();
    EXPECT_TRUE(r.err.contains("image " + dir.path() + "/fw\\xFF.mot")) << r.Describe();
    EXPECT_EQ(DeviceCrc(), CarriedImageCrc());
}

struct StatusRow {
    const char* name;
    std::function<void(CliFixture&, nvqsim::SimulatorOptions&)> setUp;
    QStringList arguments;
    int status;
    QStringList stderrOnce;  // each appears exactly once on stderr
    bool nothingSent;        // the device received no byte at all
    bool programModeSent;
    const char* result;  // of the JSON
};
void PrintTo(const StatusRow& row, std::ostream* os) { *os << row.name; }

class CliStatusTest : public CliFixture, public ::testing::WithParamInterface<StatusRow> {};

// One exit status per outcome; 3 and 4 leave the R/W as it was.
TEST_P(CliStatusTest, ExitStatusTellsWhatHappened) {
    const StatusRow& row = GetParam();
    nvqsim::SimulatorOptions options;
    if (row.setUp) row.setUp(*this, options);
    StartDevice(options);
    const uint16_t crcBefore = DeviceCrc();
    QStringList arguments;
    for (const QString& a : row.arguments) arguments << QString(a).replace("$DIR", dir.path());
    const CliResult r = Run(arguments + QStringList{"--json", "-"} + kFast);
    EXPECT_EQ(r.exitCode, row.status) << r.Describe();
    for (const QString& text : row.stderrOnce)
        EXPECT_EQ(r.err.count(QString(text).replace("$DIR", dir.path())), 1)
            << text.toStdString() << "\n"
            << r.err.toStdString();
    if (row.nothingSent) {
        EXPECT_FALSE(AnythingFromHost());
    }
    EXPECT_EQ(FramesFromHost(kProgramModeFrame.toStdString()) > 0, row.programModeSent);
    if (!row.programModeSent) {
        EXPECT_EQ(DeviceCrc(), crcBefore);
    }
    const QJsonObject json = r.Json();
    EXPECT_EQ(json["exitStatus"].toInt(), row.status);
    EXPECT_EQ(json["result"].toString(), row.result);
    EXPECT_EQ(json["programModeSent"].toBool(), row.programModeSent);
}

// The demo image written by srec_cat in the given format, cut after two
// thirds of its lines: every record left is good, the end is missing.
void WriteCutSrecCatFile(const QString& path, const QStringList& format) {
    const QString whole = path + ".whole";
    const QStringList input{NVQ_DEMO_IMAGE, "-binary", "-offset", "0xFFFC0000", "-o", whole};
    ASSERT_EQ(QProcess::execute(NVQ_SREC_CAT, input + format), 0);
    QFile file(whole);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    WriteFile(path, lines.mid(0, lines.size() * 2 / 3).join('\n') + '\n');
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, CliStatusTest,
    ::testing::Values(
        StatusRow{"crc_differs",
                  [](CliFixture& f, nvqsim::SimulatorOptions& o) {
                      WriteFile(f.dir.filePath("fw.hex"),
                                ":02000004FFFCFF\n:04000000DEADBEEFC4\n:00000001FF\n");
                      o.faults.push_back(nvqsim::FaultRule::parse("boot:9F:wrong-crc"));
                  },
                  {"--image", "$DIR/fw.hex", "--boot-rate", "57600", "COM7"},
                  1,
                  // The image went in whole: a normal run comes first. The
                  // re-write command writes the same file with the same
                  // settings.
                  QStringList{"the update failed at ベリファイ (stage verify): command 9F: the "
                              "boot program's CRC ",
                              "then update it again (a normal run finds it); only if it is no "
                              "longer found, use --rewrite: nvq-hx08-update --rewrite --image "
                              "$DIR/fw.hex --boot-rate 57600 --reset-wait 100 COM7"},
                  false,
                  true,
                  "failed"},
        StatusRow{
            "unsupported_model",
            [](CliFixture&, nvqsim::SimulatorOptions& o) { o.modelName = "NVQ-X"; },
            {"COM7"},
            3,
            {"対応外のR/Wモジュールです。お使いのRW対応のツールをお使いください。", "\"NVQ-X\""},
            false,
            false,
            "unsupported-model"},
        // The boot program said nothing at the ID check: no "refused".
        StatusRow{"id_check_unanswered",
                  [](CliFixture&, nvqsim::SimulatorOptions& o) {
                      o.faults.push_back(nvqsim::FaultRule::parse("boot:40:silence"));
                  },
                  {"COM7"},
                  1,
                  {"the update failed at ID照合 (stage id-check): command 40: no answer in "
                   "1000 ms; the boot program did not answer the programming/erasure state "
                   "command"},
                  false,
                  true,
                  "failed"},
        // The RX630's clock-mode answer 31 01 00 CE with its SUM one too high.
        StatusRow{"clock_modes_with_a_wrong_sum",
                  [](CliFixture&, nvqsim::SimulatorOptions& o) {
                      o.flavour = nvqsim::Flavour::Rx630;
                      o.faults.push_back(nvqsim::FaultRule::parse("boot:21:wrong-sum"));
                  },
                  {"--cpu", "rx630", "COM7"},
                  1,
                  {"the update failed at 書込設定: command 21: an answer with a wrong SUM (got "
                   "CF, want CE); check the connection"},
                  false,
                  true,
                  "failed"},
        StatusRow{"model_not_answered",
                  [](CliFixture&, nvqsim::SimulatorOptions& o) {
                      o.faults.push_back(nvqsim::FaultRule::parse("rw:O93:silence"));
                  },
                  {"COM7"},
                  3,
                  {"answered its ROM version (V01.05.00) but did not answer the model inquiry"},
                  false,
                  false,
                  "model-not-answered"},
        StatusRow{"missing_device_path",
                  nullptr,
                  {"$DIR/no-such-device"},
                  3,
                  {"$DIR/no-such-device", "No such file or directory"},
                  true,
                  false,
                  "port-not-opened"},
        StatusRow{"com_name_outside_the_map",
                  nullptr,
                  {"COM200"},
                  3,
                  QStringList{"COM200: cannot be opened: not in the COM map"},
                  true,
                  false,
                  "port-not-opened"},
        StatusRow{"empty_hex_file",
                  [](CliFixture& f, nvqsim::SimulatorOptions&) {
                      WriteFile(f.dir.filePath("empty.hex"), QByteArray());
                  },
                  {"--image", "$DIR/empty.hex", "COM7"},
                  4,
                  QStringList{"empty.hex: places no byte in 0xFFFC0000..0xFFFFBFFF"},
                  true,
                  false,
                  "image-refused"},
        StatusRow{"hex_with_a_bad_checksum",
                  [](CliFixture& f, nvqsim::SimulatorOptions&) {
                      WriteFile(f.dir.filePath("bad.hex"),
                                ":02000004FFFCFF\n:04000000DEADBEEF00\n:00000001FF\n");
                  },
                  {"--image", "$DIR/bad.hex", "COM7"},
                  4,
                  QStringList{"bad.hex: line 2: bad checksum"},
                  true,
                  false,
                  "image-refused"},
        StatusRow{"hex_cut_to_two_thirds",
                  [](CliFixture& f, nvqsim::SimulatorOptions&) {
                      WriteCutSrecCatFile(f.dir.filePath("cut.hex"), {"-intel"});
                  },
                  {"--image", "$DIR/cut.hex", "COM7"},
                  4,
                  QStringList{"cut.hex: the file ends before its end record (cut short?)"},
                  true,
                  false,
                  "image-refused"},
        StatusRow{
            "mot_cut_to_two_thirds",
            [](CliFixture& f, nvqsim::SimulatorOptions&) {
                WriteCutSrecCatFile(f.dir.filePath("cut.mot"), {"-Motorola", "-address-length=4"});
            },
            {"--image", "$DIR/cut.mot", "COM7"},
            4,
            QStringList{"cut.mot: the file ends before its end record (cut short?)"},
            true,
            false,
            "image-refused"},
        StatusRow{"hex_record_with_a_byte_missing",
                  [](CliFixture& f, nvqsim::SimulatorOptions&) {
                      WriteFile(f.dir.filePath("short.hex"),
                                ":02000004FFFCFF\n:10000000000102030405060708090A0B0C0D0E58\n"
                                ":00000001FF\n");
                  },
                  {"--image", "$DIR/short.hex", "COM7"},
                  4,
                  QStringList{"short.hex: line 2: the record's length field says 16 bytes, the "
                              "line holds 15"},
                  true,
                  false,
                  "image-refused"}),
    [](const ::testing::TestParamInfo<StatusRow>& info) { return std::string(info.param.name); });

// Usage errors: status 2 with a line naming what is wrong, nothing sent.
// The program's own diagnostics: QT_LOGGING_RULES selects one layer's,
// --debug switches every layer's on; they are lines on stderr, the reason of
// the failed wait among them.
TEST_F(CliTest, DiagnosticsAreSelectedByLoggingRulesOrDebug) {
    nvqsim::SimulatorOptions options;
    options.flavour = nvqsim::Flavour::Rx630;
    options.faults.push_back(nvqsim::FaultRule::parse("boot:21:wrong-sum"));
    StartDevice(options);
    const QString reason =
        "nvq.bootproto: command 21: an answer with a wrong SUM (got CF, want CE)\n";

    extraEnv = {{"QT_LOGGING_RULES", "nvq.bootproto.debug=true"}};
    const CliResult selected = Run(QStringList{"--cpu", "rx630", "COM7"} + kFast);
    EXPECT_EQ(selected.exitCode, 1) << selected.Describe();
    EXPECT_EQ(selected.err.count(reason), 1) << selected.err.toStdString();
    EXPECT_FALSE(selected.err.contains("nvq.update:")) << selected.err.toStdString();

    extraEnv.clear();
    sim->powerCycle();
    const CliResult debug = Run(QStringList{"--cpu", "rx630", "--debug", "COM7"} + kFast);
    EXPECT_EQ(debug.exitCode, 1) << debug.Describe();
    EXPECT_EQ(debug.err.count(reason), 1) << debug.err.toStdString();
    const qsizetype connect = debug.err.indexOf("nvq.update: stage connect\n");
    EXPECT_GE(connect, 0) << debug.err.toStdString();
    EXPECT_GT(debug.err.indexOf("nvq.update: 書込設定 failed: command 21: an answer with a wrong "
                                "SUM (got CF, want CE)\n"),
              connect);

    // Without either, none of them.
    sim->powerCycle();
    const CliResult plain = Run(QStringList{"--cpu", "rx630", "COM7"} + kFast);
    EXPECT_FALSE(plain.err.contains("nvq.")) << plain.err.toStdString();
}

TEST_F(CliTest, UsageErrorsSendNothing) {
    StartDevice();
    struct Row {
        QStringList arguments;
        const char* named;
    };
    const Row rows[] = {
        {{}, "PORT"},
        {{"--bogus", "COM7"}, "bogus"},
        {{"COM7", "com7"}, "same device"},
        {{"tty7/x"}, "tty7/x"},
        {{"7"}, "\"7\""},
        {{"COMX"}, "COMX"},
        {{"COM0"}, "COM0"},
        {{"dev/ttyUSB0"}, "dev/ttyUSB0"},
        {{"--image"}, "image"},
        {{"--image=", "COM7"}, "--image"},
        {{"--rewrite", "--auto-check"}, "--rewrite"},
        {{"--cpu", "rx999", "COM7"}, "--cpu"},
        {{"--info", "--image", "x.mot", "COM7"}, "--info"},
        // Settings: a value the setting cannot take, or a field of the boot
        // program cannot carry.
        {{"--rom-size", "300K", "COM7"}, "--rom-size 300K"},
        {{"--rom-size", "384K", "COM7"}, "--rom-size 384K needs --image"},
        {{"--boot-rate", "115201", "COM7"}, "--boot-rate 115201"},
        {{"--boot-rate", "6553600", "COM7"}, "--boot-rate 6553600"},
        {{"--freq", "655.36", "COM7"}, "--freq 655.36"},
        {{"--freq", "0", "COM7"}, "--freq 0"},
        {{"--ratio1", "256", "COM7"}, "--ratio1 256"},
        {{"--rw-rate", "14400", "--rewrite", "COM7"}, "--rw-rate 14400"},
        {{"--reset-wait", "-1", "COM7"}, "--reset-wait"},
        {{"--parity", "odd2", "COM7"}, "--parity odd2"},
        {{"--flow", "rts", "COM7"}, "--flow rts"},
    };
    for (const Row& row : rows) {
        const CliResult r = Run(row.arguments);
        EXPECT_EQ(r.exitCode, 2) << row.arguments.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(row.named)) << r.err.toStdString();
    }
    // An access code variable set but empty is malformed, not the demo code.
    extraEnv = {{"NVQ_PROG_MODE_CODE", ""}};
    const CliResult empty = Run({"COM7"});
    EXPECT_EQ(empty.exitCode, 2);
    EXPECT_TRUE(empty.err.contains("NVQ_PROG_MODE_CODE is set but empty"))
        << empty.err.toStdString();
    EXPECT_FALSE(AnythingFromHost());
}

TEST_F(CliTest, HelpVersionAndPortList) {
    StartDevice();
    const CliResult help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    const QString text = QString::fromUtf8(help.out);
    for (const char* part : {"Usage: nvq-hx08-update [options] [PORT]",
                             "Examples:", "--rewrite COM33", "Exit status:", "  5  interrupted",
                             "  6  the update (or --info) ended OK, but its record",
                             "NVQ_PROG_MODE_CODE", "NVQ_PORTS"})
        EXPECT_TRUE(text.contains(part)) << part;

    const CliResult version = Run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.outLines, QStringList{"nvq-hx08-update " NVQ_PRODUCT_VERSION});

    const CliResult ports = Run({"--list-ports"});
    EXPECT_EQ(ports.exitCode, 0);
    EXPECT_EQ(ports.outLines, QStringList{QStringLiteral("COM7\t%1\t-\t-\t-\tNVQ_PORTS")
                                              .arg(QString::fromStdString(sim->slavePath()))});

    // The same list as JSON for a script.
    const CliResult json = Run({"--list-ports", "--json", "-"});
    EXPECT_EQ(json.exitCode, 0) << json.Describe();
    const QJsonArray list = QJsonDocument::fromJson(json.out).array();
    ASSERT_EQ(list.size(), 1) << json.out.toStdString();
    EXPECT_EQ(list[0]["com"].toString(), "COM7");
    EXPECT_EQ(list[0]["device"].toString(), QString::fromStdString(sim->slavePath()));
    EXPECT_TRUE(list[0]["vendorId"].isNull());
    EXPECT_EQ(Run({"--list-ports", "--json", "ports.json"}).exitCode, 2);
    EXPECT_FALSE(AnythingFromHost());
}

// An NVQ_PORTS that cannot be read is a usage error naming the variable and
// the entry, not a map that silently lacks the port.
TEST_F(CliTest, UnreadableNvqPortsIsAUsageError) {
    StartDevice();
    for (const char* ports : {"garbage", "COM7=/dev/pts/3,COM8=/dev/pts/4", "COM300=/dev/pts/3"}) {
        extraEnv = {{"NVQ_PORTS", QString::fromLatin1(ports)}};
        for (const QStringList& arguments : {QStringList{"COM7"}, QStringList{"--list-ports"}}) {
            const CliResult r = Run(arguments);
            EXPECT_EQ(r.exitCode, 2) << ports << "\n" << r.Describe();
            EXPECT_TRUE(r.err.startsWith("nvq-hx08-update: NVQ_PORTS: ")) << r.err.toStdString();
        }
    }
    EXPECT_FALSE(AnythingFromHost());
}

// Intel HEX files with extended linear address records, written by objcopy
// and by srec_cat from the demo image, update the R/W to the same CRC as
// the S-record file of the same image.
TEST_F(CliTest, HexFilesOfIndependentWritersUpdateToTheSameCrcAsTheSRecordFile) {
    const QString raw = QString::fromLatin1(NVQ_DEMO_IMAGE);
    struct Writer {
        const char* file;
        QString tool;
        QStringList arguments;
    };
    const Writer writers[] = {
        {"srec_cat.mot",
         NVQ_SREC_CAT,
         {raw, "-binary", "-offset", "0xFFFC0000", "-o", "%OUT", "-Motorola", "-address-length=4"}},
        {"objcopy.hex",
         NVQ_OBJCOPY,
         {"-I", "binary", "-O", "ihex", "--change-addresses", "0xFFFC0000", raw, "%OUT"}},
        {"srec_cat.hex",
         NVQ_SREC_CAT,
         {raw, "-binary", "-offset", "0xFFFC0000", "-o", "%OUT", "-intel"}},
        {"srec_cat_255.hex",
         NVQ_SREC_CAT,
         {raw, "-binary", "-offset", "0xFFFC0000", "-o", "%OUT", "-intel", "-Output_Block_Size",
          "255"}},
    };
    nvqsim::SimulatorOptions options;
    options.initialFlash = nvqsim::InitialFlash::Blank;
    StartDevice(options);
    QString motCrc;
    for (const Writer& w : writers) {
        const QString out = dir.filePath(w.file);
        QStringList arguments = w.arguments;
        arguments.replaceInStrings("%OUT", out);
        ASSERT_EQ(QProcess::execute(w.tool, arguments), 0) << w.file;
        // Each time from a different flash, so that the CRC is the file's.
        sim->withDevice([](nvqsim::DeviceModel& d) {
            d.flash().load(kCrcStart, std::vector<uint8_t>(kCrcLength, 0x00));
        });
        const CliResult r = Run(QStringList{"--image", out, "--json", "-", "COM7"} + kFast);
        ASSERT_EQ(r.exitCode, 0) << w.file << "\n" << r.Describe();
        const QJsonObject json = r.Json();
        EXPECT_EQ(json["image"].toObject()["source"].toString(), "file");
        EXPECT_EQ(json["image"].toObject()["path"].toString(), out);
        EXPECT_EQ(json["image"].toObject()["crc"].toString(), Hex4(DeviceCrc())) << w.file;
        EXPECT_EQ(json["image"].toObject()["version"].toString(), "V02.01.00");
        if (motCrc.isEmpty()) motCrc = Hex4(DeviceCrc());
        EXPECT_EQ(Hex4(DeviceCrc()), motCrc) << w.file;
        EXPECT_EQ(Hex4(DeviceCrc()), Hex4(CarriedImageCrc())) << w.file;
    }
}

// A signal before the program-mode command: the search stops at once,
// nothing that changes the R/W is sent, status 5.
TEST_F(CliTest, ASignalDuringTheSearchLeavesTheRwUntouched) {
    nvqsim::SimulatorOptions options;
    // The ROM version goes unanswered, so the search is waiting when the
    // signal comes.
    options.faults.push_back(nvqsim::FaultRule::parse("rw:O90:silence"));
    StartDevice(options);
    const uint16_t crcBefore = DeviceCrc();
    const CliResult r = RunAndSignal(
        QStringList{"COM7", "--json", "-"} + kFast,
        [this](const QString&) { return FramesFromHost("02 00 4F 02 90") > 0; }, SIGTERM, 1, true,
        10000);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 5) << r.Describe();
    EXPECT_EQ(FramesFromHost(kProgramModeFrame.toStdString()), 0);
    EXPECT_EQ(FramesFromHost("02 00 4F 01 93"), 0) << "the model was asked after the signal";
    EXPECT_EQ(sim->mode(), nvqsim::DeviceMode::RwFirmware);
    EXPECT_EQ(DeviceCrc(), crcBefore);
    EXPECT_TRUE(
        r.err.contains("interrupted by SIGTERM before the R/W was switched to program "
                       "mode: the R/W was not changed"))
        << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("--rewrite"));
    EXPECT_FALSE(r.err.contains("R/Wモジュールが見つかりませんでした")) << "reported as not found";
    const QJsonObject json = r.Json();
    EXPECT_EQ(json["result"].toString(), "interrupted");
    EXPECT_FALSE(json["programModeSent"].toBool());
}

struct PassRow {
    const char* name;
    const char* slowFault;  // keeps the pass running while the signal comes
    const char* progress;   // the progress line to send the signal at
    const char* stage;
};
void PrintTo(const PassRow& row, std::ostream* os) { *os << row.name; }

class CliSignalTest : public CliFixture, public ::testing::WithParamInterface<PassRow> {};

// A signal during the erase or the write pass: the exchange under way ends,
// nothing more is sent, stderr says to switch the R/W off and on and use
// --rewrite, status 5; the following --rewrite run recovers the R/W to the
// image's CRC.
TEST_P(CliSignalTest, ASignalDuringAPassStopsAfterTheExchangeAndRewriteRecovers) {
    const PassRow& row = GetParam();
    nvqsim::SimulatorOptions options;
    options.faults.push_back(nvqsim::FaultRule::parse(row.slowFault));
    StartDevice(options);
    const CliResult r = RunAndSignal(
        QStringList{"COM7", "--json", "-"} + kFast,
        [&](const QString& err) { return err.contains(QLatin1String(row.progress)); }, SIGINT, 1,
        true, 10000);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 5) << r.Describe();
    EXPECT_TRUE(
        r.err.contains("switched off and on and updated again with --rewrite: "
                       "nvq-hx08-update --rewrite --reset-wait 100 COM7"))
        << r.err.toStdString();
    const QJsonObject json = r.Json();
    EXPECT_EQ(json["result"].toString(), "interrupted");
    EXPECT_EQ(json["stage"].toString(), row.stage);
    EXPECT_TRUE(json["needsRewrite"].toBool());
    // The last frame the host sent was answered: the exchange was not cut.
    const std::vector<nvqsim::TraceEntry> trace = sim->trace();
    auto last = std::find_if(trace.rbegin(), trace.rend(), [](const nvqsim::TraceEntry& e) {
        return e.direction != nvqsim::TraceDirection::Note;
    });
    ASSERT_NE(last, trace.rend());
    EXPECT_EQ(last->direction, nvqsim::TraceDirection::ToHost) << last->text;
    EXPECT_EQ(sim->mode(), nvqsim::DeviceMode::BootProgram);

    // Switched off and on: the half-written firmware no longer answers.
    sim->clearFaults();
    sim->setRwSilent(true);
    sim->powerCycle();
    const CliResult again = Run(QStringList{"--rewrite", "COM7"} + kFast);
    ASSERT_EQ(again.exitCode, 0) << again.Describe();
    EXPECT_EQ(DeviceCrc(), CarriedImageCrc());
}

INSTANTIATE_TEST_SUITE_P(
    Passes, CliSignalTest,
    ::testing::Values(PassRow{"erase", "boot:59:late=40@5+", "erase: 10 %", "erase"},
                      PassRow{"write", "boot:50:late=20@100+", "write: 20 %", "write"}),
    [](const ::testing::TestParamInfo<PassRow>& info) { return std::string(info.param.name); });

struct LatePhaseRow {
    const char* name;
    const char* fault;      // keeps the phase running while the signal comes
    const char* resetWait;  // the wait after the boot exit
    const char* frame;      // the signal goes when the device got this frame...
    int count;              // ...this many times
    const char* said;       // what stderr says of the R/W
};
void PrintTo(const LatePhaseRow& row, std::ostream* os) { *os << row.name; }

class CliLatePhaseSignalTest : public CliFixture,
                               public ::testing::WithParamInterface<LatePhaseRow> {};

// A signal after the verify, during the boot exit's reset wait or the new
// firmware's ROM version: seen at once, nothing sent after it, status 5,
// and the flash holds the image: no --rewrite.
TEST_P(CliLatePhaseSignalTest, ASignalAfterTheVerifyEndsInterruptedAndSendsNothingMore) {
    const LatePhaseRow& row = GetParam();
    nvqsim::SimulatorOptions options;
    if (*row.fault != '\0') options.faults.push_back(nvqsim::FaultRule::parse(row.fault));
    StartDevice(options);
    const CliResult r = RunAndSignal(
        {"COM7", "--json", "-", "--reset-wait", row.resetWait},
        [&](const QString&) { return FramesFromHost(row.frame) >= row.count; }, SIGTERM, 1, true,
        30000);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 5) << r.Describe();
    EXPECT_TRUE(r.err.contains(QLatin1String(row.said))) << r.err.toStdString();
    const QJsonObject json = r.Json();
    EXPECT_EQ(json["result"].toString(), "interrupted");
    EXPECT_FALSE(json["needsRewrite"].toBool());
    // The frame the signal came after was the last one sent.
    EXPECT_EQ(FramesFromHost(row.frame), row.count);
    const std::vector<nvqsim::TraceEntry> trace = sim->trace();
    const auto lastSent = std::find_if(trace.rbegin(), trace.rend(), [](const auto& e) {
        return e.direction == nvqsim::TraceDirection::FromHost;
    });
    ASSERT_NE(lastSent, trace.rend());
    EXPECT_EQ(lastSent->text.rfind(row.frame, 0), 0u) << lastSent->text;
    EXPECT_EQ(DeviceCrc(), CarriedImageCrc());
}

INSTANTIATE_TEST_SUITE_P(
    LatePhases, CliLatePhaseSignalTest,
    ::testing::Values(LatePhaseRow{"boot_exit_reset_wait", "", "1500", "9D", 1,
                                   "the flash was written and its CRC verified"},
                      LatePhaseRow{"rom_version_read", "rw:O90:late=700@2", "100", "02 00 4F 02 90",
                                   2,
                                   "the update was complete, the new firmware answers V02.01.00"}),
    [](const ::testing::TestParamInfo<LatePhaseRow>& info) {
        return std::string(info.param.name);
    });

// A second signal does not wait for the exchange under way.
TEST_F(CliTest, ASecondSignalEndsAtOnce) {
    nvqsim::SimulatorOptions options;
    // From the 20th programming frame on, each answer takes 0.9 s.
    options.faults.push_back(nvqsim::FaultRule::parse("boot:50:late=900@20+"));
    StartDevice(options);
    const CliResult r = RunAndSignal(
        QStringList{"COM7"} + kFast, [this](const QString&) { return FramesFromHost("50 ") >= 20; },
        SIGINT, 2, true, 10000);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 5) << r.Describe();
    EXPECT_TRUE(r.err.contains("a second signal: stopped at once")) << r.err.toStdString();
}

// An RX630 built with 384 KiB of flash: the S-record image of its whole
// user area (from 0xFFFA0000) loads and is written whole at the boot rate
// asked for, to the image's CRC over 0xFFFA0000..0xFFFFBFFF.
// An RX630 whose R/W is built for the smallest ROM size: the erase of the
// chip's blocks 4 to 29 goes through and the 16 KiB below the kept top end
// up with the image's CRC.
TEST_F(CliTest, AnRx630BuiltFor32KUpdates) {
    constexpr uint32_t kStart = 0xFFFF8000u;
    constexpr uint32_t kWritten = 0x4000u;  // up to 0xFFFFBFFF
    QByteArray raw(0x8000, '\xFF');
    for (uint32_t i = 0; i < kWritten; ++i) raw[i] = static_cast<char>((i * 11 + 5) & 0xFF);
    const QString bin = dir.filePath("fw32.bin");
    const QString mot = dir.filePath("fw32.mot");
    WriteFile(bin, raw);
    ASSERT_EQ(QProcess::execute(NVQ_SREC_CAT, {bin, "-binary", "-offset", "0xFFFF8000", "-o", mot,
                                               "-Motorola", "-address-length=4"}),
              0);
    const uint16_t imageCrc = nvqsim::crc16X25(std::span(
        reinterpret_cast<const uint8_t*>(raw.constData()), static_cast<size_t>(kWritten)));
    nvqsim::SimulatorOptions options;
    options.flavour = nvqsim::Flavour::Rx630;
    options.romSize = 32 * 1024;
    StartDevice(options);
    const CliResult r =
        Run(QStringList{"--cpu", "rx630", "--rom-size", "32K", "--image", mot, "COM7"} + kFast);
    ASSERT_EQ(r.exitCode, 0) << r.Describe();
    EXPECT_EQ(DeviceCrc(kStart, kWritten), imageCrc);
}

TEST_F(CliTest, SettingsReachTheDeviceRomSizeAndBootRate) {
    constexpr uint32_t kStart = 0xFFFA0000u;
    constexpr uint32_t kWritten = 0x5C000u;  // up to 0xFFFFBFFF
    QByteArray raw(0x60000, '\xFF');
    for (uint32_t i = 0; i < kWritten; ++i) raw[i] = static_cast<char>((i * 13 + i / 4096) & 0xFF);
    const QByteArray what = "@(#)NVQ-HX08 V03.84.00";
    raw.replace(0x100, what.size(), what);
    const QString bin = dir.filePath("fw384.bin");
    const QString mot = dir.filePath("fw384.mot");
    WriteFile(bin, raw);
    ASSERT_EQ(QProcess::execute(NVQ_SREC_CAT, {bin, "-binary", "-offset", "0xFFFA0000", "-o", mot,
                                               "-Motorola", "-address-length=4"}),
              0);
    const uint16_t imageCrc = nvqsim::crc16X25(std::span(
        reinterpret_cast<const uint8_t*>(raw.constData()), static_cast<size_t>(kWritten)));

    nvqsim::SimulatorOptions options;
    options.flavour = nvqsim::Flavour::Rx630;
    options.romSize = 384 * 1024;
    StartDevice(options);
    const CliResult r = Run(QStringList{"--cpu", "rx630", "--rom-size", "384K", "--image", mot,
                                        "--boot-rate", "115200", "--json", "-", "--debug", "COM7"} +
                            kFast);
    ASSERT_EQ(r.exitCode, 0) << r.Describe();
    EXPECT_EQ(DeviceCrc(kStart, kWritten), imageCrc);
    const QJsonObject json = r.Json();
    EXPECT_EQ(json["image"].toObject()["crc"].toString(), Hex4(imageCrc));
    EXPECT_EQ(json["romVersionAfter"].toString(), "V03.84.00");
    EXPECT_EQ(json["settings"].toObject()["romSize"].toString(), "384K");
    EXPECT_TRUE(
        r.err.contains("Settings: CPU RX630, ROM 384K (user area 0xFFFA0000-0xFFFFFFFF), "
                       "boot rate 115200 bit/s"))
        << r.err.toStdString();

    // The device heard the new rate: after the new-bit-rate command every
    // boot frame came at 115,200 bit/s.
    const std::vector<nvqsim::TraceEntry> trace = sim->trace();
    bool afterNewRate = false;
    int framesAtNewRate = 0;
    for (const auto& e : trace) {
        if (e.direction != nvqsim::TraceDirection::FromHost || e.program != nvqsim::Protocol::Boot)
            continue;
        if (e.text.rfind("3F 07 04 80", 0) == 0) {
            EXPECT_EQ(e.bitRate, 19200u);
            afterNewRate = true;
            continue;
        }
        if (afterNewRate) {
            EXPECT_EQ(e.bitRate, 115200u) << e.text;
            ++framesAtNewRate;
        }
    }
    EXPECT_TRUE(afterNewRate) << "no new-bit-rate command for 115,200 bit/s";
    EXPECT_GT(framesAtNewRate, 100);
}

// --reset-wait is the wait after the program-mode command (before the
// matching) and after the boot exit (before the ROM version).
TEST_F(CliTest, ResetWaitSetsTheWaitsAroundTheBootProgram) {
    StartDevice();
    // Seconds from the program-mode frame to the first matching byte, and
    // from the boot exit to the ROM version frame, in the run just made.
    size_t runStart = 0;
    const auto gaps = [this, &runStart] {
        double programMode = -1;
        double firstMatch = -1;
        double bootExit = -1;
        double romVersion = -1;
        const std::vector<nvqsim::TraceEntry> trace = sim->trace();
        for (size_t i = runStart; i < trace.size(); ++i) {
            const nvqsim::TraceEntry& e = trace[i];
            if (e.direction == nvqsim::TraceDirection::FromHost) {
                if (e.text.rfind("02 00 4E 0A 9B", 0) == 0) programMode = e.seconds;
                if (programMode >= 0 && firstMatch < 0 && e.text == "00") firstMatch = e.seconds;
                if (e.text == "9D") bootExit = e.seconds;
                if (bootExit >= 0 && romVersion < 0 && e.text.rfind("02 00 4F 02 90", 0) == 0)
                    romVersion = e.seconds;
            }
        }
        return std::pair{firstMatch - programMode, romVersion - bootExit};
    };
    ASSERT_EQ(Run({"--reset-wait", "0", "COM7"}).exitCode, 0);
    const auto [shortMatch, shortExit] = gaps();
    runStart = sim->trace().size();
    ASSERT_EQ(Run({"--reset-wait", "800", "COM7"}).exitCode, 0);
    const auto [longMatch, longExit] = gaps();
    EXPECT_GE(longMatch, 0.8);
    EXPECT_GE(longExit, 0.8);
    // A run without the wait is quicker at both places; by how much depends
    // on the machine's load, so only the order is asserted.
    EXPECT_LT(shortMatch, longMatch);
    EXPECT_LT(shortExit, longExit);
}

struct InfoRow {
    const char* name;
    nvqsim::Flavour flavour;
    const char* cpu;
    bool flashHoldsTheImage;
    const char* product;
};
void PrintTo(const InfoRow& row, std::ostream* os) { *os << row.name; }

class CliInfoTest : public CliFixture, public ::testing::WithParamInterface<InfoRow> {};

// --info: the boot program's inquiries decoded, nothing erased or written,
// the R/W back in its own firmware.
TEST_P(CliInfoTest, IdentifiesTheBootProgramAndLeavesTheFlashAsItWas) {
    const InfoRow& row = GetParam();
    nvqsim::SimulatorOptions options;
    options.flavour = row.flavour;
    if (row.flashHoldsTheImage) {
        options.initialFlash = nvqsim::InitialFlash::ImageFile;
        options.imagePath = NVQ_DEMO_IMAGE;
    }
    StartDevice(options);
    const std::vector<uint8_t> before = sim->readFlash(0xFFFC0000u, 0x40000);
    const std::string version = sim->firmwareVersion();

    const CliResult r = Run(QStringList{"--info", "--cpu", row.cpu, "--json", "-", "COM7"} + kFast);
    ASSERT_EQ(r.exitCode, 0) << r.Describe();
    // The decoded lines, always (no --debug); the log is on stderr with --json -.
    const QStringList log = r.err.split('\n');
    for (const char* line : {"OK: サポートデバイス問い合わせ ", "デバイス数: 1", "書込設定   : OK",
                             "OK: ブートプログラムステータス問い合わせ", "ID照合     : OK"})
        EXPECT_TRUE(log.contains(QString::fromUtf8(line))) << line << "\n" << r.err.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("品名: ") + row.product));
    EXPECT_EQ(log.count("ROM Version : " + QString::fromStdString(version)), 2)
        << "found, then answering again after the boot exit";

    EXPECT_EQ(sim->readFlash(0xFFFC0000u, 0x40000), before) << "the flash changed";
    EXPECT_EQ(FramesFromHost("48"), 0) << "an erasure was selected";
    EXPECT_EQ(FramesFromHost("9D"), 1);
    EXPECT_EQ(sim->mode(), nvqsim::DeviceMode::RwFirmware);
    const QJsonObject json = r.Json();
    EXPECT_EQ(json["mode"].toString(), "info");
    EXPECT_EQ(json["result"].toString(), "ok");
    EXPECT_TRUE(json["image"].isNull());
    EXPECT_EQ(json["inquiries"].toObject()["answered"].toInt(), 11);
    EXPECT_EQ(json["romVersionAfter"].toString(), QString::fromStdString(version));
}

INSTANTIATE_TEST_SUITE_P(
    Flavours, CliInfoTest,
    ::testing::Values(InfoRow{"rx231_holding_the_image", nvqsim::Flavour::Rx231, "rx231", true,
                              "RX231"},
                      InfoRow{"rx630", nvqsim::Flavour::Rx630, "rx630", false, "RX630"}),
    [](const ::testing::TestParamInfo<InfoRow>& info) { return std::string(info.param.name); });

// An inquiry that goes unanswered: status 1, and stderr says in which state
// the R/W was left.
TEST_F(CliTest, InfoWithAnUnansweredInquiryExitsOne) {
    nvqsim::SimulatorOptions options;
    options.faults.push_back(nvqsim::FaultRule::parse("boot:23:silence"));
    StartDevice(options);
    const CliResult r = Run(QStringList{"--info", "COM7"} + kFast);
    EXPECT_EQ(r.exitCode, 1) << r.Describe();
    EXPECT_TRUE(r.outLines.contains("NG: 動作周波数問い合わせ"));
    EXPECT_TRUE(
        r.err.contains("1 of 11 inquiries were not answered; the R/W's firmware answers "
                       "again (V01.05.00). Nothing was erased or written"))
        << r.err.toStdString();
    EXPECT_EQ(sim->mode(), nvqsim::DeviceMode::RwFirmware);
}

}  // namespace
