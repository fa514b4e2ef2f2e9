#include "sim/SimulatorOptions.h"

#include <stdexcept>

namespace nvqsim {

namespace {
constexpr int kMaxComNumber = 255;
constexpr int kMaxMatchCount = 30;  // the host gives up after 30 bytes 0x00
constexpr std::size_t kNameLength = 9;
}  // namespace

SimulatorOptions SimulatorOptions::fromEnvironment() {
    SimulatorOptions options;
    options.codes = AccessCodes::fromEnvironment();
    return options;
}

void SimulatorOptions::validate() const {
    if (comNumber < 1 || comNumber > kMaxComNumber)
        throw std::invalid_argument("the COM number is 1 to 255");
    if (rwBitRate < 300 || rwBitRate > 4000000)
        throw std::invalid_argument("the R/W bit rate is out of range");
    if (matchCount < 1 || matchCount > kMaxMatchCount)
        throw std::invalid_argument("the matching count is 1 to 30");
    if (modelName.size() > kNameLength)
        throw std::invalid_argument("the model name has 9 characters at most");
    if (defaultVersion.size() > kNameLength)
        throw std::invalid_argument("the version has 9 characters at most");
    if (romSize != 0 && !isValidRomSize(flavour, romSize))
        throw std::invalid_argument(
            "the ROM size must be 32K to 2M in whole erase blocks of the microcontroller");
    if (adapterLatency.count() < 0 || adapterLatency > kMaxAdapterLatency)
        throw std::invalid_argument("the adapter latency is 0 to 255 ms");
    if (initialFlash == InitialFlash::ImageFile && imagePath.empty())
        throw std::invalid_argument("no image file named");
    codes.validate("options");
}

std::uint32_t parseRomSize(std::string_view text) {
    std::uint64_t multiplier = 1;
    if (!text.empty() && (text.back() == 'K' || text.back() == 'k')) multiplier = 1024;
    if (!text.empty() && (text.back() == 'M' || text.back() == 'm')) multiplier = 1024 * 1024;
    if (multiplier != 1) text.remove_suffix(1);
    // Whole units, or one decimal place ("1.5M").
    std::uint64_t whole = 0;
    std::uint64_t tenths = 0;
    std::size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        whole = whole * 10 + static_cast<std::uint64_t>(text[i] - '0');
        if (whole > 0xFFFFFFFFull) return 0;
    }
    if (i == 0) return 0;
    if (i < text.size()) {
        if (text[i] != '.' || i + 2 != text.size() || text[i + 1] < '0' || text[i + 1] > '9')
            return 0;
        tenths = static_cast<std::uint64_t>(text[i + 1] - '0');
    }
    const std::uint64_t bytes = whole * multiplier + tenths * multiplier / 10;
    if ((tenths * multiplier) % 10 != 0 || bytes > 0xFFFFFFFFull) return 0;
    return static_cast<std::uint32_t>(bytes);
}

bool isValidRomSize(Flavour flavour, std::uint32_t romSize) {
    constexpr std::uint32_t kKiB = 1024;
    if (romSize < 32 * kKiB || romSize > 2048 * kKiB) return false;
    if (flavour == Flavour::Rx231) return romSize % (2 * kKiB) == 0;
    return (romSize - 32 * kKiB) % (16 * kKiB) == 0;
}

const char* flavourName(Flavour flavour) {
    switch (flavour) {
        case Flavour::Rx231:
            return "RX231";
        case Flavour::Rx630:
            return "RX630";
        case Flavour::Rx63T:
            return "RX63T";
    }
    return "?";
}

}  // namespace nvqsim
