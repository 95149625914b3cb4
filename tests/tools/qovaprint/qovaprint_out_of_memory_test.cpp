// Memory that cannot be had fails the job with a message and exit 1, never
// an exception out of qovaprint: allocations above a bound are refused
// while the job runs, and a text whose one line is larger than the bound
// needs such an allocation (blanks, which print as one empty line).
#include "qovaprint_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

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

} // namespace
