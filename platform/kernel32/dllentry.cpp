// Module entry points: found among the module's own exports, called by the
// loader under its lock.
#include "modules_internal.h"

#include "win/dllentry.h"
#include "win/kernel32.h"

#include <dlfcn.h>
#include <link.h>

std::recursive_mutex& standin_loaderLock() {
    static auto* m = new std::recursive_mutex; // may outlive statics
    return *m;
}

PFN_DLL_ENTRY standin_dllEntry(void* dlHandle) {
    void* sym = ::dlsym(dlHandle, QOVA_DLL_ENTRY_SYMBOL);
    if (!sym) return nullptr;
    // Only the module's own definition counts, not one of a library it uses.
    link_map* own = nullptr;
    link_map* owner = nullptr;
    Dl_info info;
    if (::dlinfo(dlHandle, RTLD_DI_LINKMAP, &own) != 0 ||
        !::dladdr1(sym, &info, (void**)&owner, RTLD_DL_LINKMAP) || owner != own)
        return nullptr;
    return *static_cast<const PFN_DLL_ENTRY*>(sym);
}

QOVA_API BOOL DisableThreadLibraryCalls(HMODULE module) {
    // A module is loaded when its own file name can be told.
    WCHAR name[2];
    if (!module || (GetModuleFileNameW(module, name, 2) == 0 &&
                    GetLastError() == ERROR_MOD_NOT_FOUND)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
