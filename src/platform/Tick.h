#pragma once

#include <cstdint>

// The system's millisecond tick: 32 bits, wraps to 0 after about 49.7 days.
uint32_t MonotonicTickMs();

// Sleep on the calling thread.
void SleepMs(uint32_t ms);

// The finest timer resolution the machine grants, in ms. Linux timers are
// already fine enough for 10 ms polling sleeps: nothing to request.
uint32_t RequestTimerResolution();
