// Objects a thread can wait on: events and threads. The state lives apart
// from the handle and is shared with every waiter and signaller, so closing
// a handle while another thread still waits on it frees nothing in use.
#pragma once

#include "handles.h"

#include "win/kernel32.h"

#include <condition_variable>
#include <memory>
#include <mutex>

struct WaitState {
    enum class Kind { Event, Thread };
    WaitState(Kind k, bool manual, bool initial)
        : kind(k), manualReset(manual), signaled(initial) {}
    const Kind kind;
    const bool manualReset; // a thread, once ended, stays signalled
    std::mutex lock;
    std::condition_variable changed;
    bool signaled;
    DWORD exitCode = STILL_ACTIVE; // threads only

    // Sets the state and wakes every waiter; for an auto-reset event the
    // first waiter to run takes the signal and the others wait on.
    void signal();
};

struct WaitableObject : KObject {
    explicit WaitableObject(std::shared_ptr<WaitState> s) : state(std::move(s)) {}
    ~WaitableObject() override;
    std::shared_ptr<WaitState> state;
};

// Makes `obj` a live handle that WaitForSingleObject and CloseHandle accept.
// Throws std::bad_alloc, having deleted `obj`, when the tables cannot grow.
HANDLE standin_registerWaitable(WaitableObject* obj);
// The state behind a live waitable handle, or null (last error set).
std::shared_ptr<WaitState> standin_waitState(HANDLE h);
