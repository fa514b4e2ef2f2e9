#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/Terminal.h"

bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) != 0; }

std::optional<TerminalSize> TerminalSizeOf(std::FILE* stream) {
    winsize size{};
    if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) != 0) return std::nullopt;
    return TerminalSize{size.ws_row, size.ws_col};
}

void PrepareTerminalOutput() {
    // A terminal speaks UTF-8 and its sequences already; only the buffering
    // of a pipe or file needs setting.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
}
