#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "sim/DeviceModel.h"
#include "sim/FaultRule.h"
#include "sim/FrameTrace.h"
#include "sim/PtyLine.h"
#include "sim/SimulatorOptions.h"

namespace nvqsim {

// The simulated NVQ-HX08 R/W on a pseudo-terminal, served on a thread of
// its own. Tests start it in-process, open slavePath() as a serial port,
// inject faults and look at the device's state; nvq-sim wraps it for the
// command line. Every member may be called from any thread.
class Simulator {
  public:
    // Throws std::invalid_argument for bad options and std::runtime_error
    // when the image file cannot be loaded.
    explicit Simulator(SimulatorOptions options = SimulatorOptions::fromEnvironment());
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Opens the pty pair and starts serving. Throws std::system_error.
    void start();
    // Stops serving and closes the line. Also called by the destructor.
    void stop();

    bool isRunning() const { return running_; }
    // The line was hung up by a fault; the simulator serves no more.
    bool hungUp() const { return hungUp_; }

    const std::string& slavePath() const { return line_.slavePath(); }
    // The COM map entry for NVQ_PORTS, e.g. COM7=/dev/pts/4.
    std::string portsEntry() const;

    // Faults (see FaultRule for the text form).
    void addFault(const FaultRule& rule);
    void addFault(std::string_view text);
    void clearFaults();
    void setModelName(std::string_view name);
    void setIdProtection(bool on);
    void setIdCodes(std::string_view idCode1, std::string_view idCode2);
    void setRwSilent(bool on);
    void powerCycle();

    // State.
    DeviceMode mode() const;
    std::uint32_t listeningRate() const;
    std::uint8_t bootStatus() const;
    BootProgram::Phase bootPhase() const;
    bool transmitterOn() const;
    std::string firmwareVersion() const;  // what the ROM version answer carries
    // Flash bytes from any area; empty when no area holds the whole range.
    std::vector<std::uint8_t> readFlash(std::uint32_t address, std::uint64_t length) const;
    RwEeprom::Image eepromWorking() const;
    RwEeprom::Image eepromFactory() const;
    std::vector<TraceEntry> trace() const;

    // Anything else, under the simulator's lock.
    void withDevice(const std::function<void(DeviceModel&)>& action);

  private:
    void serve();
    void send(const Transmission& t);
    // When bytes the device sends at `ready` reach the host: at once, or on
    // the adapter's next latency tick.
    std::chrono::steady_clock::time_point reachesHost(
        std::chrono::steady_clock::time_point ready) const;

    SimulatorOptions options_;
    // The adapter's latency ticks count from here.
    std::chrono::steady_clock::time_point epoch_;
    mutable std::mutex mutex_;
    std::unique_ptr<DeviceModel> device_;
    PtyLine line_;
    std::array<int, 2> wakePipe_{-1, -1};
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> hungUp_{false};
    std::atomic<std::uint64_t> powerCycles_{0};
};

}  // namespace nvqsim
