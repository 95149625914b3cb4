// Moveable memory in the kernel-mode build: pool blocks with a lock count.
#include "common/movemem.h"

#include "standin/win32k.h"

#include <gtest/gtest.h>

namespace {

// A fresh block of 33 bytes must come back locked once, zero-filled in every byte, and aligned to
// 16 bytes.
TEST(MoveMemKm, BlockLifecycle) {
    long allocated0, locked0;
    cMoveMemGetCounters(&allocated0, &locked0);
    long live = Standin_PoolLiveBlocks();
    BYTE* p = static_cast<BYTE*>(cMoveMemAlloc(33));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 33; ++i)
        ASSERT_EQ(p[i], 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    HGLOBAL h = cMoveGetHandle(p);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(cMoveMemUnLock(h));
    // The block holds one lock from its allocation, so the first unlock succeeds and a second
    // finds none left.
    EXPECT_FALSE(cMoveMemUnLock(h));
    EXPECT_EQ(cMoveMemLock(h), p);
    EXPECT_EQ(cMoveMemLock(h), p);
    long allocated, locked;
    cMoveMemGetCounters(&allocated, &locked);
    EXPECT_EQ(allocated, allocated0 + 1);
    // The two locks taken after the unlock leave the lock counter two above its start.
    EXPECT_EQ(locked, locked0 + 2);
    // Freeing by pointer releases both outstanding locks along with the block.
    cMoveMemFree(p);
    cMoveMemGetCounters(&allocated, &locked);
    EXPECT_EQ(allocated, allocated0);
    EXPECT_EQ(locked, locked0);
    EXPECT_EQ(Standin_PoolLiveBlocks(), live);

    // A limit of 0 fails the next pool allocation, so the alloc returns null; -1 lifts the limit
    // again.
    Standin_FailPoolAllocAfter(0);
    EXPECT_EQ(cMoveMemAlloc(16), nullptr);
    Standin_FailPoolAllocAfter(-1);
    EXPECT_EQ(cMoveMemAlloc(0), nullptr);
    cMoveMemFree(nullptr);
    EXPECT_EQ(cMoveMemLock(nullptr), nullptr);
}

} // namespace
