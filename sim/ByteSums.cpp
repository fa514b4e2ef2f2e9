#include "sim/ByteSums.h"

namespace nvqsim {

std::uint8_t rwFrameSum(std::span<const std::uint8_t> stxThroughEtx) {
    unsigned sum = 0;
    for (const std::uint8_t b : stxThroughEtx) sum += b;
    return static_cast<std::uint8_t>(sum & 0xFFu);
}

std::uint8_t bootSum(std::span<const std::uint8_t> bytes) {
    unsigned sum = 0;
    for (const std::uint8_t b : bytes) sum += b;
    return static_cast<std::uint8_t>((0x100u - (sum & 0xFFu)) & 0xFFu);
}

std::uint32_t areaByteTotal(std::span<const std::uint8_t> bytes) {
    std::uint32_t total = 0;
    for (const std::uint8_t b : bytes) total += b;
    return total;
}

}  // namespace nvqsim
