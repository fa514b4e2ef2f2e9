#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

// nvq-sim started as a child, as scripts start it (NVQ_SIM when set, else
// this build's). Its standard output is read line by line; its standard
// error is the test's, or kept for errorText().
class SimProcess {
  public:
    explicit SimProcess(std::vector<std::string> args, bool keepStderr = false);
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // The next line of its standard output, empty at its end.
    std::string line();
    // The exit status, or -1 when the process had not ended within the time.
    int waitForExit(std::chrono::milliseconds timeout = std::chrono::milliseconds{5000});
    void signal(int sig);
    // What it wrote to standard error (with keepStderr): everything once it
    // has ended, what is there so far while it runs.
    std::string errorText();

  private:
    pid_t pid_ = -1;
    FILE* stdout_ = nullptr;
    int stderr_ = -1;
    bool exited_ = false;
};
