// The loader's side of module entry points (dllentry.cpp), used by modules.cpp.
#pragma once

#include "win/types.h"

#include <mutex>

// Held across a whole load or free, entry-point calls included; recursive so
// that an entry point may load and free modules itself.
std::recursive_mutex& standin_loaderLock();
// The module's entry point, or null when it defines none.
typedef BOOL (*PFN_DLL_ENTRY)(HINSTANCE instance, DWORD reason, LPVOID reserved);
PFN_DLL_ENTRY standin_dllEntry(void* dlHandle);
