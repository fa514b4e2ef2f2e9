#pragma once

#include <cstdint>
#include <functional>

// The one time-out clock of the program. Mode 0 remembers the current tick as
// the start and returns 1; mode 1 returns 1 when ms have passed since the
// start (modulo 2^32, so the tick may wrap); any other mode returns 0. There
// is one start time for everybody: waits never nest.
int CheckTimeOut(int mode, uint32_t ms);

// Replaces the tick source (tests wrap it at 2^32); an empty function
// restores the system tick.
void SetTickSource(std::function<uint32_t()> tick);
