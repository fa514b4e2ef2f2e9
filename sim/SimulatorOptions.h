#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sim/AccessCodes.h"
#include "sim/FaultRule.h"

namespace nvqsim {

// The microcontroller on the simulated R/W, which decides how its boot
// program answers (RX231 flavour, or the RX63x flavour as RX630 or RX63T).
enum class Flavour { Rx231, Rx630, Rx63T };

// What the flash holds at power-on.
enum class InitialFlash {
    OldFirmware,  // a deterministic earlier firmware carrying its what-string
    Blank,        // erased flash
    ImageFile,    // a raw image of 0xFFFC0000..0xFFFFFFFF (262,144 bytes) or of the
                  // whole user area
};

inline constexpr char kDefaultModelName[] = "NVQ-H7Z2 ";
inline constexpr char kDefaultVersion[] = "V01.05.00";
inline constexpr std::uint32_t kDefaultRwBitRate = 57600;
inline constexpr int kDefaultComNumber = 7;
inline constexpr int kDefaultMatchCount = 3;
inline constexpr std::uint16_t kDefaultPower = 180;
inline constexpr std::uint16_t kDefaultRefPower = 250;
// An FTDI adapter's latency timer takes 1 to 255 ms.
inline constexpr std::chrono::milliseconds kMaxAdapterLatency{255};

struct SimulatorOptions {
    int comNumber = kDefaultComNumber;  // for the printed NVQ_PORTS entry only
    Flavour flavour = Flavour::Rx231;
    std::uint32_t rwBitRate = kDefaultRwBitRate;  // the R/W firmware's bit rate
    int matchCount = kDefaultMatchCount;          // the n-th 0x00 at 19,200 bit/s is answered
    // Nine characters each; shorter texts are padded with NUL bytes.
    std::string modelName = kDefaultModelName;
    std::string defaultVersion = kDefaultVersion;  // what-string of the old firmware,
                                                   // and the answer when none is found
    std::uint16_t power = kDefaultPower;
    std::uint16_t refPower = kDefaultRefPower;
    AccessCodes codes;
    bool idProtection = false;
    bool rwSilent = false;  // the R/W firmware never answers: boot program from power-on
    // The user area's size in bytes, up to 0xFFFFFFFF, and with it the range
    // of the CRC command (its start to 0xFFFFBFFF). 0: the flavour's flash
    // (RX231 256 KiB, RX63x 512 KiB) with the CRC over 0xFFFC0000..0xFFFFBFFF.
    std::uint32_t romSize = 0;
    InitialFlash initialFlash = InitialFlash::OldFirmware;
    std::string imagePath;
    bool pacing = false;
    // The latency timer of a USB serial adapter between device and host: the
    // device's answers reach the host only on the next tick of a clock of
    // this period (an FTDI adapter holds what it received until its timer
    // runs out, 16 ms unless set lower). 0: a plain line.
    std::chrono::milliseconds adapterLatency{0};
    std::string tracePath;  // empty: no trace output; "-": stderr
    std::vector<FaultRule> faults;

    // Defaults with the access codes taken from the environment.
    static SimulatorOptions fromEnvironment();

    // Throws std::invalid_argument for values out of range.
    void validate() const;
};

const char* flavourName(Flavour flavour);

// A ROM size as the tool's ROM size list writes it ("256K", "1M", "1.5M"),
// or a number of bytes; 0 when the text is none of these.
std::uint32_t parseRomSize(std::string_view text);
// Whether the flavour's flash can be of this size: 32 KiB to 2 MiB, whole
// erase blocks (2 KiB on the RX231; eight 4 KiB blocks, then 16 KiB blocks
// on the RX63x).
bool isValidRomSize(Flavour flavour, std::uint32_t romSize);

}  // namespace nvqsim
