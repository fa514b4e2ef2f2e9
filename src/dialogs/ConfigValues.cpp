#include "dialogs/ConfigValues.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "core/OptionData.h"

namespace {

struct CpuListRow {
    int item;
    int32_t cpuType;
};

// The CPU list of the dialog; RX231 is the default type for anything else.
constexpr CpuListRow kCpuList[] = {{0, kCpuRX630}, {1, kCpuRX63T}, {2, kCpuRX231}};
constexpr int32_t kDefaultCpuType = kCpuRX231;
constexpr int kDefaultCpuItem = 2;

constexpr long double kRatioModulus = 256;

}  // namespace

int CpuListItemOf(int32_t cpuType) {
    for (const auto& row : kCpuList) {
        if (row.cpuType == cpuType) return row.item;
    }
    return kDefaultCpuItem;
}

int32_t CpuTypeOfListItem(int item) {
    for (const auto& row : kCpuList) {
        if (row.item == item) return row.cpuType;
    }
    return kDefaultCpuType;
}

uint8_t RatioOf(long double value) {
    if (!std::isfinite(value)) return 0;
    // fmodl is exact, so this is the low 8 bits of the integer's two's
    // complement however large it is.
    long double low = std::fmod(std::trunc(value), kRatioModulus);
    if (low < 0) low += kRatioModulus;
    return static_cast<uint8_t>(low);
}

int32_t TruncatedInt32(long double value) {
    if (std::isnan(value)) return 0;
    constexpr auto kMin = static_cast<long double>(std::numeric_limits<int32_t>::min());
    constexpr auto kMax = static_cast<long double>(std::numeric_limits<int32_t>::max());
    if (value <= kMin) return std::numeric_limits<int32_t>::min();
    if (value >= kMax) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

float SingleOf(long double value) {
    if (std::isnan(value)) return 0;
    if (value >= FLT_MAX) return FLT_MAX;
    if (value <= -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(value);
}
