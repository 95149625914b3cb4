/*
 * Exercises the Win32 heap calls, checking each result against Standin_HeapLiveBlocks, which
 * counts a heap's live blocks and answers -1 once the handle is destroyed. The tests cover zeroed
 * growth, in-place reallocation, zero-size blocks, foreign, freed and stray pointers, and injected
 * allocation failures. They also cover a heap with a maximum size, the shared process heap, and
 * four threads sharing one heap. Most tests hold their heap in a guard that destroys it at scope
 * end, so blocks left live are freed with it.
 */
#include "standin/kernel32.h"
#include "win/kernel32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Growable heap (maximum 0); a test may destroy h and put another heap in its place, as the
// fixed-size test does.
struct Heap {
    HANDLE h = HeapCreate(0, 1, 0);
    ~Heap() {
        if (h) HeapDestroy(h);
    }
};

bool allZero(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; i++)
        if (b[i]) return false;
    return true;
}

} // namespace

TEST(Heaps, ZeroedBlocksGrowAndShrinkKeepingTheirBytes) {
    Heap heap;
    ASSERT_NE(heap.h, nullptr);
    auto* p = (unsigned char*)HeapAlloc(heap.h, HEAP_ZERO_MEMORY, 100);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(allZero(p, 100));
    EXPECT_EQ(HeapSize(heap.h, 0, p), 100u);
    std::memset(p, 0xAB, 100);

    // With HEAP_ZERO_MEMORY only bytes past the old size of 100 are zeroed; the first 100 keep
    // 0xAB.
    auto* q = (unsigned char*)HeapReAlloc(heap.h, HEAP_ZERO_MEMORY, p, 5000);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(HeapSize(heap.h, 0, q), 5000u);
    for (int i = 0; i < 100; i++)
        ASSERT_EQ(q[i], 0xAB);
    EXPECT_TRUE(allZero(q + 100, 4900)); // only the growth is zeroed

    // In place only: growing fails and leaves the block as it was; shrinking keeps it.
    EXPECT_EQ(HeapReAlloc(heap.h, HEAP_REALLOC_IN_PLACE_ONLY, q, 6000), nullptr);
    EXPECT_EQ(HeapSize(heap.h, 0, q), 5000u);
    EXPECT_EQ(HeapReAlloc(heap.h, HEAP_REALLOC_IN_PLACE_ONLY, q, 10), q);
    EXPECT_EQ(HeapSize(heap.h, 0, q), 10u);
    EXPECT_EQ(q[9], 0xAB);

    // Two live blocks follow: q and this empty one.
    void* empty = HeapAlloc(heap.h, 0, 0); // a distinct block of size 0
    ASSERT_NE(empty, nullptr);
    EXPECT_NE(empty, (void*)q);
    EXPECT_EQ(HeapSize(heap.h, 0, empty), 0u);
    EXPECT_EQ(Standin_HeapLiveBlocks(heap.h), 2);
    EXPECT_TRUE(HeapFree(heap.h, 0, q));
    EXPECT_TRUE(HeapFree(heap.h, 0, empty));
    EXPECT_EQ(Standin_HeapLiveBlocks(heap.h), 0);
}

TEST(Heaps, DestroyFreesEverythingAndEndsTheHandle) {
    HANDLE h = HeapCreate(0, 1, 0);
    ASSERT_NE(h, nullptr);
    for (int i = 0; i < 50; i++)
        ASSERT_NE(HeapAlloc(h, 0, 64 + i), nullptr); // never freed one by one
    EXPECT_EQ(Standin_HeapLiveBlocks(h), 50);
    // Destroy frees all 50 blocks, sizes 64 to 113, at once.
    EXPECT_TRUE(HeapDestroy(h)); // the leak checker of the sanitizer build sees the rest

    SetLastError(0);
    // The destroyed handle is unknown from now on: allocation fails with ERROR_INVALID_HANDLE, a
    // second destroy fails, and the live count reads -1.
    EXPECT_EQ(HeapAlloc(h, 0, 8), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    EXPECT_FALSE(HeapDestroy(h));
    EXPECT_EQ(Standin_HeapLiveBlocks(h), -1);
}

TEST(Heaps, ForeignFreedAndUnknownPointersAreRefused) {
    Heap a, b;
    void* pa = HeapAlloc(a.h, 0, 16);
    void* pb = HeapAlloc(b.h, 0, 16);
    int local = 0;
    EXPECT_FALSE(HeapFree(a.h, 0, pb)); // belongs to the other heap
    // HeapSize signals a block that is not the heap's with (SIZE_T)-1, not 0.
    EXPECT_EQ(HeapSize(a.h, 0, pb), (SIZE_T)-1);
    EXPECT_EQ(HeapReAlloc(a.h, 0, pb, 32), nullptr);
    EXPECT_EQ(HeapSize(b.h, 0, pb), 16u); // and is still fine there
    EXPECT_FALSE(HeapFree(a.h, 0, &local));
    EXPECT_TRUE(HeapFree(a.h, 0, pa));
    EXPECT_FALSE(HeapFree(a.h, 0, pa)); // twice
    // Freeing null succeeds and changes nothing.
    EXPECT_TRUE(HeapFree(a.h, 0, nullptr));
    EXPECT_EQ(HeapAlloc(nullptr, 0, 8), nullptr);
    EXPECT_EQ(HeapAlloc(a.h, 0x4 /* raise exceptions */, 8), nullptr);
    EXPECT_EQ(HeapCreate(0x4, 0, 0), nullptr);
    // pa was freed from a; pb stays live in b until b's guard destroys the heap.
    EXPECT_EQ(Standin_HeapLiveBlocks(a.h), 0);
    EXPECT_EQ(Standin_HeapLiveBlocks(b.h), 1);
}

TEST(Heaps, InjectedFailuresLeaveExistingBlocksIntact) {
    Heap heap;
    // Two allocations succeed, then every allocation fails until -1 turns injection off.
    Standin_FailHeapAllocAfter(2);
    void* p = HeapAlloc(heap.h, 0, 32);
    void* q = HeapAlloc(heap.h, 0, 32);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(q, nullptr);
    std::memset(p, 0x5A, 32);
    SetLastError(0);
    EXPECT_EQ(HeapAlloc(heap.h, 0, 32), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(HeapReAlloc(heap.h, 0, p, 64), nullptr); // growing allocates too
    EXPECT_EQ(HeapSize(heap.h, 0, p), 32u);
    EXPECT_EQ(((unsigned char*)p)[31], 0x5A);
    // Shrinking q needs no allocation, so it succeeds while failures are injected.
    EXPECT_NE(HeapReAlloc(heap.h, 0, q, 16), nullptr); // shrinking does not
    Standin_FailHeapAllocAfter(-1);
    EXPECT_NE(HeapReAlloc(heap.h, 0, p, 64), nullptr);
    // p and q, both resized, are the two live blocks.
    EXPECT_EQ(Standin_HeapLiveBlocks(heap.h), 2);
}

TEST(Heaps, AFixedSizeHeapRefusesWhatWouldExceedItsMaximum) {
    Heap heap;
    HeapDestroy(heap.h);
    heap.h = HeapCreate(0, 0, 4096);
    ASSERT_NE(heap.h, nullptr);
    void* p = HeapAlloc(heap.h, 0, 3000);
    ASSERT_NE(p, nullptr);
    // 3000 + 2000 would pass the 4096 maximum; after p shrinks to 1000, 1000 + 2000 fits.
    EXPECT_EQ(HeapAlloc(heap.h, 0, 2000), nullptr);
    EXPECT_EQ(HeapReAlloc(heap.h, 0, p, 5000), nullptr);
    EXPECT_NE(HeapReAlloc(heap.h, 0, p, 1000), nullptr); // shrinking frees room
    EXPECT_NE(HeapAlloc(heap.h, 0, 2000), nullptr);
    EXPECT_EQ(HeapAlloc(heap.h, 0, (SIZE_T)-1), nullptr);
}

TEST(Heaps, TheProcessHeapIsSharedAndCannotBeDestroyed) {
    HANDLE h = GetProcessHeap();
    ASSERT_NE(h, nullptr);
    // Every call answers the same handle; destroying it fails, and its block stays usable.
    EXPECT_EQ(GetProcessHeap(), h);
    void* p = HeapAlloc(h, HEAP_ZERO_MEMORY, 8);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(HeapDestroy(h));
    EXPECT_EQ(HeapSize(h, 0, p), 8u);
    EXPECT_TRUE(HeapFree(h, 0, p));
}

TEST(Heaps, SeveralThreadsShareOneHeap) {
    Heap heap;
    struct Work {
        HANDLE heap;
        int failures = 0;
    } work{heap.h};
    std::vector<HANDLE> threads;
    for (int i = 0; i < 4; i++)
        threads.push_back(CreateThread(
            nullptr, 0,
            [](LPVOID p) -> DWORD {
                auto* w = static_cast<Work*>(p);
                std::vector<void*> mine;
                for (int n = 0; n < 500; n++) {
                    // Zeroed blocks of 16 to 79 bytes; every third grows to 200, and any failed
                    // call ends the thread with code 1.
                    void* b = HeapAlloc(w->heap, HEAP_ZERO_MEMORY, 16 + n % 64);
                    if (!b) return 1;
                    mine.push_back(b);
                    if (n % 3 == 0) {
                        void* g = HeapReAlloc(w->heap, 0, mine.back(), 200);
                        if (!g) return 1;
                        mine.back() = g;
                    }
                }
                for (void* b : mine)
                    if (!HeapFree(w->heap, 0, b)) return 1;
                return 0;
            },
            &work, 0, nullptr));
    for (HANDLE t : threads) {
        ASSERT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
        // Starting at 1 makes a failed GetExitCodeThread count as a failing thread.
        DWORD code = 1;
        GetExitCodeThread(t, &code);
        EXPECT_EQ(code, 0u);
        CloseHandle(t);
    }
    // Each thread freed all 500 of its blocks, so none are left live.
    EXPECT_EQ(Standin_HeapLiveBlocks(heap.h), 0);
}
