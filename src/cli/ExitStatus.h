#pragma once

// The exit statuses of nvq-hx08-update: one per outcome, so that a script
// or a production line can tell what to do next without reading the log.
enum ExitStatus : int {
    kExitOk = 0,
    // The update failed after the R/W was switched to program mode; it may
    // need --rewrite. Also --info when the boot program did not answer
    // every inquiry.
    kExitFailed = 1,
    kExitUsage = 2,
    // No R/W found, the port cannot be opened, or an unsupported model: the
    // program-mode command never went out, the R/W was not changed.
    kExitNotChanged = 3,
    // The image file was refused: nothing was sent.
    kExitImageRefused = 4,
    // SIGINT, SIGTERM or SIGHUP.
    kExitInterrupted = 5,
    // The update (or --info) ended OK, but its record (the --json or --log
    // file) could not be written whole: a line must not file it as
    // recorded. Only ever in place of 0.
    kExitRecordNotWritten = 6,
};
