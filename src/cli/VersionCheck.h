#pragma once

#include <QString>
#include <array>
#include <optional>

// The R/W's firmware version against the image's, for --skip-current and
// --refuse-older: both read as the what-string's "Vaa.bb.cc" numbers (the
// R/W answers the same nine characters to its ROM version command).
class VersionCheck {
  public:
    enum class Outcome {
        Unknown,  // a side has no version that reads as Vaa.bb.cc
        Newer,    // the image is newer than the R/W's firmware: the update goes on
        Current,  // the same version
        Older,    // the image is older than the R/W's firmware
    };

    // aa, bb, cc of "Vaa.bb.cc" (trailing blanks allowed); none for anything else.
    static std::optional<std::array<int, 3>> Numbers(const QString& version);
    static Outcome Compare(const QString& romVersion, const QString& imageVersion);
    // The JSON's "versionCheck": "unknown", "newer", "current", "older".
    static QString NameOf(Outcome outcome);
};
