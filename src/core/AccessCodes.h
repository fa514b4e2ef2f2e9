#pragma once

#include <QString>
#include <array>
#include <stdexcept>

// The access codes of the R/W and of the boot program. They are installation
// settings, read from the environment; the defaults are the demo codes that
// the simulated R/W also uses. They travel only inside their frames: no log
// line, trace or message shows them.
struct AccessCodes {
    std::array<char, 9> ProgModeCode{};  // nine ASCII digits: program-mode command
    std::array<char, 16> IdCode1{};      // 16 printable ASCII characters: ID code check
    std::array<char, 16> IdCode2{};      // the second ID code, tried when the first is refused
    std::array<char, 16> IdTestCode{};   // the command menu's ID code check

    // NVQ_PROG_MODE_CODE, NVQ_ID_CODE1, NVQ_ID_CODE2, NVQ_ID_TEST_CODE; an
    // unset variable keeps its demo default, a malformed one throws
    // AccessCodeError (naming the variable, never its value).
    static AccessCodes FromEnvironment();
    static AccessCodes Demo();
};

class AccessCodeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The demo codes (documented in docs/ACCESS_CODES.md).
inline constexpr char kDemoProgModeCode[] = "271828182";
inline constexpr char kDemoIdCode1[] = "NVQ-DEMO-ID-0001";
inline constexpr char kDemoIdCode2[] = "NVQ-DEMO-ID-0002";
inline constexpr char kDemoIdTestCode[] = "NVQ-DEMO-TEST-01";
