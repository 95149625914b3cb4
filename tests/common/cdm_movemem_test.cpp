// Moveable memory in user mode: blocks, locks and the two counters.
#include "common/movemem.h"

#include "standin/kernel32.h"
#include "win/kernel32.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Snapshot of the process-wide counters of moveable blocks and locks. Each test compares against
// one taken at its start rather than against zero, so the checks hold whatever totals earlier
// tests left.
struct Counters {
    long allocated = 0, locked = 0;
    static Counters now() {
        Counters c;
        cMoveMemGetCounters(&c.allocated, &c.locked);
        return c;
    }
};

TEST(MoveMem, BlockLifecycle) {
    Counters start = Counters::now();
    long live = Standin_GlobalLiveBlocks();
    BYTE* p = static_cast<BYTE*>(cMoveMemAlloc(40));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(p[i], 0);
    EXPECT_EQ(Counters::now().allocated, start.allocated + 1);
    EXPECT_EQ(Counters::now().locked, start.locked + 1);

    HGLOBAL h = cMoveGetHandle(p);
    ASSERT_NE(h, nullptr);
    // The handle is a separate value from the data pointer; cMoveGetHandle maps the locked pointer
    // back to it.
    EXPECT_NE(static_cast<void*>(h), static_cast<void*>(p));
    EXPECT_TRUE(cMoveMemUnLock(h));
    EXPECT_FALSE(cMoveMemUnLock(h)); // no lock left
    EXPECT_EQ(Counters::now().locked, start.locked);
    BYTE* again = static_cast<BYTE*>(cMoveMemLock(h));
    ASSERT_NE(again, nullptr);
    again[39] = 7;
    EXPECT_EQ(Counters::now().locked, start.locked + 1);
    // A second lock raises the count to two before the block is freed.
    cMoveMemLock(h);
    cMoveMemFree(again); // drops both locks with the block
    EXPECT_EQ(Counters::now().allocated, start.allocated);
    EXPECT_EQ(Counters::now().locked, start.locked);
    EXPECT_EQ(Standin_GlobalLiveBlocks(), live);
}

TEST(MoveMem, HandleFreeAndBadInput) {
    Counters start = Counters::now();
    void* p = cMoveMemAlloc(8);
    ASSERT_NE(p, nullptr);
    HGLOBAL h = cMoveGetHandle(p);
    cMoveMemUnLock(h);
    // Once its only lock is dropped, the block is freed through its handle, and both counters
    // return to their start.
    cMoveMemHandleFree(h);
    EXPECT_EQ(Counters::now().allocated, start.allocated);
    EXPECT_EQ(Counters::now().locked, start.locked);
    // A freed handle, a fixed block and nulls are refused without harm.
    EXPECT_EQ(cMoveMemLock(h), nullptr);
    EXPECT_FALSE(cMoveMemUnLock(h));
    cMoveMemHandleFree(h);
    // GPTR gives a fixed block that cMoveMemAlloc did not make. It has no moveable handle, and
    // cMoveMemFree leaves it in place, so GlobalFree still succeeds and returns null.
    HGLOBAL fixed = GlobalAlloc(GPTR, 8);
    EXPECT_EQ(cMoveGetHandle(fixed), nullptr);
    cMoveMemFree(fixed);
    EXPECT_EQ(GlobalFree(fixed), nullptr); // still ours to free
    EXPECT_EQ(cMoveMemAlloc(0), nullptr);
    cMoveMemFree(nullptr);
    cMoveMemHandleFree(nullptr);
    EXPECT_EQ(cMoveMemLock(nullptr), nullptr);
    EXPECT_EQ(cMoveGetHandle(nullptr), nullptr);
    EXPECT_EQ(Counters::now().allocated, start.allocated);
}

TEST(MoveMem, OutOfMemory) {
    Counters start = Counters::now();
    // With the first global allocation failing, the alloc returns null and neither counter moves.
    Standin_FailGlobalAllocAfter(0);
    EXPECT_EQ(cMoveMemAlloc(16), nullptr);
    Standin_FailGlobalAllocAfter(-1);
    EXPECT_EQ(Counters::now().allocated, start.allocated);
    EXPECT_EQ(Counters::now().locked, start.locked);
}

// Four threads each run 2000 rounds of alloc, unlock, lock and free. The shared counters must come
// back to their start, so no increment or decrement may be lost while the threads overlap.
TEST(MoveMem, CountersHoldUnderSeveralJobs) {
    Counters start = Counters::now();
    std::vector<std::thread> jobs;
    for (int t = 0; t < 4; ++t)
        jobs.emplace_back([] {
            for (int i = 0; i < 2000; ++i) {
                void* p = cMoveMemAlloc(24);
                // A failed allocation skips the round, so no null pointer reaches the handle
                // calls.
                if (!p) continue;
                HGLOBAL h = cMoveGetHandle(p);
                cMoveMemUnLock(h);
                cMoveMemLock(h);
                cMoveMemFree(p);
            }
        });
    for (auto& j : jobs)
        j.join();
    EXPECT_EQ(Counters::now().allocated, start.allocated);
    EXPECT_EQ(Counters::now().locked, start.locked);
}

} // namespace
