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
    if (initialFlash == InitialFlash::ImageFile && imagePath.empty())
        throw std::invalid_argument("no image file named");
    codes.validate("options");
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
