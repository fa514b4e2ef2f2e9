// Reading the R/W's firmware with nvq-hx08-update --read, against the
// simulated R/W on a pseudo-terminal: the file holds the device's flash
// byte for byte (read back by srec_cat, an independent reader), loads back
// through --image, and nothing was erased or written; a bad answer to a
// memory read or a signal leaves no file under the name.
#include <QDir>
#include <QFileInfo>

#include "CliRun.h"

namespace {

// A small user area keeps these runs short: 32 KiB from 0xFFFF8000.
const QStringList kSmall = {"--rom-size", "32K"};
constexpr uint32_t kSmallStart = 0xFFFF8000u;
constexpr uint32_t kSmallSize = 0x8000u;
// What an update writes of it: all but the top 16 KiB.
constexpr uint32_t kWrittenSize = kSmallSize - 0x4000u;

class CliReadTest : public CliFixture {
  public:
    void StartSmallDevice(nvqsim::Flavour flavour = nvqsim::Flavour::Rx231,
                          std::vector<std::string> faults = {}) {
        nvqsim::SimulatorOptions options;
        options.flavour = flavour;
        options.romSize = kSmallSize;
        for (const std::string& fault : faults)
            options.faults.push_back(nvqsim::FaultRule::parse(fault));
        StartDevice(options);
    }

    // The flash bytes of a file as srec_cat reads them, from kSmallStart.
    static QByteArray BytesBySrecCat(const QString& file, bool intelHex) {
        const QString bin = file + QStringLiteral(".bin");
        QStringList arguments{file};
        if (intelHex) arguments << QStringLiteral("-intel");
        arguments << QStringLiteral("-offset") << QStringLiteral("-0x%1").arg(kSmallStart, 0, 16)
                  << QStringLiteral("-o") << bin << QStringLiteral("-binary");
        EXPECT_EQ(QProcess::execute(NVQ_SREC_CAT, arguments), 0);
        QFile out(bin);
        EXPECT_TRUE(out.open(QIODevice::ReadOnly));
        return out.readAll();
    }

    QByteArray DeviceBytes(uint32_t start = kSmallStart, uint32_t length = kSmallSize) const {
        const std::vector<uint8_t> flash = sim->readFlash(start, length);
        return QByteArray(reinterpret_cast<const char*>(flash.data()),
                          static_cast<qsizetype>(flash.size()));
    }

    // Commands that change the flash: erase selection, erasures, programming.
    int ChangingFrames() const {
        return FramesFromHost("48") + FramesFromHost("58") + FramesFromHost("59") +
               FramesFromHost("50") + FramesFromHost("43");
    }

    QTemporaryDir dir;
};

struct ReadRow {
    const char* name;
    nvqsim::Flavour flavour;
    const char* cpu;
    const char* file;
};
void PrintTo(const ReadRow& row, std::ostream* os) { *os << row.name; }

class CliReadRoundTrip : public CliReadTest, public ::testing::WithParamInterface<ReadRow> {};

// The file holds every byte of the user area as the device has it, read
// back by srec_cat; the run sent no command that erases or writes, and the
// R/W answers its firmware again.
TEST_P(CliReadRoundTrip, TheFileHoldsTheDevicesFlashAndNothingChanged) {
    const ReadRow& row = GetParam();
    StartSmallDevice(row.flavour);
    const QByteArray before = DeviceBytes();
    const QString file = dir.filePath(QString::fromLatin1(row.file));

    const CliResult r =
        Run(QStringList{"--read", file, "--cpu", row.cpu, "--json", "-", "COM7"} + kSmall + kFast);
    ASSERT_EQ(r.exitCode, 0) << r.Describe();
    const bool hex = file.endsWith(QStringLiteral(".hex"));
    EXPECT_EQ(BytesBySrecCat(file, hex), before);
    EXPECT_EQ(DeviceBytes(), before);
    EXPECT_EQ(ChangingFrames(), 0) << "a command that erases or writes went out";
    EXPECT_EQ(sim->mode(), nvqsim::DeviceMode::RwFirmware);
    const QJsonObject json = r.Json();
    EXPECT_EQ(json["mode"].toString(), "read");
    EXPECT_EQ(json["read"].toObject()["bytes"].toInt(), static_cast<int>(kSmallSize));
    EXPECT_TRUE(r.err.contains("メモリリード : OK")) << r.err.toStdString();
    if (!hex) {
        QFile mot(file);
        ASSERT_TRUE(mot.open(QIODevice::ReadOnly));
        const QByteArray header = QByteArray::fromHex(mot.readLine().mid(8).trimmed().chopped(2));
        EXPECT_TRUE(header.endsWith(QByteArray::fromStdString(sim->firmwareVersion())))
            << header.toStdString();
    }
    // Nothing beside the file: no temporary name left over.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2)
        << QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Formats, CliReadRoundTrip,
    ::testing::Values(ReadRow{"rx231_mot", nvqsim::Flavour::Rx231, "rx231", "fw.mot"},
                      ReadRow{"rx630_hex", nvqsim::Flavour::Rx630, "rx630", "fw.hex"}),
    [](const ::testing::TestParamInfo<ReadRow>& info) { return std::string(info.param.name); });

// A file written by --read loads back through --image: written into a
// blank device (re-write mode: blank flash starts no firmware), it leaves
// the same bytes below the top 16 KiB that the update writes.
TEST_F(CliReadTest, AReadFileWrittenBackGivesTheSameFlash) {
    // A device whose written range holds no two equal units.
    QByteArray flash(kSmallSize, '\xFF');
    for (uint32_t i = 0; i < kWrittenSize; ++i)
        flash[i] = static_cast<char>((i * 7u + i / 251u) & 0xFF);
    const QString raw = dir.filePath("device.bin");
    QFile rawFile(raw);
    ASSERT_TRUE(rawFile.open(QIODevice::WriteOnly));
    rawFile.write(flash);
    rawFile.close();
    nvqsim::SimulatorOptions options;
    options.romSize = kSmallSize;
    options.initialFlash = nvqsim::InitialFlash::ImageFile;
    options.imagePath = raw.toStdString();
    StartDevice(options);
    const QString file = dir.filePath("fw.mot");
    ASSERT_EQ(Run(QStringList{"--read", file, "COM7"} + kSmall + kFast).exitCode, 0);

    options.initialFlash = nvqsim::InitialFlash::Blank;
    StartDevice(options);
    const CliResult r = Run(QStringList{"--rewrite", "--image", file, "COM7"} + kSmall + kFast);
    ASSERT_EQ(r.exitCode, 0) << r.Describe();
    EXPECT_EQ(DeviceBytes(kSmallStart, kWrittenSize), flash.left(kWrittenSize));
}

struct BadAnswerRow {
    const char* name;
    const char* fault;
};
void PrintTo(const BadAnswerRow& row, std::ostream* os) { *os << row.name; }

class CliReadBadAnswer : public CliReadTest, public ::testing::WithParamInterface<BadAnswerRow> {};

// The second request's answer is bad: the read fails naming its address and
// why, no file is written, the R/W is back in its firmware.
TEST_P(CliReadBadAnswer, FailsNamingTheAddressAndWritesNoFile) {
    StartSmallDevice(nvqsim::Flavour::Rx231, {GetParam().fault});
    const QString file = dir.filePath("fw.mot");
    const CliResult r = Run(QStringList{"--read", file, "COM7"} + kSmall + kFast);
    EXPECT_EQ(r.exitCode, 1) << r.Describe();
    EXPECT_TRUE(r.err.contains("the read failed at 0xffff8400: command FF: ")) << r.Describe();
    EXPECT_TRUE(r.outLines.contains("メモリリード : NG"));
    EXPECT_TRUE(r.outLines.contains("メモリリード失敗 : 0xFFFF8400"));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
    EXPECT_EQ(FramesFromHost("9D"), 1) << "the boot exit follows a failed read";
    EXPECT_EQ(sim->mode(), nvqsim::DeviceMode::RwFirmware);
}

INSTANTIATE_TEST_SUITE_P(Faults, CliReadBadAnswer,
                         ::testing::Values(BadAnswerRow{"wrong_head", "boot:FF:wrong-head@2"},
                                           BadAnswerRow{"short", "boot:FF:short@2"},
                                           BadAnswerRow{"wrong_sum", "boot:FF:wrong-sum@2"},
                                           BadAnswerRow{"silence", "boot:FF:silence@2"},
                                           BadAnswerRow{"error_answer", "boot:FF:error=2A@2"}),
                         [](const ::testing::TestParamInfo<BadAnswerRow>& info) {
                             return std::string(info.param.name);
                         });

// Ctrl-C during the read: status 5, the exchange under way finished, no
// file under the name and nothing left beside it.
TEST_F(CliReadTest, ASignalDuringTheReadLeavesNoFile) {
    // Answers 300 ms late from the second read on: the signal surely comes
    // with most of the area still to read, however busy the machine.
    StartSmallDevice(nvqsim::Flavour::Rx231, {"boot:FF:late=300@2+"});
    const QString file = dir.filePath("fw.mot");
    const CliResult r = RunAndSignal(
        QStringList{"--read", file, "COM7"} + kSmall + kFast,
        [](const QString& err) { return err.contains("read: 10 %"); }, SIGINT);
    EXPECT_EQ(r.exitCode, 5) << r.Describe();
    EXPECT_TRUE(r.err.contains("Nothing was erased or written")) << r.Describe();
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
    EXPECT_EQ(ChangingFrames(), 0);
}

// The image an update writes in these tests: a raw picture of the small
// user area whose written range differs from every device's flash.
QString WriteSmallImage(const QString& folder, QByteArray* bytes) {
    QByteArray image(kSmallSize, '\xFF');
    for (uint32_t i = 0; i < kWrittenSize; ++i) image[i] = static_cast<char>((i * 13u + 5u) & 0xFF);
    *bytes = image;
    const QString path = folder + QStringLiteral("/image.mot");
    const QString raw = folder + QStringLiteral("/image.bin");
    QFile file(raw);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(image);
    file.close();
    EXPECT_EQ(QProcess::execute(NVQ_SREC_CAT, {raw, "-binary", "-offset",
                                               QStringLiteral("0x%1").arg(kSmallStart, 0, 16), "-o",
                                               path, "-motorola", "-address-length=4"}),
              0);
    return path;
}

// --backup saves the flash as it was before the erase; the update then
// leaves the image, and writing the backup back restores the flash byte
// for byte.
TEST_F(CliReadTest, ABackupWrittenBackRestoresTheFlash) {
    StartSmallDevice();
    const QByteArray before = DeviceBytes();
    QByteArray image;
    const QString imagePath = WriteSmallImage(dir.path(), &image);
    const QString backup = dir.filePath("backup.hex");

    const CliResult r =
        Run(QStringList{"--image", imagePath, "--backup", backup, "--json", "-", "COM7"} + kSmall +
            kFast);
    ASSERT_EQ(r.exitCode, 0) << r.Describe();
    EXPECT_EQ(BytesBySrecCat(backup, true), before);
    EXPECT_EQ(DeviceBytes(kSmallStart, kWrittenSize), image.left(kWrittenSize));
    EXPECT_EQ(r.Json()["backup"].toString(), backup);
    const int backupLine = r.err.indexOf("バックアップ : OK");
    EXPECT_GE(backupLine, 0) << r.err.toStdString();
    EXPECT_LT(backupLine, r.err.indexOf("イレース   : OK"));

    const CliResult restore = Run(QStringList{"--image", backup, "COM7"} + kSmall + kFast);
    ASSERT_EQ(restore.exitCode, 0) << restore.Describe();
    EXPECT_EQ(DeviceBytes(), before);
}

// A backup that cannot be read or saved stops before the erase: status 1,
// "nothing erased", the flash as it was and the R/W back in its firmware.
TEST_F(CliReadTest, AFailedBackupStopsBeforeTheErase) {
    QByteArray image;
    const QString imagePath = WriteSmallImage(dir.path(), &image);
    for (const bool readFails : {true, false}) {
        SCOPED_TRACE(readFails ? "the read fails" : "the file fails");
        StartSmallDevice(nvqsim::Flavour::Rx231,
                         readFails ? std::vector<std::string>{"boot:FF:wrong-sum@3"}
                                   : std::vector<std::string>{});
        const QByteArray before = DeviceBytes();
        const QString backup =
            readFails ? dir.filePath("backup.mot") : dir.filePath("no-such-folder/backup.mot");
        const CliResult r =
            Run(QStringList{"--image", imagePath, "--backup", backup, "COM7"} + kSmall + kFast);
        EXPECT_EQ(r.exitCode, 1) << r.Describe();
        EXPECT_TRUE(
            r.err.contains("nothing erased: the R/W was not changed and its firmware "
                           "answers again"))
            << r.Describe();
        EXPECT_TRUE(r.err.contains(readFails ? "the read failed at 0xffff8800"
                                             : "no-such-folder/backup.mot"))
            << r.Describe();
        EXPECT_FALSE(QFileInfo::exists(backup));
        EXPECT_EQ(FramesFromHost("48"), 0) << "an erasure was selected";
        EXPECT_EQ(DeviceBytes(), before);
        EXPECT_EQ(sim->mode(), nvqsim::DeviceMode::RwFirmware);
    }
}

// --verify-read: a good write passes; a device whose memory read returns one
// wrong byte fails at the verify stage naming the address and both bytes.
TEST_F(CliReadTest, VerifyReadCatchesAWrongByteTheCrcCannotSee) {
    QByteArray image;
    const QString imagePath = WriteSmallImage(dir.path(), &image);
    StartSmallDevice();
    const CliResult good = Run(
        QStringList{"--image", imagePath, "--verify-read", "--json", "-", "COM7"} + kSmall + kFast);
    ASSERT_EQ(good.exitCode, 0) << good.Describe();
    EXPECT_TRUE(good.Json()["verifyRead"].toObject()["agreed"].toBool());
    EXPECT_GT(FramesFromHost("FF 09 01"), 0) << "nothing was read back";

    StartSmallDevice(nvqsim::Flavour::Rx231, {"boot:FF:corrupt-byte=FFFF9234"});
    const CliResult bad = Run(
        QStringList{"--image", imagePath, "--verify-read", "--json", "-", "COM7"} + kSmall + kFast);
    EXPECT_EQ(bad.exitCode, 1) << bad.Describe();
    const uint8_t want = static_cast<uint8_t>(image[0x1234]);
    const uint8_t got = static_cast<uint8_t>(~want);
    EXPECT_TRUE(bad.err.contains(QStringLiteral("differs from the image at 0xffff9234 (the R/W "
                                                "holds %1, the image %2)")
                                     .arg(got, 2, 16, QLatin1Char('0'))
                                     .arg(want, 2, 16, QLatin1Char('0'))))
        << bad.Describe();
    EXPECT_TRUE(bad.err.contains(QStringLiteral("リードバック不一致 : 0xFFFF9234")))
        << bad.Describe();
    const QJsonObject json = bad.Json();
    EXPECT_EQ(json["stage"].toString(), "verify");
    EXPECT_EQ(json["verifyRead"].toObject()["address"].toString(), "FFFF9234");
    EXPECT_EQ(FramesFromHost("9D"), 0) << "no boot exit after a failed verify";
}

}  // namespace
