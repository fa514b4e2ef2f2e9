#include "SimProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

SimProcess::SimProcess(std::vector<std::string> args, bool keepStderr) {
    const char* fromEnv = std::getenv("NVQ_SIM");
    const std::string program = fromEnv != nullptr ? fromEnv : NVQ_SIM_PATH;
    int out[2];
    int err[2] = {-1, -1};
    if (pipe(out) != 0 || (keepStderr && pipe(err) != 0)) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out[1], STDOUT_FILENO);
        if (keepStderr) dup2(err[1], STDERR_FILENO);
        for (const int fd : {out[0], out[1], err[0], err[1]})
            if (fd >= 0) close(fd);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(out[1]);
    stdout_ = fdopen(out[0], "r");
    if (keepStderr) {
        close(err[1]);
        stderr_ = err[0];
    }
}

SimProcess::~SimProcess() {
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (stdout_ != nullptr) fclose(stdout_);
    if (stderr_ >= 0) close(stderr_);
}

std::string SimProcess::line() {
    char buffer[512] = {};
    if (std::fgets(buffer, sizeof buffer, stdout_) == nullptr) return {};
    std::string s = buffer;
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

int SimProcess::waitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        usleep(10000);
    }
    return -1;
}

void SimProcess::signal(int sig) { kill(pid_, sig); }

std::string SimProcess::errorText() {
    // A process still running keeps its end open: take what is there.
    if (!exited_ && stderr_ >= 0) fcntl(stderr_, F_SETFL, fcntl(stderr_, F_GETFL) | O_NONBLOCK);
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    while (stderr_ >= 0 && (n = ::read(stderr_, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    return text;
}
