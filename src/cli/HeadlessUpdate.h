#pragma once

#include <cstdio>

#include "cli/CliOptions.h"

// The headless front end: the same controller, detection and update run as
// the main window, through a terminal view. Returns the exit status: 0 for
// "OK", 1 for "NG" (also when no R/W was found or the image did not load).
int RunHeadlessUpdate(const CliOptions& options, std::FILE* out, std::FILE* err);
