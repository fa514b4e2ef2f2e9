#include <io.h>
#include <windows.h>

#include "platform/Terminal.h"

namespace {

HANDLE HandleOf(std::FILE* stream) {
    const int fd = _fileno(stream);
    if (fd < 0) return INVALID_HANDLE_VALUE;
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// A console that takes the terminal's control sequences (Windows 10 and
// later); an older console gets the progress as lines, like a pipe.
bool SequencesOn(HANDLE handle) {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) && (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

void EnableSequences(HANDLE handle) {
    DWORD mode = 0;
    if (!GetConsoleMode(handle, &mode)) return;
    SetConsoleMode(handle, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

}  // namespace

bool IsTerminal(std::FILE* stream) { return SequencesOn(HandleOf(stream)); }

std::optional<TerminalSize> TerminalSizeOf(std::FILE* stream) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(HandleOf(stream), &info)) return std::nullopt;
    return TerminalSize{info.srWindow.Bottom - info.srWindow.Top + 1,
                        info.srWindow.Right - info.srWindow.Left + 1};
}

void PrepareTerminalOutput() {
    // The log's Japanese lines are written as UTF-8: the console shows them
    // as such. A pipe or a file gets the same bytes.
    SetConsoleOutputCP(CP_UTF8);
    EnableSequences(GetStdHandle(STD_OUTPUT_HANDLE));
    EnableSequences(GetStdHandle(STD_ERROR_HANDLE));
    // Windows' C library has no line buffering (_IOLBF is full buffering):
    // unbuffered, each line leaves as it is written.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
}
