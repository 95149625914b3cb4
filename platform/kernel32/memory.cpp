// Global memory: fixed blocks are plain pointers; moveable blocks are handles
// that must be locked to reach their bytes, with a lock count as on Windows.
#include "standin/kernel32.h"
#include "standin_countdown.h"
#include "win/kernel32.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {

struct Block {
    void* data;
    SIZE_T size;
    bool moveable;
    UINT locks;
};

// Every live block, by the value the caller holds (pointer for fixed blocks,
// handle for moveable ones). Lookups reject foreign or freed handles.
struct Registry {
    std::mutex lock;
    std::unordered_map<uintptr_t, Block> byKey;
    std::unordered_map<uintptr_t, uintptr_t> handleOfData; // moveable data -> handle
};

Registry& registry() {
    static Registry* r = new Registry; // never destroyed: blocks may outlive statics
    return *r;
}

StandinCountdown g_failAfter;
std::atomic<uintptr_t> g_nextHandle{0x10000};

bool injectFailure() {
    return g_failAfter.fire();
}

void* rawAlloc(SIZE_T bytes, bool zero) {
    // Zero-sized requests still give a distinct block, as on Windows.
    void* p = zero ? std::calloc(1, bytes ? bytes : 1) : std::malloc(bytes ? bytes : 1);
    return p;
}

} // namespace

QOVA_API void Standin_FailGlobalAllocAfter(long successes) {
    g_failAfter.set(successes);
}

QOVA_API long Standin_GlobalLiveBlocks(void) {
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    return (long)r.byKey.size();
}

QOVA_API HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    if (injectFailure()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* data = rawAlloc(bytes, (flags & GMEM_ZEROINIT) != 0);
    if (!data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    bool moveable = (flags & GMEM_MOVEABLE) != 0;
    uintptr_t key = moveable ? g_nextHandle.fetch_add(16) : (uintptr_t)data;
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    r.byKey[key] = Block{data, bytes, moveable, 0};
    if (moveable) r.handleOfData[(uintptr_t)data] = key;
    return (HGLOBAL)key;
}

QOVA_API HGLOBAL GlobalFree(HGLOBAL mem) {
    if (!mem) return nullptr;
    Registry& r = registry();
    void* data;
    {
        std::lock_guard<std::mutex> g(r.lock);
        auto it = r.byKey.find((uintptr_t)mem);
        if (it == r.byKey.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return mem;
        }
        data = it->second.data;
        if (it->second.moveable) r.handleOfData.erase((uintptr_t)data);
        r.byKey.erase(it);
    }
    std::free(data);
    return nullptr;
}

QOVA_API HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags) {
    Registry& r = registry();
    if (injectFailure()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.byKey.find((uintptr_t)mem);
    if (it == r.byKey.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    Block& b = it->second;
    // A fixed block may move only when the caller allows it.
    if (!b.moveable && bytes > b.size && !(flags & GMEM_MOVEABLE)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (b.moveable && b.locks > 0 && bytes > b.size) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* grown = std::realloc(b.data, bytes ? bytes : 1);
    if (!grown) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if ((flags & GMEM_ZEROINIT) && bytes > b.size)
        std::memset((char*)grown + b.size, 0, bytes - b.size);
    if (b.moveable) {
        r.handleOfData.erase((uintptr_t)b.data);
        r.handleOfData[(uintptr_t)grown] = (uintptr_t)mem;
        b.data = grown;
        b.size = bytes;
        return mem;
    }
    Block moved{grown, bytes, false, 0};
    r.byKey.erase(it);
    r.byKey[(uintptr_t)grown] = moved;
    return (HGLOBAL)grown;
}

QOVA_API LPVOID GlobalLock(HGLOBAL mem) {
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.byKey.find((uintptr_t)mem);
    if (it == r.byKey.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (it->second.moveable && it->second.locks < GMEM_LOCKCOUNT) it->second.locks++;
    return it->second.data;
}

QOVA_API BOOL GlobalUnlock(HGLOBAL mem) {
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.byKey.find((uintptr_t)mem);
    if (it == r.byKey.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Block& b = it->second;
    if (!b.moveable || b.locks == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    b.locks--;
    if (b.locks == 0) {
        SetLastError(NO_ERROR);
        return FALSE;
    }
    return TRUE;
}

QOVA_API HGLOBAL GlobalHandle(LPCVOID p) {
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    auto h = r.handleOfData.find((uintptr_t)p);
    if (h != r.handleOfData.end()) return (HGLOBAL)h->second;
    auto it = r.byKey.find((uintptr_t)p);
    if (it != r.byKey.end() && !it->second.moveable) return (HGLOBAL)p;
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

QOVA_API SIZE_T GlobalSize(HGLOBAL mem) {
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.byKey.find((uintptr_t)mem);
    if (it == r.byKey.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return it->second.size;
}

QOVA_API UINT GlobalFlags(HGLOBAL mem) {
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.byKey.find((uintptr_t)mem);
    if (it == r.byKey.end()) return GMEM_INVALID_HANDLE;
    return it->second.locks & GMEM_LOCKCOUNT;
}
