#include "common/jbw_loader.h"

#include "common/cmn_wc2mb.h"

#include "win/advapi32.h"
#include "win/kernel32.h"

#include <cstddef>
#include <cstring>
#include <mutex>

namespace {

// Every piece of loader state below is guarded by g_lock. The client itself
// is called outside it; an open session holds a reference on the library,
// so the bound entry points stay valid for its calls.
std::recursive_mutex g_lock;
HMODULE g_hJbwApi = nullptr;
JbwApiTable g_api = {};
long g_instances = 0;
char g_szJbwApiFileName[JBW_API_PATH_BYTES] = {};
char g_szJobwatchFileName[JBW_MONITOR_PATH_BYTES] = {};

struct EntryPoint {
    const char* name;
    size_t slot;
    bool required;
};

#define JBW_ENTRY(name, required)                                                                  \
    { #name, offsetof(JbwApiTable, name), required }
// Binding order: the required ones first; the first one missing ends it.
const EntryPoint kEntryPoints[] = {
    JBW_ENTRY(JbwSetGroupStyle, true),
    JBW_ENTRY(JbwCreateJobId, true),
    JBW_ENTRY(JbwSetJobId, true),
    JBW_ENTRY(JbwUnInitializeJobwatch, true),
    JBW_ENTRY(JbwInitializeJobwatch, true),
    JBW_ENTRY(JbwSetDestinationCount, true),
    JBW_ENTRY(JbwSetPortName, true),
    JBW_ENTRY(JbwSetFriendlyName, true),
    JBW_ENTRY(JbwSetParamStyle, true),
    JBW_ENTRY(JbwCreateClientId, true),
    JBW_ENTRY(JbwExecJobwatch, true),
    JBW_ENTRY(JbwExecJobwatchPreferences, true),
    JBW_ENTRY(JbwSetJobDestinations, true),
    JBW_ENTRY(JbwSetJbwData, true),
    JBW_ENTRY(JbwExecJobwatchWithStatus, false),
    JBW_ENTRY(JbwExecJobwatchPreferencesWithStatus, false),
    JBW_ENTRY(JbwSetJbwDataEx, false),
};
#undef JBW_ENTRY
static_assert(sizeof kEntryPoints / sizeof kEntryPoints[0] == 17, "every client entry point");

void setSlot(JbwApiTable& t, size_t slot, FARPROC p) {
    std::memcpy(reinterpret_cast<BYTE*>(&t) + slot, &p, sizeof p);
}

void clearEntryPoints() {
    g_api = JbwApiTable{};
}

void setStatus(JBW_ERROR_CODE* status, JBW_ERROR_CODE v) {
    if (status) *status = v;
}

// A REG_SZ value into `buf` (room for `chars` characters), terminated.
// Empty, missing, of another type or too long: FALSE.
bool readString(HKEY key, LPCWSTR name, WCHAR* buf, DWORD chars) {
    DWORD type = 0;
    DWORD bytes = (chars - 1) * sizeof(WCHAR);
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &bytes) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    buf[bytes / sizeof(WCHAR)] = 0;
    return buf[0] != 0;
}

// A drive path ("C:\..."), or on the stand-in a host path ("/..."). Never a
// bare or relative name, which the loader would search for.
bool isAbsolute(const WCHAR* p) {
    const bool letter = (p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z');
    if (letter && p[1] == ':' && (p[2] == '\\' || p[2] == '/')) return true;
    return p[0] == '/' && p[1] != '/';
}

bool isFile(const WCHAR* p) {
    DWORD a = GetFileAttributesW(p);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// The ANSI form into a buffer of `bytes`, only when it fits whole.
bool toAnsi(const WCHAR* text, char* out, int bytes) {
    int need = copyWideCharStr2MultiByteStr(0, text, nullptr, 0);
    if (need <= 0 || need + 1 > bytes) return false;
    return copyWideCharStr2MultiByteStr(0, text, out, bytes) == need;
}

// Drops one session's hold on the library.
void releaseOne(HMODULE module) {
    if (module) FreeLibrary(module);
    if (g_instances > 0) --g_instances;
    if (g_instances == 0) {
        clearEntryPoints();
        g_hJbwApi = nullptr;
    }
}

} // namespace

void LogMessage(const char*) {}

int GetOsVersion(void) {
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExW(&info)) return 0;
    if (info.dwPlatformId == VER_PLATFORM_WIN32_NT) return 3;
    if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) return 2;
    return 0;
}

BOOL VerifyJobwatchIni(void) {
    return FALSE;
}

BOOL VerifyJobwatchRegistry(void) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    g_szJbwApiFileName[0] = 0;
    g_szJobwatchFileName[0] = 0;
    // Reading is all the test needs; asking for more would fail it for every
    // user who may not write to the machine's keys.
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, JBW_REGISTRY_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        LogMessage("document monitor: registry key missing");
        return FALSE;
    }
    WCHAR monitor[MAX_PATH + 1];
    WCHAR api[JBW_API_PATH_BYTES + 1];
    bool ok = readString(key, nullptr, monitor, MAX_PATH + 1) && isFile(monitor) &&
              toAnsi(monitor, g_szJobwatchFileName, JBW_MONITOR_PATH_BYTES) &&
              readString(key, JBW_REGISTRY_API_VALUE, api, JBW_API_PATH_BYTES + 1) &&
              isAbsolute(api) && toAnsi(api, g_szJbwApiFileName, JBW_API_PATH_BYTES);
    RegCloseKey(key);
    if (!ok) {
        g_szJbwApiFileName[0] = 0;
        g_szJobwatchFileName[0] = 0;
        LogMessage("document monitor: not registered");
    }
    return ok ? TRUE : FALSE;
}

int JobwatchInstalled(int osVersion) {
    switch (osVersion) {
    case 2:
    case 3:
        return VerifyJobwatchRegistry() ? 2 : 0;
    case 1:
        return VerifyJobwatchIni() ? 1 : 0;
    default:
        return 0;
    }
}

void UnloadJbwApi(HMODULE handle) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    if (handle) FreeLibrary(handle);
    clearEntryPoints();
    if (handle == g_hJbwApi) g_hJbwApi = nullptr;
}

HMODULE LoadJbwApi(int, JBW_ERROR_CODE* status) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    if (!g_szJbwApiFileName[0]) {
        setStatus(status, JBW_ERROR_NOT_INSTALLED);
        return nullptr;
    }
    HMODULE module = LoadLibraryA(g_szJbwApiFileName);
    if (!module) {
        LogMessage("document monitor: library does not load");
        setStatus(status, JBW_ERROR_LOAD_FAILED);
        return nullptr;
    }
    if (g_instances > 0 && g_hJbwApi) {
        // Open sessions call through the entry points bound now; another
        // library (the registry changed meanwhile) must wait until they end.
        if (module != g_hJbwApi) {
            FreeLibrary(module);
            setStatus(status, JBW_ERROR_LOAD_FAILED);
            return nullptr;
        }
        setStatus(status, JBW_OK);
        return module;
    }
    JbwApiTable t = {};
    for (const EntryPoint& e : kEntryPoints) {
        FARPROC p = GetProcAddress(module, e.name);
        if (!p && e.required) {
            LogMessage("document monitor: entry point missing");
            UnloadJbwApi(module);
            setStatus(status, JBW_ERROR_ENTRY_MISSING);
            return nullptr;
        }
        setSlot(t, e.slot, p);
    }
    t.bBD40Client = t.JbwSetJbwDataEx != nullptr;
    g_api = t;
    g_hJbwApi = module;
    setStatus(status, JBW_OK);
    return module;
}

HBDJW InitializeJobwatch(int param) {
    HMODULE module = nullptr;
    PFN_JbwInitializeJobwatch init = nullptr;
    {
        std::lock_guard<std::recursive_mutex> g(g_lock);
        int os = GetOsVersion();
        if (os == 0) return nullptr;
        if (JobwatchInstalled(os) == 0) return nullptr;
        module = LoadJbwApi(param, nullptr);
        if (!module) return nullptr;
        ++g_instances;
        init = g_api.JbwInitializeJobwatch;
    }
    HBDJW session = init(param);
    if (!session) {
        // The client did not start: give back what this attempt took.
        std::lock_guard<std::recursive_mutex> g(g_lock);
        releaseOne(module);
    }
    return session;
}

BOOL UnInitializeJobwatch(HBDJW session) {
    HMODULE module = nullptr;
    PFN_JbwUnInitializeJobwatch uninit = nullptr;
    {
        std::lock_guard<std::recursive_mutex> g(g_lock);
        uninit = g_api.JbwUnInitializeJobwatch;
        module = g_hJbwApi;
        if (!uninit || g_instances == 0) return 0;
    }
    BOOL rc = uninit(session);
    std::lock_guard<std::recursive_mutex> g(g_lock);
    releaseOne(module);
    return rc;
}

BOOL GetJbwApiTable(JbwApiTable* out) {
    if (!out) return FALSE;
    std::lock_guard<std::recursive_mutex> g(g_lock);
    *out = g_api;
    return g_api.JbwInitializeJobwatch != nullptr;
}

BOOL bdjw_IsValid(void) {
    HBDJW session = InitializeJobwatch(0);
    if (!session) return 0;
    return UnInitializeJobwatch(session);
}
