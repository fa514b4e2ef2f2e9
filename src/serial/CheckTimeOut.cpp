#include "serial/CheckTimeOut.h"

#include "platform/Tick.h"

namespace {
std::function<uint32_t()>& TickSource() {
    static std::function<uint32_t()> source;
    return source;
}
uint32_t Now() { return TickSource() ? TickSource()() : MonotonicTickMs(); }
uint32_t g_start = 0;
}  // namespace

void SetTickSource(std::function<uint32_t()> tick) { TickSource() = std::move(tick); }

int CheckTimeOut(int mode, uint32_t ms) {
    switch (mode) {
        case 0:
            g_start = Now();
            return 1;
        case 1:
            return static_cast<uint32_t>(Now() - g_start) >= ms ? 1 : 0;
        default:
            return 0;
    }
}
