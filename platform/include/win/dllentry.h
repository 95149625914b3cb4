// A module's entry point, as the loader calls it. A module that wants the
// calls names its function once with QOVA_DEFINE_DLL_ENTRY(fn); the loader
// finds it among the module's own exports under QOVA_DLL_ENTRY_SYMBOL.
//
// LoadLibraryW calls it with DLL_PROCESS_ATTACH when it loads the module for
// the first time, after the module is registered (so the module may ask for
// its own file name, strings and exports, and load other modules); FALSE
// then calls it with DLL_PROCESS_DETACH, unloads the module and fails the
// load with ERROR_DLL_INIT_FAILED. FreeLibrary calls it with
// DLL_PROCESS_DETACH when the last reference goes, before the module is
// unloaded. Both calls run under the loader lock, as on Windows: an entry
// point must not wait for a thread that loads or frees a module. Threads of
// the stand-in never make thread-attach or thread-detach calls, and modules
// still loaded when the process ends are not called.
#pragma once

#include "win/types.h"

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#ifndef ERROR_DLL_INIT_FAILED
#define ERROR_DLL_INIT_FAILED 1114L
#endif

typedef BOOL (*PFN_DLL_ENTRY)(HINSTANCE instance, DWORD reason, LPVOID reserved);

#define QOVA_DLL_ENTRY_SYMBOL "QovaDllEntry"

#define QOVA_DEFINE_DLL_ENTRY(fn)                                                                 \
    QOVA_API const PFN_DLL_ENTRY QovaDllEntry;                                                     \
    const PFN_DLL_ENTRY QovaDllEntry = fn

// TRUE for a loaded module (the stand-in makes no thread calls anyway);
// FALSE with ERROR_INVALID_HANDLE otherwise.
QOVA_API BOOL DisableThreadLibraryCalls(HMODULE module);
