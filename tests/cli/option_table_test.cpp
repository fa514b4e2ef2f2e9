// The option table seen from what it drives: the command line a gang's
// worker is started with, and the station's settings files. Each row that
// a worker is given or a settings file may set has a value here; a row
// without one fails, so that a new option gets its case.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <string>

#include "cli/OptionRow.h"
#include "cli/ParseArguments.h"
#include "cli/SettingOptions.h"
#include "cli/SettingsFile.h"

namespace {

// What a run does with its options, as one text to compare.
std::string RunFingerprint(const CliOptions& o) {
    const QJsonObject settings = SettingsJson(o.option, o.main);
    QStringList fields;
    for (auto it = settings.begin(); it != settings.end(); ++it)
        fields << it.key() + '=' + it.value().toVariant().toString();
    fields << QStringLiteral("mode=%1").arg(static_cast<int>(o.mode))
           << QStringLiteral("rewrite=%1 skip=%2 refuse=%3")
                  .arg(o.rewrite)
                  .arg(o.skipCurrent)
                  .arg(o.refuseOlder)
           << QStringLiteral("debug=%1 tx=%2 rx=%3").arg(o.debug).arg(o.tx).arg(o.rx)
           << "image=" + o.image << "codes=" + o.codesFile << "history=" + o.historyDb
           << "backupDir=" + o.read.backupDir
           << QStringLiteral("verifyRead=%1").arg(o.read.verifyRead)
           << QStringLiteral("jobs=%1").arg(o.jobs) << "logDir=" + o.logDir;
    return fields.join(QLatin1Char(' ')).toStdString();
}

// A value each worker's option takes, as a parent would be given it.
const std::map<std::string, const char*> kWorkerValues = {
    {"backup-dir", "backups"}, {"image", "fw one.mot"}, {"cpu", "RX630"},
    {"codes-file", "codes"},   {"history-db", "h.db"},  {"rom-size", "256k"},
    {"boot-rate", "115200"},   {"freq", "12.288"},      {"ratio1", "8"},
    {"ratio2", "3"},           {"rw-rate", "9600"},     {"reset-wait", "250"},
    {"parity", "EVEN"},        {"flow", "hardware"},
};

// The worker's own additions: the port its parent resolved, its JSON to
// the parent, its one PORT.
QStringList AsWorker(const QStringList& perPortArguments) {
    return perPortArguments + QStringList{"--port-entry", "COM7=/dev/pts/7", "--json", "-", "COM7"};
}

// Each option a worker is given reaches it as the parent read it, and the
// worker would hand on the same command line: a worker is never refused what
// its parent took, nor given less.
TEST(OptionTable, EveryWorkerOptionRoundTripsThroughTheWorkersCommandLine) {
    QList<QStringList> all;
    for (const OptionRow* row : OptionRowsInPlace(&OptionRow::workerPlace)) {
        QStringList given{"--" + row->longName()};
        if (row->takesValue()) {
            const auto value = kWorkerValues.find(row->name);
            ASSERT_NE(value, kWorkerValues.end()) << "no value for the worker's --" << row->name;
            given << QString::fromUtf8(value->second);
        }
        // --info writes nothing, so it goes without the update's options.
        if (row->longName() != QLatin1String("info")) all << given;
        QString error;
        const auto parent = Parse(given + QStringList{"COM7", "COM8"}, &error);
        ASSERT_TRUE(parent) << row->name << ": " << error.toStdString();
        EXPECT_EQ(parent->perPortArguments, given) << row->name;
        const auto worker = Parse(AsWorker(parent->perPortArguments), &error);
        ASSERT_TRUE(worker) << row->name << ": " << error.toStdString();
        EXPECT_EQ(worker->perPortArguments, given) << row->name;
        EXPECT_EQ(RunFingerprint(*worker), RunFingerprint(*parent)) << row->name;
    }

    // All at once, in any order: the worker's line is the same each time.
    QStringList inOrder{"COM7"};
    QStringList reversed{"COM7"};
    for (qsizetype i = 0; i < all.size(); ++i) {
        inOrder << all[i];
        reversed << all[all.size() - 1 - i];
    }
    QString error;
    const auto parent = Parse(inOrder + QStringList{"COM8"}, &error);
    ASSERT_TRUE(parent) << error.toStdString();
    const auto shuffled = Parse(reversed + QStringList{"COM8"}, &error);
    ASSERT_TRUE(shuffled) << error.toStdString();
    EXPECT_EQ(shuffled->perPortArguments, parent->perPortArguments);
    const auto worker = Parse(AsWorker(parent->perPortArguments), &error);
    ASSERT_TRUE(worker) << error.toStdString();
    EXPECT_EQ(worker->perPortArguments, parent->perPortArguments);
    EXPECT_EQ(RunFingerprint(*worker), RunFingerprint(*parent));
    EXPECT_EQ(worker->mode, CliOptions::Mode::Update);
    // What the gang's parent keeps for itself never reaches a worker.
    const auto gang =
        Parse({"--jobs", "2", "--log-dir", "logs", "--json", "r.json", "--all"}, &error);
    ASSERT_TRUE(gang) << error.toStdString();
    EXPECT_TRUE(gang->perPortArguments.isEmpty()) << gang->perPortArguments.join(' ').toStdString();
}

struct FileCase {
    const char* good;  // taken, as the command line takes it
    const char* bad;   // refused, as the command line refuses it
};

// A value each key takes and one it refuses ("" for a flag's good value
// "true" and bad value "maybe", which only a file can give).
const std::map<std::string, FileCase> kFileValues = {
    {"cpu", {"rx63t", "rx999"}},
    {"rom-size", {"32K", "300K"}},
    {"boot-rate", {"115200", "115201"}},
    {"freq", {"655.35", "655.36"}},
    {"ratio1", {"255", "256"}},
    {"ratio2", {"1", "0"}},
    {"rw-rate", {"115200", "14400"}},
    {"reset-wait", {"60000", "60001"}},
    {"parity", {"mark", "2"}},
    {"flow", {"software", "xon"}},
    {"image", {"fw.mot", ""}},
    {"jobs", {"3", "256"}},
    {"log-dir", {"logs", ""}},
    {"codes-file", {"codes", ""}},
    {"history-db", {"h.db", "postgresql://line:secret@db/nvq"}},
    {"init", {"", ""}},
    {"init-scan-mode", {"", ""}},
    {"skip-current", {"", ""}},
    {"refuse-older", {"", ""}},
    {"debug", {"", ""}},
    {"tx", {"", ""}},
    {"rx", {"", ""}},
};

// A key of a settings file is read by its option's own rule: what the
// command line takes, the file takes, and gives the run the same value;
// what the command line refuses, the file refuses with the command line's
// reason after its file, line and key.
TEST(OptionTable, EverySettingsFileKeyReadsAsItsOptionDoes) {
    QTemporaryDir dir;
    const QByteArray xdg = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.filePath("none").toUtf8());
    const QString config = dir.filePath("line.conf");
    int written = 0;
    const auto fromFile = [&](const QString& key, const QString& value, const QStringList& rest,
                              QString* error) -> std::optional<CliOptions> {
        // A new name each time: QSettings keeps what it read of a file.
        const QString path = config + QString::number(++written);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("# the line's station\n%1 = %2\n").arg(key, value).toUtf8());
        file.close();
        const auto merged = SettingsFile::Merge(
            QStringList{"nvq-hx08-update", "--config", path} + rest, nullptr, error);
        if (!merged) {
            error->replace(path, QStringLiteral("FILE"));
            return std::nullopt;
        }
        return CliOptions::Parse(*merged, error);
    };

    EXPECT_EQ(SettingsFile::Keys().size(),
              static_cast<qsizetype>(OptionRowsInPlace(&OptionRow::filePlace).size()));
    for (const OptionRow* row : OptionRowsInPlace(&OptionRow::filePlace)) {
        const QString key = row->longName();
        const auto values = kFileValues.find(row->name);
        ASSERT_NE(values, kFileValues.end()) << "no values for the settings file's " << row->name;
        // The carried firmware fits a 256K user area only.
        const QStringList rest = key == QLatin1String("image")
                                     ? QStringList{"COM7"}
                                     : QStringList{"--image", "x.mot", "COM7"};
        QString error;
        if (!row->takesValue()) {
            const auto on = fromFile(key, "true", rest, &error);
            ASSERT_TRUE(on) << key.toStdString() << ": " << error.toStdString();
            const auto given = Parse(QStringList{"--" + key} + rest, &error);
            ASSERT_TRUE(given) << key.toStdString() << ": " << error.toStdString();
            EXPECT_EQ(RunFingerprint(*on), RunFingerprint(*given)) << key.toStdString();
            const auto off = fromFile(key, "false", rest, &error);
            ASSERT_TRUE(off) << key.toStdString() << ": " << error.toStdString();
            EXPECT_EQ(RunFingerprint(*off), RunFingerprint(*Parse(rest, &error)))
                << key.toStdString();
            EXPECT_FALSE(fromFile(key, "maybe", rest, &error)) << key.toStdString();
            EXPECT_EQ(error.toStdString(),
                      QStringLiteral("FILE:2: key %1: give true or false").arg(key).toStdString());
            continue;
        }
        const QString good = QString::fromUtf8(values->second.good);
        const auto taken = fromFile(key, good, rest, &error);
        ASSERT_TRUE(taken) << key.toStdString() << ": " << error.toStdString();
        const auto given = Parse(QStringList{"--" + key, good} + rest, &error);
        ASSERT_TRUE(given) << key.toStdString() << ": " << error.toStdString();
        EXPECT_EQ(RunFingerprint(*taken), RunFingerprint(*given)) << key.toStdString();

        const QString bad = QString::fromUtf8(values->second.bad);
        QString commandLine;
        EXPECT_FALSE(Parse(QStringList{"--" + key, bad} + rest, &commandLine))
            << key.toStdString() << " " << bad.toStdString();
        EXPECT_FALSE(fromFile(key, bad, rest, &error)) << key.toStdString();
        EXPECT_EQ(error.toStdString(),
                  QStringLiteral("FILE:2: key %1: %2").arg(key, commandLine).toStdString());
    }
    if (xdg.isNull()) {
        qunsetenv("XDG_CONFIG_HOME");
    } else {
        qputenv("XDG_CONFIG_HOME", xdg);
    }
}

}  // namespace
