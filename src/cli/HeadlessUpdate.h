#pragma once

#include <cstdio>

#include "cli/CliOptions.h"

// The headless front end: the same controller, detection and update run as
// the main window, through a terminal view. Returns the exit status
// (ExitStatus.h). out receives the log (stderr takes it when --json writes
// to stdout); err the progress, the messages and the summary line.
int RunHeadlessUpdate(const CliOptions& options, std::FILE* out, std::FILE* err);
