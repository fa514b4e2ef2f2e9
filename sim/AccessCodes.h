#pragma once

#include <string>
#include <string_view>

namespace nvqsim {

// The demo access codes that the update tool uses too (the tool reads the same
// environment variables with the same defaults).
inline constexpr char kDemoProgModeCode[] = "271828182";
inline constexpr char kDemoIdCode1[] = "NVQ-DEMO-ID-0001";
inline constexpr char kDemoIdCode2[] = "NVQ-DEMO-ID-0002";

inline constexpr char kProgModeCodeVariable[] = "NVQ_PROG_MODE_CODE";
inline constexpr char kIdCode1Variable[] = "NVQ_ID_CODE1";
inline constexpr char kIdCode2Variable[] = "NVQ_ID_CODE2";

inline constexpr std::size_t kProgModeCodeLength = 9;
inline constexpr std::size_t kIdCodeLength = 16;

// The codes the simulated R/W checks: the program-mode code of the R/W
// firmware and the two ID codes of the boot program's ID code check.
struct AccessCodes {
    std::string progModeCode = kDemoProgModeCode;
    std::string idCode1 = kDemoIdCode1;
    std::string idCode2 = kDemoIdCode2;

    // The demo codes, replaced by NVQ_PROG_MODE_CODE, NVQ_ID_CODE1 and
    // NVQ_ID_CODE2 where they are set. A malformed value throws
    // std::invalid_argument naming the variable, never the value.
    static AccessCodes fromEnvironment();

    // Throws std::invalid_argument (naming `what`) unless the codes are well
    // formed: nine decimal digits; 16 printable ASCII characters each.
    void validate(std::string_view what = "access code") const;
};

bool isValidProgModeCode(std::string_view code);
bool isValidIdCode(std::string_view code);

}  // namespace nvqsim
