// Pool memory of the graphics engine: tagged blocks, optionally zeroed.
#include "standin/win32k.h"
#include "standin_countdown.h"
#include "win/kernel32.h"
#include "win/win32k.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

struct PoolRegistry {
    std::mutex lock;
    std::unordered_map<void*, ULONG> tags;
};

PoolRegistry& pool() {
    static auto* p = new PoolRegistry;
    return *p;
}

StandinCountdown g_failAfter;

bool injectFailure() {
    return g_failAfter.fire();
}

} // namespace

QOVA_API void Standin_FailPoolAllocAfter(long successes) {
    g_failAfter.set(successes);
}

QOVA_API long Standin_PoolLiveBlocks(void) {
    std::lock_guard<std::mutex> g(pool().lock);
    return (long)pool().tags.size();
}

QOVA_API PVOID EngAllocMem(ULONG flags, ULONG bytes, ULONG tag) {
    if (bytes == 0 || injectFailure()) return nullptr;
    void* p = (flags & FL_ZERO_MEMORY) ? std::calloc(1, bytes) : std::malloc(bytes);
    if (!p) return nullptr;
    std::lock_guard<std::mutex> g(pool().lock);
    pool().tags[p] = tag;
    return p;
}

QOVA_API void EngFreeMem(PVOID p) {
    if (!p) return;
    {
        std::lock_guard<std::mutex> g(pool().lock);
        if (pool().tags.erase(p) == 0) return; // not ours: never free a foreign pointer
    }
    std::free(p);
}

// The engine's last error is the thread's own, so that what a driver sets
// reaches the application that made the call.
QOVA_API ULONG EngGetLastError(void) {
    return GetLastError();
}
QOVA_API void EngSetLastError(ULONG code) {
    SetLastError(code);
}
