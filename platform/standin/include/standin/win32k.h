// Controls of the graphics-engine stand-in: pool failure injection and live
// blocks, and engine devices made without the DDI host. Tools and tests use
// them; the system never sees them.
#pragma once

#include "win/win32k.h"

// Pool failure injection: after `successes` more successful pool
// allocations, every further one fails until reset with -1.
QOVA_API void Standin_FailPoolAllocAfter(long successes);
// Live pool blocks, for leak checks around a call.
QOVA_API long Standin_PoolLiveBlocks(void);

// Until the DDI host makes devices:
// an engine device for a printer handle, which stays the caller's.
QOVA_API HDEV Standin_CreateDevice(HANDLE printer);
QOVA_API void Standin_DeleteDevice(HDEV device);
