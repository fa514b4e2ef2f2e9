#pragma once

#include <cstdio>
#include <optional>

// What the headless front end needs of the terminal it writes to.

struct TerminalSize {
    int rows = 0;
    int columns = 0;
};

// True when the stream writes to a terminal (a console on Windows), where a
// progress bar may redraw its line.
bool IsTerminal(std::FILE* stream);

// The size of the terminal the stream writes to; nullopt when it writes to
// none or the size cannot be told.
std::optional<TerminalSize> TerminalSizeOf(std::FILE* stream);

// Standard output and error as a technician reads them: each line as it
// comes (a log read through tee or tail -f), UTF-8 (the log's Japanese
// lines) and the terminal's control sequences understood (the progress bar).
// Called once at start-up, before anything is written.
void PrepareTerminalOutput();
