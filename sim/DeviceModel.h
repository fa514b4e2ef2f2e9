#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/BootFrameReader.h"
#include "sim/BootProgram.h"
#include "sim/DeviceProfile.h"
#include "sim/FaultPlan.h"
#include "sim/FlashMemory.h"
#include "sim/FrameTrace.h"
#include "sim/LineSettings.h"
#include "sim/RwEeprom.h"
#include "sim/RwFirmware.h"
#include "sim/RwFrameReader.h"
#include "sim/SimulatorOptions.h"

namespace nvqsim {

enum class DeviceMode { RwFirmware, BootProgram };

// Bytes the device sends, and when.
struct Transmission {
    std::vector<std::uint8_t> bytes;
    std::uint32_t bitRate = 0;  // the device's rate when it sends them
    Protocol program = Protocol::Rw;
    std::chrono::microseconds delay{0};  // after the frame that caused them arrived
    bool ordered = true;                 // goes out behind the answers before it
    bool hangUp = false;                 // instead of bytes: the line hangs up
    // The device's own time for the command (erase, programming), part of
    // delay when answers are paced; the trace keeps it for the floor of a run.
    std::chrono::microseconds processing{0};
};

// The whole simulated R/W without its line: which program runs, at which
// bit rate it listens, the R/W firmware with its EEPROM, the boot program
// with the flash, the faults and the trace. Not thread-safe; Simulator
// serialises every access.
class DeviceModel {
  public:
    using Clock = std::chrono::steady_clock;

    // Times a restart takes when answers are paced: the device hears nothing
    // meanwhile.
    static constexpr std::chrono::milliseconds kBootProgramStartTime{50};
    static constexpr std::chrono::milliseconds kFirmwareStartTime{300};

    // Throws std::runtime_error when the image file cannot be loaded.
    explicit DeviceModel(const SimulatorOptions& options);

    // Bytes the host sent, with the host's line settings at that moment.
    std::vector<Transmission> receive(std::span<const std::uint8_t> bytes, const LineSettings& host,
                                      Clock::time_point now);
    // Records what became of a transmission: sent, or lost because the host
    // listens at another rate (host = its settings then).
    void recordTransmission(const Transmission& t, std::size_t written,
                            const std::optional<LineSettings>& host);

    DeviceMode mode() const { return mode_; }
    std::uint32_t listeningRate() const;
    const DeviceProfile& profile() const { return profile_; }
    const FlashMemory& flash() const { return flash_; }
    FlashMemory& flash() { return flash_; }
    const RwEeprom& eeprom() const { return eeprom_; }
    const RwFirmware& firmware() const { return firmware_; }
    RwFirmware& firmware() { return firmware_; }
    const BootProgram& bootProgram() const { return boot_; }
    BootProgram& bootProgram() { return boot_; }
    FaultPlan& faults() { return faults_; }
    FrameTrace& trace() { return trace_; }
    const FrameTrace& trace() const { return trace_; }

    void setRwSilent(bool on) { rwSilent_ = on; }
    // Power off and on: the R/W firmware starts (the boot program when the
    // firmware is set to be silent). Flash and EEPROM keep their contents.
    void powerCycle(Clock::time_point now);

    // The version the R/W firmware reports: the 9 characters after the
    // what-string in the flash, or the configured default.
    std::string versionFromFlash() const;

  private:
    void handleRwFrame(const std::vector<std::uint8_t>& frame, std::vector<Transmission>& out,
                       Clock::time_point now);
    void handleBootFrame(const std::vector<std::uint8_t>& frame, std::vector<Transmission>& out,
                         Clock::time_point now);
    // Applies the fault kinds that change an answer already made.
    void mangle(const std::optional<FaultRule>& fault, Transmission& t, bool hasSum);
    // The corrupt-byte fault on a memory-read answer whose data begin at
    // readStart (nothing when the answer is none).
    void corruptReadByte(const FaultRule& fault, Transmission& t,
                         std::optional<std::uint32_t> readStart);
    std::chrono::microseconds pacedDelay(std::size_t requestBytes, std::uint32_t rate,
                                         std::chrono::microseconds processing,
                                         std::size_t answerBytes) const;
    // Power-on contents: the part of the bytes that lies in the user area.
    void loadUserArea(std::uint32_t address, std::span<const std::uint8_t> bytes);
    void startFirmware(Clock::time_point now);
    void startBootProgram(Clock::time_point now);
    void noteDiscarded(std::size_t count, const char* why);

    DeviceProfile profile_;
    FlashMemory flash_;
    RwEeprom eeprom_;
    RwFirmware firmware_;
    BootProgram boot_;
    RwFrameReader rwReader_;
    BootFrameReader bootReader_;
    FaultPlan faults_;
    FrameTrace trace_;

    DeviceMode mode_ = DeviceMode::RwFirmware;
    std::uint32_t rwBitRate_;
    std::string defaultVersion_;
    bool pacing_;
    bool rwSilent_;
    Clock::time_point deafUntil_{};
};

std::chrono::microseconds wireTime(std::size_t bytes, std::uint32_t bitRate);

}  // namespace nvqsim
