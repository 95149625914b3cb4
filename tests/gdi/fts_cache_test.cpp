// The font-stream cache of a job: its capacity from the configured size,
// its one free block, and what a pool that runs out leaves behind.
#include "gdi/xlfont_cache.h"

#include "standin/win32k.h"

#include <gtest/gtest.h>

TEST(FontStreamCache, CapacityIsTheSizeInWholeSixtyFourByteUnits) {
    struct Case {
        ULONG size, capacity;
    } cases[] = {{100, 64}, {63, 0}, {64, 64}, {0x12345, 0x12340}, {0xFFFFFFFF, 0xFFFFFFC0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const long live = Standin_PoolLiveBlocks();
        FtsCache* cache = nullptr;
        ASSERT_EQ(fts_init(&cache, c.size), FTS_OK);
        ASSERT_NE(cache, nullptr);
        EXPECT_EQ(cache->capacity, c.capacity);
        ASSERT_NE(cache->first, nullptr);
        EXPECT_EQ(cache->current, cache->first);
        const FtsData& block = *cache->first;
        EXPECT_EQ(block.start, 0u);
        EXPECT_EQ(block.length, c.capacity);
        EXPECT_EQ(block.reserved1, 0);
        EXPECT_EQ(block.reserved2, 0);
        EXPECT_EQ(block.used, 0);
        EXPECT_EQ(block.next, nullptr);
        EXPECT_EQ(block.reserved3, 0u);
        // The cache and its first block are two pool blocks, so init adds exactly two.
        EXPECT_EQ(Standin_PoolLiveBlocks(), live + 2);
        EXPECT_EQ(fts_release(cache), FTS_OK);
        EXPECT_EQ(Standin_PoolLiveBlocks(), live);
    }
}

TEST(FontStreamCache, ReleaseFreesEveryChainedBlock) {
    const long live = Standin_PoolLiveBlocks();
    FtsCache* cache = nullptr;
    ASSERT_EQ(fts_init(&cache, 4096), FTS_OK);
    FtsData* more = nullptr;
    ASSERT_EQ(fts_new_data(&more), FTS_OK);
    // A block chained by hand behind the first must still be freed by release.
    cache->first->next = more;
    EXPECT_EQ(fts_release(cache), FTS_OK);
    EXPECT_EQ(Standin_PoolLiveBlocks(), live);
    EXPECT_EQ(fts_release(nullptr), FTS_OK);
}

TEST(FontStreamCache, NoMemoryLeavesNoCache) {
    // 0 fails the first pool allocation; 1 lets one succeed and fails the next.
    for (long successes : {0L, 1L}) {
        SCOPED_TRACE(successes);
        const long live = Standin_PoolLiveBlocks();
        // A non-null value here shows that a failing init writes null back.
        FtsCache* cache = reinterpret_cast<FtsCache*>(0x1);
        Standin_FailPoolAllocAfter(successes);
        EXPECT_EQ(fts_init(&cache, 4096), FTS_NOMEMORY);
        // -1 stops the failures before anything else allocates.
        Standin_FailPoolAllocAfter(-1);
        EXPECT_EQ(cache, nullptr);
        EXPECT_EQ(Standin_PoolLiveBlocks(), live);
    }
    // A null out-pointer reports no memory.
    EXPECT_EQ(fts_init(nullptr, 64), FTS_NOMEMORY);
}
