// Throughput of the row encoders over one full band of a photograph-like
// and a chart-like image, in bytes of raw band per second.
#include "bench_pixels.h"
#include "spl/image_bands.h"
#include "spl/xl_compress.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// An odd width gives rows of 14,883 bytes, so the band geometry adds pad bytes to reach each row's
// stride.
constexpr WORD kWidth = 4961; // A4 at 600 dpi
constexpr WORD kHeight = 200;

using Bytes = std::vector<BYTE>;

// kind 0: smooth photograph with grain; kind 1: flat areas with sharp edges.
Bytes image(int kind, XLImageBands* b) {
    // Fills b with the geometry of a 24-bit band for this page. Only the first band, rowsPerBand
    // rows, is generated. The buffer starts zeroed, so every pad byte between rows stays zero.
    XLCC_GetImageBands(24, kWidth, kHeight, FALSE, b);
    Bytes band(b->bandBytes, 0);
    unsigned seed = 1;
    for (DWORD y = 0; y < b->rowsPerBand; ++y)
        for (DWORD x = 0; x < kWidth; ++x)
            benchPixel(kind, x, y, seed, &band[y * b->stride + x * 3]);
    return band;
}

void BM_RunLength(benchmark::State& state) {
    XLImageBands b;
    const Bytes band = image(int(state.range(0)), &b);
    Bytes out(b.compressBytes), padRle(8);
    const BYTE zeros[4] = {};
    DWORD padRleSize = 0;
    // The padding's encoding is made once, outside the timing. Each row's compression then only
    // appends these padRleSize ready bytes after the row's own data.
    MakeAddData_Press(&padRleSize, zeros, padRle.data(), b.padBytes);
    for (auto _ : state) {
        DWORD size = 0;
        BYTE* p = out.data();
        for (DWORD y = 0; y < b.rowsPerBand; ++y)
            p = MakeXLdata_Compress(p, &band[y * b.stride], b.rowBytes, padRle.data(), padRleSize,
                                    &size);
        benchmark::DoNotOptimize(size);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * b.bandBytes);
}
BENCHMARK(BM_RunLength)->Arg(0)->Arg(1);

void BM_DeltaRow(benchmark::State& state) {
    XLImageBands b;
    const Bytes band = image(int(state.range(0)), &b);
    Bytes out(b.deltaRowBytes), seed(b.rowBytes);
    for (auto _ : state) {
        // Zeroing the seed each iteration means the first row of every iteration is compared
        // against the same all-zero seed.
        std::fill(seed.begin(), seed.end(), 0);
        DWORD size = 0;
        BYTE* p = out.data();
        // A null return ends the band early.
        for (DWORD y = 0; y < b.rowsPerBand && p; ++y)
            p = MakeXLdata_DeltaRow(p, &band[y * b.stride], seed.data(), b.rowBytes, &size);
        benchmark::DoNotOptimize(size);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * b.bandBytes);
}
BENCHMARK(BM_DeltaRow)->Arg(0)->Arg(1);

// The job path benchmark's band: 256 x 84 RGB pixels, gradients with grain
// that delta row barely shrinks, 768-byte rows; written (0) or only counted
// (1).
void BM_DeltaRowJobBand(benchmark::State& state) {
    // 768-byte rows need no padding; the band is 768 x 84 = 64,512 bytes.
    constexpr DWORD kW = 256, kH = 84, kRow = kW * 3;
    Bytes band(size_t(kRow) * kH);
    unsigned seed = 1;
    for (size_t p = 0; p < band.size(); p += 3) {
        seed = seed * 1103515245 + 12345;
        const int grain = int(seed >> 29) - 4;
        const int x = int(p / 3 % kW), y = int(p / 3 / kW);
        band[p] = BYTE(std::clamp(x + grain, 0, 255));
        band[p + 1] = BYTE(std::clamp(y * 3 + grain, 0, 255));
        band[p + 2] = BYTE(std::clamp(255 - x / 2 + grain, 0, 255));
    }
    // Room for each row's worst case plus slack: 84 x (768 + 96 + 8) + 64 = 73,312 bytes.
    Bytes out(size_t(kH) * (kRow + kRow / 8 + 8) + 64), seedRow(kRow);
    DWORD size = 0;
    const bool countOnly = state.range(0) == 1;
    for (auto _ : state) {
        std::fill(seedRow.begin(), seedRow.end(), 0);
        size = 0;
        if (countOnly) {
            // The band's size counted without writing it.
            for (DWORD y = 0; y < kH; ++y)
                size += DeltaRowSize(&band[size_t(y) * kRow],
                                     y ? &band[size_t(y - 1) * kRow] : seedRow.data(), kRow);
        } else {
            BYTE* p = out.data();
            for (DWORD y = 0; y < kH && p; ++y)
                p = MakeXLdata_DeltaRow(p, &band[size_t(y) * kRow], seedRow.data(), kRow, &size);
        }
        benchmark::DoNotOptimize(size);
    }
    // The ratio comes from the last iteration's size; every iteration encodes the same band.
    state.counters["out_ratio"] = double(size) / double(band.size());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(band.size()));
}
BENCHMARK(BM_DeltaRowJobBand)->Arg(0)->Arg(1);

void BM_YccRunLength(benchmark::State& state) {
    XLImageBands b;
    const Bytes band = image(int(state.range(0)), &b);
    Bytes out(b.compressBytes), line(size_t(kWidth) * 3);
    for (auto _ : state) {
        DWORD size = 0;
        BYTE* p = out.data();
        for (DWORD y = 0; y < b.rowsPerBand; ++y) {
            // Each row is converted into line first. It is then compressed at the row's unpadded
            // length, line.size() = 14,883 bytes, with no pad run.
            RGB_to_YCC(line.data(), &band[y * b.stride], kWidth);
            p = MakeXLdata_Compress(p, line.data(), DWORD(line.size()), nullptr, 0, &size);
        }
        benchmark::DoNotOptimize(size);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * b.bandBytes);
}
BENCHMARK(BM_YccRunLength)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
