// The last error is per thread, as on Windows.
#include "win/kernel32.h"

namespace {
thread_local DWORD t_lastError = 0;
}

QOVA_API DWORD GetLastError(void) {
    return t_lastError;
}
QOVA_API void SetLastError(DWORD code) {
    t_lastError = code;
}
