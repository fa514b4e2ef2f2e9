#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nvqsim {

// The what-string that precedes the firmware's 9-character version text.
inline constexpr std::string_view kWhatString = "@(#)NVQ-HX08 ";
inline constexpr std::size_t kVersionLength = 9;
inline constexpr std::size_t kImageSize = 262144;

// The firmware the simulated R/W carries from the factory: 262,144 bytes for
// 0xFFFC0000..0xFFFFFFFF, the same every time. Code-like data with some
// erased 256-byte units, the what-string with `version` near the start, the
// area below the top 16 KiB partly unused, and in the top 16 KiB only the
// fixed vector table (which no update touches).
std::vector<std::uint8_t> makeOldFirmwareImage(std::string_view version);

// The 9 characters after the first what-string in `flash`; empty when there
// is none with 9 characters behind it.
std::string findFirmwareVersion(const std::vector<std::uint8_t>& flash);

// Pads (with NUL bytes) or cuts a text to the 9 characters of an answer.
std::string nineCharacters(std::string_view text);

}  // namespace nvqsim
