#include "serial/StandardRates.h"

namespace {
constexpr int32_t kDefaultRate = 9600;
}

int32_t StandardRateOf(int32_t bps) {
    for (int32_t rate : kStandardRates) {
        if (rate == bps) return rate;
    }
    return kDefaultRate;
}
