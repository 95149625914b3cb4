// Test control of the operating-system version that GetVersionExW answers.
// Tools and tests use it; the system never does.
#pragma once

#include "win/types.h"

// The version answered from now on: platform id (VER_PLATFORM_WIN32_WINDOWS,
// VER_PLATFORM_WIN32_NT, ...), major and minor version and build number.
QOVA_API void Standin_SetVersion(DWORD platformId, DWORD major, DWORD minor, DWORD build);
// TRUE: GetVersionExW fails as if the version could not be read.
QOVA_API void Standin_SetVersionUnreadable(BOOL unreadable);
// Back to the default: a readable Windows NT 5.1, build 2600.
QOVA_API void Standin_ResetVersion(void);
