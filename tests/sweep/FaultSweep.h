#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "sim/SimulatorOptions.h"

// The fault sweep: one headless update per case against the simulated R/W
// with one injected fault, then the recovery a technician would make
// (switch the R/W off and on, run again with --rewrite) against the same
// simulated flash. Every case must end in the right NG, within its
// time-outs, and recover.
namespace sweep {

struct SweepCase {
    QString name;  // e.g. "rx231 50 hangup@mid"
    nvqsim::Flavour flavour = nvqsim::Flavour::Rx231;
    QString cpu;    // the front end's --cpu
    QString fault;  // the simulator's fault rule
    // The fault hits before the program-mode command, or the R/W refuses
    // that command: the R/W is untouched and the front end says so (status 3).
    bool beforeProgramMode = false;
};

struct SweepOutcome {
    int exitStatus = -1;
    QString result;  // the JSON's "result" ("failed", "not-found", ...)
    QString stage;   // the JSON's "stage" (the stage reached)
    double seconds = 0;
    bool deviceCrcRight = false;  // the device's flash holds the image
    bool flashUnchanged = false;  // the device's flash is as it was before the run
    int recoveryStatus = -1;
    bool recovered = false;  // --rewrite ended OK with the image on the device
    QString problem;         // why the case does not pass; empty when it does
};

// The cases of the sweep: every step of an update with every fault kind the
// simulator has that makes it fail, in both flavours. dataUnits is the
// number of 256-byte units of the carried image that hold data.
std::vector<SweepCase> AllCases(int dataUnits);
// A representative dozen of them, for CI.
std::vector<SweepCase> CiCases(int dataUnits);

// The number of units of the carried image that hold data.
int DataUnitsOf(const QByteArray& image);

// Runs a case: the front end at cliPath against a fresh simulated R/W,
// then the recovery. image is the carried image (what the flash must hold).
SweepOutcome RunCase(const SweepCase& sweepCase, const QString& cliPath, const QByteArray& image);

}  // namespace sweep
