#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include "core/SecretMemory.h"

void WipeSecret(void* data, size_t size) {
    if (data != nullptr && size > 0) ::explicit_bzero(data, size);
}

void KeepSecretsOutOfCoreDumps() {
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    rlimit limit{};
    if (::getrlimit(RLIMIT_CORE, &limit) == 0) {
        limit.rlim_cur = 0;
        ::setrlimit(RLIMIT_CORE, &limit);
    }
}
