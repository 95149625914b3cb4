#include "standin/kernel32.h"
#include "win/kernel32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

TEST(GlobalMemory, FixedBlocksAreZeroFilledPointers) {
    auto* p = (unsigned char*)GlobalAlloc(GPTR, 64);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 64; i++)
        EXPECT_EQ(p[i], 0);
    EXPECT_EQ(GlobalLock(p), p); // a fixed block is its own pointer
    EXPECT_EQ(GlobalHandle(p), (HGLOBAL)p);
    EXPECT_EQ(GlobalSize(p), 64u);
    EXPECT_EQ(GlobalFree(p), nullptr);
}

TEST(GlobalMemory, MoveableBlocksCountTheirLocks) {
    HGLOBAL h = GlobalAlloc(GHND, 16);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0u);
    void* a = GlobalLock(h);
    void* b = GlobalLock(h);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_NE((void*)h, a); // the handle is not the pointer
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
    EXPECT_EQ(GlobalHandle(a), h);
    EXPECT_TRUE(GlobalUnlock(h)); // still locked once
    SetLastError(1234);
    EXPECT_FALSE(GlobalUnlock(h)); // now unlocked: FALSE with NO_ERROR
    EXPECT_EQ(GetLastError(), (DWORD)NO_ERROR);
    EXPECT_FALSE(GlobalUnlock(h)); // not locked at all
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_LOCKED);
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMemory, ForeignAndFreedHandlesAreRefused) {
    int local = 0;
    EXPECT_EQ(GlobalFree(&local), (HGLOBAL)&local);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    HGLOBAL h = GlobalAlloc(GHND, 8);
    ASSERT_EQ(GlobalFree(h), nullptr);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalFree(h), h); // a second free is caught, not a double free
}

TEST(GlobalMemory, FailureInjectionFailsAfterTheGivenSuccesses) {
    long before = Standin_GlobalLiveBlocks();
    Standin_FailGlobalAllocAfter(2);
    HGLOBAL a = GlobalAlloc(GPTR, 4);
    HGLOBAL b = GlobalAlloc(GHND, 4);
    HGLOBAL c = GlobalAlloc(GPTR, 4);
    Standin_FailGlobalAllocAfter(-1);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(Standin_GlobalLiveBlocks(), before + 2);
    GlobalFree(a);
    GlobalFree(b);
    EXPECT_EQ(Standin_GlobalLiveBlocks(), before);
}

TEST(GlobalMemory, ReAllocKeepsContentAndZeroesGrowth) {
    HGLOBAL h = GlobalAlloc(GHND, 4);
    std::memcpy(GlobalLock(h), "abcd", 4);
    GlobalUnlock(h);
    ASSERT_EQ(GlobalReAlloc(h, 8, GMEM_ZEROINIT), h);
    auto* p = (char*)GlobalLock(h);
    EXPECT_EQ(std::memcmp(p, "abcd\0\0\0\0", 8), 0);
    GlobalUnlock(h);
    GlobalFree(h);
}

// Many blocks of both kinds, freed in a shuffled order: every live block
// keeps its size and kind, every freed one is refused, and the live count
// follows.
TEST(GlobalMemory, ManyBlocksFreedInAnyOrder) {
    const long before = Standin_GlobalLiveBlocks();
    std::mt19937 rng(3);
    struct Live {
        HGLOBAL h;
        SIZE_T size;
    };
    std::vector<Live> live;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 3000; ++i) {
            const SIZE_T size = 1 + rng() % 300;
            HGLOBAL h = GlobalAlloc(rng() % 4 ? GMEM_FIXED : GMEM_MOVEABLE, size);
            ASSERT_NE(h, nullptr);
            live.push_back({h, size});
        }
        std::shuffle(live.begin(), live.end(), rng);
        // Free two thirds, then check what is left and what went.
        const size_t keep = live.size() / 3;
        std::vector<HGLOBAL> freed;
        while (live.size() > keep) {
            ASSERT_EQ(GlobalFree(live.back().h), nullptr);
            freed.push_back(live.back().h);
            live.pop_back();
        }
        EXPECT_EQ(Standin_GlobalLiveBlocks(), before + long(live.size()));
        for (const Live& l : live)
            ASSERT_EQ(GlobalSize(l.h), l.size);
        // Nothing was allocated since: no freed address is live again.
        for (HGLOBAL h : freed)
            ASSERT_EQ(GlobalSize(h), 0u);
    }
    for (const Live& l : live)
        ASSERT_EQ(GlobalFree(l.h), nullptr);
    EXPECT_EQ(Standin_GlobalLiveBlocks(), before);
}

// A null handle names no block, whatever blocks are live.
TEST(GlobalMemory, NullHandleIsNoBlock) {
    HGLOBAL live = GlobalAlloc(GMEM_MOVEABLE, 16);
    ASSERT_NE(live, nullptr);
    const long before = Standin_GlobalLiveBlocks();
    SetLastError(0);
    EXPECT_EQ(GlobalLock(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    SetLastError(0);
    EXPECT_EQ(GlobalSize(nullptr), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    EXPECT_EQ(GlobalFlags(nullptr), (UINT)GMEM_INVALID_HANDLE);
    SetLastError(0);
    EXPECT_FALSE(GlobalUnlock(nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    SetLastError(0);
    EXPECT_EQ(GlobalReAlloc(nullptr, 32, GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    EXPECT_EQ(Standin_GlobalLiveBlocks(), before);
    EXPECT_EQ(GlobalFree(live), nullptr);
    EXPECT_EQ(Standin_GlobalLiveBlocks(), before - 1);
}
