#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sim/DeviceProfile.h"

namespace nvqsim {

enum class FlashArea { User, UserBoot, Data };

// The microcontroller's flash: user area, user boot area (where the device
// has one) and data area, each erased to 0xFF, with a lock bit per user area
// block. Like real flash it programs only erased bytes.
class FlashMemory {
  public:
    enum class Outcome { Done, AddressError, NotErased, Locked };

    explicit FlashMemory(const DeviceProfile& profile);

    bool hasArea(FlashArea area) const;
    // The area that holds [address, address + length), if one holds all of it.
    std::optional<FlashArea> areaOf(std::uint32_t address, std::uint64_t length) const;
    std::span<const std::uint8_t> bytes(FlashArea area) const;
    std::uint32_t start(FlashArea area) const;

    // Copies [address, address + length) out; empty when no area holds it.
    std::vector<std::uint8_t> read(std::uint32_t address, std::uint64_t length) const;

    // Programs one unit at an address of the given area.
    Outcome program(FlashArea area, std::uint32_t address, std::span<const std::uint8_t> unit);
    // Erases a user area block. Erasing with lock-bit protection disabled
    // also clears the block's lock bit.
    Outcome erase(const FlashBlock& block);
    bool isBlank(FlashArea area) const;
    std::uint32_t byteTotal(FlashArea area) const;

    // Writes bytes as they are (power-on contents), whatever was there.
    void load(std::uint32_t address, std::span<const std::uint8_t> data);

    bool locked(const FlashBlock& block) const;
    void lock(const FlashBlock& block);
    bool lockProtection() const { return lockProtection_; }

    // Whether the user area holds a whole firmware: false from the first
    // erasure or programming of the user area until a programming session
    // of it was closed (the 0xFFFFFFFF frame). A half-erased or half-written
    // firmware does not start at power-on.
    bool userFirmwareComplete() const { return userComplete_; }
    void closeUserProgramming() { userComplete_ = true; }
    void setLockProtection(bool on) { lockProtection_ = on; }

  private:
    struct Region {
        AddressRange range;
        std::vector<std::uint8_t> bytes;
    };
    Region* region(FlashArea area);
    const Region* region(FlashArea area) const;
    std::size_t blockIndex(const FlashBlock& block) const;

    DeviceProfile profile_;
    bool userComplete_ = true;
    Region user_;
    std::optional<Region> userBoot_;
    Region data_;
    std::vector<bool> locked_;
    bool lockProtection_ = true;
};

inline constexpr std::uint8_t kErasedByte = 0xFF;

}  // namespace nvqsim
