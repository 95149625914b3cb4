// Modules over dlopen. Every module handed out is registered with its
// reference count, so that a stale or foreign HMODULE is refused instead of
// being passed to the dynamic loader.
#include "modules_internal.h"
#include "paths_internal.h"

#include "win/dllentry.h"
#include "win/kernel32.h"

#include "standin/kernel32.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace {

struct Loaded {
    long refs = 0;
    // The file as first loaded; the dynamic loader names a file that was
    // already in the process by its earlier path, Windows by the one loaded.
    std::string hostPath;
};

std::mutex g_moduleLock;
std::unordered_map<void*, Loaded>& modules() {
    static auto* m = new std::unordered_map<void*, Loaded>; // may outlive statics
    return *m;
}

// Absolute, with the directory resolved but not the file itself, so a module
// reached through a link in the system root keeps the name it was loaded by.
std::string absoluteFile(const std::string& file) {
    size_t slash = file.rfind('/');
    std::string dir = slash == std::string::npos ? "." : file.substr(0, slash);
    std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
    char real[PATH_MAX];
    if (!::realpath(dir.empty() ? "/" : dir.c_str(), real)) return {};
    std::string out = real;
    if (out.back() != '/') out += '/';
    return out + base;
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
    bool first = false;
    {
        std::lock_guard<std::mutex> g(g_moduleLock);
        Loaded& m = modules()[h];
        first = m.refs++ == 0;
        if (first) m.hostPath = absoluteFile(host);
    }
    // A module's entry point sees its first load, registered already so that
    // it can ask for its own name, strings and exports.
    PFN_DLL_ENTRY entry = first ? standin_dllEntry(h) : nullptr;
    if (entry && !entry((HMODULE)h, DLL_PROCESS_ATTACH, nullptr)) {
        entry((HMODULE)h, DLL_PROCESS_DETACH, nullptr);
        {
            std::lock_guard<std::mutex> g(g_moduleLock);
            modules().erase(h);
        }
        ::dlclose(h);
        SetLastError(ERROR_DLL_INIT_FAILED);
        return nullptr;
    }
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
    std::lock_guard<std::recursive_mutex> loader(standin_loaderLock());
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
    // dlsym also searches the libraries a module depends on; Windows finds
    // only the module's own exports, and a feature must not switch on because
    // a dependency happens to export the same name.
    link_map* own = nullptr;
    link_map* owner = nullptr;
    Dl_info info;
    if (!sym || ::dlinfo(module, RTLD_DI_LINKMAP, &own) != 0 ||
        !::dladdr1(sym, &info, (void**)&owner, RTLD_DL_LINKMAP) || owner != own) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(sym);
}

QOVA_API BOOL FreeLibrary(HMODULE module) {
    std::lock_guard<std::recursive_mutex> loader(standin_loaderLock());
    bool last = false;
    {
        std::lock_guard<std::mutex> g(g_moduleLock);
        auto it = module ? modules().find(module) : modules().end();
        if (it == modules().end()) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return FALSE;
        }
        last = it->second.refs == 1;
    }
    // The entry point says goodbye while the module is still registered.
    if (last)
        if (PFN_DLL_ENTRY entry = standin_dllEntry(module))
            entry(module, DLL_PROCESS_DETACH, nullptr);
    {
        std::lock_guard<std::mutex> g(g_moduleLock);
        auto it = modules().find(module);
        if (it != modules().end() && --it->second.refs == 0) modules().erase(it);
    }
    // One dlclose for each dlopen: the dynamic loader keeps its own count.
    ::dlclose(module);
    return TRUE;
}

namespace {

std::string moduleHostPath(HMODULE module) {
    if (module) {
        std::lock_guard<std::mutex> g(g_moduleLock);
        auto it = modules().find(module);
        return it == modules().end() ? std::string() : it->second.hostPath;
    }
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, (size_t)n) : std::string();
}

std::string windowsPathOf(const std::string& host) {
    char real[PATH_MAX];
    std::string win;
    if (::realpath(Standin_GetSystemRoot(), real)) {
        std::string root = real;
        if (root.back() != '/') root += '/';
        if (host.compare(0, root.size(), root) == 0) {
            std::string rest = host.substr(root.size());
            // Other drives live in the root as drive_<letter>.
            if (rest.size() > 7 && rest.compare(0, 6, "drive_") == 0 && rest[7] == '/' &&
                rest[6] >= 'a' && rest[6] <= 'z')
                win = std::string(1, (char)(rest[6] - 'a' + 'A')) + ":\\" + rest.substr(8);
            else
                win = "C:\\WINDOWS\\" + rest;
        }
    }
    if (win.empty()) win = host;
    for (char& c : win)
        if (c == '/') c = '\\';
    return win;
}

} // namespace

QOVA_API DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
    std::string host = moduleHostPath(module);
    if (host.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    std::string win = windowsPathOf(host);
    int n = MultiByteToWideChar(CP_UTF8, 0, win.data(), (int)win.size(), nullptr, 0);
    if (n <= 0) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    std::u16string wide((size_t)n, u'\0');
    MultiByteToWideChar(CP_UTF8, 0, win.data(), (int)win.size(), wide.data(), n);
    if (!buffer && size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Too small: as much as fits, terminated, and the size itself as result.
    if (wide.size() >= size) {
        if (size) {
            std::memcpy(buffer, wide.data(), (size - 1) * sizeof(WCHAR));
            buffer[size - 1] = u'\0';
        }
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(buffer, wide.data(), wide.size() * sizeof(WCHAR));
    buffer[wide.size()] = u'\0';
    return (DWORD)wide.size();
}
