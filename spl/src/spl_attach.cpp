// Attach and detach: the helper libraries come from the directory this
// library was loaded from, never from a search path, under the names of its
// string table.
#include "spl/spl_helpers.h"

#include "win/dllentry.h"
#include "win/kernel32.h"
#include "win/user32.h"

#include <cstring>

// Runs on process attach: finds the directory this library was loaded from and loads the four
// helper libraries named in its string table from there, storing each helper's module handle and
// binding the named exports into the global function pointers below. Detach clears every pointer
// before freeing the libraries. When the module path cannot be had whole or holds no backslash,
// attach returns early and every pointer keeps its null start value.
HINSTANCE hInst = nullptr;
HMODULE hDllModuleDlut = nullptr, hDllModuleJpeg = nullptr, hDllModuleImg = nullptr,
        hDllModuleNet = nullptr;
PFN_IsSupportMMX gpfnIsSupportMMX = nullptr;
PFN_IsSupportCPUID gpfnIsSupportCPUID = nullptr;
PFN_DLUTFunc gpfnDLUTFunc = nullptr, gpfnDLUTFuncMMX = nullptr;
PFN_JVXZJC gpfnJVXZJC = nullptr;
PFN_TPE_LoadTPE32 gpfnTPE_LoadTPE32 = nullptr;
PFN_TPE_FreeTPE32 gpfnTPE_FreeTPE32 = nullptr;
PFN_TPE_ColorConvert32 gpfnTPE_ColorConvert32 = nullptr;
PFN_TPE_CreateParam32 gpfnTPE_CreateParam32 = nullptr;
PFN_TPE_DeleteParam32 gpfnTPE_DeleteParam32 = nullptr;
PFN_TPE_CreateParam_Begin32 gpfnTPE_CreateParam_Begin32 = nullptr;
PFN_TPE_CreateParam_End32 gpfnTPE_CreateParam_End32 = nullptr;
PFN_JvGetIpAddress gpfnJvGetIpAddress = nullptr;

namespace {

constexpr DWORD kPathChars = 260;

// The library named by string `id`, from the directory `dir` (dirChars long,
// ending in a backslash). A name that does not fit is not cut short: a cut
// name could load some other file.
HMODULE loadHelper(const WCHAR* dir, size_t dirChars, UINT id) {
    const WCHAR* text = nullptr;
    // With a buffer length of 0, LoadStringW stores a read-only pointer to the resource text
    // itself and returns its length without a terminator, so nothing is copied until the length is
    // checked.
    int len = LoadStringW(hInst, id, reinterpret_cast<LPWSTR>(&text), 0);
    // The check keeps dirChars + len at most 259, leaving room for the terminator: a 250-character
    // directory allows a name of up to 9 characters, and a 10-character name is refused.
    if (len <= 0 || !text || (size_t)len >= kPathChars - dirChars) return nullptr;
    WCHAR path[kPathChars];
    std::memcpy(path, dir, dirChars * sizeof(WCHAR));
    std::memcpy(path + dirChars, text, (size_t)len * sizeof(WCHAR));
    path[dirChars + (size_t)len] = u'\0';
    return LoadLibraryW(path);
}

void attach() {
    WCHAR dir[kPathChars];
    DWORD n = GetModuleFileNameW(hInst, dir, kPathChars);
    // A cut path names some other directory: then no helper at all.
    if (n == 0 || n >= kPathChars) return;
    size_t cut = 0;
    // cut ends up one past the last backslash, so `dir` keeps the trailing backslash that
    // loadHelper expects.
    for (DWORD i = 0; i < n; ++i)
        if (dir[i] == u'\\') cut = i + 1;
    if (cut == 0) return;
    dir[cut] = u'\0';

    hDllModuleDlut = loadHelper(dir, cut, IDS_DLL_DLUT);
    gpfnIsSupportMMX = GetProcAddressAs<decltype(gpfnIsSupportMMX)>(hDllModuleDlut, "IsSupportMMX");
    gpfnIsSupportCPUID =
        GetProcAddressAs<decltype(gpfnIsSupportCPUID)>(hDllModuleDlut, "IsSupportCPUID");
    gpfnDLUTFunc = GetProcAddressAs<decltype(gpfnDLUTFunc)>(hDllModuleDlut, "DLUTFunc");
    gpfnDLUTFuncMMX = GetProcAddressAs<decltype(gpfnDLUTFuncMMX)>(hDllModuleDlut, "DLUTFuncMMX");

    hDllModuleJpeg = loadHelper(dir, cut, IDS_DLL_JPEG);
    gpfnJVXZJC = GetProcAddressAs<decltype(gpfnJVXZJC)>(hDllModuleJpeg, "JVXZJC");

    hDllModuleImg = loadHelper(dir, cut, IDS_DLL_IMG);
    gpfnTPE_LoadTPE32 =
        GetProcAddressAs<decltype(gpfnTPE_LoadTPE32)>(hDllModuleImg, "TPE_LoadTPE32");
    gpfnTPE_FreeTPE32 =
        GetProcAddressAs<decltype(gpfnTPE_FreeTPE32)>(hDllModuleImg, "TPE_FreeTPE32");
    gpfnTPE_ColorConvert32 =
        GetProcAddressAs<decltype(gpfnTPE_ColorConvert32)>(hDllModuleImg, "TPE_ColorConvert32");
    gpfnTPE_CreateParam32 =
        GetProcAddressAs<decltype(gpfnTPE_CreateParam32)>(hDllModuleImg, "TPE_CreateParam32");
    gpfnTPE_DeleteParam32 =
        GetProcAddressAs<decltype(gpfnTPE_DeleteParam32)>(hDllModuleImg, "TPE_DeleteParam32");
    gpfnTPE_CreateParam_Begin32 = GetProcAddressAs<decltype(gpfnTPE_CreateParam_Begin32)>(
        hDllModuleImg, "TPE_CreateParam_Begin32");
    gpfnTPE_CreateParam_End32 = GetProcAddressAs<decltype(gpfnTPE_CreateParam_End32)>(
        hDllModuleImg, "TPE_CreateParam_End32");

    hDllModuleNet = loadHelper(dir, cut, IDS_DLL_NET);
    gpfnJvGetIpAddress =
        GetProcAddressAs<decltype(gpfnJvGetIpAddress)>(hDllModuleNet, "JvGetIpAddress");
}

void freeHelper(HMODULE& module) {
    // Resetting the handle makes a second detach a no-op instead of freeing twice.
    if (module) FreeLibrary(module);
    module = nullptr;
}

void detach() {
    // Nothing may call into a library once it is gone.
    gpfnIsSupportMMX = nullptr;
    gpfnIsSupportCPUID = nullptr;
    gpfnDLUTFunc = gpfnDLUTFuncMMX = nullptr;
    gpfnJVXZJC = nullptr;
    gpfnTPE_LoadTPE32 = nullptr;
    gpfnTPE_FreeTPE32 = nullptr;
    gpfnTPE_ColorConvert32 = nullptr;
    gpfnTPE_CreateParam32 = nullptr;
    gpfnTPE_DeleteParam32 = nullptr;
    gpfnTPE_CreateParam_Begin32 = nullptr;
    gpfnTPE_CreateParam_End32 = nullptr;
    gpfnJvGetIpAddress = nullptr;
    freeHelper(hDllModuleDlut);
    freeHelper(hDllModuleJpeg);
    freeHelper(hDllModuleImg);
    freeHelper(hDllModuleNet);
}

} // namespace

BOOL DllEntryPoint(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        hInst = instance;
        // Thread attach and detach calls are switched off, so only process attach and detach reach
        // this entry point.
        DisableThreadLibraryCalls(instance);
        attach();
    } else if (reason == DLL_PROCESS_DETACH) {
        detach();
    }
    // TRUE even when helpers are missing: the library still loads, just without their entry
    // points.
    return TRUE;
}
