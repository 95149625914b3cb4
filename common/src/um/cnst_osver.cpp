// The platform code of the running system, for the rules that differ
// between the two families.
#include "common/cnst_engine.h"

#include "win/kernel32.h"

WORD osVer_GetOS(WORD* code) {
    if (!code) return 1;
    *code = 0;
    OSVERSIONINFOW v{};
    v.dwOSVersionInfoSize = sizeof v;
    if (!GetVersionExW(&v)) return 1;
    switch (v.dwPlatformId) {
    case VER_PLATFORM_WIN32_WINDOWS:
        if (v.dwMinorVersion == 0)
            *code = OSVER_WIN95;
        else if ((v.dwMinorVersion >= 10 && v.dwMinorVersion <= 19) || v.dwMinorVersion == 90)
            *code = OSVER_WIN98_ME; // 98 reports 4.10, Me 4.90
        else
            *code = OSVER_WIN9X_OTHER;
        return 0;
    case VER_PLATFORM_WIN32_NT:
        *code = v.dwMajorVersion == 4   ? OSVER_NT4
                : v.dwMajorVersion == 5 ? OSVER_NT5
                                        : OSVER_NT_OTHER;
        return 0;
    default:
        return 1;
    }
}
