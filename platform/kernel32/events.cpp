// Events: manual-reset ones stay set until reset; auto-reset ones release a
// single waiter and do not count, so a second set before any wait is lost.
#include "waitable.h"

#include <new>

namespace {

std::shared_ptr<WaitState> eventState(HANDLE h) {
    std::shared_ptr<WaitState> st = standin_waitState(h);
    if (st && st->kind != WaitState::Kind::Event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return st;
}

} // namespace

QOVA_API HANDLE CreateEventW(void* security, BOOL manualReset, BOOL initialState, LPCWSTR name) {
    (void)security;
    // Nothing here shares events across processes; a named event would promise that.
    if (name) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    try {
        auto st = std::make_shared<WaitState>(WaitState::Kind::Event, manualReset != FALSE,
                                              initialState != FALSE);
        return standin_registerWaitable(new WaitableObject(std::move(st)));
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

QOVA_API BOOL SetEvent(HANDLE event) {
    std::shared_ptr<WaitState> st = eventState(event);
    if (!st) return FALSE;
    st->signal();
    return TRUE;
}

QOVA_API BOOL ResetEvent(HANDLE event) {
    std::shared_ptr<WaitState> st = eventState(event);
    if (!st) return FALSE;
    std::lock_guard<std::mutex> g(st->lock);
    st->signaled = false;
    return TRUE;
}
