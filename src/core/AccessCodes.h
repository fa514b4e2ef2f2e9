#pragma once

#include <QString>
#include <array>
#include <stdexcept>

// The access codes of the R/W and of the boot program. They are installation
// settings, read from systemd credentials, a codes file and the environment;
// the defaults are the demo codes that the simulated R/W also uses. They
// travel only inside their frames: no log line, trace or message shows them.
struct AccessCodes {
    AccessCodes() = default;
    AccessCodes(const AccessCodes&) = default;
    AccessCodes& operator=(const AccessCodes&) = default;
    // Every copy wipes its codes when it goes.
    ~AccessCodes();

    std::array<char, 9> ProgModeCode{};  // nine ASCII digits: program-mode command
    std::array<char, 16> IdCode1{};      // 16 printable ASCII characters: ID code check
    std::array<char, 16> IdCode2{};      // the second ID code, tried when the first is refused
    // The command menu's ID code check: one byte value repeated 16 times.
    std::array<char, 16> IdTestCode{};

    // NVQ_PROG_MODE_CODE, NVQ_ID_CODE1, NVQ_ID_CODE2, NVQ_ID_TEST_CODE; an
    // unset variable keeps its demo default, a malformed one (also one set
    // but empty) throws AccessCodeError (naming the variable, never its value).
    // NVQ_ID_TEST_CODE is the byte value as two hex digits ("A5" sends
    // A5 sixteen times). From here on the process keeps out of core files
    // (KeepSecretsOutOfCoreDumps).
    // Also the station's other sources, each overriding the one before:
    //   1. systemd credentials: $CREDENTIALS_DIRECTORY/nvq-prog-mode-code,
    //      nvq-id-code1, nvq-id-code2 (LoadCredential= of a service);
    //   2. the codes file (NVQ_CODES_FILE): NAME=value lines of the
    //      variables' names, refused when it is a symbolic link, not a plain
    //      file, or (on Linux) owned by another user or open to group or
    //      others;
    //   3. the variables themselves.
    static AccessCodes FromEnvironment();
    // The same with the codes file named here (--codes-file) instead of
    // NVQ_CODES_FILE's; an empty name takes NVQ_CODES_FILE's.
    static AccessCodes FromSources(const QString& codesFile);
    static AccessCodes Demo();
};

class AccessCodeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The systemd credentials' names.
inline constexpr char kProgModeCodeCredential[] = "nvq-prog-mode-code";
inline constexpr char kIdCode1Credential[] = "nvq-id-code1";
inline constexpr char kIdCode2Credential[] = "nvq-id-code2";

// The demo codes (documented in docs/ARCHITECTURE.md, "Access codes").
inline constexpr char kDemoProgModeCode[] = "271828182";
inline constexpr char kDemoIdCode1[] = "NVQ-DEMO-ID-0001";
inline constexpr char kDemoIdCode2[] = "NVQ-DEMO-ID-0002";
// The test code's byte value, as NVQ_ID_TEST_CODE gives it.
inline constexpr char kDemoIdTestCode[] = "A5";
