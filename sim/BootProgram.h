#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/DeviceProfile.h"
#include "sim/FlashMemory.h"

namespace nvqsim {

// The answer of the boot program to one frame.
struct BootReply {
    std::vector<std::uint8_t> bytes;  // empty: no answer
    bool dataAnswer = false;          // ends in a SUM
    bool exitToFirmware = false;      // 0x9D: restart into the R/W firmware
    std::chrono::microseconds processing{0};
    // A memory-read answer: the flash address of its first data byte.
    std::optional<std::uint32_t> readStart{};
};

// The microcontroller's boot program (with the user boot program's CRC and
// exit commands): bit-rate matching at 19,200 bit/s, the selection and
// inquiry commands, the new bit rate, the programming/erasure state with
// its ID code check, and programming, erasure, reading, sum and blank checks
// and lock bits on the flash model.
class BootProgram {
  public:
    enum class Phase {
        Matching,           // counting 0x00 bytes
        AwaitMatchConfirm,  // answered 0x00, waiting for 0x55
        Commands,           // command frames, by status
        ConfirmNewRate,     // at the new bit rate, waiting for 0x06
        AwaitIdCode,        // answered 0x16 to the transition, waiting for 0x60
    };

    struct Settings {
        int matchCount = 3;
        bool idProtection = false;
        std::string idCode1;
        std::string idCode2;
        std::string idTestCode;  // the tool's command menu sends this one
    };

    static constexpr std::uint32_t kMatchingBitRate = 19200;
    // The bit-rate error its serial interface tolerates for a new bit rate.
    static constexpr double kBitRateErrorLimit = 0.04;
    static constexpr std::chrono::microseconds kCommandTime{200};
    static constexpr std::chrono::microseconds kCrcTime{10000};

    BootProgram(const DeviceProfile& profile, FlashMemory& flash, Settings settings);

    // Power-on (or entry from the R/W firmware): matching at 19,200 bit/s.
    void reset();

    std::uint32_t listeningRate() const { return listeningRate_; }
    bool readsSingleBytes() const;
    Phase phase() const { return phase_; }
    std::uint8_t status() const;
    std::uint8_t lastError() const { return lastError_; }
    Settings& settings() { return settings_; }

    // The code a frame counts as for fault injection: nullopt for a byte
    // that gets no answer anyway (a 0x00 before the n-th, noise).
    std::optional<std::uint8_t> commandKey(std::span<const std::uint8_t> frame) const;

    BootReply handle(std::span<const std::uint8_t> frame);
    // The error answer to a frame, without carrying it out (fault injection);
    // 0xFF alone for the bytes of the matching and the confirmation.
    BootReply refuse(std::span<const std::uint8_t> frame, std::uint8_t error);

    // Whether a serial interface clocked at peripheralClockHz can run at
    // bitRate within kBitRateErrorLimit.
    static bool bitRateAchievable(double peripheralClockHz, std::uint32_t bitRate);

  private:
    BootReply handleMatchingByte(std::uint8_t byte);
    BootReply handleCommand(std::span<const std::uint8_t> frame);
    bool allowedNow(std::uint8_t code) const;

    BootReply ack(std::uint8_t value = 0x06, std::chrono::microseconds time = kCommandTime);
    BootReply error(std::uint8_t code, std::uint8_t err);
    BootReply dataAnswer(std::uint8_t code, std::span<const std::uint8_t> data);

    BootReply inquiry(std::uint8_t code);
    BootReply selectDevice(std::span<const std::uint8_t> frame);
    BootReply selectClockMode(std::span<const std::uint8_t> frame);
    BootReply selectNewBitRate(std::span<const std::uint8_t> frame);
    BootReply enterProgEraseState();
    BootReply checkIdCode(std::span<const std::uint8_t> frame);
    BootReply program(std::span<const std::uint8_t> frame);
    BootReply eraseBlock(std::span<const std::uint8_t> frame);
    BootReply eraseBlockAt(std::span<const std::uint8_t> frame);
    BootReply erase(std::uint8_t code, const FlashBlock& block);
    BootReply readMemory(std::span<const std::uint8_t> frame);
    BootReply sumCheck(std::uint8_t code, FlashArea area);
    BootReply blankCheck(std::uint8_t code, FlashArea area);
    BootReply lockBit(std::span<const std::uint8_t> frame);
    BootReply crc();

    DeviceProfile profile_;
    FlashMemory& flash_;
    Settings settings_;
    Phase phase_ = Phase::Matching;
    std::uint8_t status_ = 0;
    std::uint8_t lastError_ = 0;
    int zerosSeen_ = 0;
    std::uint32_t listeningRate_ = kMatchingBitRate;
    FlashArea programArea_ = FlashArea::User;
};

}  // namespace nvqsim
