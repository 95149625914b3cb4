// Moveable memory in kernel mode. Pool memory never moves, so a block is a
// pool block with a small header that keeps the lock count; the handle is the
// header, the bytes follow it.
#include "common/movemem.h"

#include "../movemem_counters.h"
#include "win/win32k.h"

#include <cstring>

using cmn_movemem::allocated;
using cmn_movemem::locked;

namespace {

constexpr ULONG kPoolTag = 'D' | ('p' << 8) | ('s' << 16) | ('m' << 24);
constexpr DWORD kMagic = 0x4D4D564D; // "MVMM"

struct alignas(16) Header {
    DWORD magic;
    DWORD locks;
};
static_assert(sizeof(Header) == 16, "keeps the bytes 16-aligned");

Header* headerOf(HGLOBAL handle) {
    Header* h = static_cast<Header*>(handle);
    return (h && h->magic == kMagic) ? h : nullptr;
}

} // namespace

void* cMoveMemAlloc(DWORD bytes) {
    if (bytes == 0 || bytes > 0xFFFFFFFFu - sizeof(Header)) return nullptr;
    void* raw = EngAllocMem(FL_ZERO_MEMORY, ULONG(bytes + sizeof(Header)), kPoolTag);
    if (!raw) {
        EngSetLastError(ERROR_NOT_ENOUGH_MEMORY); // the pool sets none
        return nullptr;
    }
    Header* h = static_cast<Header*>(raw);
    h->magic = kMagic;
    h->locks = 1;
    allocated.fetch_add(1);
    locked.fetch_add(1);
    return h + 1;
}

void cMoveMemHandleFree(HGLOBAL handle) {
    Header* h = headerOf(handle);
    if (!h) return;
    locked.fetch_sub(long(h->locks));
    allocated.fetch_sub(1);
    h->magic = 0;
    EngFreeMem(h);
}

void cMoveMemFree(void* p) {
    if (p) cMoveMemHandleFree(cMoveGetHandle(p));
}

HGLOBAL cMoveGetHandle(const void* p) {
    if (!p) return nullptr;
    Header* h = const_cast<Header*>(static_cast<const Header*>(p) - 1);
    return h->magic == kMagic ? h : nullptr;
}

void* cMoveMemLock(HGLOBAL handle) {
    Header* h = headerOf(handle);
    if (!h) return nullptr;
    // The count saturates as a global block's does.
    if (h->locks < 0xFF) {
        h->locks++;
        locked.fetch_add(1);
    }
    return h + 1;
}

BOOL cMoveMemUnLock(HGLOBAL handle) {
    Header* h = headerOf(handle);
    if (!h || h->locks == 0) return FALSE;
    h->locks--;
    locked.fetch_sub(1);
    return TRUE;
}
