#include "sim/OldFirmwareImage.h"

#include <algorithm>

namespace nvqsim {

namespace {

constexpr std::size_t kUnit = 256;
constexpr std::size_t kWhatStringOffset = 0x100;
constexpr std::size_t kCodeEnd = 0x30000;            // used part of the image
constexpr std::size_t kVectorTableOffset = 0x3FF80;  // fixed vectors at 0xFFFFFF80
constexpr std::size_t kResetVectorOffset = 0x3FFFC;
constexpr std::uint32_t kResetAddress = 0xFFFC0000u;
constexpr std::uint32_t kSeed = 0x4E565130u;  // "NVQ0"

// Every 13th unit of the code part is left erased, so a write pass has
// units to skip.
bool isErasedUnit(std::size_t unit) { return unit % 13 == 7; }

}  // namespace

std::string nineCharacters(std::string_view text) {
    std::string nine(text.substr(0, kVersionLength));
    nine.resize(kVersionLength, '\0');
    return nine;
}

std::vector<std::uint8_t> makeOldFirmwareImage(std::string_view version) {
    std::vector<std::uint8_t> image(kImageSize, 0xFF);
    std::uint32_t state = kSeed;
    for (std::size_t offset = 0; offset < kCodeEnd; ++offset) {
        state = state * 1664525u + 1013904223u;
        if (isErasedUnit(offset / kUnit)) continue;
        // Instruction-like bytes: mostly small opcodes and operands, rarely 0xFF.
        image[offset] = static_cast<std::uint8_t>((state >> 24) % 0xF0);
    }

    std::string what(kWhatString);
    what += nineCharacters(version);
    what.push_back('\0');
    std::copy(what.begin(), what.end(), image.begin() + kWhatStringOffset);

    for (std::size_t offset = kVectorTableOffset; offset < kResetVectorOffset; offset += 4) {
        // Unused fixed vectors point at a default handler.
        image[offset] = 0x00;
        image[offset + 1] = 0x10;
        image[offset + 2] = 0xFC;
        image[offset + 3] = 0xFF;
    }
    for (int i = 0; i < 4; ++i)
        image[kResetVectorOffset + i] = static_cast<std::uint8_t>(kResetAddress >> (8 * i));
    return image;
}

std::string findFirmwareVersion(const std::vector<std::uint8_t>& flash) {
    const auto it = std::search(flash.begin(), flash.end(), kWhatString.begin(), kWhatString.end());
    if (it == flash.end()) return {};
    const auto from = it + static_cast<std::ptrdiff_t>(kWhatString.size());
    if (flash.end() - from < static_cast<std::ptrdiff_t>(kVersionLength)) return {};
    return std::string(from, from + kVersionLength);
}

}  // namespace nvqsim
