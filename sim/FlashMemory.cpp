#include "sim/FlashMemory.h"

#include <algorithm>
#include <utility>

#include "sim/ByteSums.h"

namespace nvqsim {

namespace {
std::vector<std::uint8_t> erased(const AddressRange& range) {
    return std::vector<std::uint8_t>(static_cast<std::size_t>(range.size()), kErasedByte);
}
}  // namespace

FlashMemory::FlashMemory(const DeviceProfile& profile)
    : profile_(profile),
      user_{profile.userArea, erased(profile.userArea)},
      data_{profile.dataArea, erased(profile.dataArea)},
      locked_(profile.userBlocks.size(), false) {
    if (profile.userBootArea)
        userBoot_ = Region{*profile.userBootArea, erased(*profile.userBootArea)};
}

FlashMemory::Region* FlashMemory::region(FlashArea area) {
    return const_cast<Region*>(std::as_const(*this).region(area));
}

const FlashMemory::Region* FlashMemory::region(FlashArea area) const {
    switch (area) {
        case FlashArea::User:
            return &user_;
        case FlashArea::UserBoot:
            return userBoot_ ? &*userBoot_ : nullptr;
        case FlashArea::Data:
            return &data_;
    }
    return nullptr;
}

bool FlashMemory::hasArea(FlashArea area) const { return region(area) != nullptr; }

std::optional<FlashArea> FlashMemory::areaOf(std::uint32_t address, std::uint64_t length) const {
    for (const FlashArea area : {FlashArea::User, FlashArea::UserBoot, FlashArea::Data}) {
        const Region* r = region(area);
        if (r != nullptr && r->range.contains(address, length)) return area;
    }
    return std::nullopt;
}

std::span<const std::uint8_t> FlashMemory::bytes(FlashArea area) const {
    const Region* r = region(area);
    return r != nullptr ? std::span<const std::uint8_t>(r->bytes) : std::span<const std::uint8_t>{};
}

std::uint32_t FlashMemory::start(FlashArea area) const {
    const Region* r = region(area);
    return r != nullptr ? r->range.first : 0;
}

std::vector<std::uint8_t> FlashMemory::read(std::uint32_t address, std::uint64_t length) const {
    const std::optional<FlashArea> area = areaOf(address, length);
    if (!area) return {};
    const Region& r = *region(*area);
    const auto from = r.bytes.begin() + (address - r.range.first);
    return {from, from + static_cast<std::ptrdiff_t>(length)};
}

FlashMemory::Outcome FlashMemory::program(FlashArea area, std::uint32_t address,
                                          std::span<const std::uint8_t> unit) {
    Region* r = region(area);
    if (r == nullptr || !r->range.contains(address, unit.size())) return Outcome::AddressError;
    if (area == FlashArea::User && lockProtection_) {
        // A unit is never larger than a block, so it touches at most two.
        const auto last = static_cast<std::uint32_t>(address + unit.size() - 1);
        for (const std::uint32_t a : {address, last}) {
            const FlashBlock* block = profile_.blockAt(a);
            if (block != nullptr && locked(*block)) return Outcome::Locked;
        }
    }
    if (area == FlashArea::User) userComplete_ = false;
    const auto target = r->bytes.begin() + (address - r->range.first);
    if (!std::all_of(target, target + static_cast<std::ptrdiff_t>(unit.size()),
                     [](std::uint8_t b) { return b == kErasedByte; }))
        return Outcome::NotErased;
    std::copy(unit.begin(), unit.end(), target);
    return Outcome::Done;
}

FlashMemory::Outcome FlashMemory::erase(const FlashBlock& block) {
    if (!user_.range.contains(block.start, block.size)) return Outcome::AddressError;
    const std::size_t index = blockIndex(block);
    if (lockProtection_ && locked_[index]) return Outcome::Locked;
    const auto from = user_.bytes.begin() + (block.start - user_.range.first);
    std::fill(from, from + block.size, kErasedByte);
    userComplete_ = false;
    locked_[index] = false;
    return Outcome::Done;
}

bool FlashMemory::isBlank(FlashArea area) const {
    const std::span<const std::uint8_t> b = bytes(area);
    return std::all_of(b.begin(), b.end(), [](std::uint8_t x) { return x == kErasedByte; });
}

std::uint32_t FlashMemory::byteTotal(FlashArea area) const { return areaByteTotal(bytes(area)); }

void FlashMemory::load(std::uint32_t address, std::span<const std::uint8_t> data) {
    const std::optional<FlashArea> area = areaOf(address, data.size());
    if (!area) return;
    Region& r = *region(*area);
    std::copy(data.begin(), data.end(), r.bytes.begin() + (address - r.range.first));
}

std::size_t FlashMemory::blockIndex(const FlashBlock& block) const {
    for (std::size_t i = 0; i < profile_.userBlocks.size(); ++i)
        if (profile_.userBlocks[i].number == block.number) return i;
    return 0;
}

bool FlashMemory::locked(const FlashBlock& block) const { return locked_[blockIndex(block)]; }

void FlashMemory::lock(const FlashBlock& block) { locked_[blockIndex(block)] = true; }

}  // namespace nvqsim
