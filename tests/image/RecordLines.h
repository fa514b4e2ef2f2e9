#pragma once

#include <cstdint>
#include <string>

// Record lines the loader tests share, each with its checksum right unless
// its name says Bad.

// Intel HEX.
inline const std::string kSegF000 = ":02000002F0000C";  // segment base 0xF0000
inline const std::string kDataFF00 =
    ":10FF0000000102030405060708090A0B0C0D0E0F79";  // at 0x000FFF00 with F000: skipped
inline const std::string kEof = ":00000001FF";
inline const std::string kLinFFFC = ":02000004FFFCFF";
inline const std::string kLinFFFCBad = ":02000004FFFCFE";  // its checksum one off
inline const std::string kLin0010 = ":020000040010EA";
inline const std::string kData0000 = ":04000000C0DE00015D";  // 0xFFFC0000 with FFFC: C0 DE 00 01
inline const std::string kData0010 = ":040010001122334442";  // 0xFFFC0010 with FFFC

// S-records.
inline const std::string kS0 = "S00600004844521B";
inline const std::string kS1 = "S107100001020304DE";  // 0x1000: a 16-bit address, never the ROM
inline const std::string kS2Skipped = "S2080FFF0001020304DF";  // 0x0FFF00, bits 8-19 set: skipped
inline const std::string kS3Start = "S309FFFC0000C0DE00015C";  // 0xFFFC0000: C0 DE 00 01
inline const std::string kS3OutOfRange = "S3090010000001020304DC";  // 0x00100000
inline const std::string kS3PastEnd =
    "S315FFFFFFF8303132333435363738393A3B3C3D3E3F7D";  // 0xFFFFFFF8: runs past the top
inline const std::string kS5Count1 = "S5030001FB";
inline const std::string kS5Count2 = "S5030002FA";
inline const std::string kS7 = "S70500000000FA";

// The ROM size index whose user area starts at 0xFFF80000 (512K).
inline constexpr int32_t kRomSize512K = 14;
