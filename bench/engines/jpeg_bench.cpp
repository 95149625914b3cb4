// The band compressor against libjpeg's own memory encoder on the same band:
// the difference is the cost of the caller-buffer destination and row copy.
#include "qovajpeg.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace {

constexpr WORD kWidth = 1000;
constexpr WORD kHeight = 116; // one full 350,000-byte band

// A synthetic band: red follows a sine along x and green a cosine along y, each staying inside
// 28..228, and blue is the low byte of x ^ y. None of the casts wraps.
std::vector<BYTE> band() {
    std::vector<BYTE> rgb(size_t(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            BYTE* p = &rgb[(size_t(y) * kWidth + x) * 3];
            p[0] = BYTE(128 + 100 * std::sin(x / 80.0));
            p[1] = BYTE(128 + 90 * std::cos(y / 20.0));
            p[2] = BYTE((x ^ y) & 0xFF);
        }
    return rgb;
}

void BM_JVXZJC(benchmark::State& state) {
    const auto rgb = band();
    // An output buffer 1.5 times the input size (522,000 bytes), whose size is passed as the
    // limit.
    std::vector<BYTE> out(rgb.size() * 15 / 10);
    for (auto _ : state) {
        // The arguments are output, input, height, width, the benchmark argument 1 to 3, and the
        // buffer size. A zero result is treated as failure.
        const DWORD n = JVXZJC(out.data(), rgb.data(), kHeight, kWidth, WORD(state.range(0)),
                               DWORD(out.size()));
        if (!n) state.SkipWithError("JVXZJC failed");
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rgb.size()));
}
BENCHMARK(BM_JVXZJC)->Arg(1)->Arg(2)->Arg(3);

void BM_LibjpegMemDest(benchmark::State& state) {
    // Indexed by the same arguments 1 to 3 as BM_JVXZJC: 1 gives 95, 2 gives 80, 3 gives 60. Slot
    // 0 is never used.
    static const int quality[] = {0, 95, 80, 60};
    const auto rgb = band();
    for (auto _ : state) {
        // Setup and teardown of the compressor sit inside the timed loop, so each band pays for
        // them.
        jpeg_compress_struct cinfo;
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_compress(&cinfo);
        unsigned char* mem = nullptr;
        unsigned long size = 0;
        // libjpeg allocates and grows mem itself and reports its length in size. It is freed with
        // free after the compressor is destroyed.
        jpeg_mem_dest(&cinfo, &mem, &size);
        cinfo.image_width = kWidth;
        cinfo.image_height = kHeight;
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, quality[state.range(0)], TRUE);
        jpeg_start_compress(&cinfo, TRUE);
        while (cinfo.next_scanline < cinfo.image_height) {
            // libjpeg takes non-const rows. Row next_scanline starts next_scanline × 3000 bytes
            // into the band.
            JSAMPROW row = const_cast<JSAMPLE*>(&rgb[size_t(cinfo.next_scanline) * kWidth * 3]);
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
        jpeg_destroy_compress(&cinfo);
        benchmark::DoNotOptimize(size);
        std::free(mem);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rgb.size()));
}
BENCHMARK(BM_LibjpegMemDest)->Arg(1)->Arg(2)->Arg(3);

} // namespace

BENCHMARK_MAIN();
