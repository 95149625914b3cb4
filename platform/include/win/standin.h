// Controls of the stand-in platform itself: the system root, the system code
// page and failure injection. Tools and tests use them; the system never does.
#pragma once

#include "win/types.h"

// The directory that stands for the machine (C:\WINDOWS). Null: the default
// from QOVA_ROOT in the environment, else "./qova-root".
QOVA_API void Standin_SetSystemRoot(const char* hostDir);
QOVA_API const char* Standin_GetSystemRoot(void);

// Maps a Windows path (or a host path) to an existing host path, looking up
// each component case-insensitively; a missing last component keeps the
// spelling given. Returns the length written or 0 when it does not fit.
QOVA_API size_t Standin_MapPath(const WCHAR* winPath, char* hostOut, size_t capacity);
QOVA_API size_t Standin_MapPathA(const char* winPath, char* hostOut, size_t capacity);

// The system ANSI code page (1252 by default; 932 and others supported).
QOVA_API void Standin_SetAnsiCodePage(UINT codePage);

// Memory failure injection: after `successes` more successful allocations,
// every further allocation fails until reset with -1.
QOVA_API void Standin_FailGlobalAllocAfter(long successes);
QOVA_API void Standin_FailPoolAllocAfter(long successes);

// Live blocks, for leak checks around a call.
QOVA_API long Standin_GlobalLiveBlocks(void);
QOVA_API long Standin_PoolLiveBlocks(void);

// The computer name GetComputerNameW answers (null: the host's name, upper
// case, at most 15 characters).
QOVA_API void Standin_SetComputerName(const WCHAR* name);

#include "win/standin_runtime.h"
