#pragma once

#include <cstddef>

// Layout of the firmware image the program carries ("HexData1"): a raw dump
// of the 256 KiB user area of the RX231 from 0xFFFC0000 upward. The write
// pass never programs the top 16 KiB, so they must stay blank.
//
// Plain C++ on purpose: the build-time generator includes it as well as the
// library that hands the image out.
namespace demo_firmware {

inline constexpr std::size_t kImageSize = 262144;
inline constexpr std::size_t kBlankTopSize = 16384;
inline constexpr std::size_t kProgrammedSize = kImageSize - kBlankTopSize;
inline constexpr std::size_t kUnitSize = 256;  // one programming command writes this much
inline constexpr unsigned char kBlank = 0xFF;

// The firmware marks its version with a what-string; the R/W answers its ROM
// version command with the nine characters that follow the marker.
inline constexpr char kWhatMarker[] = "@(#)NVQ-HX08 ";
inline constexpr std::size_t kWhatMarkerLength = sizeof kWhatMarker - 1;
inline constexpr std::size_t kVersionLength = 9;

// The version text of the generated demo image.
inline constexpr char kDemoVersion[] = "V02.01.00";
static_assert(sizeof kDemoVersion - 1 == kVersionLength);

}  // namespace demo_firmware
