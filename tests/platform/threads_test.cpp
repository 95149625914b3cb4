#include "win/kernel32.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A thread that blocks on `gate` and then returns `code`.
struct Gated {
    HANDLE gate;
    DWORD code;
    // Written by the thread before it blocks, and read by the test only after a wait on the thread
    // has returned.
    DWORD seenId = 0;
};

// Records its own id, blocks until the gate is set, then returns code as its exit code.
DWORD gatedMain(LPVOID p) {
    auto* g = static_cast<Gated*>(p);
    g->seenId = GetCurrentThreadId();
    WaitForSingleObject(g->gate, INFINITE);
    return g->code;
}

// Set by the destructor of the thread-local object; atomic because the worker writes it and the
// test thread reads it.
std::atomic<bool> g_threadLocalGone{false};
struct NotesItsEnd {
    ~NotesItsEnd() { g_threadLocalGone = true; }
};

DWORD withThreadLocal(LPVOID) {
    // Constructed when control first reaches it, so its destructor runs as the worker thread
    // exits.
    thread_local NotesItsEnd local;
    (void)&local;
    return 0;
}

} // namespace

TEST(Threads, RunAtOnceAndReportTheirExitCodeOnceEnded) {
    // Manual-reset and clear at first, so the worker stays blocked until SetEvent.
    HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(gate, nullptr);
    Gated g{gate, 42};
    DWORD id = 0;
    HANDLE t = CreateThread(nullptr, 0, gatedMain, &g, 0, &id);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());

    DWORD code = 0;
    // A 20 ms wait times out because the worker is still blocked.
    EXPECT_EQ(WaitForSingleObject(t, 20), WAIT_TIMEOUT); // still blocked on the gate
    ASSERT_TRUE(GetExitCodeThread(t, &code));
    // A running thread reports STILL_ACTIVE as its exit code.
    EXPECT_EQ(code, STILL_ACTIVE);

    ASSERT_TRUE(SetEvent(gate));
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(g.seenId, id); // the id given out is the thread's own
    ASSERT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_OBJECT_0); // an ended thread stays signalled
    EXPECT_TRUE(CloseHandle(t));
    EXPECT_TRUE(CloseHandle(gate));
}

TEST(Threads, WaitEndsOnlyAfterTheThreadLocalDataIsReleased) {
    g_threadLocalGone = false;
    HANDLE t = CreateThread(nullptr, 0, withThreadLocal, nullptr, 0, nullptr);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    // The wait has returned, so the thread-local destructor must already have set the flag.
    EXPECT_TRUE(g_threadLocalGone);
    CloseHandle(t);
}

// Whether the host thread `tid` of this process is asleep in the kernel.
bool asleep(pid_t tid) {
    // Reads the task's stat line. The state letter comes after the ')' that closes the command
    // name and one space, e.g. "1234 (name) S ..."; rfind is used because the name may itself
    // contain ')'.
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    size_t close = line.rfind(')');
    // A missing or short line gives false, so the caller keeps polling.
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
}

// A wait under way when the handle is closed sees the thread end; a wait
// begun after the close fails.
TEST(Threads, ClosingTheHandleWhileAnotherThreadWaitsOnItIsSafe) {
    HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Gated g{gate, 7};
    HANDLE worker = CreateThread(nullptr, 0, gatedMain, &g, 0, nullptr);
    ASSERT_NE(worker, nullptr);
    // Atomics, because the waiter writes tid and result while the test reads them. result starts
    // at WAIT_TIMEOUT, which an infinite wait does not return, so that value means the wait is
    // still under way.
    struct Waiter {
        HANDLE target;
        std::atomic<pid_t> tid{0};
        std::atomic<DWORD> result{WAIT_TIMEOUT};
    } w{worker};
    HANDLE waiter = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* w = static_cast<Waiter*>(p);
            // gettid gives the host thread id whose /proc entry asleep reads.
            w->tid = gettid();
            w->result = WaitForSingleObject(w->target, INFINITE);
            return 0;
        },
        &w, 0, nullptr);
    ASSERT_NE(waiter, nullptr);
    // Nothing else the waiter does can sleep: once asleep, it is in the wait.
    for (int i = 0; i < 500 && !(w.tid && asleep(w.tid)); ++i)
        Sleep(10);
    // After up to about five seconds of polling (500 times 10 ms), the waiter must be asleep in
    // its wait.
    ASSERT_TRUE(w.tid && asleep(w.tid));
    EXPECT_TRUE(CloseHandle(worker));
    // A wait begun after the close fails at once.
    EXPECT_EQ(WaitForSingleObject(worker, 0), WAIT_FAILED);
    EXPECT_EQ(w.result.load(), (DWORD)WAIT_TIMEOUT) << "the wait ended before the thread";
    // Releasing the worker lets it end; the waiter's wait then returns WAIT_OBJECT_0 even though
    // the handle it waits on is closed.
    SetEvent(gate);
    ASSERT_EQ(WaitForSingleObject(waiter, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(w.result.load(), (DWORD)WAIT_OBJECT_0);
    CloseHandle(waiter);
    CloseHandle(gate);
}

TEST(Threads, BadArgumentsAndForeignHandlesAreRefused) {
    SetLastError(0);
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    auto noop = [](LPVOID) -> DWORD { return 0; };
    // Flag 4 asks for a suspended start, which is refused with ERROR_INVALID_PARAMETER.
    EXPECT_EQ(CreateThread(nullptr, 0, noop, nullptr, 4 /* suspended */, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);

    HANDLE ev = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE t = CreateThread(nullptr, 0, noop, nullptr, 0, nullptr);
    ASSERT_NE(t, nullptr);
    DWORD code;
    EXPECT_FALSE(GetExitCodeThread(ev, &code)); // an event is no thread
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    EXPECT_FALSE(SetEvent(t)); // nor a thread an event
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    EXPECT_FALSE(ResetEvent(t));
    // A null exit-code pointer on a real thread is a parameter error, not a handle error.
    EXPECT_FALSE(GetExitCodeThread(t, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    CloseHandle(ev);

    int notAHandle = 0;
    // By now ev is closed, so null, the address of an int, INVALID_HANDLE_VALUE and the closed
    // event all fail in the same way.
    for (HANDLE h : {(HANDLE) nullptr, (HANDLE)&notAHandle, INVALID_HANDLE_VALUE, ev}) {
        SetLastError(0);
        EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    }
}

TEST(Threads, EachThreadHasItsOwnIdAndLastError) {
    struct Seen {
        DWORD id = 0;
        DWORD error = 0;
    } seen;
    // Set on this thread before the worker starts; the worker must see 0 and not take this value
    // on.
    SetLastError(1234);
    HANDLE t = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* s = static_cast<Seen*>(p);
            s->error = GetLastError();
            SetLastError(99);
            s->id = GetCurrentThreadId();
            return 0;
        },
        &seen, 0, nullptr);
    ASSERT_NE(t, nullptr);
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    EXPECT_EQ(seen.error, 0u);
    // The worker's SetLastError(99) leaves this thread's 1234 as it was.
    EXPECT_EQ(GetLastError(), 1234u);
    EXPECT_NE(seen.id, 0u);
    EXPECT_NE(seen.id, GetCurrentThreadId());
    // The id stays the same across calls on one thread.
    EXPECT_EQ(GetCurrentThreadId(), GetCurrentThreadId());
}

TEST(Events, AutoResetEventsDoNotCountSets) {
    HANDLE ev = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(ev, nullptr);
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(ev));
    EXPECT_TRUE(SetEvent(ev)); // lost: the event is already set
    // One wait takes the single pending set and clears the event, so the next wait times out.
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(ev, 10), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(ev));
    // ResetEvent clears a set that no waiter took.
    EXPECT_TRUE(ResetEvent(ev));
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);
    CloseHandle(ev);

    // An auto-reset event created set is cleared by its first wait.
    HANDLE initiallySet = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(initiallySet, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(initiallySet, 0), WAIT_TIMEOUT);
    CloseHandle(initiallySet);
}

TEST(Events, ManualResetEventsStaySetUntilReset) {
    HANDLE ev = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    ASSERT_NE(ev, nullptr);
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_OBJECT_0);
    // A manual-reset event stays set through any number of waits, infinite ones included.
    EXPECT_EQ(WaitForSingleObject(ev, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(ResetEvent(ev));
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);
    CloseHandle(ev);
}

TEST(Events, NamedEventsAreRefused) {
    SetLastError(0);
    EXPECT_EQ(CreateEventW(nullptr, FALSE, FALSE, u"Global\\job"), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_SUPPORTED);
}

namespace {

// released counts the waiters whose wait succeeded; atomic because several threads increment it.
struct Waiters {
    HANDLE ev;
    std::atomic<int> released{0};
};

DWORD waitOnce(LPVOID p) {
    auto* w = static_cast<Waiters*>(p);
    if (WaitForSingleObject(w->ev, INFINITE) == WAIT_OBJECT_0) w->released++;
    return 0;
}

// Counts the threads that end within ms; each thread gets its own wait in turn, so the whole call
// can take up to ms times the count.
int endedWithin(const std::vector<HANDLE>& threads, DWORD ms) {
    int ended = 0;
    for (HANDLE t : threads)
        if (WaitForSingleObject(t, ms) == WAIT_OBJECT_0) ended++;
    return ended;
}

} // namespace

TEST(Events, OneSetOfAnAutoResetEventReleasesOneWaiter) {
    Waiters w;
    w.ev = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::vector<HANDLE> threads;
    for (int i = 0; i < 3; i++)
        threads.push_back(CreateThread(nullptr, 0, waitOnce, &w, 0, nullptr));
    for (int round = 1; round <= 3; round++) {
        SetEvent(w.ev);
        // Exactly one more waiter gets through per set.
        while (w.released.load() < round)
            Sleep(1);
        // endedWithin counts every thread that has ended, so round r expects r; a second waiter
        // let through by the same set would make it r+1.
        EXPECT_EQ(endedWithin(threads, 30), round);
        EXPECT_EQ(w.released.load(), round);
    }
    for (HANDLE t : threads)
        CloseHandle(t);
    CloseHandle(w.ev);
}

TEST(Events, ManualResetEventReleasesEveryWaiter) {
    Waiters w;
    w.ev = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::vector<HANDLE> threads;
    for (int i = 0; i < 4; i++)
        threads.push_back(CreateThread(nullptr, 0, waitOnce, &w, 0, nullptr));
    // One set releases all four waiters, whether or not each has begun its wait yet, since the
    // event stays set.
    SetEvent(w.ev);
    EXPECT_EQ(endedWithin(threads, INFINITE), 4);
    EXPECT_EQ(w.released.load(), 4);
    for (HANDLE t : threads)
        CloseHandle(t);
    CloseHandle(w.ev);
}

namespace {

// The spooler's hand-off: one side publishes and waits for "consumed", the
// other waits for "available" and consumes. The shared words are plain, so
// the events alone must order them.
struct HandOff {
    HANDLE avail;
    HANDLE consumed;
    int value = 0;
    long sum = 0;
    // end tells the consumer to stop; the consumer reads it only after a wait on avail, which
    // orders the read after the producer's write.
    bool end = false;
};

// Adds each published value and acknowledges it; on end it acknowledges once more, so the
// producer's last wait returns.
DWORD consumer(LPVOID p) {
    auto* h = static_cast<HandOff*>(p);
    for (;;) {
        WaitForSingleObject(h->avail, INFINITE);
        if (h->end) break;
        h->sum += h->value;
        SetEvent(h->consumed);
    }
    SetEvent(h->consumed);
    return 0;
}

// Publishes 1 to 2000 one at a time and waits for each acknowledgement before overwriting value,
// so nothing is lost although the auto-reset events do not count sets.
DWORD producer(LPVOID p) {
    auto* h = static_cast<HandOff*>(p);
    for (int i = 1; i <= 2000; i++) {
        h->value = i;
        SetEvent(h->avail);
        WaitForSingleObject(h->consumed, INFINITE);
    }
    h->end = true;
    SetEvent(h->avail);
    WaitForSingleObject(h->consumed, INFINITE);
    return 0;
}

} // namespace

TEST(Events, TwoEventHandOffLosesNothingWithSeveralJobsAtOnce) {
    constexpr int kJobs = 4;
    HandOff jobs[kJobs];
    std::vector<HANDLE> threads;
    for (HandOff& j : jobs) {
        // Each job has its own pair of auto-reset events, so one job's sets cannot release another
        // job's threads.
        j.avail = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        j.consumed = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        threads.push_back(CreateThread(nullptr, 0, consumer, &j, 0, nullptr));
        threads.push_back(CreateThread(nullptr, 0, producer, &j, 0, nullptr));
    }
    // All eight threads must end; a lost set would leave a pair blocked for good, and the infinite
    // waits would never return.
    EXPECT_EQ(endedWithin(threads, INFINITE), 2 * kJobs);
    for (HandOff& j : jobs) {
        // The values 1 to 2000 add up to 2000 * 2001 / 2 = 2001000.
        EXPECT_EQ(j.sum, 2000L * 2001 / 2);
        CloseHandle(j.avail);
        CloseHandle(j.consumed);
    }
    for (HANDLE t : threads)
        CloseHandle(t);
}
