// Memory that cannot be had fails the job with a message and exit 1, never
// an exception out of qovaprint: allocations above a bound are refused
// while the job runs, and a text whose one line is larger than the bound
// needs such an allocation (blanks, which print as one empty line).
#include "qovaprint_run.h"

#include "standin/kernel32.h"
#include "standin/win32k.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <set>

namespace {

std::atomic<size_t> g_refuseFrom{0}; // 0: every size is given

} // namespace

// The sanitizers keep the allocation functions to themselves (gcc names
// AddressSanitizer with a macro, clang through __has_feature).
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QOVA_ASAN_BUILD 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(QOVA_ASAN_BUILD)
#define QOVA_OWN_NEW 0
#else
#define QOVA_OWN_NEW 1

namespace {

void* allocate(size_t n) {
    size_t bound = g_refuseFrom.load(std::memory_order_relaxed);
    if (bound && n >= bound) throw std::bad_alloc();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

} // namespace

// This test's program only: the job's allocations through a bound.
void* operator new(size_t n) {
    return allocate(n);
}
void* operator new[](size_t n) {
    return allocate(n);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}
#endif

namespace {

TEST(QovaprintOutOfMemory, AnAllocationThatFailsIsAFailedJobWithAMessage) {
    if (!QOVA_OWN_NEW) GTEST_SKIP() << "the sanitizer's allocator cannot be bounded here";
    qt::QovaprintRun q;
    ASSERT_EQ(q.run({q.input("installs the printer")}).status, 0);
    const std::string text = q.input(std::string(2u << 20, ' ') + "end", "long.txt");
    g_refuseFrom = 1u << 20;
    qt::Printed p = q.run({text});
    g_refuseFrom = 0;
    EXPECT_EQ(p.status, 1);
    EXPECT_NE(p.err.find("qovaprint: out of memory"), std::string::npos) << p.err;
    // The same text prints when the memory is there.
    qt::Printed again = q.run({text});
    EXPECT_EQ(again.status, 0) << again.err;
}

// Each of the stand-in's allocators failing from a point of a two-page print
// on: the run fails with exit 1, says "out of memory" and leaves no job,
// whichever layer met the failure. The points are taken with a stride from
// the first to past the last (where the job prints), and every point of the
// first stride and of the last two, where the installation, the device data
// and the spool side's start allocate; each layer named must be met.
TEST(QovaprintOutOfMemory, EveryAllocatorFailingInAPrintSaysOutOfMemory) {
    qt::QovaprintRun q;
    const std::string text = q.input("a letter\n\fof two pages\n");
    ASSERT_EQ(q.run({text}).status, 0) << "installs the printer";
    struct Allocator {
        const char* name;
        void (*failAfter)(long);
        long stride;
        std::vector<std::string> layers; // a message of each layer that allocates
    } allocators[] = {
        {"global",
         Standin_FailGlobalAllocAfter,
         97,
         {"cannot open the model", "cannot open the printer's device data",
          "the document properties", "checking the settings", "printing the job failed"}},
        {"heap", Standin_FailHeapAllocAfter, 1, {"printing the job failed"}},
        {"pool",
         Standin_FailPoolAllocAfter,
         61,
         {"the printer gave no device context", "page 1 failed", "page 2 failed"}},
    };
    for (const Allocator& a : allocators) {
        SCOPED_TRACE(a.name);
        std::set<std::string> met;
        auto failAt = [&](long point) {
            std::filesystem::remove(q.output());
            a.failAfter(point);
            qt::Printed p = q.run({text});
            a.failAfter(-1);
            if (p.status == 0) return false;
            EXPECT_EQ(p.status, 1) << "point " << point << ": " << p.err;
            EXPECT_NE(p.err.find("out of memory"), std::string::npos)
                << "point " << point << ": " << p.err;
            EXPECT_FALSE(std::filesystem::exists(q.output())) << "point " << point;
            for (const std::string& layer : a.layers)
                if (p.err.find(layer) != std::string::npos) met.insert(layer);
            return true;
        };
        long point = 0;
        while (point < a.stride && failAt(point))
            ++point;
        if (point == a.stride) {
            while (failAt(point))
                point += a.stride;
            for (long last = std::max(a.stride, point - 2 * a.stride + 1);
                 last < point && failAt(last); ++last) {
            }
        }
        for (const std::string& layer : a.layers)
            EXPECT_EQ(met.count(layer), 1u) << "no failure met in " << layer;
    }
}

} // namespace
