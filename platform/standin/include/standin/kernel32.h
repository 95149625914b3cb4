// Controls of the base-services stand-in: the system root, the system code
// page, memory failure injection, the computer name, heaps and the clock.
// Tools and tests use them; the system never sees them.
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

// Live blocks, for leak checks around a call.
QOVA_API long Standin_GlobalLiveBlocks(void);

// The computer name GetComputerNameW answers (null: the host's name, upper
// case, at most 15 characters).
QOVA_API void Standin_SetComputerName(const WCHAR* name);

// Declared with the time functions in kernel32.h; kernel-mode tests see only
// the name.
struct SYSTEMTIME;

// Heap failure injection: after `successes` more successful heap allocations
// (HeapAlloc, and HeapReAlloc growing a block) in any private heap, every
// further one fails until reset with -1.
QOVA_API void Standin_FailHeapAllocAfter(long successes);

// Live blocks of one heap, for leak checks; -1 for a handle that is no heap.
QOVA_API long Standin_HeapLiveBlocks(HANDLE heap);

// Fixes the clock: the local time (its day of the week is recomputed), the
// offset of UTC from it in minutes as Windows counts it (UTC = local + bias)
// and the tick count. GetLocalTime, GetSystemTime and GetTickCount then
// answer these until the clock is moved or released; Sleep does not move it.
// A null time gives the host clock back. FALSE for an invalid time.
QOVA_API BOOL Standin_SetClock(const SYSTEMTIME* localTime, LONG utcBiasMinutes, DWORD tickCount);
// Moves a fixed clock on: the time and the tick count together.
QOVA_API void Standin_AdvanceClock(DWORD milliseconds);

// The resource miss log: each string, template, picture or custom resource
// asked of a module and not found there, in order, kept for tests (at most
// 4096 entries; later misses are counted only). A null module is a miss of
// the null module. Types and names are given as text: a number as "#n".
QOVA_API void Standin_ResetResourceMisses(void);
QOVA_API size_t Standin_ResourceMissCount(void);
// FALSE past the end; the texts stay valid until the next reset.
QOVA_API BOOL Standin_ResourceMiss(size_t index, HMODULE* module, const WCHAR** type,
                                   const WCHAR** name);
// How the other pieces of the stand-in report their misses (user32's strings).
QOVA_API void Standin_NoteResourceMiss(HMODULE module, LPCWSTR type, LPCWSTR name);
