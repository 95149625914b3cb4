// The base services on the spooler's hot paths: the two-event hand-off that
// every spooled buffer crosses, and job-heap allocation.
#include "win/kernel32.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <vector>

namespace {

// Two auto-reset events created unsignalled, plus a flag that tells the consumer to stop.
struct PingPong {
    HANDLE avail = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE consumed = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::atomic<bool> end{false};
};

// The consumer answers every avail signal with a consumed signal until it sees the flag.
DWORD consume(LPVOID p) {
    auto* pp = static_cast<PingPong*>(p);
    for (;;) {
        WaitForSingleObject(pp->avail, INFINITE);
        // The flag is read after each wake-up, so the final signal exits the thread without
        // setting consumed.
        if (pp->end) return 0;
        SetEvent(pp->consumed);
    }
}

void BM_EventHandOff(benchmark::State& state) {
    PingPong pp;
    HANDLE t = CreateThread(nullptr, 0, consume, &pp, 0, nullptr);
    for (auto _ : state) {
        // One round trip per iteration: two signals and two waits across the two threads.
        SetEvent(pp.avail);
        WaitForSingleObject(pp.consumed, INFINITE);
    }
    // The flag is set before the last signal so the consumer sees it when it wakes.
    pp.end = true;
    SetEvent(pp.avail);
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    CloseHandle(pp.avail);
    CloseHandle(pp.consumed);
}
BENCHMARK(BM_EventHandOff);

void BM_HeapAllocFree(benchmark::State& state) {
    // Initial size 1 and maximum 0, so the heap can grow.
    HANDLE heap = HeapCreate(0, 1, 0);
    const SIZE_T bytes = (SIZE_T)state.range(0);
    // 256 blocks are allocated and then all freed each iteration. The item count is the number of
    // blocks.
    std::vector<void*> live(256);
    for (auto _ : state) {
        for (void*& p : live)
            p = HeapAlloc(heap, 0, bytes);
        for (void* p : live)
            HeapFree(heap, 0, p);
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)live.size());
    HeapDestroy(heap);
}
BENCHMARK(BM_HeapAllocFree)->Arg(64)->Arg(4096);

// The host allocator alone, to tell the heap's bookkeeping from its cost.
void BM_MallocFreeBaseline(benchmark::State& state) {
    const size_t bytes = (size_t)state.range(0);
    std::vector<void*> live(256);
    for (auto _ : state) {
        for (void*& p : live)
            benchmark::DoNotOptimize(p = std::malloc(bytes));
        for (void* p : live)
            std::free(p);
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)live.size());
}
BENCHMARK(BM_MallocFreeBaseline)->Arg(64)->Arg(4096);

// Times creating a heap, filling it with 1000 zeroed 128-byte blocks and destroying it with all of
// them still allocated. No item count is set.
void BM_HeapDestroyWithBlocks(benchmark::State& state) {
    for (auto _ : state) {
        HANDLE heap = HeapCreate(0, 1, 0);
        for (int i = 0; i < 1000; i++)
            HeapAlloc(heap, HEAP_ZERO_MEMORY, 128);
        HeapDestroy(heap);
    }
}
BENCHMARK(BM_HeapDestroyWithBlocks);

} // namespace

BENCHMARK_MAIN();
