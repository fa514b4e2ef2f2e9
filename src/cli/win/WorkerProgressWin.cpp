#include <windows.h>

#include "cli/WorkerProgress.h"

// On Windows the number the parent passes is the value of the pipe handle
// it let the worker inherit. The pipe is set to not wait: a parent that
// stopped reading loses records rather than stalling the exchange with the
// R/W.

namespace {
HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd)); }
}  // namespace

WorkerProgress::WorkerProgress(int fd) : fd_(fd) {
    if (fd_ < 0) return;
    DWORD mode = PIPE_READMODE_BYTE | PIPE_NOWAIT;
    SetNamedPipeHandleState(HandleOf(fd_), &mode, nullptr, nullptr);
}

void WorkerProgress::WriteLine(const QByteArray& line) {
    DWORD written = 0;
    // A failed write (the parent went away) is ignored: the run goes on.
    WriteFile(HandleOf(fd_), line.constData(), static_cast<DWORD>(line.size()), &written, nullptr);
}

bool IsProgressPipe(int fd) {
    // A number that is no handle of this process gives FILE_TYPE_UNKNOWN.
    return GetFileType(HandleOf(fd)) == FILE_TYPE_PIPE;
}
