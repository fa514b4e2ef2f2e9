#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

#include "core/RunStage.h"

// What a run was, how it ended and where it stopped, as typed values. The
// names are the ones the headless front end's JSON uses ("result", "stage",
// "mode", "image.source"); the history stores them as text, so that a
// production engineer's query reads like the JSON.

enum class RunMode {
    Update,  // an update of the firmware (one port, or one worker of a gang)
    Info,    // --info: the boot program's inquiries, nothing written
    Read,    // --read: the firmware read back into a file
};

enum class RunResult {
    Ok,
    Failed,            // failed after the program-mode command
    NotFound,          // no R/W answered
    PortNotOpened,     // the port could not be opened
    UnsupportedModel,  // the R/W reports another model
    ImageRefused,      // the image file was refused
    Interrupted,       // SIGINT, SIGTERM, SIGHUP
    UsageError,
    WorkerFailed,  // a worker of a gang ended without its report
    // From schema version 2 on:
    ModelNotAnswered,  // the R/W answered its ROM version, not the model inquiry
    CodeRefused,       // the R/W refused the program-mode code, stayed unchanged
    Current,           // --skip-current: the R/W runs the image's version already
    VersionRefused,    // --refuse-older: an older image (or versions not compared)
};

// Where the written image came from; None for runs that write no image.
enum class ImageSource { None, Carried, File };

QString NameOf(RunMode mode);
QString NameOf(RunResult result);
// The stage the history stores is the run's FailStage (the flash step it
// failed in, or None): the name of that flash step, "none" for any other.
QString NameOf(RunStage stage);
// Empty for ImageSource::None.
QString NameOf(ImageSource source);

// The value a stored name stands for; empty for a name this program does not
// know.
std::optional<RunMode> RunModeNamed(QStringView name);
std::optional<RunResult> RunResultNamed(QStringView name);
std::optional<RunStage> RunStageNamed(QStringView name);
std::optional<ImageSource> ImageSourceNamed(QStringView name);

// Every name of each kind, in the order of the enum (the schema's checks and
// the front end's help list them).
QStringList RunModeNames();
QStringList RunResultNames();
QStringList RunStageNames();     // none, id-check, erase, write, verify
QStringList ImageSourceNames();  // without None
