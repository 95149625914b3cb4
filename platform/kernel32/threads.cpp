// Threads over POSIX threads, detached as a Windows thread is independent of
// its handle; the handle's state is signalled when the thread has ended.
#include "waitable.h"

#include <atomic>
#include <chrono>
#include <new>
#include <pthread.h>
#include <thread>

namespace {

std::atomic<DWORD> g_nextThreadId{4};
thread_local DWORD t_threadId = 0;

DWORD newThreadId() {
    // Windows ids are non-zero multiples of four; wrapping skips zero.
    DWORD id;
    do {
        id = g_nextThreadId.fetch_add(4);
    } while (id == 0);
    return id;
}

struct ThreadStart {
    std::shared_ptr<WaitState> state;
    DWORD id;
    LPTHREAD_START_ROUTINE start;
    LPVOID param;
};

// Signals the end of the thread from the last thread-local destructor, so a
// waiter sees the thread's thread-local resources already released.
struct ThreadEnd {
    std::shared_ptr<WaitState> state;
    DWORD code = 0;
    ~ThreadEnd() {
        if (!state) return;
        {
            std::lock_guard<std::mutex> g(state->lock);
            state->exitCode = code;
        }
        state->signal();
    }
};

void* threadMain(void* arg) {
    // Constructed before anything else of this thread, hence destroyed after it.
    thread_local ThreadEnd end;
    ThreadStart* ts = static_cast<ThreadStart*>(arg);
    end.state = std::move(ts->state);
    t_threadId = ts->id;
    LPTHREAD_START_ROUTINE start = ts->start;
    LPVOID param = ts->param;
    delete ts;
    end.code = start(param);
    return nullptr;
}

} // namespace

QOVA_API HANDLE CreateThread(void* security, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                             LPVOID param, DWORD flags, LPDWORD threadId) {
    (void)security;
    if (!start || flags != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    // A size is a minimum: never below the host's default.
    size_t defaultSize = 0;
    pthread_attr_getstacksize(&attr, &defaultSize);
    if (stackSize > defaultSize && pthread_attr_setstacksize(&attr, stackSize) != 0) {
        pthread_attr_destroy(&attr);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HANDLE h = nullptr;
    ThreadStart* ts = nullptr;
    try {
        auto st = std::make_shared<WaitState>(WaitState::Kind::Thread, true, false);
        ts = new ThreadStart{st, newThreadId(), start, param};
        h = standin_registerWaitable(new WaitableObject(st));
    } catch (const std::bad_alloc&) {
        delete ts;
        pthread_attr_destroy(&attr);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    DWORD id = ts->id;
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, threadMain, ts);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete ts;
        CloseHandle(h);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (threadId) *threadId = id;
    return h;
}

QOVA_API BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
    std::shared_ptr<WaitState> st = standin_waitState(thread);
    if (!st || st->kind != WaitState::Kind::Thread) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!exitCode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> g(st->lock);
    *exitCode = st->exitCode;
    return TRUE;
}

QOVA_API DWORD GetCurrentThreadId(void) {
    if (t_threadId == 0) t_threadId = newThreadId();
    return t_threadId;
}

QOVA_API void Sleep(DWORD milliseconds) {
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    if (milliseconds == INFINITE) {
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(24));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
