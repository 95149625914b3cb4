// Global memory: fixed blocks are plain pointers; moveable blocks are handles
// that must be locked to reach their bytes, with a lock count as on Windows.
#include "standin/kernel32.h"
#include "standin_countdown.h"
#include "win/kernel32.h"

#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

namespace {

struct Block {
    void* data;
    SIZE_T size;
    bool moveable;
    UINT locks;
};

// Blocks by key in one open-addressed table (linear probing, backward-shift
// removal): an allocation costs no allocation of its own. Key 0 marks a free
// slot: no block has it, and it is never found.
class BlockTable {
  public:
    Block* find(uintptr_t key) {
        if (!key || slots_.empty()) return nullptr;
        for (size_t i = home(key);; i = (i + 1) & mask_) {
            if (slots_[i].key == key) return &slots_[i].block;
            if (!slots_[i].key) return nullptr;
        }
    }
    void put(uintptr_t key, const Block& b) {
        if (Block* found = find(key)) {
            *found = b;
            return;
        }
        if ((count_ + 1) * 2 > slots_.size()) grow();
        size_t i = home(key);
        while (slots_[i].key)
            i = (i + 1) & mask_;
        slots_[i] = {key, b};
        ++count_;
    }
    void erase(uintptr_t key) {
        if (!key || slots_.empty()) return;
        size_t i = home(key);
        while (slots_[i].key != key) {
            if (!slots_[i].key) return;
            i = (i + 1) & mask_;
        }
        // Later entries of the run move back into the hole when their home
        // slot does not lie between the hole and them.
        for (size_t j = (i + 1) & mask_; slots_[j].key; j = (j + 1) & mask_) {
            if (((j - home(slots_[j].key)) & mask_) >= ((j - i) & mask_)) {
                slots_[i] = slots_[j];
                i = j;
            }
        }
        slots_[i].key = 0;
        --count_;
    }
    size_t size() const { return count_; }

  private:
    struct Slot {
        uintptr_t key = 0;
        Block block{};
    };
    size_t home(uintptr_t key) const {
        return size_t(((key >> 4) * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    void grow() {
        std::vector<Slot> old = std::move(slots_);
        const size_t size = old.empty() ? 256 : old.size() * 2;
        slots_.assign(size, Slot{});
        mask_ = size - 1;
        shift_ = 64 - unsigned(std::countr_zero(size));
        count_ = 0;
        for (const Slot& s : old)
            if (s.key) put(s.key, s.block);
    }
    std::vector<Slot> slots_;
    size_t mask_ = 0, count_ = 0;
    unsigned shift_ = 64;
};

// Every live block, by the value the caller holds (pointer for fixed blocks,
// handle for moveable ones). Lookups reject foreign or freed handles.
struct Registry {
    std::mutex lock;
    BlockTable byKey;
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
    r.byKey.put(key, Block{data, bytes, moveable, 0});
    if (moveable) r.handleOfData[(uintptr_t)data] = key;
    return (HGLOBAL)key;
}

QOVA_API HGLOBAL GlobalFree(HGLOBAL mem) {
    if (!mem) return nullptr;
    Registry& r = registry();
    void* data;
    {
        std::lock_guard<std::mutex> g(r.lock);
        Block* b = r.byKey.find((uintptr_t)mem);
        if (!b) {
            SetLastError(ERROR_INVALID_HANDLE);
            return mem;
        }
        data = b->data;
        if (b->moveable) r.handleOfData.erase((uintptr_t)data);
        r.byKey.erase((uintptr_t)mem);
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
    Block* found = r.byKey.find((uintptr_t)mem);
    if (!found) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    Block& b = *found;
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
        // Erase comes before insert so that a realloc returning the same address keeps its mapping
        // instead of losing it.
        r.handleOfData.erase((uintptr_t)b.data);
        r.handleOfData[(uintptr_t)grown] = (uintptr_t)mem;
        b.data = grown;
        b.size = bytes;
        return mem;
    }
    Block moved{grown, bytes, false, 0};
    r.byKey.erase((uintptr_t)mem);
    r.byKey.put((uintptr_t)grown, moved);
    return (HGLOBAL)grown;
}

QOVA_API LPVOID GlobalLock(HGLOBAL mem) {
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    Block* b = r.byKey.find((uintptr_t)mem);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (b->moveable && b->locks < GMEM_LOCKCOUNT) b->locks++;
    return b->data;
}

QOVA_API BOOL GlobalUnlock(HGLOBAL mem) {
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    Block* found = r.byKey.find((uintptr_t)mem);
    if (!found) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Block& b = *found;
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
    Block* b = r.byKey.find((uintptr_t)p);
    if (b && !b->moveable) return (HGLOBAL)p;
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

QOVA_API SIZE_T GlobalSize(HGLOBAL mem) {
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    Block* b = r.byKey.find((uintptr_t)mem);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return b->size;
}

QOVA_API UINT GlobalFlags(HGLOBAL mem) {
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    Block* b = r.byKey.find((uintptr_t)mem);
    if (!b) return GMEM_INVALID_HANDLE;
    return b->locks & GMEM_LOCKCOUNT;
}
