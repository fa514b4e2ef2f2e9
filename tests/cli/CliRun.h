#pragma once

// nvq-hx08-update as a script runs it: a child process with its own
// environment, its exit status, stdout and stderr; and the simulated R/W it
// talks to, in this process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "sim/Crc16X25.h"
#include "sim/Simulator.h"

// The reset wait the tests give the program: the simulated R/W is up at once.
inline const QStringList kFast = {"--reset-wait", "100"};

struct CliResult {
    int exitCode = -1;
    bool finished = false;  // ended by itself within the time-out
    QByteArray out;
    QStringList outLines;
    QString err;

    QJsonObject Json() const {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(out, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        EXPECT_TRUE(doc.isObject());
        return doc.object();
    }
    std::string Describe() const {
        return "status " + std::to_string(exitCode) + "\nstderr:\n" + err.toStdString() +
               "\nstdout:\n" + out.toStdString();
    }
};

// The range the update writes and the boot program's CRC covers on a
// 256 KiB user area.
inline constexpr uint32_t kCrcStart = 0xFFFC0000u;
inline constexpr uint32_t kCrcLength = 0x3C000u;

// A raw image file's CRC over that range, by the simulator's CRC routine
// (the demo image the program carries: NVQ_DEMO_IMAGE).
inline uint16_t RawImageCrc(const char* path) {
    QFile file(QString::fromLocal8Bit(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    const QByteArray bytes = file.read(kCrcLength);
    EXPECT_EQ(bytes.size(), static_cast<qsizetype>(kCrcLength)) << path;
    return nvqsim::crc16X25(std::span(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                      static_cast<size_t>(bytes.size())));
}

class CliFixture : public ::testing::Test {
  public:
    void StartDevice(nvqsim::SimulatorOptions options = {}) {
        sim = std::make_unique<nvqsim::Simulator>(options);
        sim->start();
    }

    // The device's CRC of the range the update writes, by the simulator's
    // own CRC routine (not ours).
    uint16_t DeviceCrc(uint32_t start = kCrcStart, uint32_t length = kCrcLength) const {
        const std::vector<uint8_t> flash = sim->readFlash(start, length);
        EXPECT_EQ(flash.size(), length);
        return nvqsim::crc16X25(flash);
    }

    static QString Hex4(uint16_t value) {
        return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
    }

    // Frames (or bytes) the device received that begin with the given hex.
    int FramesFromHost(const std::string& prefix) const {
        int n = 0;
        for (const auto& entry : sim->trace()) {
            if (entry.direction == nvqsim::TraceDirection::FromHost &&
                entry.text.rfind(prefix, 0) == 0)
                ++n;
        }
        return n;
    }
    bool AnythingFromHost() const {
        for (const auto& entry : sim->trace())
            if (entry.direction == nvqsim::TraceDirection::FromHost) return true;
        return false;
    }

    QProcessEnvironment Environment(bool withPorts) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("NVQ_PORTS_ONLY", "1");
        env.insert("NVQ_PORTS", withPorts && sim
                                    ? QString::fromStdString("COM7=" + sim->slavePath())
                                    : QString());
        env.remove("TERM");
        // Each test's runs keep their history in its own folder.
        env.remove("STATE_DIRECTORY");
        env.insert("XDG_STATE_HOME", dir.filePath("state"));
        for (auto [name, value] : extraEnv) env.insert(name, value);
        return env;
    }

    // Runs the program to its end.
    CliResult Run(const QStringList& arguments, bool withPorts = true) {
        return RunAndAct(arguments, nullptr, nullptr, withPorts);
    }

    // Runs the program and, once trigger(stderr so far) holds, sends it the
    // signal count times; then waits for its end at most endMs.
    CliResult RunAndSignal(const QStringList& arguments,
                           const std::function<bool(const QString& err)>& trigger, int signalNumber,
                           int count = 1, bool withPorts = true, int endMs = 120000) {
        const auto send = [this, signalNumber, count](pid_t pid) {
            for (int i = 0; i < count; ++i) {
                // Apart, so that the kernel does not merge them into one.
                if (i > 0) QThread::msleep(100);
                ::kill(signalProcessGroup ? -pid : pid, signalNumber);
            }
        };
        return RunAndAct(arguments, trigger, send, withPorts, endMs);
    }

    // Runs the program and, once trigger(stderr so far) holds, calls
    // act(the program's process id); then waits for its end at most endMs.
    CliResult RunAndAct(const QStringList& arguments,
                        const std::function<bool(const QString& err)>& trigger,
                        const std::function<void(pid_t pid)>& act, bool withPorts = true,
                        int endMs = 120000) {
        const std::unique_ptr<QProcess> process = Start(arguments, withPorts);
        CliResult result;
        if (trigger) {
            QElapsedTimer clock;
            clock.start();
            while (process->state() == QProcess::Running && clock.elapsed() < 60000) {
                process->waitForReadyRead(20);
                result.err += QString::fromUtf8(process->readAllStandardError());
                if (trigger(result.err)) break;
            }
            EXPECT_EQ(process->state(), QProcess::Running)
                << "ended before the signal: " << result.err.toStdString();
            if (act) act(static_cast<pid_t>(process->processId()));
        }
        Finish(*process, result, endMs);
        return result;
    }

    // Starts the program and returns at once (several runs at the same
    // time); Finish waits for its end.
    std::unique_ptr<QProcess> Start(const QStringList& arguments, bool withPorts = true) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(Environment(withPorts));
        process->setChildProcessModifier([group = signalProcessGroup, files = openFilesLimit] {
            // As a shell starts a foreground job: a group of its own, which
            // the terminal's Ctrl-C reaches as a whole.
            if (group) ::setpgid(0, 0);
            // As `ulimit -n` leaves it: soft and hard limit alike.
            if (files > 0) {
                const rlimit limit{static_cast<rlim_t>(files), static_cast<rlim_t>(files)};
                ::setrlimit(RLIMIT_NOFILE, &limit);
            }
        });
        if (shell.isEmpty()) {
            process->start(NVQ_CLI, arguments);
        } else {
            // sh -c SCRIPT NVQ_CLI ARGUMENTS...: the script runs the program
            // as "$0" "$@" with what only a shell can give it.
            process->start(QStringLiteral("/bin/sh"),
                           QStringList{"-c", shell, NVQ_CLI} + arguments);
        }
        EXPECT_TRUE(process->waitForStarted());
        return process;
    }

    // Waits for the end of a program Start began, at most endMs, and adds
    // what it wrote to result.
    static void Finish(QProcess& process, CliResult& result, int endMs = 120000) {
        result.finished = process.waitForFinished(endMs);
        if (!result.finished) {
            process.kill();
            process.waitForFinished();
        }
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = process.readAllStandardOutput();
        result.outLines = QString::fromUtf8(result.out).split('\n');
        if (!result.outLines.isEmpty() && result.outLines.last().isEmpty())
            result.outLines.removeLast();
        result.err += QString::fromUtf8(process.readAllStandardError());
    }

    std::unique_ptr<nvqsim::Simulator> sim;
    QTemporaryDir dir;
    QList<std::pair<QString, QString>> extraEnv;
    // Signals go to the program's process group, as a terminal sends Ctrl-C
    // to the foreground job: the program and whatever it started.
    bool signalProcessGroup = false;
    // The program's limit of open files (soft and hard), or the test's own.
    int openFilesLimit = 0;
    // When set, the program is started by this sh script (see RunAndSignal).
    QString shell;
};
