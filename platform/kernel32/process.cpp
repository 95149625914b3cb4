// Process and machine identity: the current-process pseudo-handle, the
// computer name, which tests can set, and the operating-system version.
#include "standin/kernel32.h"
#include "win/kernel32.h"

#include <standin/kernel32_version.h>

#include <cstring>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {
std::mutex g_lock;
bool g_nameSet = false;
std::u16string g_name;

struct Version {
    DWORD platformId = VER_PLATFORM_WIN32_NT;
    DWORD major = 5;
    DWORD minor = 1;
    DWORD build = 2600;
    bool unreadable = false;
};
Version g_version;

std::u16string hostComputerName() {
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || !host[0]) std::strcpy(host, "QOVA");
    // A NetBIOS name: up to the first dot, upper case, at most 15 characters.
    std::u16string out;
    for (const char* p = host; *p && *p != '.' && out.size() < MAX_COMPUTERNAME_LENGTH; ++p) {
        char c = *p;
        if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
        out.push_back((char16_t)(unsigned char)c);
    }
    return out;
}
} // namespace

QOVA_API HANDLE GetCurrentProcess(void) {
    return (HANDLE)(intptr_t)-1;
}

QOVA_API void Standin_SetComputerName(const WCHAR* name) {
    std::lock_guard<std::mutex> g(g_lock);
    g_nameSet = name != nullptr;
    g_name = name ? std::u16string(name) : std::u16string();
}

QOVA_API BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size) {
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::u16string name;
    {
        std::lock_guard<std::mutex> g(g_lock);
        name = g_nameSet ? g_name : hostComputerName();
    }
    DWORD need = (DWORD)name.size() + 1;
    if (!buffer || *size < need) {
        *size = need;
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    std::memcpy(buffer, name.c_str(), need * sizeof(WCHAR));
    *size = need - 1;
    return TRUE;
}

QOVA_API BOOL GetVersionExW(LPOSVERSIONINFOW info) {
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    Version v;
    {
        std::lock_guard<std::mutex> g(g_lock);
        v = g_version;
    }
    if (v.unreadable) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::memset(reinterpret_cast<BYTE*>(info) + sizeof(DWORD), 0, sizeof(*info) - sizeof(DWORD));
    info->dwMajorVersion = v.major;
    info->dwMinorVersion = v.minor;
    info->dwBuildNumber = v.build;
    info->dwPlatformId = v.platformId;
    return TRUE;
}

QOVA_API void Standin_SetVersion(DWORD platformId, DWORD major, DWORD minor, DWORD build) {
    std::lock_guard<std::mutex> g(g_lock);
    g_version.platformId = platformId;
    g_version.major = major;
    g_version.minor = minor;
    g_version.build = build;
}

QOVA_API void Standin_SetVersionUnreadable(BOOL unreadable) {
    std::lock_guard<std::mutex> g(g_lock);
    g_version.unreadable = unreadable != FALSE;
}

QOVA_API void Standin_ResetVersion(void) {
    std::lock_guard<std::mutex> g(g_lock);
    g_version = Version{};
}
