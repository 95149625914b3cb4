// The wait itself, and the table that lets a waiter hold on to an object's
// state for as long as it waits.
#include "waitable.h"

#include <chrono>
#include <unordered_map>

namespace {

std::mutex g_tableLock;
// The table is allocated once and never deleted, so no exit-time destructor of it runs.
std::unordered_map<HANDLE, std::shared_ptr<WaitState>>& table() {
    static auto* t = new std::unordered_map<HANDLE, std::shared_ptr<WaitState>>;
    return *t;
}

} // namespace

// The flag is set under the lock and waiters test it under the same lock, so a wake-up between a
// waiter's test and its wait is not missed.
void WaitState::signal() {
    {
        std::lock_guard<std::mutex> g(lock);
        signaled = true;
    }
    changed.notify_all();
}

WaitableObject::~WaitableObject() {
    std::lock_guard<std::mutex> g(g_tableLock);
    // The key is the KObject address, as in standin_registerWaitable.
    table().erase((HANDLE) static_cast<KObject*>(this));
}

HANDLE standin_registerWaitable(WaitableObject* obj) {
    HANDLE h = (HANDLE) static_cast<KObject*>(obj);
    try {
        {
            std::lock_guard<std::mutex> g(g_tableLock);
            // The state is entered before the handle is registered, so standin_waitState finds it
            // as soon as the handle is live.
            table()[h] = obj->state;
        }
        return standin_registerHandle(obj);
    } catch (...) {
        delete obj; // its destructor takes it out of the table again
        throw;
    }
}

std::shared_ptr<WaitState> standin_waitState(HANDLE h) {
    std::lock_guard<std::mutex> g(g_tableLock);
    auto it = table().find(h);
    if (it == table().end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The shared pointer keeps the state alive for the caller even if the handle is closed
    // meanwhile.
    return it->second;
}

QOVA_API DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    std::shared_ptr<WaitState> st = standin_waitState(object);
    if (!st) return WAIT_FAILED;
    std::unique_lock<std::mutex> g(st->lock);
    auto ready = [&] { return st->signaled; };
    if (milliseconds == INFINITE) {
        st->changed.wait(g, ready);
    } else if (!st->changed.wait_for(g, std::chrono::milliseconds(milliseconds), ready)) {
        return WAIT_TIMEOUT;
    }
    // For auto-reset the waiter that returns clears the flag under the lock, so one signal lets
    // only one waiter through.
    if (!st->manualReset) st->signaled = false;
    return WAIT_OBJECT_0;
}
