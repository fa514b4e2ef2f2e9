#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "PtyClient.h"
#include "sim/Simulator.h"

// Frames and checksums on the host's side of the tests, written from the
// protocol descriptions and independent of the simulator's own code.
namespace simtest {

using nvqsim::Flavour;

// The R/W's ROM version and model name commands, written out.
inline const Bytes kRomVersionFrame{0x02, 0x00, 0x4F, 0x02, 0x90, 0x00, 0x03, 0xE6, 0x0D};
inline const Bytes kModelNameFrame{0x02, 0x00, 0x4F, 0x01, 0x93, 0x03, 0xE8, 0x0D};

// STX 00 letter LEN data ETX SUM CR, SUM = byte sum of STX..ETX.
Bytes rwFrame(char letter, const Bytes& data);
// The program-mode command with the given access code.
Bytes progModeFrame(std::string_view code);
// CMD SIZE DATA SUM, SUM = two's complement of the byte sum.
Bytes bootFrame(std::uint8_t command, const Bytes& data);
Bytes programFrame(std::uint32_t address, std::span<const std::uint8_t> unit);
// The memory read: FF 09 AREA ADDRESS(4) LENGTH(4) SUM.
Bytes readFrame(std::uint8_t area, std::uint32_t address, std::uint32_t length);
// The head of its answer: 52 and the length (4).
Bytes readAnswerHead(std::uint32_t length);
std::uint8_t twosComplementSum(std::span<const std::uint8_t> bytes);
// Whether an R/W answer's SUM (before CR) is the byte sum of STX..ETX.
bool rwSumIsRight(const Bytes& answer);
// Whether a boot data answer's bytes add up to 0 modulo 256.
bool bootSumIsRight(const Bytes& answer);
// CRC-16/X-25, table-driven as the host computes it.
std::uint16_t referenceCrc(std::span<const std::uint8_t> bytes);
Bytes bigEndian(std::uint32_t value);

// A new firmware for 0xFFFC0000..0xFFFFFFFF: data with erased units, the
// what-string with `version`, top 16 KiB erased.
Bytes newFirmwareImage(const std::string& version);

inline constexpr std::uint32_t kImageStart = 0xFFFC0000u;
inline constexpr std::uint32_t kCrcEnd = 0xFFFFBFFFu;
inline constexpr std::size_t kImageSize = 262144;
inline constexpr std::size_t kCrcLength = 0x3C000;
inline constexpr std::uint32_t kRwRate = 57600;
inline constexpr std::uint32_t kMatchRate = 19200;
inline constexpr char kDemoProgModeCode[] = "271828182";

// A simulator started in-process and a client on its line at the R/W rate.
struct SimSession {
    explicit SimSession(nvqsim::SimulatorOptions options);
    std::unique_ptr<nvqsim::Simulator> sim;
    std::unique_ptr<PtyClient> client;
};

// Demo options for a flavour (codes are the demo codes whatever the
// environment says).
nvqsim::SimulatorOptions options(Flavour flavour = Flavour::Rx231);

// Bit-rate matching at 19,200 bit/s: 0x00 until 0x00 comes back, then 0x55.
testing::AssertionResult matchBitRate(PtyClient& c);

// Program mode, matching at 19,200 bit/s, device selection, clock mode
// (RX63x), new bit rate, confirmation at the new rate: the boot program then
// waits for the programming/erasure transition. The client ends at newRate.
testing::AssertionResult connectBoot(SimSession& s, Flavour flavour,
                                     std::uint32_t newRate = kRwRate);
// connectBoot, then the transition 0x40 (no ID protection).
testing::AssertionResult enterCommandState(SimSession& s, Flavour flavour);

}  // namespace simtest
