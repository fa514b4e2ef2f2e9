#include "sim/DeviceProfile.h"

#include <algorithm>

namespace nvqsim {

namespace {

using std::chrono::microseconds;

constexpr std::uint32_t kKiB = 1024;

// The RX231's user area: 256 KiB in 2 KiB blocks, numbered from the top.
constexpr AddressRange kRx231UserArea{0xFFFC0000u, 0xFFFFFFFFu};
constexpr std::uint32_t kRx231BlockSize = 2 * kKiB;
constexpr AddressRange kRx231DataArea{0x00100000u, 0x00101FFFu};
// The RX231 boot program runs on its internal oscillator.
constexpr std::uint32_t kRx231PeripheralClockHz = 32000000;

// The RX63x user area of 512 KiB: eight 4 KiB blocks at the top (EB00 at
// 0xFFFFF000 down to EB07), then 16 KiB blocks (EB08 at 0xFFFF4000 down to
// EB37 at 0xFFF80000). Blocks 0 to 3 are the top 16 KiB.
constexpr AddressRange kRx63xUserArea{0xFFF80000u, 0xFFFFFFFFu};
constexpr int kRx63xSmallBlocks = 8;
constexpr std::uint32_t kRx63xSmallBlockSize = 4 * kKiB;
constexpr std::uint32_t kRx63xLargeBlockSize = 16 * kKiB;
constexpr std::uint32_t kRx63xSmallestFlash = 384 * kKiB;
constexpr AddressRange kRx63xUserBootArea{0xFF7FC000u, 0xFF7FFFFFu};
constexpr AddressRange kRx63xDataArea{0x00100000u, 0x00107FFFu};

std::vector<FlashBlock> blocksFromTop(const AddressRange& area, int smallCount,
                                      std::uint32_t smallSize, std::uint32_t largeSize) {
    std::vector<FlashBlock> blocks;
    std::uint64_t top = std::uint64_t{area.last} + 1;
    int number = 0;
    while (top > area.first) {
        const std::uint32_t size = number < smallCount ? smallSize : largeSize;
        top -= size;
        blocks.push_back({number++, static_cast<std::uint32_t>(top), size});
    }
    return blocks;
}

DeviceProfile rx231() {
    DeviceProfile p;
    p.flavour = Flavour::Rx231;
    p.deviceCode = "8a02";
    p.productName = "RX231";
    // The RX231 boot program acknowledges the device selection with 0x46 and
    // has no clock-mode step of its own.
    p.deviceSelectAck = 0x46;
    p.progEraseAck = 0x06;
    p.clockModeStep = false;
    p.erasesByAddress = true;
    p.hasLockBits = false;
    p.usesInputFrequency = false;
    p.clockModes = {0x00};
    p.ratios = {{1, 2, 4, 8}, {1, 2, 4, 8}};
    p.operatingFrequencies = {{100, 5400}, {100, 3200}};
    p.inputFrequency = {0, 0};
    p.fixedPeripheralClockHz = kRx231PeripheralClockHz;
    p.userArea = kRx231UserArea;
    p.dataArea = kRx231DataArea;
    p.userBlocks = blocksFromTop(kRx231UserArea, 0, kRx231BlockSize, kRx231BlockSize);
    p.eraseTimePerKiB = microseconds{6000};
    p.programTime = microseconds{2000};
    return p;
}

DeviceProfile rx63x(Flavour flavour) {
    DeviceProfile p;
    p.flavour = flavour;
    p.deviceCode = flavour == Flavour::Rx63T ? "7n05" : "7505";
    p.productName = flavour == Flavour::Rx63T ? "RX63T" : "RX630";
    p.deviceSelectAck = 0x06;
    p.progEraseAck = 0x26;
    p.clockModeStep = true;
    p.erasesByAddress = false;
    p.hasLockBits = true;
    p.usesInputFrequency = true;
    p.clockModes = {0x00};
    // Clock type 1 is the system clock, type 2 the peripheral clock that the
    // serial interface runs on.
    p.ratios = {{1, 2, 4, 8}, {1, 2, 4, 8}};
    p.operatingFrequencies = {{800, 10000}, {800, 5000}};
    p.inputFrequency = {800, 1400};
    p.userBootArea = kRx63xUserBootArea;
    p.userArea = kRx63xUserArea;
    p.dataArea = kRx63xDataArea;
    p.userBlocks = blocksFromTop(kRx63xUserArea, kRx63xSmallBlocks, kRx63xSmallBlockSize,
                                 kRx63xLargeBlockSize);
    p.eraseTimePerKiB = microseconds{5000};
    p.programTime = microseconds{2000};
    return p;
}

}  // namespace

DeviceProfile DeviceProfile::of(Flavour flavour, std::uint32_t romSize) {
    DeviceProfile p = flavour == Flavour::Rx231 ? rx231() : rx63x(flavour);
    p.crcRange = kCrcRange;
    p.romArea = p.userArea;
    if (romSize == 0) return p;
    // A device of another ROM size: its user area ends at 0xFFFFFFFF, the
    // same block layout from the top, and the CRC covers all of it below the
    // top 16 KiB. The smallest RX630 and RX63T have 384 KiB of flash (erase
    // blocks 0 to 29, all of which the tool erases): an R/W built for a
    // smaller ROM size uses only the top of it.
    const std::uint32_t flash =
        flavour == Flavour::Rx231 ? romSize : std::max(romSize, kRx63xSmallestFlash);
    p.userArea = {static_cast<std::uint32_t>(0x100000000ull - flash), 0xFFFFFFFFu};
    p.romArea = {static_cast<std::uint32_t>(0x100000000ull - romSize), 0xFFFFFFFFu};
    p.userBlocks = flavour == Flavour::Rx231
                       ? blocksFromTop(p.userArea, 0, kRx231BlockSize, kRx231BlockSize)
                       : blocksFromTop(p.userArea, kRx63xSmallBlocks, kRx63xSmallBlockSize,
                                       kRx63xLargeBlockSize);
    p.crcRange = {p.romArea.first, kCrcRange.last};
    return p;
}

const FlashBlock* DeviceProfile::blockByNumber(int number) const {
    for (const FlashBlock& b : userBlocks)
        if (b.number == number) return &b;
    return nullptr;
}

const FlashBlock* DeviceProfile::blockAt(std::uint32_t address) const {
    for (const FlashBlock& b : userBlocks)
        if (address >= b.start && address - b.start < b.size) return &b;
    return nullptr;
}

}  // namespace nvqsim
