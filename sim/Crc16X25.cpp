#include "sim/Crc16X25.h"

namespace nvqsim {

namespace {
constexpr std::uint16_t kReflectedPolynomial = 0x8408;
constexpr std::uint16_t kInitial = 0xFFFF;
constexpr std::uint16_t kFinalXor = 0xFFFF;
}  // namespace

std::uint16_t crc16X25(std::span<const std::uint8_t> bytes) {
    std::uint16_t crc = kInitial;
    for (const std::uint8_t b : bytes) {
        crc ^= b;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1u) ? static_cast<std::uint16_t>((crc >> 1) ^ kReflectedPolynomial)
                             : static_cast<std::uint16_t>(crc >> 1);
        }
    }
    return static_cast<std::uint16_t>(crc ^ kFinalXor);
}

}  // namespace nvqsim
