// Start-up and shut-down of qovaui: the resource library is found beside
// qovaui itself, under the file name that qovaui's own string table holds.
#include "ui_internal.h"

#include "ui/uires.h"

#include "win/kernel32.h"
#include "win/user32.h"

HINSTANCE ghInstance = nullptr;
BOOL bCheckedReg = FALSE;

namespace {

// The resource library: qovaui's directory and string IDS_RESOURCE_LIBRARY.
// Null when the path does not fit or the library cannot be loaded.
HINSTANCE loadResourceLibrary(HMODULE self) {
    WCHAR path[MAX_PATH + 1] = {};
    DWORD n = GetModuleFileNameW(self, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return nullptr;
    DWORD cut = 0;
    for (DWORD i = 0; i < n; ++i)
        if (path[i] == u'\\') cut = i + 1;
    WCHAR name[MAX_PATH + 1] = {};
    int len = LoadStringW(self, IDS_RESOURCE_LIBRARY, name, MAX_PATH);
    if (len <= 0 || cut + (DWORD)len >= MAX_PATH) return nullptr;
    for (int i = 0; i <= len; ++i)
        path[cut + i] = name[i];
    return LoadLibraryW(path);
}

} // namespace

// TODO(seam): the face-list file "Jvkprfnt.tmp" is not written yet; attach
// leaves the system directory as it is.
BOOL SetSystemTrueTypeFontList(UiData* scratch) {
    (void)scratch;
    return FALSE;
}

QOVA_API BOOL DllInitialize(HMODULE module, ULONG reason, void* reserved) {
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        // Attach runs once per load; a second call keeps the library it has.
        if (!ghInstance) ghInstance = loadResourceLibrary(module);
        // The face list takes a zero-filled UiData scratch block, which comes
        // with the session record; until then it is given none.
        SetSystemTrueTypeFontList(nullptr);
    } else if (reason == DLL_PROCESS_DETACH) {
        if (ghInstance) FreeLibrary(ghInstance);
        ghInstance = nullptr;
    }
    return TRUE;
}
