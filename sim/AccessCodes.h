#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nvqsim {

// The demo access codes that the update tool uses too (the tool reads the same
// environment variables with the same defaults).
inline constexpr char kDemoProgModeCode[] = "271828182";
inline constexpr char kDemoIdCode1[] = "NVQ-DEMO-ID-0001";
inline constexpr char kDemoIdCode2[] = "NVQ-DEMO-ID-0002";
// The test code of the tool's command menu: one byte value, given as two hex
// digits, that fills all 16 bytes of the code.
inline constexpr char kDemoIdTestCode[] = "A5";

inline constexpr char kProgModeCodeVariable[] = "NVQ_PROG_MODE_CODE";
inline constexpr char kIdCode1Variable[] = "NVQ_ID_CODE1";
inline constexpr char kIdCode2Variable[] = "NVQ_ID_CODE2";
inline constexpr char kIdTestCodeVariable[] = "NVQ_ID_TEST_CODE";

inline constexpr std::size_t kProgModeCodeLength = 9;
inline constexpr std::size_t kIdCodeLength = 16;

// The 16-byte test code of two hex digits ("A5": sixteen bytes 0xA5);
// nullopt unless the text is exactly two hex digits.
std::optional<std::string> idTestCodeFromHex(std::string_view hex);

// The codes the simulated R/W checks: the program-mode code of the R/W
// firmware and the codes its boot program's ID code check accepts (the two
// ID codes and the command menu's test code).
struct AccessCodes {
    std::string progModeCode = kDemoProgModeCode;
    std::string idCode1 = kDemoIdCode1;
    std::string idCode2 = kDemoIdCode2;
    std::string idTestCode = *idTestCodeFromHex(kDemoIdTestCode);

    // The demo codes, replaced by NVQ_PROG_MODE_CODE, NVQ_ID_CODE1,
    // NVQ_ID_CODE2 and NVQ_ID_TEST_CODE where they are set. A malformed value
    // throws std::invalid_argument naming the variable, never the value.
    static AccessCodes fromEnvironment();

    // Throws std::invalid_argument (naming `what`) unless the codes are well
    // formed: nine decimal digits; 16 printable ASCII characters each; one
    // byte value 16 times.
    void validate(std::string_view what = "access code") const;
};

bool isValidProgModeCode(std::string_view code);
bool isValidIdCode(std::string_view code);
bool isValidIdTestCode(std::string_view code);

}  // namespace nvqsim
