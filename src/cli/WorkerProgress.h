#pragma once

#include "cli/ProgressRecord.h"

// The worker's end of the progress channel: nvq-hx08-update started by a
// gang for one port (--progress-fd N) writes a ProgressRecord line to the
// descriptor its parent passed whenever the stage or the percent changes.
// Each line goes out in one write() of less than PIPE_BUF bytes, so it never
// mixes with another. The descriptor is made non-blocking: a parent that
// stopped reading loses records rather than stalling the exchange with the
// R/W, and one that went away makes the writes fail, which is ignored: the
// run goes on and ends the way it would alone.
class WorkerProgress {
  public:
    explicit WorkerProgress(int fd);

    void SetStage(RunStage stage);
    void SetPercent(int percent);

  private:
    void Send();
    // One record line in one write, as the platform writes to the channel.
    void WriteLine(const QByteArray& line);

    int fd_;
    ProgressRecord record_;
    bool sent_ = false;
};

// True when fd is what a parent passes as --progress-fd: a pipe (on
// Windows the value of an inherited pipe handle). Anything else (a
// terminal, a file, the serial line) would take the records as its own.
bool IsProgressPipe(int fd);
