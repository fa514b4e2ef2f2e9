// timeapi.h needs windows.h first.
// clang-format off
#include <windows.h>
#include <timeapi.h>
// clang-format on

#include "platform/Tick.h"

uint32_t MonotonicTickMs() {
    // The low 32 bits of the 64-bit count wrap after 49.7 days, as the
    // system's own 32-bit tick does.
    return static_cast<uint32_t>(GetTickCount64());
}

void SleepMs(uint32_t ms) { ::Sleep(ms); }

uint32_t RequestTimerResolution() {
    // The 10 ms polling sleeps need a finer timer than Windows' default
    // 15.6 ms; the request lasts as long as the process.
    TIMECAPS caps{};
    if (timeGetDevCaps(&caps, sizeof caps) != MMSYSERR_NOERROR) return 0;
    const UINT period = caps.wPeriodMin > 1 ? caps.wPeriodMin : 1;
    return timeBeginPeriod(period) == TIMERR_NOERROR ? period : 0;
}
