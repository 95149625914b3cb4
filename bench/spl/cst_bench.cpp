// ICC matching of a page image: cil_CST_Conv_sBGR in its matrix form (a
// simulated 9300 K monitor, with the near-white blend) and its table form
// (a scanner profile with a lut16), over rows of an A4 page at 300 dpi.
#include "spl/xl_icc.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr DWORD kWidth = 2480, kRows = 64; // a band of an A4 page at 300 dpi

std::vector<BYTE> pageRows() {
    std::vector<BYTE> p((size_t)kWidth * kRows * 3);
    uint32_t x = 12345;
    for (BYTE& b : p) {
        x = x * 1103515245u + 12345u;
        b = (BYTE)(x >> 24);
    }
    return p;
}

void run(benchmark::State& state, const CilCstParam* block) {
    const std::vector<BYTE> src = pageRows();
    std::vector<BYTE> dst(src.size());
    for (auto _ : state) {
        for (DWORD row = 0; row < kRows; ++row)
            cil_CST_Conv_sBGR(block, &src[(size_t)row * kWidth * 3], &dst[(size_t)row * kWidth * 3],
                              kWidth);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed((int64_t)state.iterations() * kWidth * kRows);
}

void BM_CstMatrix(benchmark::State& state) {
    CilCstParam block{};
    cil_Create_CST_Param_WpGm(&block, 9300, 22);
    run(state, &block);
}
BENCHMARK(BM_CstMatrix);

// A 17-point lut16 scanner profile (identity tables, a Lab grid of grays),
// written to a temporary file and read back.
void BM_CstTable(benchmark::State& state) {
    std::vector<BYTE> f(132, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            f[at + i] = (BYTE)(v >> (24 - 8 * i));
    };
    auto add16 = [&](uint16_t v) {
        f.push_back((BYTE)(v >> 8));
        f.push_back((BYTE)v);
    };
    auto add32 = [&](uint32_t v) {
        f.resize(f.size() + 4);
        put32(f.size() - 4, v);
    };
    put32(12, 0x73636E72); // scnr
    put32(16, 0x52474220); // RGB
    put32(20, 0x4C616220); // Lab
    put32(36, 0x61637370); // acsp
    put32(128, 2);
    f.resize(132 + 24);
    const size_t lut = f.size();
    const int g = 17;
    add32(0x6D667432); // mft2
    add32(0);
    f.insert(f.end(), {3, 3, (BYTE)g, 0});
    for (int i = 0; i < 9; ++i)
        add32(i % 4 == 0 ? 0x10000 : 0);
    add16(2);
    add16(2);
    for (int i = 0; i < 3; ++i) {
        add16(0);
        add16(0xFFFF);
    }
    for (int r = 0; r < g; ++r)
        for (int gg = 0; gg < g; ++gg)
            for (int b = 0; b < g; ++b) {
                add16((uint16_t)((r + gg + b) * 65280 / (3 * (g - 1))));
                add16((uint16_t)(128 * 256 + (r - b) * 512));
                add16((uint16_t)(128 * 256 + (gg - b) * 512));
            }
    for (int i = 0; i < 3; ++i) {
        add16(0);
        add16(0xFFFF);
    }
    const size_t wtpt = f.size();
    add32(0x58595A20);
    add32(0);
    add32(63189); // 0.9642
    add32(65536);
    add32(54061); // 0.8249
    put32(132, 0x41324230);
    put32(136, (uint32_t)lut);
    put32(140, (uint32_t)(wtpt - lut));
    put32(144, 0x77747074);
    put32(148, (uint32_t)wtpt);
    put32(152, 20);
    char path[] = "/tmp/qova_cst_bench_XXXXXX";
    int fd = ::mkstemp(path);
    if (fd < 0 || ::write(fd, f.data(), f.size()) != (ssize_t)f.size()) {
        state.SkipWithError("cannot write the profile");
        return;
    }
    ::close(fd);
    CilCstParam block{};
    const int rc = cil_Create_CST_Param_Prof(&block, path);
    ::unlink(path);
    if (rc != 0 || block.mode != CIL_CST_TABLE) {
        state.SkipWithError("the profile was refused");
        return;
    }
    run(state, &block);
    cil_Dispose_CST_Param(&block);
}
BENCHMARK(BM_CstTable);

} // namespace

BENCHMARK_MAIN();
