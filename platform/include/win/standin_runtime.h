// Controls of the stand-in for heaps and the clock. Included from standin.h.
#pragma once

#include "win/types.h"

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
