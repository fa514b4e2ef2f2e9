#pragma once

#include <QStringList>
#include <array>
#include <cstdint>

// Addresses and device code that follow from the microcontroller settings.
struct CpuInfo {
    std::array<char, 4> DeviceCode{};  // 4 ASCII bytes sent by the device selection
    uint32_t UserAreaStart = 0;
    uint32_t UserAreaEnd = 0;  // always 0xFFFFFFFF
    uint32_t CrcAreaEnd = 0;   // always 0xFFFFBFFF: the top 16 KiB are not checked
};

inline constexpr uint32_t kUserAreaEnd = 0xFFFFFFFFu;
inline constexpr uint32_t kCrcAreaEnd = 0xFFFFBFFFu;

// The ROM size list of the configuration dialog, indexed by fROMSize.
QStringList RomSizeList();

// Device code and user area of a microcontroller type and ROM size index.
// ROM size indexes without an entry of their own (4K..24K, 192K, 320K and
// anything outside the list) give the 64K area.
CpuInfo CpuInfoFor(int32_t cpuType, int32_t romSizeIndex);
