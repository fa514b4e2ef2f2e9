#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/SimulatorOptions.h"

namespace nvqsim {

struct AddressRange {
    std::uint32_t first = 0;
    std::uint32_t last = 0;

    std::uint64_t size() const { return std::uint64_t{last} - first + 1; }
    bool contains(std::uint32_t address, std::uint64_t length = 1) const {
        return length >= 1 && address >= first && address <= last &&
               std::uint64_t{address} + length - 1 <= last;
    }
};

// An erase block of the user area and its number in the boot program's
// erase command.
struct FlashBlock {
    int number = 0;
    std::uint32_t start = 0;
    std::uint32_t size = 0;
};

// Minimum and maximum of a clock in units of 0.01 MHz, as the frequency
// inquiry reports them.
struct FrequencyRange {
    std::uint16_t min = 0;
    std::uint16_t max = 0;
};

// Everything in which the boot programs of the microcontrollers differ:
// device code, answers, inquiry data, flash layout and device timings.
struct DeviceProfile {
    Flavour flavour = Flavour::Rx231;
    std::string deviceCode;   // four ASCII characters
    std::string productName;  // product name of the supported device inquiry
    std::uint8_t deviceSelectAck = 0x06;
    std::uint8_t progEraseAck = 0x26;  // transition without ID code, and ID code accepted
    bool clockModeStep = true;         // device selection leads to the clock-mode selection
    bool erasesByAddress = false;      // the 0x59 erase by address exists
    bool hasLockBits = true;
    bool usesInputFrequency = true;  // checks the input frequency of the new bit rate
    std::vector<std::uint8_t> clockModes;
    std::vector<std::vector<std::uint8_t>> ratios;     // per clock type
    std::vector<FrequencyRange> operatingFrequencies;  // per clock type
    FrequencyRange inputFrequency;
    // The clock its serial interface runs on when the input frequency is not
    // used (internal oscillator).
    std::uint32_t fixedPeripheralClockHz = 0;
    std::optional<AddressRange> userBootArea;
    // The microcontroller's user area: its whole flash, which the erase
    // blocks and the user area inquiry cover.
    AddressRange userArea;
    // The part of it the R/W's firmware is built for (--rom-size): its top
    // romSize bytes; the whole user area by default. An RX630 or RX63T has
    // at least 384 KiB of flash whatever its R/W is built for.
    AddressRange romArea;
    AddressRange dataArea;
    std::vector<FlashBlock> userBlocks;
    std::uint16_t programmingSize = 256;

    // Device timings used when answers are paced.
    std::chrono::microseconds eraseTimePerKiB{0};
    std::chrono::microseconds programTime{0};

    // The range the CRC command (0x9F) covers.
    AddressRange crcRange;

    // romSize 0: the flavour's own flash.
    static DeviceProfile of(Flavour flavour, std::uint32_t romSize = 0);

    const FlashBlock* blockByNumber(int number) const;
    const FlashBlock* blockAt(std::uint32_t address) const;
};

// The range the user boot program's CRC command covers: 256 KiB of the user
// area below its top 16 KiB, for every microcontroller, unless the R/W is
// built for another ROM size (--rom-size): then its whole user area below
// the top 16 KiB.
inline constexpr AddressRange kCrcRange{0xFFFC0000u, 0xFFFFBFFFu};

// Where a raw firmware image of 262,144 bytes belongs.
inline constexpr AddressRange kImageRange{0xFFFC0000u, 0xFFFFFFFFu};

}  // namespace nvqsim
