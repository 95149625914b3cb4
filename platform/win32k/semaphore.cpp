// Engine semaphores. The holder may acquire again (drivers take the same
// semaphore from nested calls); another thread waits until the holder has
// released as often as it acquired. Handles are checked, so a stale one is
// ignored rather than followed.
#include "win/winddi.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace {

struct Semaphore {
    std::mutex m;
    std::condition_variable free;
    std::thread::id owner;
    unsigned long depth = 0;
};

std::mutex g_lock;
// Handles are numbered, never addresses: a new semaphore can land where a
// deleted one lived, and its handle must not be the stale one.
uintptr_t g_lastHandle = 0;
std::unordered_map<HSEMAPHORE, std::shared_ptr<Semaphore>>& semaphores() {
    static auto* s = new std::unordered_map<HSEMAPHORE, std::shared_ptr<Semaphore>>;
    return *s;
}

// A waiter keeps the semaphore alive even if it is deleted meanwhile.
std::shared_ptr<Semaphore> find(HSEMAPHORE h) {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = semaphores().find(h);
    return it == semaphores().end() ? nullptr : it->second;
}

} // namespace

QOVA_API HSEMAPHORE EngCreateSemaphore(void) {
    auto s = std::make_shared<Semaphore>();
    std::lock_guard<std::mutex> g(g_lock);
    auto h = reinterpret_cast<HSEMAPHORE>(++g_lastHandle);
    semaphores()[h] = std::move(s);
    return h;
}

QOVA_API void EngAcquireSemaphore(HSEMAPHORE hsem) {
    auto s = find(hsem);
    if (!s) return;
    std::unique_lock<std::mutex> l(s->m);
    auto self = std::this_thread::get_id();
    if (s->depth && s->owner == self) {
        ++s->depth;
        return;
    }
    s->free.wait(l, [&] { return s->depth == 0; });
    s->owner = self;
    s->depth = 1;
}

QOVA_API void EngReleaseSemaphore(HSEMAPHORE hsem) {
    auto s = find(hsem);
    if (!s) return;
    std::lock_guard<std::mutex> l(s->m);
    // Only the holder can release; anything else would hand the lock over
    // behind the holder's back.
    if (!s->depth || s->owner != std::this_thread::get_id()) return;
    if (--s->depth == 0) {
        s->owner = std::thread::id();
        s->free.notify_one();
    }
}

QOVA_API void EngDeleteSemaphore(HSEMAPHORE hsem) {
    std::lock_guard<std::mutex> g(g_lock);
    semaphores().erase(hsem);
}
