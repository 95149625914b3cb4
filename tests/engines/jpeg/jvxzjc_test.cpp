// The JPEG band compressor as the spool side uses it: loaded by file name,
// bound by name, its streams decoded again with libjpeg.
#include "qovajpeg.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include <jpeglib.h>

namespace {

// Resolves the band compressor once and returns the same pointer on every call. A null result
// means the library or its export could not be found, and SetUp turns that into a failed test.
PFN_JVXZJC engine() {
    // A function-local static set up by a lambda is initialised exactly once, even when the thread
    // test calls engine() from several threads at the same time.
    static PFN_JVXZJC fn = [] {
        void* lib = dlopen((qt::buildDir() + "/lib/libqovajpeg.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        // The handle is not closed here, so the returned function pointer stays valid for the rest
        // of the run. A failed dlopen yields nullptr instead of calling dlsym on a null handle.
        return lib ? reinterpret_cast<PFN_JVXZJC>(dlsym(lib, "JVXZJC")) : nullptr;
    }();
    return fn;
}

using Bytes = std::vector<BYTE>;

// Calls the compressor into a buffer of exactly capacity bytes and trims it to the returned
// length, so a refused call (length 0) gives an empty vector. len also hands that length back to
// the caller.
Bytes compress(const Bytes& rgb, int h, int w, int sel, DWORD capacity, DWORD* len) {
    Bytes out(capacity);
    *len = engine()(out.data(), rgb.data(), WORD(h), WORD(w), WORD(sel), capacity);
    out.resize(*len);
    return out;
}

// A smooth picture, as photographs give.
Bytes picture(int h, int w) {
    // Three bytes per pixel, rows top to bottom, in R, G, B order; decode and reference read the
    // buffer in the same layout.
    Bytes rgb(size_t(h) * w * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            BYTE* p = &rgb[(size_t(y) * w + x) * 3];
            // Red rises across the row, green down the column and blue along the diagonal.
            // std::max keeps a one-pixel dimension from dividing by zero: with w = 8, x = 7 gives
            // 255, while w = 1 gives 0 throughout.
            p[0] = BYTE(x * 255 / std::max(1, w - 1));
            p[1] = BYTE(y * 255 / std::max(1, h - 1));
            p[2] = BYTE((x + y) * 255 / std::max(1, w + h - 2));
        }
    return rgb;
}

struct Decoded {
    bool ok = false;
    int width = 0, height = 0, components = 0;
    bool baseline = false;
    int lumaH = 0, lumaV = 0;
    Bytes rgb;
};

// pub must stay the first member, because libjpeg only holds the jpeg_error_mgr pointer and
// error_exit casts it back to the whole struct to reach jump.
struct DecodeError {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

Decoded decode(const Bytes& jpg) {
    Decoded d;
    jpeg_decompress_struct cinfo;
    DecodeError err;
    cinfo.err = jpeg_std_error(&err.pub);
    // libjpeg's standard error_exit ends the process. Jumping back to the setjmp below turns any
    // decode error into a result with ok false instead.
    err.pub.error_exit = [](j_common_ptr c) {
        std::longjmp(reinterpret_cast<DecodeError*>(c->err)->jump, 1);
    };
    // This branch is taken only on the return through longjmp after a libjpeg error. The partly
    // built decompressor is destroyed and an empty Decoded is returned.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return Decoded{};
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpg.data(), jpg.size());
    jpeg_read_header(&cinfo, TRUE);
    // Baseline here means sequential, Huffman-coded and 8-bit. The sampling factors of component 0
    // are read from the header before decompression starts.
    d.baseline = !cinfo.progressive_mode && !cinfo.arith_code && cinfo.data_precision == 8;
    d.lumaH = cinfo.comp_info[0].h_samp_factor;
    d.lumaV = cinfo.comp_info[0].v_samp_factor;
    // Asking for RGB makes libjpeg convert from YCbCr, so the decoded rows line up byte for byte
    // with the input picture.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    d.width = int(cinfo.output_width);
    d.height = int(cinfo.output_height);
    d.components = cinfo.output_components;
    d.rgb.resize(size_t(d.width) * d.height * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Each scanline is written straight into its place in d.rgb, one row per call.
        JSAMPROW row = &d.rgb[size_t(cinfo.output_scanline) * d.width * 3];
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    d.ok = true;
    return d;
}

// libjpeg's own memory encoder with the settings the band compressor promises.
Bytes reference(const Bytes& rgb, int h, int w, int quality) {
    // Compresses with libjpeg's defaults, which give the first component 2×2 sampling, at the
    // given quality. TRUE in jpeg_set_quality keeps the quantisation tables within baseline range.
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &mem, &size);
    cinfo.image_width = JDIMENSION(w);
    cinfo.image_height = JDIMENSION(h);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg's scanline API takes non-const rows even though compression only reads them.
        JSAMPROW row = const_cast<JSAMPLE*>(&rgb[size_t(cinfo.next_scanline) * w * 3]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The bytes are copied out before the compressor is destroyed. jpeg_mem_dest allocated mem
    // with malloc, so it is released with free.
    Bytes out(mem, mem + size);
    jpeg_destroy_compress(&cinfo);
    std::free(mem);
    return out;
}

class JvxzjcTest : public ::testing::Test {
  protected:
    // Each test stops here when the engine cannot be loaded, so no test body calls through a null
    // pointer.
    void SetUp() override { ASSERT_NE(engine(), nullptr) << "libqovajpeg.so or JVXZJC missing"; }
};

TEST_F(JvxzjcTest, WhiteBandIsACompleteStream) {
    // One row of eight white pixels, three bytes each.
    const Bytes white(8 * 3, 255);
    DWORD len = 0;
    const Bytes jpg = compress(white, 1, 8, 2, 100000, &len);
    ASSERT_GT(len, 4u);
    // A complete stream starts with the SOI marker FF D8 and ends with the EOI marker FF D9.
    EXPECT_EQ(jpg[0], 0xFF);
    EXPECT_EQ(jpg[1], 0xD8);
    EXPECT_EQ(jpg[len - 2], 0xFF);
    EXPECT_EQ(jpg[len - 1], 0xD9);
    const Decoded d = decode(jpg);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, 8);
    EXPECT_EQ(d.height, 1);
    // Lossy coding may move white down by one level, hence 254 rather than 255.
    for (BYTE b : d.rgb)
        EXPECT_GE(b, 254);
}

// The caller's buffer is never passed, and a stream one byte too long for it
// fails the call, in the last partial flush and in a full one alike.
TEST_F(JvxzjcTest, CapacityIsExact) {
    struct Case {
        int h, w;
    } cases[] = {{1, 8}, {64, 200}};
    for (const Case& c : cases) {
        const Bytes rgb = picture(c.h, c.w);
        DWORD len = 0;
        // A 1 MiB capacity gives the full stream and its exact length len.
        const Bytes full = compress(rgb, c.h, c.w, 1, 1u << 20, &len);
        ASSERT_GT(len, 0u);
        // Only len may succeed; len − 1, 4096 and 4095 must fail. The 4096 and 4095 capacities are
        // tried only when the stream is at least that long, since larger capacities would succeed.
        for (DWORD cap : {len, len - 1, 4096u, 4095u}) {
            if (cap > len) continue;
            // 64 guard bytes past the capacity are filled with 0xA5, so any write past cap shows
            // up.
            Bytes out(cap + 64, 0xA5);
            const DWORD got = engine()(out.data(), rgb.data(), WORD(c.h), WORD(c.w), 1, cap);
            EXPECT_EQ(got, cap == len ? len : 0u) << c.w << "x" << c.h << " capacity " << cap;
            for (size_t i = cap; i < out.size(); ++i)
                ASSERT_EQ(out[i], 0xA5) << "wrote past " << cap;
            if (got) {
                // A call that succeeds at exactly len must produce the same bytes as the roomy
                // call.
                EXPECT_TRUE(std::equal(full.begin(), full.end(), out.begin()));
            }
        }
    }
}

TEST_F(JvxzjcTest, RefusedCalls) {
    const Bytes rgb = picture(16, 16);
    Bytes out(100000);
    struct Case {
        const char* what;
        BYTE* out;
        const BYTE* rgb;
        int h, w, sel;
    } cases[] = {
        {"height 0", out.data(), rgb.data(), 0, 16, 2},
        {"width 0", out.data(), rgb.data(), 16, 0, 2},
        {"no output", nullptr, rgb.data(), 16, 16, 2},
        {"no input", out.data(), nullptr, 16, 16, 2},
        {"selector 0", out.data(), rgb.data(), 16, 16, 0},
        {"selector 4", out.data(), rgb.data(), 16, 16, 4},
    };
    // Each case breaks one argument (a zero size, a null buffer, or a selector outside 1 to 3),
    // and the call must return length 0.
    for (const Case& c : cases)
        EXPECT_EQ(engine()(c.out, c.rgb, WORD(c.h), WORD(c.w), WORD(c.sel), 100000), 0u) << c.what;
}

// Each selector gives exactly libjpeg's baseline stream at its quality, and
// the picture decodes to its size within that quality's error.
TEST_F(JvxzjcTest, SelectorsGiveBaselineAtTheirQuality) {
    // With 2×2 sampling an MCU is 16×16. Since 101 = 6·16 + 5 and 37 = 2·16 + 5, each axis ends in
    // a partial MCU.
    const int h = 37, w = 101; // partial MCUs on both axes
    const Bytes rgb = picture(h, w);
    struct Case {
        int sel, quality;
        double meanError;
    } cases[] = {{1, 95, 1.0}, {2, 80, 1.8}, {3, 60, 2.6}};
    // Starts at the largest DWORD so the first selector always passes the shorter-stream check.
    DWORD previous = ~0u;
    for (const Case& c : cases) {
        DWORD len = 0;
        const Bytes jpg = compress(rgb, h, w, c.sel, 1u << 20, &len);
        ASSERT_GT(len, 0u);
        EXPECT_LT(len, previous) << "lower quality, shorter stream";
        previous = len;
        // The whole stream must equal libjpeg's own at the selector's quality of 95, 80 or 60.
        EXPECT_EQ(jpg, reference(rgb, h, w, c.quality)) << "selector " << c.sel;
        const Decoded d = decode(jpg);
        ASSERT_TRUE(d.ok);
        EXPECT_TRUE(d.baseline);
        EXPECT_EQ(d.lumaH, 2);
        EXPECT_EQ(d.lumaV, 2);
        ASSERT_EQ(d.width, w);
        ASSERT_EQ(d.height, h);
        double sum = 0;
        for (size_t i = 0; i < rgb.size(); ++i)
            sum += std::abs(int(rgb[i]) - int(d.rgb[i]));
        // Mean absolute difference per byte, against a bound that grows as quality falls.
        EXPECT_LT(sum / double(rgb.size()), c.meanError) << "selector " << c.sel;
    }
}

TEST_F(JvxzjcTest, CallsOnThreadsDoNotInteract) {
    const Bytes rgb = picture(120, 300);
    DWORD len = 0;
    const Bytes expected = compress(rgb, 120, 300, 2, 1u << 20, &len);
    std::vector<Bytes> results(4);
    std::vector<std::thread> threads;
    for (auto& r : results)
        threads.emplace_back([&] {
            // Each thread compresses five times and stops at the first stream that differs,
            // leaving that stream in r for the check after join.
            for (int i = 0; i < 5; ++i) {
                DWORD n = 0;
                r = compress(rgb, 120, 300, 2, 1u << 20, &n);
                if (r != expected) return;
            }
        });
    for (auto& t : threads)
        t.join();
    for (const auto& r : results)
        EXPECT_EQ(r, expected);
}

} // namespace
