#pragma once

#include <cstdint>

// The three display flags of the log. Each object that writes to the log
// (main window, controller) reads its own copy.
struct DisplayFlags {
    int32_t fDispDebugInfo = 0;  // show lines written with force 0, line-error reports
    int32_t fDispTxInfo = 0;     // send traces and R/W frame dumps
    int32_t fDispRecInfo = 0;    // receive traces
};
