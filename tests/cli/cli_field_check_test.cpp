// nvq-hx08-update --field-check against the simulated R/W: the four steps
// run in their order, each leaves its log, JSON and wire trace, and the
// report names every step; a failed update is reported as such with the
// state the R/W was left in, and an earlier check's folder is never
// written over.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include "CliRun.h"

namespace {

class CliFieldCheckTest : public CliFixture {
  public:
    void StartTheDevice(std::vector<std::string> faults = {}) {
        nvqsim::SimulatorOptions options;
        for (const std::string& fault : faults)
            options.faults.push_back(nvqsim::FaultRule::parse(fault));
        StartDevice(options);
    }

    QJsonObject Report() const {
        QFile file(QDir(checkDir).filePath("report.json"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    QString Readme() const {
        QFile file(QDir(checkDir).filePath("README.txt"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QString::fromUtf8(file.readAll());
    }

    QTemporaryDir dir;
    QString checkDir = dir.filePath("check");
};

TEST_F(CliFieldCheckTest, TheFourStepsRunInOrderAndLeaveTheirRecords) {
    StartTheDevice();
    const CliResult r = Run(QStringList{"--field-check", checkDir, "COM7"} + kFast);
    ASSERT_EQ(r.exitCode, 0) << r.Describe();

    const QJsonObject report = Report();
    EXPECT_EQ(report["result"].toString(), "ok");
    const QJsonArray steps = report["steps"].toArray();
    const QStringList names{"identify", "backup", "update", "identify-after"};
    ASSERT_EQ(steps.size(), names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QJsonObject step = steps[i].toObject();
        SCOPED_TRACE(names[i].toStdString());
        EXPECT_EQ(step["name"].toString(), names[i]);
        EXPECT_EQ(step["exitStatus"].toInt(-1), 0);
        EXPECT_EQ(step["result"].toString(), "ok");
        for (const QJsonValue& name : step["files"].toArray())
            EXPECT_TRUE(QFile::exists(QDir(checkDir).filePath(name.toString())))
                << name.toString().toStdString();
        QFile trace(
            QDir(checkDir).filePath(QStringLiteral("%1-%2.trace").arg(i + 1).arg(names[i])));
        ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
        EXPECT_TRUE(trace.readLine().startsWith("nvq-wire-trace "));
    }
    // The update read the written range back; the backup came before it.
    EXPECT_TRUE(steps[2].toObject()["command"].toString().contains("--verify-read"));
    EXPECT_TRUE(steps[1].toObject()["command"].toString().contains("--read"));
    EXPECT_TRUE(Readme().contains("field check: OK: every step ended OK"));
    EXPECT_EQ(r.err.count("nvq-hx08-update: field check, step "), 8);
}

TEST_F(CliFieldCheckTest, AFailedUpdateIsReportedAndAnEarlierFolderIsKept) {
    StartTheDevice({"boot:50:error=53@3"});
    const CliResult r = Run(QStringList{"--field-check", checkDir, "COM7"} + kFast);
    EXPECT_EQ(r.exitCode, 1) << r.Describe();
    const QJsonObject report = Report();
    EXPECT_EQ(report["result"].toString(), "failed");
    EXPECT_EQ(report["failedStep"].toString(), "update");
    const QJsonArray steps = report["steps"].toArray();
    ASSERT_EQ(steps.size(), 4);
    EXPECT_EQ(steps[2].toObject()["report"].toObject()["stage"].toString(), "write");
    // The second identify still ran: it shows the state the R/W was left in.
    EXPECT_TRUE(steps[3].toObject().contains("exitStatus"));
    EXPECT_TRUE(Readme().contains("NG: the update step failed (status 1)"));

    // The folder of this check is evidence: a second check refuses it and
    // sends nothing.
    const QByteArray before = QFile(QDir(checkDir).filePath("report.json")).exists() ? "yes" : "";
    const size_t traceBefore = sim->trace().size();
    const CliResult again = Run(QStringList{"--field-check", checkDir, "COM7"} + kFast);
    EXPECT_EQ(again.exitCode, 2) << again.Describe();
    EXPECT_TRUE(again.err.contains("is not empty: name a new folder")) << again.Describe();
    EXPECT_EQ(sim->trace().size(), traceBefore);
    EXPECT_EQ(before, "yes");

    // Options the update step would refuse are refused before the first step.
    const CliResult small = Run(
        QStringList{"--field-check", dir.filePath("small"), "--rom-size", "32K", "COM7"} + kFast);
    EXPECT_EQ(small.exitCode, 2) << small.Describe();
    EXPECT_EQ(sim->trace().size(), traceBefore);
}

}  // namespace
