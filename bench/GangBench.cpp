// Several R/Ws at once: nvq-hx08-update updating N paced simulated R/Ws
// (nvq-sim --pace, each its own process on its own pseudo-terminal) with the
// firmware it carries, at the default boot rate and at 115,200 bit/s, with
// the reset wait as shipped (1000 ms). For each N it prints:
//  - wall: from starting the program to its end;
//  - wall(N)/wall(1): what running N at once costs each R/W (1.00: nothing);
//  - the tool's CPU time (the program and its workers, user + system, from
//    getrusage(RUSAGE_CHILDREN) around waiting for it: the simulators are
//    children of this process too, but are reaped only afterwards) as a
//    share of one core over the wall time, and that share per R/W;
//  - peak memory of the tool's process tree, sampled every 50 ms from
//    /proc: the largest sum of VmRSS over the program and its workers at
//    one moment, and the sum of each process's own peak (VmHWM, an upper
//    bound of the former).
// Every run goes through the several-R/W front end (--jobs N), also for
// N = 1, so that the ratio compares like with like.
//
//   gang_bench [--counts 1,4,8] [--rates 57600,115200] [--reset-wait MS]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kFirstCom = 7;
constexpr int kSampleMs = 50;

struct Figures {
    int count = 0;
    int rate = 0;
    bool allOk = false;
    double wallSeconds = 0;
    double cpuSeconds = 0;
    long peakRssKb = 0;  // the largest sum at one moment
    long sumHwmKb = 0;   // each process's own peak, summed
};

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

double ChildrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

std::vector<char*> Argv(std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    return argv;
}

// A paced simulator on its own pseudo-terminal; its first two lines name the
// port ("NVQ_PORTS COM7=/dev/pts/4").
struct SimProcess {
    pid_t pid = -1;
    std::string entry;

    bool Start(const std::string& program, int com) {
        int out[2];
        if (pipe(out) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> words{program, "--pace", "--quiet", "--com", std::to_string(com)};
        std::vector<char*> argv = Argv(words);
        const int failed =
            posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (failed != 0) {
            close(out[0]);
            return false;
        }
        std::string text;
        char c = 0;
        int lines = 0;
        while (lines < 2 && read(out[0], &c, 1) == 1) {
            if (c == '\n') {
                ++lines;
                if (lines == 2) break;
                text.clear();
                continue;
            }
            text += c;
        }
        close(out[0]);
        const std::string prefix = "NVQ_PORTS ";
        if (text.rfind(prefix, 0) != 0) return false;
        entry = text.substr(prefix.size());
        return true;
    }
    void Stop() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
};

long StatusKb(pid_t pid, const char* field) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    const QByteArray name = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

std::vector<pid_t> ChildrenOf(pid_t pid) {
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    std::vector<pid_t> pids;
    if (!children.open(QIODevice::ReadOnly)) return pids;
    for (const QByteArray& word : children.readAll().split(' '))
        if (word.trimmed().toInt() > 0) pids.push_back(word.trimmed().toInt());
    return pids;
}

Figures RunGang(const std::string& tool, const std::string& sim, int count, int rate,
                const QString& resetWait) {
    Figures figures;
    figures.count = count;
    figures.rate = rate;
    std::vector<SimProcess> sims(static_cast<size_t>(count));
    QStringList entries;
    for (int i = 0; i < count; ++i) {
        if (!sims[i].Start(sim, kFirstCom + i)) {
            std::fprintf(stderr, "gang_bench: cannot start %s\n", sim.c_str());
            for (SimProcess& s : sims) s.Stop();
            return figures;
        }
        entries << QString::fromStdString(sims[i].entry);
    }
    qputenv("NVQ_PORTS", entries.join(';').toUtf8());
    qputenv("NVQ_PORTS_ONLY", "1");

    QTemporaryDir dir;
    const std::string json = dir.filePath(QStringLiteral("gang.json")).toStdString();
    std::vector<std::string> words{tool,
                                   "--jobs",
                                   std::to_string(count),
                                   "--boot-rate",
                                   std::to_string(rate),
                                   "--reset-wait",
                                   resetWait.toStdString(),
                                   "--json",
                                   json};
    for (int i = 0; i < count; ++i) words.push_back("COM" + std::to_string(kFirstCom + i));
    std::vector<char*> argv = Argv(words);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string errPath = dir.filePath(QStringLiteral("stderr.txt")).toStdString();
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);

    const double cpuBefore = ChildrenCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        std::fprintf(stderr, "gang_bench: cannot start %s\n", tool.c_str());
        for (SimProcess& s : sims) s.Stop();
        return figures;
    }
    std::map<pid_t, long> hwm;
    int status = 0;
    for (;;) {
        // Peak memory of the tree while it lives.
        long rss = 0;
        std::vector<pid_t> tree{pid};
        for (pid_t child : ChildrenOf(pid)) tree.push_back(child);
        for (pid_t p : tree) {
            const long now = StatusKb(p, "VmRSS");
            const long peak = StatusKb(p, "VmHWM");
            if (now > 0) rss += now;
            if (peak > 0) hwm[p] = std::max(hwm[p], peak);
        }
        figures.peakRssKb = std::max(figures.peakRssKb, rss);
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        QThread::msleep(kSampleMs);
    }
    figures.wallSeconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    figures.cpuSeconds = ChildrenCpuSeconds() - cpuBefore;
    for (const auto& [p, kb] : hwm) figures.sumHwmKb += kb;
    for (SimProcess& s : sims) s.Stop();

    QFile file(QString::fromStdString(json));
    file.open(QIODevice::ReadOnly);
    const QJsonArray ports = QJsonDocument::fromJson(file.readAll()).array();
    figures.allOk = WIFEXITED(status) && WEXITSTATUS(status) == 0 && ports.size() == count;
    for (const QJsonValue& port : ports)
        figures.allOk &= port.toObject().value(QStringLiteral("result")).toString() == "ok";
    if (!figures.allOk) {
        QFile err(QString::fromStdString(errPath));
        err.open(QIODevice::ReadOnly);
        std::fprintf(stderr, "gang_bench: N = %d at %d bit/s did not end OK:\n%s\n", count, rate,
                     err.readAll().right(3000).constData());
    }
    return figures;
}

QList<int> Numbers(const QString& text) {
    QList<int> numbers;
    for (const QString& word : text.split(',', Qt::SkipEmptyParts)) numbers << word.toInt();
    return numbers;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QList<int> counts{1, 4, 8};
    QList<int> rates{57600, 115200};
    QString resetWait = QStringLiteral("1000");
    const QStringList arguments = app.arguments();
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == "--counts") counts = Numbers(arguments[i + 1]);
        if (arguments[i] == "--rates") rates = Numbers(arguments[i + 1]);
        if (arguments[i] == "--reset-wait") resetWait = arguments[i + 1];
    }
    const std::string tool = NVQ_CLI;
    const std::string sim = NVQ_SIM_PROGRAM;
    std::printf(
        "nvq-hx08-update --jobs N on N paced nvq-sim R/Ws, demo image, reset wait %s ms, %d "
        "cores\n",
        resetWait.toUtf8().constData(), static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
    std::printf(
        "  bit/s    N  result    wall  wall(N)/wall(1)  tool CPU  CPU/wall  per R/W  peak RSS  "
        "sum of peaks\n");
    bool allOk = true;
    for (const int rate : rates) {
        double wallOfOne = 0;
        for (const int count : counts) {
            const Figures f = RunGang(tool, sim, count, rate, resetWait);
            allOk &= f.allOk;
            if (count == 1) wallOfOne = f.wallSeconds;
            const double share = f.wallSeconds > 0 ? 100.0 * f.cpuSeconds / f.wallSeconds : 0;
            const QString ratio = wallOfOne > 0 ? QString::number(f.wallSeconds / wallOfOne, 'f', 3)
                                                : QStringLiteral("-");
            std::printf(
                "  %6d  %2d  %-6s  %6.1f s  %15s  %6.2f s  %6.2f %%  %5.2f %%  %5ld MB  %9ld MB\n",
                rate, count, f.allOk ? "OK" : "NG", f.wallSeconds, ratio.toUtf8().constData(),
                f.cpuSeconds, share, count > 0 ? share / count : 0.0, f.peakRssKb / 1024,
                f.sumHwmKb / 1024);
            std::fflush(stdout);
        }
    }
    return allOk ? 0 : 1;
}
