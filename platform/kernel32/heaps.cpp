// Private heaps: each heap knows its blocks, so a foreign or freed pointer is
// refused and destroying a heap frees whatever is still in it. Heap handles
// are numbers that are never reused, so a destroyed heap stays refused.
#include "standin/kernel32.h"
#include "standin_countdown.h"
#include "win/kernel32.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {

// blocks maps each live pointer to the size the caller asked for. used is the sum of those sizes.
// destroyed lets a call already holding the shared_ptr refuse after HeapDestroy.
struct Heap {
    std::mutex lock;
    std::unordered_map<void*, SIZE_T> blocks;
    SIZE_T maximum = 0; // 0: grows without limit
    SIZE_T used = 0;    // bytes in live blocks, checked against the maximum
    bool destroyed = false;
};

// Shared ownership lets a call keep a heap alive while HeapDestroy removes it from the table.
struct HeapTable {
    std::mutex lock;
    std::unordered_map<uintptr_t, std::shared_ptr<Heap>> byHandle;
};

HeapTable& heaps() {
    static auto* t = new HeapTable; // never destroyed: heaps may outlive statics
    return *t;
}

// Each heap takes a number 16 above the last one, so a destroyed heap's handle is never handed out
// again.
std::atomic<uintptr_t> g_nextHeap{0x70000};
// HeapAlloc consults it on every allocation, HeapReAlloc only when a block grows;
// Standin_FailHeapAllocAfter arms it.
StandinCountdown g_failAfter;
// The process heap is made on first use. If that fails, g_processHeap stays 0, and later calls get
// null without a retry.
std::once_flag g_processHeapOnce;
uintptr_t g_processHeap = 0;

bool injectFailure() {
    return g_failAfter.fire();
}

constexpr DWORD kAllocFlags = HEAP_NO_SERIALIZE | HEAP_ZERO_MEMORY;
constexpr DWORD kReAllocFlags = kAllocFlags | HEAP_REALLOC_IN_PLACE_ONLY;

std::shared_ptr<Heap> findHeap(HANDLE h) {
    HeapTable& t = heaps();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.byHandle.find((uintptr_t)h);
    if (it == t.byHandle.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return it->second;
}

uintptr_t addHeap(SIZE_T maximum) {
    auto heap = std::make_shared<Heap>();
    heap->maximum = maximum;
    uintptr_t key = g_nextHeap.fetch_add(16);
    HeapTable& t = heaps();
    std::lock_guard<std::mutex> g(t.lock);
    t.byHandle[key] = std::move(heap);
    return key;
}

// Shrinking always fits. Writing the check as a subtraction avoids overflowing used + grow. With a
// maximum of 100, used 70, and a block going from 10 to 50, grow is 40, and 70 > 60 refuses it.
bool fits(const Heap& h, SIZE_T oldBytes, SIZE_T newBytes) {
    if (h.maximum == 0 || newBytes <= oldBytes) return true;
    SIZE_T grow = newBytes - oldBytes;
    return grow <= h.maximum && h.used <= h.maximum - grow;
}

} // namespace

QOVA_API void Standin_FailHeapAllocAfter(long successes) {
    g_failAfter.set(successes);
}

// Returns -1 for an unknown or destroyed heap.
QOVA_API long Standin_HeapLiveBlocks(HANDLE heap) {
    std::shared_ptr<Heap> h = findHeap(heap);
    if (!h) return -1;
    std::lock_guard<std::mutex> g(h->lock);
    return (long)h->blocks.size();
}

QOVA_API HANDLE HeapCreate(DWORD options, SIZE_T initialSize, SIZE_T maximumSize) {
    (void)initialSize; // the host allocator grows on its own
    // Only HEAP_NO_SERIALIZE is accepted, and every heap still takes its lock regardless.
    if (options & ~(DWORD)HEAP_NO_SERIALIZE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    try {
        return (HANDLE)addHeap(maximumSize);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

QOVA_API HANDLE GetProcessHeap(void) {
    std::call_once(g_processHeapOnce, [] {
        try {
            g_processHeap = addHeap(0);
        } catch (const std::bad_alloc&) {
            g_processHeap = 0;
        }
    });
    return (HANDLE)g_processHeap;
}

QOVA_API BOOL HeapDestroy(HANDLE heap) {
    // A null handle skips this check, so a process heap that failed to be created does not match
    // it.
    if (heap && (uintptr_t)heap == g_processHeap) {
        SetLastError(ERROR_INVALID_PARAMETER); // the process heap lives as long as the process
        return FALSE;
    }
    std::shared_ptr<Heap> h;
    {
        HeapTable& t = heaps();
        std::lock_guard<std::mutex> g(t.lock);
        auto it = t.byHandle.find((uintptr_t)heap);
        if (it == t.byHandle.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        h = std::move(it->second);
        t.byHandle.erase(it);
    }
    // Taking the heap lock waits for calls already inside this heap. Whatever blocks remain are
    // then freed.
    std::lock_guard<std::mutex> g(h->lock);
    for (auto& [p, size] : h->blocks)
        std::free(p);
    h->blocks.clear();
    h->used = 0;
    h->destroyed = true; // a call that found the heap just before stays refused
    return TRUE;
}

QOVA_API LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
    if (flags & ~kAllocFlags) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::shared_ptr<Heap> h = findHeap(heap);
    if (!h) return nullptr;
    if (injectFailure()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::lock_guard<std::mutex> g(h->lock);
    if (h->destroyed) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (!fits(*h, 0, bytes)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // A zero-sized request still gives a distinct block, as on Windows.
    void* p = (flags & HEAP_ZERO_MEMORY) ? std::calloc(1, bytes ? bytes : 1)
                                         : std::malloc(bytes ? bytes : 1);
    if (!p) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // If recording the block fails, the memory is freed so it does not escape the heap's
    // bookkeeping.
    try {
        h->blocks.emplace(p, bytes);
    } catch (const std::bad_alloc&) {
        std::free(p);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    h->used += bytes;
    return p;
}

QOVA_API LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID mem, SIZE_T bytes) {
    if (flags & ~kReAllocFlags) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::shared_ptr<Heap> h = findHeap(heap);
    if (!h) return nullptr;
    std::lock_guard<std::mutex> g(h->lock);
    // A destroyed heap behaves as if it held no blocks.
    auto it = h->destroyed ? h->blocks.end() : h->blocks.find(mem);
    if (it == h->blocks.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    SIZE_T old = it->second;
    if (bytes > old && injectFailure()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (!fits(*h, old, bytes)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (flags & HEAP_REALLOC_IN_PLACE_ONLY) {
        // The block cannot grow where it is; shrinking keeps the address.
        if (bytes > old) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        it->second = bytes;
        h->used -= old - bytes;
        return mem;
    }
    // A new size of 0 still reallocates to 1 byte, keeping the block distinct and live.
    void* grown = std::realloc(mem, bytes ? bytes : 1);
    if (!grown) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY); // the old block stays valid
        return nullptr;
    }
    if ((flags & HEAP_ZERO_MEMORY) && bytes > old) std::memset((char*)grown + old, 0, bytes - old);
    h->used = h->used - old + bytes;
    // Re-key the existing node: no allocation, so the table cannot fail here
    // after realloc has already released the old block.
    auto node = h->blocks.extract(it);
    node.key() = grown;
    node.mapped() = bytes;
    h->blocks.insert(std::move(node));
    return grown;
}

QOVA_API BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID mem) {
    if (flags & ~(DWORD)HEAP_NO_SERIALIZE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::shared_ptr<Heap> h = findHeap(heap);
    if (!h) return FALSE;
    // The handle is checked first, so freeing null on a bad heap still fails.
    if (!mem) return TRUE; // freeing nothing succeeds, as on Windows
    std::lock_guard<std::mutex> g(h->lock);
    auto it = h->blocks.find(mem);
    if (it == h->blocks.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    h->used -= it->second;
    h->blocks.erase(it);
    std::free(mem);
    return TRUE;
}

// Returns the size the caller asked for rather than what the host allocator reserved, and
// (SIZE_T)-1 on any failure.
QOVA_API SIZE_T HeapSize(HANDLE heap, DWORD flags, LPCVOID mem) {
    if (flags & ~(DWORD)HEAP_NO_SERIALIZE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return (SIZE_T)-1;
    }
    std::shared_ptr<Heap> h = findHeap(heap);
    if (!h) return (SIZE_T)-1;
    std::lock_guard<std::mutex> g(h->lock);
    auto it = h->blocks.find(const_cast<LPVOID>(mem));
    if (it == h->blocks.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return (SIZE_T)-1;
    }
    return it->second;
}
