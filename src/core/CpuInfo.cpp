/*
 * Derives the device code and the address bounds from the two microcontroller settings by table
 * lookup. Unknown values are not reported: each lookup starts from a default that a matching row
 * replaces.
 */
#include "core/CpuInfo.h"

#include "core/OptionData.h"

namespace {

struct RomSizeRow {
    int32_t index;
    uint32_t userAreaStart;
};

// The index is the position in RomSizeList: 5 is "32K", and 0xFFFF8000 up to 0xFFFFFFFF is 0x8000
// bytes.
constexpr RomSizeRow kRomSizes[] = {
    {5, 0xFFFF8000u},  {6, 0xFFFF4000u},  {7, 0xFFFF0000u},  {8, 0xFFFE8000u},
    {9, 0xFFFE0000u},  {11, 0xFFFC0000u}, {13, 0xFFFA0000u}, {14, 0xFFF80000u},
    {15, 0xFFF40000u}, {16, 0xFFF00000u}, {17, 0xFFE80000u}, {18, 0xFFE00000u},
};
constexpr uint32_t kDefaultUserAreaStart = 0xFFFF0000u;  // as 64K

struct DeviceRow {
    int32_t cpuType;
    char code[5];
};

constexpr DeviceRow kDevices[] = {
    {kCpuRX231, "8a02"},
    {kCpuRX630, "7505"},
    {kCpuRX63T, "7n05"},
};

}  // namespace

// The order is fixed, since fROMSize and kRomSizes refer to entries by position.
QStringList RomSizeList() {
    return {"4K",   "8K",   "12K",  "16K",  "24K",  "32K",  "48K", "64K",  "96K", "128K",
            "192K", "256K", "320K", "384K", "512K", "768K", "1M",  "1.5M", "2M"};
}

CpuInfo CpuInfoFor(int32_t cpuType, int32_t romSizeIndex) {
    CpuInfo info;
    info.CrcAreaEnd = kCrcAreaEnd;
    info.UserAreaEnd = kUserAreaEnd;
    // fCPUType takes only the three values of the table; the configuration
    // dialog maps its list to them. Anything else keeps the RX231 code.
    const DeviceRow* device = &kDevices[0];
    for (const auto& row : kDevices) {
        if (row.cpuType == cpuType) device = &row;
    }
    // Copies the four characters and leaves out the terminator that code[5] has room for.
    for (size_t i = 0; i < info.DeviceCode.size(); ++i) info.DeviceCode[i] = device->code[i];
    info.UserAreaStart = kDefaultUserAreaStart;
    for (const auto& row : kRomSizes) {
        if (row.index == romSizeIndex) info.UserAreaStart = row.userAreaStart;
    }
    return info;
}
