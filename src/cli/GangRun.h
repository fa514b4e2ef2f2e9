#pragma once

#include <cstdio>

#include "cli/CliOptions.h"

// Several R/Ws at once (several PORTs, --all, --jobs, --log-dir): one
// worker per port, each this program run again for that port alone
// (GangWorker), at most --jobs at a time. The parent opens no port and
// builds no controller: it resolves the ports, checks what every worker
// would check alike (the access codes, the image), starts the workers,
// shows their progress (GangDisplay), forwards signals, prints each port's
// log as one block when it ends (to out, or err with --json -), and at the
// end the table (GangReport) on err and the JSON array. Returns the exit
// status: 0 only when every R/W ended OK.
int RunGang(const CliOptions& options, std::FILE* out, std::FILE* err);
