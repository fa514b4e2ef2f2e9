#pragma once

#include <cstddef>

// Keeping the access codes where they belong: in their frames, not in a core
// file or in memory handed back to the allocator.

// Overwrites the bytes with zeros in a way the compiler may not leave out
// (the buffer is about to die, which would let it drop a plain memset).
void WipeSecret(void* data, size_t size);

// From the first access code read on, the process makes no core file and
// its memory cannot be read through /proc by other processes of the user:
// not dumpable, and a core file limit of 0. A process holds its codes until
// it ends, so this is never undone.
void KeepSecretsOutOfCoreDumps();
