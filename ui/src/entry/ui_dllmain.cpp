// Start-up and shut-down of qovaui, called by the loader when a process
// first loads the library and when it lets go of it for the last time: the
// resource library is found beside qovaui itself, under the file name that
// qovaui's own string table holds, and the system TrueType face-list file
// is written afresh.
#include "entry/ui_internal.h"
#include "entry/ui_session.h"

#include "ui/uires.h"

#include "win/dllentry.h"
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

BOOL DllInitialize(HINSTANCE module, DWORD reason, LPVOID reserved) {
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        // The loader attaches once per process; a second call would keep
        // the library it has.
        if (!ghInstance) ghInstance = loadResourceLibrary(module);
        // The face list is built in a scratch block that stands for a
        // session's; its failure only means the renderer finds no list.
        auto* scratch = (UiData*)GlobalAlloc(GPTR, sizeof(UiData));
        if (scratch) {
            SetSystemTrueTypeFontList(scratch);
            GlobalFree(scratch);
        }
    } else if (reason == DLL_PROCESS_DETACH) {
        if (ghInstance) FreeLibrary(ghInstance);
        ghInstance = nullptr;
    }
    return TRUE;
}
