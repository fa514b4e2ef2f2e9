#pragma once

#include <string>

#include "sim/SimulatorOptions.h"

namespace nvqsim {

// The command line of nvq-sim, turned into simulator options (defaults and
// access codes from the environment first, options over them).
struct CommandLine {
    SimulatorOptions options;
    bool help = false;
    bool version = false;
    bool quiet = false;
    // --replay FILE [--fast]: play the device's side of a wire trace instead.
    std::string replayPath;
    bool fast = false;
    std::string error;  // set when the command line is not usable

    static CommandLine parse(int argc, const char* const* argv);
    static std::string usage();
    // "nvq-sim" and the build's version, as the update tools print theirs.
    static std::string versionText();
};

}  // namespace nvqsim
