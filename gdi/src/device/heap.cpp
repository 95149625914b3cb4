// The per-device heap: everything that lives as long as an XLPDEV, the record
// included, so that DrvDisablePDEV can let go of it all at once.
#include "gdi/xlpdev.h"

#include "win/win32k.h"

#include <cstdint>

namespace {
// The link sits in a 16-byte header so that blocks keep the pool's alignment.
constexpr size_t kHeader = 16;
static_assert(sizeof(DEVHEAPBLOCK) <= kHeader, "heap link fits its header");

BYTE* payload(DEVHEAPBLOCK* b) {
    return reinterpret_cast<BYTE*>(b) + kHeader;
}
} // namespace

PDEVHEAP HEAPCREATE() {
    auto* heap = (PDEVHEAP)EngAllocMem(FL_ZERO_MEMORY, sizeof(DEVHEAP), XL_HEAP_TAG);
    if (!heap) EngSetLastError(ERROR_NOT_ENOUGH_MEMORY); // the pool sets none
    return heap;
}

void* HEAPALLOC(PDEVHEAP heap, size_t n) {
    if (!heap || n > 0xFFFFFFFFu - kHeader) return nullptr;
    auto* b = (DEVHEAPBLOCK*)EngAllocMem(FL_ZERO_MEMORY, (ULONG)(n + kHeader), XL_HEAP_TAG);
    if (!b) {
        EngSetLastError(ERROR_NOT_ENOUGH_MEMORY); // the pool sets none
        return nullptr;
    }
    b->next = heap->first;
    heap->first = b;
    return payload(b);
}

void HEAPFREE(PDEVHEAP heap, void* p) {
    if (!heap || !p) return;
    for (DEVHEAPBLOCK** link = &heap->first; *link; link = &(*link)->next) {
        if (payload(*link) == p) {
            DEVHEAPBLOCK* b = *link;
            *link = b->next;
            EngFreeMem(b);
            return;
        }
    }
}

void HEAPDESTROY(PDEVHEAP heap) {
    if (!heap) return;
    DEVHEAPBLOCK* b = heap->first;
    while (b) {
        DEVHEAPBLOCK* next = b->next;
        EngFreeMem(b);
        b = next;
    }
    EngFreeMem(heap);
}
