// Moveable memory of the device model library: zero-filled blocks reached
// through a handle and locked while in use, as the selectable-value lists keep
// them unlocked between uses. Two process-wide counters (blocks allocated,
// locks held) watch for leaks; they are safe with several jobs in one process.
#pragma once

#include "win/types.h"

// A new zero-filled block, already locked once; null for 0 bytes or when
// memory runs out.
void* cMoveMemAlloc(DWORD bytes);
// Releases the block that `p` (from cMoveMemAlloc or cMoveMemLock) lies in,
// with every lock still held on it. Null is ignored.
void cMoveMemFree(void* p);

// The handle of a locked block; null for a pointer that is not one.
HGLOBAL cMoveGetHandle(const void* p);
// Locks a block and gives its bytes; null for a bad handle.
void* cMoveMemLock(HGLOBAL handle);
// Releases one lock; FALSE when the block held none or the handle is bad.
BOOL cMoveMemUnLock(HGLOBAL handle);
// Releases a block by its handle, locked or not. Null is ignored.
void cMoveMemHandleFree(HGLOBAL handle);

// Blocks allocated and not yet freed, and locks held, in this process.
void cMoveMemGetCounters(long* allocated, long* locked);
