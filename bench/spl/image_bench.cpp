// Throughput of image re-encoding: a whole A4 page at 600 dpi, photograph-
// like or flat, through the colour stage's EndImage (turning round, bands,
// compression) in each compression mode, and a page photograph through the
// image link of photo correction, in bytes of source image per second.
#include "bench_pixels.h"
#include "spl/spl_helpers.h"
#include "spl/xl_colour.h"
#include "spl/xl_image.h"
#include "spl/xl_stages.h"
#include "spl/xl_token.h"
#include "spl/xlcom.h"

#include "common/ddm_field.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

namespace {

constexpr WORD kWidth = 4960; // A4 at 600 dpi
constexpr WORD kHeight = 7016;
// 4960 x 3 = 14,880 is already a multiple of 4, so the stride equals the row. A page is 14,880 x
// 7016 = 104,398,080 bytes.
constexpr DWORD kStride = (kWidth * 3 + 3) / 4 * 4;

using Bytes = std::vector<BYTE>;

// Each kind's page is built once, on first use, and then kept in the static array for every later
// benchmark. kind must be 0 or 1.
const Bytes& page(int kind) {
    static Bytes pages[2];
    Bytes& p = pages[kind];
    if (!p.empty()) return p;
    p.assign(size_t(kStride) * kHeight, 0);
    unsigned seed = 1;
    for (DWORD y = 0; y < kHeight; ++y)
        for (DWORD x = 0; x < kWidth; ++x)
            benchPixel(kind, x, y, seed, &p[size_t(y) * kStride + x * 3]);
    return p;
}

// The build's library directory, beside the benchmark's own.
std::string libDir() {
    char self[4096];
    // readlink does not terminate the path, so n bounds the copy. On failure the empty result
    // leaves only the bare library name for dlopen.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    std::string dir(self, size_t(n));
    return dir.substr(0, dir.rfind('/')) + "/../lib/";
}

PFN_JVXZJC jpegEngine() {
    // The handle is kept open for the process; a missing library or symbol yields nullptr.
    void* lib = dlopen((libDir() + "libqovajpeg.so").c_str(), RTLD_NOW);
    return lib ? reinterpret_cast<PFN_JVXZJC>(dlsym(lib, "JVXZJC")) : nullptr;
}

// A context of its own per benchmark. alive starts at 1 and is checked after each call as the sign
// that processing has not failed.
struct Bench {
    XlComContext* ctx = new XlComContext{};
    Bench() {
        ctx->heap = HeapCreate(0, 1, 0);
        ctx->objectType = 0xFF;
        ctx->alive.store(1);
    }
    ~Bench() {
        HeapDestroy(ctx->heap);
        delete ctx;
    }
    // The field's current type and size are read first, so the new value is written in the field's
    // own width.
    void set(DDMID id, LONG value) {
        WORD type = 0;
        DWORD size = 0, old = 0;
        ddm_GetValue(id, &ctx->devmode, &ctx->printerData, &type, &size, &old);
        ddm_SetValue(id, &ctx->devmode, &ctx->printerData, type, size, &value);
    }
    XLData* tok(std::initializer_list<BYTE> raw) {
        return XLDataMake(ctx, raw.begin(), DWORD(raw.size()));
    }
    // The renderer's image list: colour space, BeginImage, one ReadImage.
    XLData* image(const Bytes& pixels) { return image(pixels.data(), kHeight); }
    // The same of `height` rows from `pixels`, padded to 4 as the page.
    XLData* image(const BYTE* pixels, WORD height) {
        // Dimensions go into the tokens as low byte then high byte: 4960 = 0x1360 gives wl 0x60
        // and wh 0x13.
        const BYTE wl = BYTE(kWidth), wh = BYTE(kWidth >> 8), hl = BYTE(height),
                   hh = BYTE(height >> 8);
        XLData* list = nullptr;
        // Tokens are appended to the tail one by one, so the list keeps this order.
        for (XLData* t : {tok({0xC0, 2}),      tok({0xF8, 0x03}),   tok({0x6A}),
                          tok({0xC0, 0}),      tok({0xF8, 0x64}),   tok({0xC0, 2}),
                          tok({0xF8, 0x62}),   tok({0xC1, wl, wh}), tok({0xF8, 0x6C}),
                          tok({0xC1, hl, hh}), tok({0xF8, 0x6B}),   tok({0xD1, wl, wh, hl, hh}),
                          tok({0xF8, 0x67}),   tok({0xB0}),         tok({0xC1, 0, 0}),
                          tok({0xF8, 0x6D}),   tok({0xC1, hl, hh}), tok({0xF8, 0x63}),
                          tok({0xC0, 0}),      tok({0xF8, 0x65}),   tok({0xB1})})
            list = XLListAddTail(list, t);
        // The data token is tag 0xFA, then the payload length in four little-endian bytes, then
        // the rows. For a whole page that payload is 104,398,080 bytes.
        const DWORD size = kStride * height;
        XLData* data = XLDataAlloc(ctx, 5 + size);
        BYTE* raw = data->raw();
        raw[0] = 0xFA;
        for (int i = 0; i < 4; ++i)
            raw[1 + i] = BYTE(size >> (8 * i));
        std::copy(pixels, pixels + size, raw + 5);
        // tag, valueLength and value describe the payload after the 5-byte header, as parsed
        // tokens do.
        data->tag = 0xFA;
        data->valueLength = size;
        data->value = raw + 5;
        return XLListAddTail(list, data);
    }
};

// Arg 0: content kind; arg 1: mode 0 none, 1 run-length, 2 YCC, 3 delta row,
// 4 JPEG (run-length beside it).
void BM_ReEncodePage(benchmark::State& state) {
    const Bytes& pixels = page(int(state.range(0)));
    const int mode = int(state.range(1));
    Bench b;
    // Each flag becomes 0 or 1 from the mode. JPEG quality is 2 only in mode 4, with run-length
    // enabled alongside it.
    b.set(DEBUG_DELTAROW_COMPRESS, mode == 3);
    b.set(EXTRA_RLE_COMPRESS, mode == 1 || mode == 2 || mode == 4);
    b.set(EXTRA_YCRCB_RLE, mode == 2);
    b.set(DDMID_JPEG_QUALITY, mode == 4 ? 2 : 0);
    const PFN_JVXZJC saved = gpfnJVXZJC;
    if (mode == 4) {
        gpfnJVXZJC = jpegEngine();
        if (!gpfnJVXZJC) {
            state.SkipWithError("libqovajpeg.so not found");
            return;
        }
    }
    size_t out = 0;
    for (auto _ : state) {
        // Building the image list stays outside the timing, so only XLCC_EndImage is measured.
        state.PauseTiming();
        b.ctx->cc.held = b.image(pixels);
        XLOperator op{b.tok({0xB2}), 0xB2, 0};
        state.ResumeTiming();
        const int r = XLCC_EndImage(b.ctx, &op);
        state.PauseTiming();
        // Success is a return of 1 with the context still alive.
        if (r != 1 || !b.ctx->alive.load()) state.SkipWithError("re-encoding failed");
        out = 0;
        // op.list is circular: the walk stops on coming back to its head and sums the raw size of
        // each token.
        if (XLData* t = op.list) do {
                out += t->rawSize;
                t = t->next;
            } while (t != op.list);
        XLDataListFree(b.ctx, op.list);
        // The held image list is freed and cleared, so the next iteration starts with nothing
        // held.
        XLDataListFree(b.ctx, b.ctx->cc.held);
        b.ctx->cc.held = nullptr;
        state.ResumeTiming();
    }
    gpfnJVXZJC = saved;
    state.counters["out_ratio"] = double(out) / double(pixels.size());
    // Counts the page's pixel bytes without row padding, as the benchmark's rate of source image.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kWidth) * kHeight * 3);
}
BENCHMARK(BM_ReEncodePage)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4}})
    ->ArgNames({"flat", "mode"})
    ->Unit(benchmark::kMillisecond);

// The photo-correction loader bound as the spool side binds it; false
// when it is not in the build.
bool bindLoader() {
    void* lib = dlopen((libDir() + "libqovaimg.so").c_str(), RTLD_NOW);
    if (!lib) return false;
    auto bind = [&](auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
        return fn != nullptr;
    };
    // && stops at the first symbol that does not bind, leaving later pointers untouched.
    return bind(gpfnTPE_LoadTPE32, "TPE_LoadTPE32") && bind(gpfnTPE_FreeTPE32, "TPE_FreeTPE32") &&
           bind(gpfnTPE_ColorConvert32, "TPE_ColorConvert32") &&
           bind(gpfnTPE_CreateParam32, "TPE_CreateParam32") &&
           bind(gpfnTPE_DeleteParam32, "TPE_DeleteParam32") &&
           bind(gpfnTPE_CreateParam_Begin32, "TPE_CreateParam_Begin32") &&
           bind(gpfnTPE_CreateParam_End32, "TPE_CreateParam_End32");
}

PFN_TPE_ColorConvert32 gConvert = nullptr;
int gCorrected = 0;
// Forwards to the engine's own conversion through gConvert and counts each call. gConvert must be
// set before this wrapper is installed.
SHORT countedConvert(TpeLoaderHandle* h, const BYTE* src, BYTE* dst, WORD width, WORD height) {
    ++gCorrected;
    return gConvert(h, src, dst, width, height);
}

// A page photograph in 16 bands through the image link: the engine's
// statistics over every band, the correction of each band with the curves
// of the whole picture, and the re-encoding (run-length), in bytes of
// source image per second.
void BM_LinkedPagePhoto(benchmark::State& state) {
    constexpr int kBands = 16;
    const Bytes& pixels = page(0);
    if (!bindLoader()) {
        state.SkipWithError("libqovaimg.so not found");
        return;
    }
    Bench b;
    b.set(EXTRA_RLE_COMPRESS, 1);
    b.set(DDMID_JPEG_QUALITY, 0);
    b.set(DDMID_PHOTO_CORRECTION, 3);
    const std::string engine = libDir() + "libqovaenh.so";
    const std::u16string path(engine.begin(), engine.end());
    b.ctx->cc.tpe = gpfnTPE_LoadTPE32(path.c_str());
    if (!b.ctx->cc.tpe) {
        state.SkipWithError("libqovaenh.so does not load");
        return;
    }
    gConvert = gpfnTPE_ColorConvert32;
    gpfnTPE_ColorConvert32 = countedConvert;
    // (7016 + 15) / 16 = 439 rows per band. Fifteen full bands cover 6585 rows; the last band gets
    // the remaining 431.
    const WORD rows = WORD((kHeight + kBands - 1) / kBands);
    size_t out = 0;
    int corrected = 0;
    for (auto _ : state) {
        gCorrected = 0;
        XLSpl_StartImageLink(b.ctx);
        for (DWORD y = 0; y < kHeight; y += rows) {
            state.PauseTiming();
            b.ctx->cc.held =
                b.image(&pixels[size_t(kStride) * y], WORD(std::min<DWORD>(rows, kHeight - y)));
            XLOperator op{b.tok({0xB2}), 0xB2, 0};
            state.ResumeTiming();
            // Inside the link a band is held rather than emitted, so EndImage is expected to
            // return 0 here.
            if (XLCC_EndImage(b.ctx, &op) != 0) state.SkipWithError("the band was not held");
        }
        XLOperator end{b.tok({0xFF}), 0xFF, 0};
        // The link's output is produced on this closing operator. It is judged by the tag being
        // 0x6B afterwards.
        XLSpl_EndImageLink(b.ctx, &end);
        state.PauseTiming();
        if (!b.ctx->alive.load() || end.tag != 0x6B) state.SkipWithError("the link failed");
        out = 0;
        if (XLData* t = end.list) do {
                out += t->rawSize;
                t = t->next;
            } while (t != end.list);
        XLDataListFree(b.ctx, end.list);
        // Taken from the last iteration; every iteration runs the same 16 bands.
        corrected = gCorrected;
        state.ResumeTiming();
    }
    // The engine's own conversion is put back before the engine is freed.
    gpfnTPE_ColorConvert32 = gConvert;
    gpfnTPE_FreeTPE32(b.ctx->cc.tpe);
    b.ctx->cc.tpe = nullptr;
    XLSpl_FreeImageLink(b.ctx);
    state.counters["out_ratio"] = double(out) / double(pixels.size());
    state.counters["engine_calls"] = corrected;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kWidth) * kHeight * 3);
}
BENCHMARK(BM_LinkedPagePhoto)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
