// Modules over dlopen. Every module handed out is registered with its
// reference count, so that a stale or foreign HMODULE is refused instead of
// being passed to the dynamic loader.
#include "paths_internal.h"

#include "win/kernel32.h"

#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unordered_map>

namespace {

std::mutex g_moduleLock;
std::unordered_map<void*, long>& modules() {
    static auto* m = new std::unordered_map<void*, long>; // may outlive statics
    return *m;
}

bool hasDirectory(const std::string& p) {
    return p.find_first_of("\\/:") != std::string::npos;
}

// Windows reports a missing file, a missing dependency and a missing import
// differently; the dynamic loader only says why in its message.
DWORD loadError(const char* why) {
    if (why && std::strstr(why, "cannot open shared object file")) return ERROR_MOD_NOT_FOUND;
    if (why && std::strstr(why, "undefined symbol")) return ERROR_PROC_NOT_FOUND;
    return ERROR_BAD_EXE_FORMAT;
}

HMODULE loadHostPath(const std::string& winOrHost) {
    // A bare name is looked up in the system directory only: never on the
    // host's library path, where it could find something else.
    std::string host = hasDirectory(winOrHost)
                           ? standin_mapPath(winOrHost)
                           : standin_mapPath("C:\\WINDOWS\\system32\\" + winOrHost);
    struct stat st;
    if (::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // Resolve everything now, as Windows binds a module's imports at load.
    void* h = ::dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        SetLastError(loadError(::dlerror()));
        return nullptr;
    }
    std::lock_guard<std::mutex> g(g_moduleLock);
    ++modules()[h];
    return (HMODULE)h;
}

bool isRegistered(HMODULE module) {
    std::lock_guard<std::mutex> g(g_moduleLock);
    return module && modules().count(module) != 0;
}

} // namespace

QOVA_API HMODULE LoadLibraryW(LPCWSTR path) {
    if (!path || !*path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return loadHostPath(standin_narrow(path));
}

QOVA_API HMODULE LoadLibraryA(LPCSTR path) {
    if (!path || !*path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // ANSI paths are in the system code page, host paths in UTF-8.
    int n = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    if (n <= 0) {
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }
    std::u16string wide((size_t)n, u'\0');
    MultiByteToWideChar(CP_ACP, 0, path, -1, wide.data(), n);
    return LoadLibraryW(wide.c_str());
}

QOVA_API FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
    if (!isRegistered(module)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // A value below 64K is an ordinal; shared libraries export by name only.
    if ((uintptr_t)name <= 0xFFFF) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    ::dlerror();
    void* sym = ::dlsym(module, name);
    if (!sym) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(sym);
}

QOVA_API BOOL FreeLibrary(HMODULE module) {
    {
        std::lock_guard<std::mutex> g(g_moduleLock);
        auto it = module ? modules().find(module) : modules().end();
        if (it == modules().end()) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return FALSE;
        }
        if (--it->second == 0) modules().erase(it);
    }
    // One dlclose for each dlopen: the dynamic loader keeps its own count.
    ::dlclose(module);
    return TRUE;
}
