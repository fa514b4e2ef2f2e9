#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sim/RwEeprom.h"

namespace nvqsim {

// The answer of the R/W firmware to one frame.
struct RwReply {
    std::vector<std::uint8_t> bytes;  // empty: no answer
    bool enterBootProgram = false;    // the program-mode command was accepted
    std::chrono::microseconds processing{0};
};

// The R/W's own firmware: the command frames of the host and the answers,
// STX 0x00 status LEN echo data ETX SUM CR (LEN counts echo and data, the
// status is "0" when the command was carried out). Refusals are answered
// in the short form STX 0x00 status 0x01 echo ETX SUM CR; the program-mode
// command is answered STX 0x00 status ETX SUM CR either way.
class RwFirmware {
  public:
    struct Settings {
        std::string modelName;  // nine characters
        std::string version;    // nine characters, from the flash at boot
        std::uint16_t power = 0;
        std::uint16_t refPower = 0;
        std::string progModeCode;
    };

    enum class Check { Good, WrongSum, OtherAddress };

    // Status bytes of the answers.
    static constexpr std::uint8_t kDone = '0';
    static constexpr std::uint8_t kUnknownCommand = '1';
    static constexpr std::uint8_t kBadParameter = '2';
    static constexpr std::uint8_t kWrongAccessCode = '3';

    static constexpr std::uint8_t kReadLetter = 'O';
    static constexpr std::uint8_t kSetLetter = 'N';

    RwFirmware(Settings settings, RwEeprom& eeprom);

    // Whether a frame cut out by RwFrameReader is for this device and intact.
    static Check check(std::span<const std::uint8_t> frame);

    // Answers a checked frame. With carryOut false the command is refused
    // by a fault: the answer keeps its form but nothing is changed.
    RwReply handle(std::span<const std::uint8_t> frame, bool carryOut);

    // Puts another status into an answer and corrects its SUM.
    static void replaceStatus(std::vector<std::uint8_t>& answer, std::uint8_t status);

    Settings& settings() { return settings_; }
    const Settings& settings() const { return settings_; }
    bool transmitterOn() const { return transmitterOn_; }
    void reset() { transmitterOn_ = false; }

    // Device timings used when answers are paced.
    static constexpr std::chrono::microseconds kCommandTime{1000};
    static constexpr std::chrono::microseconds kEepromWordWriteTime{4000};

  private:
    RwReply answerRomVersion(std::span<const std::uint8_t> params);
    RwReply answerModelName(std::span<const std::uint8_t> params);
    RwReply answerProgramMode(std::span<const std::uint8_t> params, bool carryOut);
    RwReply answerTransmitter(std::span<const std::uint8_t> params, bool carryOut);
    RwReply answerPowerValues(std::span<const std::uint8_t> params);
    RwReply answerEepromInit(std::span<const std::uint8_t> params, bool carryOut);
    RwReply answerEepromRead(std::span<const std::uint8_t> params);
    RwReply answerEepromWrite(std::span<const std::uint8_t> params, bool carryOut);

    Settings settings_;
    RwEeprom& eeprom_;
    bool transmitterOn_ = false;
    std::uint8_t echo_ = 0;  // sub-command of the frame being answered
};

}  // namespace nvqsim
