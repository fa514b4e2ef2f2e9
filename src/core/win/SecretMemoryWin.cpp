#include <windows.h>

#include "core/SecretMemory.h"

void WipeSecret(void* data, size_t size) {
    if (data != nullptr && size > 0) SecureZeroMemory(data, size);
}

// Windows writes no core file of a process that crashes; a crash dump
// (Windows Error Reporting's LocalDumps) is made only where an
// administrator set it up for every program. Other processes of the user
// can read this one's memory whatever it does, as on Linux without
// PR_SET_DUMPABLE: nothing is there to switch off.
void KeepSecretsOutOfCoreDumps() {}
