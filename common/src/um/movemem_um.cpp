// Moveable memory in user mode: moveable global blocks with their lock counts.
#include "common/movemem.h"

#include "../movemem_counters.h"
#include "win/kernel32.h"

using cmn_movemem::allocated;
using cmn_movemem::locked;

namespace {
long lockCount(HGLOBAL handle) {
    UINT flags = GlobalFlags(handle);
    // An invalid handle gives -1, which every caller treats as a refusal.
    return (flags & GMEM_INVALID_HANDLE) ? -1 : long(flags & GMEM_LOCKCOUNT);
}
} // namespace

void* cMoveMemAlloc(DWORD bytes) {
    if (bytes == 0) return nullptr;
    // GHND makes the block moveable and zero-filled; it is returned locked once, which counts
    // toward both counters.
    HGLOBAL handle = GlobalAlloc(GHND, bytes);
    if (!handle) return nullptr;
    void* p = GlobalLock(handle);
    if (!p) {
        GlobalFree(handle);
        return nullptr;
    }
    allocated.fetch_add(1);
    locked.fetch_add(1);
    return p;
}

void cMoveMemHandleFree(HGLOBAL handle) {
    if (!handle) return;
    long locks = lockCount(handle);
    if (locks < 0) return;
    GlobalFree(handle);
    // Freeing discards all of the block's locks, so the counter drops by the lock count read just
    // before.
    locked.fetch_sub(locks);
    allocated.fetch_sub(1);
}

void cMoveMemFree(void* p) {
    if (p) cMoveMemHandleFree(cMoveGetHandle(p));
}

HGLOBAL cMoveGetHandle(const void* p) {
    if (!p) return nullptr;
    HGLOBAL handle = GlobalHandle(p);
    // A fixed block answers with itself; it is not one of ours.
    return handle == p ? nullptr : handle;
}

void* cMoveMemLock(HGLOBAL handle) {
    if (!handle) return nullptr;
    long before = lockCount(handle);
    if (before < 0) return nullptr;
    void* p = GlobalLock(handle);
    // The counter rises only when the lock count actually went up.
    if (p && lockCount(handle) > before) locked.fetch_add(1);
    return p;
}

BOOL cMoveMemUnLock(HGLOBAL handle) {
    // An unlocked or invalid handle is refused, so the counter cannot fall for a lock it never
    // counted.
    if (!handle || lockCount(handle) <= 0) return FALSE;
    GlobalUnlock(handle);
    locked.fetch_sub(1);
    return TRUE;
}
