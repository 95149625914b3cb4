// Engine semaphores: re-entrant for the holder, exclusive against other
// threads, and safe with handles that are stale or not the holder's.
#include "win/winddi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

TEST(Semaphore, HolderReentersAndOthersWaitForTheLastRelease) {
    HSEMAPHORE s = EngCreateSemaphore();
    ASSERT_NE(s, nullptr);
    EngAcquireSemaphore(s);
    EngAcquireSemaphore(s); // nested: must not deadlock
    std::atomic<bool> got{false};
    std::thread other([&] {
        EngAcquireSemaphore(s);
        got = true;
        EngReleaseSemaphore(s);
    });
    EngReleaseSemaphore(s);
    // One release of two leaves it held; the other thread must still wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(got.load());
    EngReleaseSemaphore(s);
    other.join();
    EXPECT_TRUE(got.load());
    EngDeleteSemaphore(s);
}

TEST(Semaphore, ReleaseByAnotherThreadDoesNotHandItOver) {
    HSEMAPHORE s = EngCreateSemaphore();
    EngAcquireSemaphore(s);
    std::thread([&] { EngReleaseSemaphore(s); }).join();
    std::atomic<bool> got{false};
    std::thread other([&] {
        EngAcquireSemaphore(s);
        got = true;
        EngReleaseSemaphore(s);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(got.load());
    EngReleaseSemaphore(s);
    other.join();
    EXPECT_TRUE(got.load());
    EngDeleteSemaphore(s);
}

TEST(Semaphore, ExcludesUnderContention) {
    HSEMAPHORE s = EngCreateSemaphore();
    long counter = 0; // plain on purpose: the semaphore is the only guard
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                EngAcquireSemaphore(s);
                EngAcquireSemaphore(s);
                ++counter;
                EngReleaseSemaphore(s);
                ++counter;
                EngReleaseSemaphore(s);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 4 * 2000 * 2);
    EngDeleteSemaphore(s);
}

// A deleted semaphore's handle reaches none that is created later, so using
// it neither blocks on nor releases a live one.
TEST(Semaphore, StaleAndNullHandlesAreIgnored) {
    std::vector<HSEMAPHORE> stale;
    for (int i = 0; i < 8; ++i) {
        stale.push_back(EngCreateSemaphore());
        EngDeleteSemaphore(stale.back());
    }
    std::vector<HSEMAPHORE> live;
    for (int i = 0; i < 8; ++i) {
        live.push_back(EngCreateSemaphore());
        for (HSEMAPHORE s : stale)
            ASSERT_NE(live.back(), s);
        EngAcquireSemaphore(live.back());
    }
    std::atomic<bool> through{false};
    std::thread other([&] {
        for (HSEMAPHORE s : stale) {
            EngAcquireSemaphore(s);
            EngReleaseSemaphore(s);
            EngDeleteSemaphore(s);
        }
        EngAcquireSemaphore(nullptr);
        EngReleaseSemaphore(nullptr);
        through = true;
    });
    for (int i = 0; i < 500 && !through; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(through.load()) << "a stale handle waited for a live semaphore";
    // Releasing stale handles on the holder's thread leaves the live ones held.
    for (HSEMAPHORE s : stale)
        EngReleaseSemaphore(s);
    std::atomic<bool> got{false};
    std::thread taker([&] {
        EngAcquireSemaphore(live[0]);
        got = true;
        EngReleaseSemaphore(live[0]);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(got.load());
    for (HSEMAPHORE s : live)
        EngReleaseSemaphore(s);
    taker.join();
    other.join();
    EXPECT_TRUE(got.load());
    for (HSEMAPHORE s : live)
        EngDeleteSemaphore(s);
}
