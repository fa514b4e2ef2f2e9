#include "cli/FieldCheck.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSysInfo>
#include <utility>

#include "cli/CliOptions.h"
#include "cli/CliText.h"
#include "cli/ExitStatus.h"
#include "cli/NativeName.h"
#include "cli/OutputFile.h"
#include "cli/RewriteCommand.h"
#include "cli/SignalWatch.h"

namespace {

// The format of report.json; a reader checks it before anything else.
constexpr int kReportFormat = 1;
// A step's JSON is a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxStepJsonBytes = 1 << 20;

void Say(FILE* err, const QString& line) {
    std::fprintf(err, "%s\n", line.toUtf8().constData());
    std::fflush(err);
}

// The run's options without those of an update: identify and backup read
// the R/W with the run's settings, only the update writes the image.
QStringList WithoutImage(const QStringList& arguments) {
    static const QStringList kUpdateFlags{
        QStringLiteral("--init"), QStringLiteral("--init-scan-mode"),
        QStringLiteral("--skip-current"), QStringLiteral("--refuse-older")};
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--image")) {
            ++i;
            continue;
        }
        if (!kUpdateFlags.contains(arguments[i])) kept << arguments[i];
    }
    return kept;
}

QJsonObject ReadStepJson(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxStepJsonBytes) return {};
    const QJsonDocument document = QJsonDocument::fromJson(file.read(kMaxStepJsonBytes));
    return document.isObject() ? document.object() : QJsonObject{};
}

QString CommandLine(const QStringList& arguments) {
    QStringList words{QLatin1String(kProgram)};
    for (const QString& argument : arguments) words << ShellWord(argument);
    return words.join(QLatin1Char(' '));
}

}  // namespace

FieldCheck::FieldCheck(QString program, QString dir, QString port, QStringList runArguments)
    : program_(std::move(program)),
      dir_(std::move(dir)),
      port_(std::move(port)),
      runArguments_(std::move(runArguments)) {}

QString FieldCheck::Path(const QString& name) const { return QDir(dir_).filePath(name); }

QList<FieldCheck::Step> FieldCheck::Steps() const {
    const QStringList settings = WithoutImage(runArguments_);
    const auto step = [&](int number, const QString& name, QStringList arguments,
                          QStringList extraFiles, bool stops) {
        const QString base = QStringLiteral("%1-%2").arg(number).arg(name);
        QStringList files{base + QStringLiteral(".log"), base + QStringLiteral(".json"),
                          base + QStringLiteral(".trace")};
        arguments << QStringLiteral("--log") << Path(files[0]) << QStringLiteral("--json")
                  << Path(files[1]) << QStringLiteral("--wire-trace") << Path(files[2]) << port_;
        return Step{name, arguments, extraFiles + files, stops};
    };
    return {
        step(1, QStringLiteral("identify"), QStringList{QStringLiteral("--info")} + settings, {},
             true),
        step(2, QStringLiteral("backup"),
             QStringList{QStringLiteral("--read"), Path(QStringLiteral("backup.mot"))} + settings,
             {QStringLiteral("backup.mot")}, true),
        step(3, QStringLiteral("update"),
             QStringList{QStringLiteral("--verify-read")} + runArguments_, {}, false),
        step(4, QStringLiteral("identify-after"), QStringList{QStringLiteral("--info")} + settings,
             {}, false),
    };
}

bool FieldCheck::PrepareDirectory(QString* why) const {
    const QFileInfo info(dir_);
    if (info.isSymLink()) {
        *why =
            QStringLiteral("%1 is a symbolic link: name a new folder").arg(DisplayFileName(dir_));
        return false;
    }
    if (info.exists()) {
        if (!info.isDir()) {
            *why = QStringLiteral("%1 exists and is no folder: name a new folder")
                       .arg(DisplayFileName(dir_));
            return false;
        }
        // An earlier check's records stay as they are.
        if (!QDir(dir_).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            *why = QStringLiteral(
                       "%1 is not empty: name a new folder (a field check never "
                       "writes over an earlier one)")
                       .arg(DisplayFileName(dir_));
            return false;
        }
        return true;
    }
    if (!QDir().mkpath(dir_)) {
        *why = QStringLiteral("cannot make the folder %1").arg(DisplayFileName(dir_));
        return false;
    }
    return true;
}

int FieldCheck::Run(FILE* err) {
    QString why;
    if (!PrepareDirectory(&why)) {
        Say(err, QStringLiteral("%1: --field-check: %2").arg(QLatin1String(kProgram), why));
        return kExitUsage;
    }

    // The terminal's Ctrl-C reaches the step's program too, which stops
    // the safe way; the check then runs no further step.
    bool interrupted = false;
    SignalWatch signalWatch([&](int) { interrupted = true; }, nullptr);

    const QList<Step> steps = Steps();
    QJsonArray stepReports;
    int status = kExitOk;
    QString failedStep;
    bool stopped = false;
    const QDateTime start = QDateTime::currentDateTime();
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        QJsonObject entry{{QStringLiteral("step"), static_cast<int>(i + 1)},
                          {QStringLiteral("name"), step.name},
                          {QStringLiteral("command"), CommandLine(step.arguments)},
                          {QStringLiteral("files"), QJsonArray::fromStringList(step.files)}};
        if (stopped || interrupted || SignalWatch::Received()) {
            entry[QStringLiteral("result")] = QStringLiteral("not-run");
            stepReports << entry;
            continue;
        }
        Say(err, QStringLiteral("%1: field check, step %2 of %3: %4: %5")
                     .arg(QLatin1String(kProgram))
                     .arg(i + 1)
                     .arg(steps.size())
                     .arg(step.name, CommandLine(step.arguments)));
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.setInputChannelMode(QProcess::ForwardedInputChannel);
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
            if (e == QProcess::FailedToStart) loop.quit();
        });
        const QDateTime stepStart = QDateTime::currentDateTime();
        process.start(program_, step.arguments);
        if (process.state() != QProcess::NotRunning) loop.exec();
        int stepStatus = kExitFailed;
        QString stepResult;
        if (process.error() == QProcess::FailedToStart) {
            stepResult = QStringLiteral("not-started");
            entry[QStringLiteral("detail")] =
                QStringLiteral("cannot start %1: %2")
                    .arg(DisplayFileName(program_), process.errorString());
        } else if (process.exitStatus() == QProcess::CrashExit) {
            stepResult = QStringLiteral("crashed");
            stepStatus = interrupted ? kExitInterrupted : kExitFailed;
        } else {
            stepStatus = process.exitCode();
        }
        const QJsonObject stepJson = ReadStepJson(Path(step.files[step.files.size() - 2]));
        if (stepResult.isEmpty())
            stepResult = stepJson.value(QStringLiteral("result"))
                             .toString(stepStatus == kExitOk ? QStringLiteral("ok")
                                                             : QStringLiteral("failed"));
        entry[QStringLiteral("exitStatus")] = stepStatus;
        entry[QStringLiteral("result")] = stepResult;
        entry[QStringLiteral("durationSeconds")] =
            stepStart.msecsTo(QDateTime::currentDateTime()) / 1000.0;
        if (!stepJson.isEmpty()) entry[QStringLiteral("report")] = stepJson;
        stepReports << entry;
        Say(err, QStringLiteral("%1: field check, step %2 (%3): %4, status %5")
                     .arg(QLatin1String(kProgram))
                     .arg(i + 1)
                     .arg(step.name, stepResult)
                     .arg(stepStatus));
        if (stepStatus != kExitOk && status == kExitOk) {
            status = stepStatus;
            failedStep = step.name;
        }
        if (stepStatus != kExitOk && step.stopsTheCheck) stopped = true;
    }
    if (interrupted || SignalWatch::Received()) status = kExitInterrupted;

    QJsonObject report{
        {QStringLiteral("format"), kReportFormat},
        {QStringLiteral("program"), CliOptions::VersionText()},
        {QStringLiteral("host"), QSysInfo::machineHostName()},
        {QStringLiteral("system"), QSysInfo::prettyProductName()},
        {QStringLiteral("kernel"), QSysInfo::kernelVersion()},
        {QStringLiteral("port"), port_},
        {QStringLiteral("start"), start.toString(Qt::ISODateWithMs)},
        {QStringLiteral("end"), QDateTime::currentDateTime().toString(Qt::ISODateWithMs)},
        {QStringLiteral("result"), status == kExitOk            ? QStringLiteral("ok")
                                   : status == kExitInterrupted ? QStringLiteral("interrupted")
                                                                : QStringLiteral("failed")},
        {QStringLiteral("exitStatus"), status},
        {QStringLiteral("failedStep"),
         failedStep.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(failedStep)},
        {QStringLiteral("steps"), stepReports},
    };
    const QString summary = Summary(report);
    const bool written = WriteReport(report, summary, err);
    Say(err, Verdict(report));
    Say(err, QStringLiteral("%1: field check: the records are in %2: attach the whole folder to "
                            "the bug report (the traces and logs hold no access code)")
                 .arg(QLatin1String(kProgram), DisplayFileName(dir_)));
    if (!written && status == kExitOk) return kExitRecordNotWritten;
    return status;
}

QString FieldCheck::Verdict(const QJsonObject& report) {
    const QString failed = report.value(QStringLiteral("failedStep")).toString();
    const int status = report.value(QStringLiteral("exitStatus")).toInt();
    QString verdict;
    if (status == kExitOk) {
        verdict = QStringLiteral("OK: every step ended OK");
    } else if (status == kExitInterrupted) {
        verdict = QStringLiteral("NG: stopped by a signal; the steps not run are marked");
    } else {
        verdict = QStringLiteral(
                      "NG: the %1 step failed (status %2); its log says why and what "
                      "to do")
                      .arg(failed.isEmpty() ? QStringLiteral("report") : failed)
                      .arg(status);
    }
    return QStringLiteral("%1: field check: %2").arg(QLatin1String(kProgram), verdict);
}

QString FieldCheck::Summary(const QJsonObject& report) const {
    const QJsonArray steps = report.value(QStringLiteral("steps")).toArray();
    QStringList lines{
        QStringLiteral("NVQ-HX08 field check"),
        QStringLiteral("Program: %1 on %2 (%3)")
            .arg(report.value(QStringLiteral("program")).toString(),
                 report.value(QStringLiteral("host")).toString(),
                 report.value(QStringLiteral("system")).toString()),
        QStringLiteral("Port:    %1").arg(DisplayFileName(port_)),
        QStringLiteral("Started: %1, ended %2")
            .arg(report.value(QStringLiteral("start")).toString(),
                 report.value(QStringLiteral("end")).toString()),
        QString(),
        Verdict(report),
        QString(),
        QStringLiteral("Step  Name            Status  Result              Files"),
    };
    for (const QJsonValue& value : steps) {
        const QJsonObject step = value.toObject();
        const QJsonValue exit = step.value(QStringLiteral("exitStatus"));
        QStringList files;
        for (const QJsonValue& file : step.value(QStringLiteral("files")).toArray())
            files << file.toString();
        lines << QStringLiteral("%1  %2  %3  %4  %5")
                     .arg(QString::number(step.value(QStringLiteral("step")).toInt()), -4)
                     .arg(step.value(QStringLiteral("name")).toString(), -14)
                     .arg(exit.isUndefined() ? QStringLiteral("-") : QString::number(exit.toInt()),
                          -6)
                     .arg(step.value(QStringLiteral("result")).toString(), -18)
                     .arg(files.join(QLatin1Char(' ')));
        const QString detail = step.value(QStringLiteral("report"))
                                   .toObject()
                                   .value(QStringLiteral("message"))
                                   .toString();
        if (!detail.isEmpty()) lines << QStringLiteral("      %1").arg(detail);
    }
    lines << QString()
          << QStringLiteral(
                 "Each step's command is in report.json. The wire traces (*.trace) hold "
                 "every byte both ways;")
          << QStringLiteral(
                 "access codes and ID codes are masked in them and in the logs. Attach "
                 "this whole folder")
          << QStringLiteral(
                 "to the bug report. backup.mot is the firmware as it was before the "
                 "update:")
          << QStringLiteral(
                 "  nvq-hx08-update --image backup.mot PORT   writes it back (with --rewrite "
                 "when the R/W")
          << QStringLiteral("  is no longer found after a power-cycle).");
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

bool FieldCheck::WriteReport(const QJsonObject& report, const QString& summary, FILE* err) const {
    bool ok = true;
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        OutputFile file;
        QString why;
        if (!file.Open(Path(name), OutputFile::Mode::Truncate, &why) || !file.Write(bytes) ||
            !file.Close()) {
            if (why.isEmpty()) why = QStringLiteral("%1: %2").arg(file.shownName(), file.failure());
            Say(err, QStringLiteral("%1: field check: cannot write %2")
                         .arg(QLatin1String(kProgram), why));
            ok = false;
        }
    };
    write(QStringLiteral("report.json"), QJsonDocument(report).toJson(QJsonDocument::Indented));
    write(QStringLiteral("README.txt"), summary.toUtf8());
    return ok;
}
