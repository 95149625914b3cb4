// Image re-encoding: the held image converted (R, G, B order, gray,
// halftoning), cut into bands and compressed band by band; every band is
// read back with a printer-side decoder and compared row by row.
#include "interpreter.h"
#include "xl_image_decode.h"
#include "test_support.h"
#include "xl_job.h"
#include "testkit/xl_stream.h"
#include "xldump.h"

#include "spl/spl_helpers.h"
#include "spl/xl_colour.h"
#include "spl/xl_image.h"
#include "spl/xl_stages.h"
#include "spl/xlcom.h"

#include "gdi/dither.h"

#include "standin/kernel32.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

using xlb::Bytes;
using xlb::Stream;
using xlt::bytesOf;

namespace {

constexpr DDMID kRenderMode = 275, kGraphicsFlatGray = 319, kScale = 332;
constexpr size_t kImageGrayMethod = 1192;

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The operator lists of a stream through the colour stage, as the parser
// groups them. `last` is what the last list left: its result and bytes.
struct Stage {
    xlt::BareContext ctx;
    int r = -1;
    Bytes out;
    ~Stage() { FreeDitherPattern(ctx); }
    void run(const Bytes& in) { dispatch(xlt::tokensOf(ctx, in)); }
    void dispatch(XLData* rest) {
        while (rest) {
            XLData* list = xlt::takeOperatorList(&rest);
            XLOperator op{list, SearchOperator(list)->tag, 0};
            r = XLColorConv(ctx, &op);
            out = r == 1 ? bytesOf(op.list) : Bytes();
            XLDataListFree(ctx, op.list);
            if (r == 0) break;
        }
        XLDataListFree(ctx, rest);
    }
    // The compression switches and the JPEG selector.
    void switches(bool delta, bool rle, bool ycc, WORD jpeg = 0) {
        xlt::setSetting(ctx, DEBUG_DELTAROW_COMPRESS, delta);
        xlt::setSetting(ctx, EXTRA_RLE_COMPRESS, rle);
        xlt::setSetting(ctx, EXTRA_YCRCB_RLE, ycc);
        xlt::setSetting(ctx, EXTRA_DLUT_RGB, 0);
        xlt::setSetting(ctx, EXTRA_BW_DITHER, 0);
        xlt::setSetting(ctx, DDMID_JPEG_QUALITY, jpeg);
    }
};

// An indexed or direct image as the renderer writes it; pad < 0 leaves
// PadBytesMultiple out (rows padded to 4).
Bytes imageStream(uint8_t space, uint8_t mapping, uint8_t depth, const Bytes& palette, uint16_t w,
                  uint16_t h, const Bytes& data, int pad = -1, uint16_t dw = 0, uint16_t dh = 0) {
    Stream s;
    if (palette.empty())
        s.colorSpace(space, 2);
    else
        s.colorSpacePalette(space, 8, palette, 2);
    dw = dw ? dw : w;
    dh = dh ? dh : h;
    s.u8(mapping).attr(0x64).u8(depth).attr(0x62).u16(w).attr(0x6C).u16(h).attr(0x6B);
    s.raw({0xD1, uint8_t(dw), uint8_t(dw >> 8), uint8_t(dh), uint8_t(dh >> 8)}).attr(0x67).op(0xB0);
    s.u16(0).attr(0x6D).u16(h).attr(0x63).u8(0).attr(0x65);
    if (pad >= 0) s.u8(uint8_t(pad)).attr(0x6E);
    return s.op(0xB1).data(data).op(0xB2).b;
}

// NoiseThenFlat: noise in the first 70 rows, one grey after them; a band of
// it shrinks only thanks to its last rows.
enum class Content { Flat, Noise, Photo, NoiseThenFlat };

// Rows of rowBytes content bytes, each followed by the pad to `multiple`.
// Flat content is long runs; noise never repeats a byte; photo is smooth.
struct Pixels {
    std::vector<Bytes> rows;
    Bytes data; // as the renderer sends them
};
Pixels makePixels(size_t rowBytes, uint16_t h, Content c, size_t multiple = 4) {
    Pixels p;
    uint32_t seed = 12345;
    for (uint16_t y = 0; y < h; ++y) {
        Bytes row(rowBytes);
        for (size_t x = 0; x < rowBytes; ++x) {
            switch (c) {
            case Content::Flat:
                row[x] = uint8_t((x / 90 + y / 7) * 40);
                break;
            case Content::NoiseThenFlat:
                if (y >= 70) {
                    row[x] = 0x80;
                    break;
                }
                [[fallthrough]];
            case Content::Noise:
                seed = seed * 1103515245u + 12345u;
                row[x] = uint8_t(seed >> 16);
                break;
            case Content::Photo:
                row[x] = uint8_t(128 + 100 * ((x / 3 + y) % 64) / 64 - (x % 3) * 20);
                break;
            }
        }
        p.rows.push_back(row);
        p.data.insert(p.data.end(), row.begin(), row.end());
        p.data.insert(p.data.end(), (multiple - rowBytes % multiple) % multiple, 0);
    }
    return p;
}

std::vector<Bytes> turned(const std::vector<Bytes>& rows) {
    std::vector<Bytes> out = rows;
    for (Bytes& r : out)
        for (size_t i = 0; i + 2 < r.size(); i += 3)
            std::swap(r[i], r[i + 2]);
    return out;
}

// The YCC planes of one R, G, B row, from the form's definition.
Bytes yccOf(const Bytes& rgb) {
    const size_t w = rgb.size() / 3;
    Bytes out(3 * w);
    auto q = [](int c) { return uint8_t(std::min(c + 2, 255) & ~3); };
    for (size_t i = 0; i < w; ++i) {
        const int r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
        out[i] = uint8_t((77 * r + 150 * g + 29 * b) / 256);
        out[w + i] = q((128 * b - 43 * r - 85 * g) / 256 + 128);
        out[2 * w + i] = q((128 * r - 107 * g - 21 * b) / 256 + 128);
    }
    return out;
}

std::vector<int> modesOf(const xlt::DecodedImage& d) {
    std::vector<int> m;
    for (const xlt::ImageBand& b : d.bands)
        m.push_back(b.compressMode);
    return m;
}
std::vector<int> heightsOf(const xlt::DecodedImage& d) {
    std::vector<int> m;
    for (const xlt::ImageBand& b : d.bands)
        m.push_back(b.blockHeight);
    return m;
}

enum Switch { None, Rle, Ycc, Delta };

void setSwitch(Stage& s, Switch sw, WORD jpeg = 0) {
    s.switches(sw == Delta, sw == Rle || sw == Ycc, sw == Ycc, jpeg);
}

// Rows of every width up to a few hundred pixels are turned round exactly,
// and not a byte past the row is touched.
TEST(ImageReEncoding, RowsTurnRoundAtEveryWidth) {
    for (WORD width = 0; width <= 300; ++width) {
        Bytes row(size_t(width) * 3 + 70);
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = uint8_t(i * 7 + width);
        Bytes expected = row;
        for (size_t i = 0; i < size_t(width) * 3; i += 3)
            std::swap(expected[i], expected[i + 2]);
        BGRtoRGB(row.data(), width);
        ASSERT_EQ(row, expected) << width << " pixels";
    }
}

TEST(ImageReEncoding, BandsReassembleInEveryMode) {
    struct Case {
        const char* what;
        int bpp; // 24 direct, else indexed
        uint16_t w, h;
        Content content;
        Switch sw;
        std::vector<int> heights, modes;
    } cases[] = {
        {"24-bit, two bands, run-length", 24, 1000, 200, Content::Flat, Rle, {116, 84}, {1, 1}},
        {"noise stays raw", 24, 1000, 200, Content::Noise, Rle, {116, 84}, {0, 0}},
        {"delta row on both bands", 24, 1000, 200, Content::Flat, Delta, {116, 84}, {3, 3}},
        {"delta row off after a raw first band",
         24,
         1000,
         200,
         Content::Noise,
         Delta,
         {116, 84},
         {0, 0}},
        // Rows that come out larger than raw do not decide: the band does.
        {"noise, then flat rows: run-length",
         24,
         1000,
         200,
         Content::NoiseThenFlat,
         Rle,
         {116, 84},
         {1, 1}},
        {"noise, then flat rows: delta row",
         24,
         1000,
         200,
         Content::NoiseThenFlat,
         Delta,
         {116, 84},
         {3, 3}},
        {"noise, then flat rows: YCC",
         24,
         1000,
         200,
         Content::NoiseThenFlat,
         Ycc,
         {116, 84},
         {99, 99}},
        {"YCC", 24, 1000, 200, Content::Flat, Ycc, {116, 84}, {99, 99}},
        {"no compression", 24, 1000, 200, Content::Flat, None, {116, 84}, {0, 0}},
        {"exactly one band", 24, 1000, 116, Content::Flat, Rle, {116}, {1}},
        {"one row more", 24, 1000, 117, Content::Flat, Delta, {116, 1}, {3, 3}},
        {"width 7", 24, 7, 5, Content::Flat, Rle, {5}, {1}},
        {"width 8", 24, 8, 5, Content::Noise, Delta, {5}, {0}},
        {"8-bit indexed", 8, 8, 9, Content::Flat, Rle, {9}, {1}},
        {"4-bit indexed, width 7", 4, 7, 9, Content::Flat, Delta, {9}, {3}},
        // One byte a row and three of pad: run-length is no smaller.
        {"1-bit indexed, width 7", 1, 7, 9, Content::Flat, Rle, {9}, {0}},
        {"YCC is for direct colour only", 8, 700, 600, Content::Flat, Ycc, {500, 100}, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t rowBytes = (size_t(c.bpp) * c.w + 7) / 8;
        const Pixels px = makePixels(rowBytes, c.h, c.content);
        Bytes stream;
        if (c.bpp == 24) {
            stream = cat({Stream().colorSpace(2, 2).b, Stream().image(c.w, c.h, px.data).b});
        } else {
            const uint8_t depth = c.bpp == 8 ? 2 : c.bpp == 4 ? 1 : 0;
            stream = imageStream(2, 1, depth, {0, 0, 0, 255, 255, 255}, c.w, c.h, px.data);
        }
        Stage s;
        setSwitch(s, c.sw);
        s.run(stream);
        ASSERT_EQ(s.r, 1);
        const xlt::DecodedImage d = xlt::decodeImage(s.out);
        ASSERT_EQ(d.error, "");
        EXPECT_EQ(d.readImages, c.heights.size()); // the renderer's band is gone
        EXPECT_EQ(heightsOf(d), c.heights);
        EXPECT_EQ(modesOf(d), c.modes);
        for (const xlt::ImageBand& b : d.bands)
            EXPECT_EQ(b.padMultiple, 4);
        std::vector<Bytes> want = c.bpp == 24 ? turned(px.rows) : px.rows;
        if (c.sw == Ycc && c.bpp == 24)
            for (Bytes& r : want)
                r = yccOf(r);
        EXPECT_TRUE(d.rows == want);
    }
}

// Delta row is taken for a band only when it is smaller than the raw band:
// rows of 64 bytes whose first 55 bytes change take 64 bytes a record (2 of
// length, 55 changed, 7 commands), exactly the raw row; one row whose byte
// 54 stays as in the row before makes the band one byte smaller. Wherever
// that row stands, in the band's first eighth or after it, the choice is the
// same.
TEST(ImageReEncoding, DeltaRowOnlyWhenSmallerThanRaw) {
    constexpr uint16_t w = 64, h = 40;
    for (int smaller : {-1, 0, 4, 5, 39}) {
        SCOPED_TRACE(smaller);
        Bytes data;
        std::vector<Bytes> rows;
        for (int y = 0; y < h; ++y) {
            Bytes row(w, 0);
            std::fill(row.begin(), row.begin() + 55, uint8_t(1 + y % 3));
            if (y == smaller && y > 0) row[54] = rows.back()[54];
            if (y == smaller && y == 0) row[54] = 0; // the seed of the first row
            rows.push_back(row);
            data.insert(data.end(), row.begin(), row.end());
        }
        Stage s;
        setSwitch(s, Delta);
        s.run(imageStream(2, 1, 2, {0, 0, 0, 255, 255, 255}, w, h, data));
        ASSERT_EQ(s.r, 1);
        const xlt::DecodedImage d = xlt::decodeImage(s.out);
        ASSERT_EQ(d.error, "");
        EXPECT_EQ(modesOf(d), std::vector<int>{smaller < 0 ? 0 : 3});
        EXPECT_TRUE(d.rows == rows);
    }
}

// ---- JPEG ---------------------------------------------------------------------

PFN_JVXZJC realJpeg() {
    static void* lib = dlopen((qt::buildDir() + "/lib/libqovajpeg.so").c_str(), RTLD_NOW);
    return lib ? reinterpret_cast<PFN_JVXZJC>(dlsym(lib, "JVXZJC")) : nullptr;
}

// The engine as a test wants it: the real one, refusing, or failing from
// some call on.
std::function<DWORD(BYTE*, const BYTE*, WORD, WORD, WORD, DWORD)> g_engine;
int g_calls = 0;
DWORD engineHook(BYTE* out, const BYTE* rgb, WORD h, WORD w, WORD q, DWORD cap) {
    ++g_calls;
    return g_engine(out, rgb, h, w, q, cap);
}
struct EngineScope {
    PFN_JVXZJC saved = gpfnJVXZJC;
    explicit EngineScope(decltype(g_engine) e) {
        g_engine = std::move(e);
        g_calls = 0;
        gpfnJVXZJC = engineHook;
    }
    ~EngineScope() { gpfnJVXZJC = saved; }
};

TEST(ImageReEncoding, JpegBandsDecodeToTheImage) {
    PFN_JVXZJC jpeg = realJpeg();
    ASSERT_NE(jpeg, nullptr);
    EngineScope scope([&](BYTE* o, const BYTE* rgb, WORD h, WORD w, WORD q, DWORD cap) {
        return jpeg(o, rgb, h, w, q, cap);
    });
    // 1000 x 234: the band shrinks to 110 rows so that the last is no sliver.
    const Pixels px = makePixels(3000, 234, Content::Photo, 1);
    Stage s;
    setSwitch(s, Rle, 2);
    s.run(cat({Stream().colorSpace(2, 2).b, Stream().image(1000, 234, px.data).b}));
    ASSERT_EQ(s.r, 1);
    const xlt::DecodedImage d = xlt::decodeImage(s.out);
    ASSERT_EQ(d.error, "");
    EXPECT_EQ(heightsOf(d), (std::vector<int>{110, 110, 14}));
    EXPECT_EQ(modesOf(d), (std::vector<int>{2, 2, 2}));
    for (const xlt::ImageBand& b : d.bands)
        EXPECT_EQ(b.padMultiple, 3);
    const std::vector<Bytes> want = turned(px.rows);
    long diff = 0, n = 0;
    for (size_t y = 0; y < want.size(); ++y)
        for (size_t x = 0; x < want[y].size(); ++x, ++n)
            diff += std::abs(int(d.rows[y][x]) - int(want[y][x]));
    EXPECT_LT(double(diff) / double(n), 4.0);
}

TEST(ImageReEncoding, JpegGivenUpOrFailing) {
    const auto refuse = [](BYTE*, const BYTE*, WORD, WORD, WORD, DWORD) -> DWORD { return 0; };
    const auto huge = [](BYTE*, const BYTE*, WORD, WORD, WORD, DWORD cap) -> DWORD { return cap; };
    struct Case {
        const char* what;
        std::function<DWORD(BYTE*, const BYTE*, WORD, WORD, WORD, DWORD)> engine;
        Switch sw;
        Content content;
        std::vector<int> modes; // empty: the job fails
        int calls;
    } cases[] = {
        // Given up on the first band: the switches' form on every band,
        // whatever its size, on rows without pad.
        {"refused: run-length", refuse, Rle, Content::Noise, {1, 1, 1}, 1},
        {"refused: delta row", refuse, Delta, Content::Noise, {3, 3, 3}, 1},
        {"refused, no other switch: raw", refuse, None, Content::Flat, {0, 0, 0}, 1},
        {"larger than run-length", huge, Rle, Content::Flat, {1, 1, 1}, 1},
        {"failing on the second band", nullptr, Rle, Content::Photo, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PFN_JVXZJC jpeg = realJpeg();
        ASSERT_NE(jpeg, nullptr);
        EngineScope scope(
            c.engine ? c.engine
                     : [&](BYTE* o, const BYTE* rgb, WORD h, WORD w, WORD q, DWORD cap) -> DWORD {
                return g_calls > 1 ? 0 : jpeg(o, rgb, h, w, q, cap);
            });
        const Pixels px = makePixels(3000, 234, c.content, 1);
        Stage s;
        setSwitch(s, c.sw, 1);
        s.run(cat({Stream().colorSpace(2, 2).b, Stream().image(1000, 234, px.data).b}));
        EXPECT_EQ(g_calls, c.calls);
        if (c.modes.empty()) {
            EXPECT_EQ(s.r, 0);
            EXPECT_EQ(s.ctx->alive.load(), 0u);
            continue;
        }
        ASSERT_EQ(s.r, 1);
        const xlt::DecodedImage d = xlt::decodeImage(s.out);
        ASSERT_EQ(d.error, "");
        EXPECT_EQ(modesOf(d), c.modes);
        for (const xlt::ImageBand& b : d.bands)
            EXPECT_EQ(b.padMultiple, 1);
        EXPECT_TRUE(d.rows == turned(px.rows));
    }

    // Width 7 is never JPEG, however large the image.
    EngineScope scope(refuse);
    const Pixels px = makePixels(21, 600, Content::Flat);
    Stage s;
    setSwitch(s, Rle, 1);
    s.run(cat({Stream().colorSpace(2, 2).b, Stream().image(7, 600, px.data).b}));
    EXPECT_EQ(g_calls, 0);
    EXPECT_EQ(xlt::decodeImage(s.out).rows, turned(px.rows));
}

// ---- Gray and halftone --------------------------------------------------------

// A 4 x 2 threshold pattern with an identity tone map, put into the job's
// cache under the devmode's key.
void givePattern(Stage& s, const Bytes& matrix, WORD w, WORD h) {
    BYTE* block = (BYTE*)GlobalAlloc(GPTR, matrix.size() + 256);
    std::copy(matrix.begin(), matrix.end(), block);
    for (int i = 0; i < 256; ++i)
        block[matrix.size() + i] = BYTE(i);
    DitherCache& c = s.ctx->dither;
    c.block = block;
    c.matrix = block;
    c.toneTable = block + matrix.size();
    c.width = w;
    c.height = h;
    const BYTE* dm = reinterpret_cast<const BYTE*>(&s.ctx->devmode);
    c.resolution = WORD(dm[1100] | dm[1101] << 8);
    c.quality = WORD(dm[1098] | dm[1099] << 8);
    c.screen = WORD(dm[1176] | dm[1177] << 8);
}

TEST(ImageReEncoding, GrayAndHalftonedImages) {
    // Nine B, G, R pixels in a row of width 9: gray levels for the halftone.
    const uint16_t w = 9, h = 3;
    Bytes data;
    std::vector<Bytes> rows;
    for (int y = 0; y < h; ++y) {
        Bytes row;
        for (int x = 0; x < w; ++x) {
            const uint8_t v = uint8_t(x * 32 - (x == 8) + y);
            row.insert(row.end(), {v, v, v});
        }
        rows.push_back(row);
        data.insert(data.end(), row.begin(), row.end());
        data.insert(data.end(), 1, 0); // 27 bytes padded to 28
    }
    const Bytes pattern = {10, 200, 60, 130, 250, 5, 100, 30};
    struct Case {
        const char* what;
        bool dither, pattern;
        uint16_t dw;
        bool halftoned;
    } cases[] = {
        {"gray", false, true, w, false},
        {"halftoned", true, true, w, true},
        {"scaled images are not halftoned", true, true, 18, false},
        {"no pattern", true, false, w, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stage s;
        setSwitch(s, Rle);
        xlt::setSetting(s.ctx, kRenderMode, 1);
        xlt::setSetting(s.ctx, EXTRA_BW_DITHER, c.dither);
        xlt::setDevmodeWord(s.ctx, kImageGrayMethod, 0);
        xlt::setSetting(s.ctx, kScale, 100);
        ASSERT_EQ(CheckDitherConvert(&s.ctx->devmode), 1u);
        if (c.pattern) givePattern(s, pattern, 4, 2);
        // The cursor sets the pattern's phase: x -3 is column 1, y 5 row 1.
        s.run(Stream().raw({0xD3, 0xFD, 0xFF, 5, 0}).attr(0x4C).op(0x6B).b);
        EXPECT_EQ(s.r, 1);
        s.run(imageStream(2, 0, 2, {}, w, h, data, -1, c.dw, h));
        ASSERT_EQ(s.r, 1);
        const xlt::DecodedImage d = xlt::decodeImage(s.out);
        ASSERT_EQ(d.error, "");
        EXPECT_EQ(d.colorSpace, 1);
        std::vector<Bytes> gray;
        for (const Bytes& r : rows) {
            Bytes g(w);
            ColorToBlanceGray(0, r.data(), g.data(), w, 1);
            gray.push_back(g);
        }
        if (!c.halftoned) {
            EXPECT_EQ(d.colorMapping, 0);
            EXPECT_EQ(d.colorDepth, 2);
            EXPECT_FALSE(d.hasPaletteDepth);
            EXPECT_EQ(d.rows, gray);
            continue;
        }
        EXPECT_EQ(d.colorMapping, 1);
        EXPECT_EQ(d.colorDepth, 0);
        EXPECT_TRUE(d.hasPaletteDepth);
        EXPECT_EQ(d.paletteDepth, 2);
        EXPECT_EQ(d.palette, (Bytes{0, 255}));
        for (int y = 0; y < h; ++y) {
            Bytes want(2, 0);
            for (int x = 0; x < w; ++x) {
                const int v = gray[y][x];
                const int t = pattern[((5 + y) % 2) * 4 + ((x - 3) % 4 + 4) % 4];
                const bool white = v == 255 || (v != 0 && t < v);
                if (white) want[x / 8] |= uint8_t(0x80 >> (x % 8));
            }
            EXPECT_EQ(d.rows[y], want) << "row " << y;
        }
    }

    // An all-gray colour image after a brush that became gray goes out as
    // 8-bit gray; a colour image stays colour.
    for (bool allGray : {true, false}) {
        SCOPED_TRACE(allGray ? "all gray" : "colour");
        Stage s;
        setSwitch(s, Rle);
        xlt::setSetting(s.ctx, kGraphicsFlatGray, 1);
        s.run(cat({Stream().colorSpace(2, 0).b, Stream().rgbBrush(90, 90, 90).b}));
        ASSERT_EQ(s.ctx->cc.grayImage, 1);
        Bytes img = data;
        if (!allGray) img[4] = 7;
        s.run(cat({Stream().colorSpace(2, 2).b, Stream().image(w, h, img).b}));
        ASSERT_EQ(s.r, 1);
        const xlt::DecodedImage d = xlt::decodeImage(s.out);
        ASSERT_EQ(d.error, "");
        EXPECT_EQ(d.colorSpace, allGray ? 1 : 2);
        if (allGray) {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    EXPECT_EQ(d.rows[y][x], rows[y][3 * x]);
        }
    }
}

// ---- Bad input and memory -----------------------------------------------------

TEST(ImageReEncoding, ShortOrMissingDataFailsTheJob) {
    const Bytes cs = Stream().colorSpace(2, 2).b;
    Stream noData;
    noData.u8(0).attr(0x64).u8(2).attr(0x62).u16(2).attr(0x6C).u16(2).attr(0x6B).op(0xB0).op(0xB2);
    const Bytes rows = Bytes(16, 9); // 2 x 2 pixels, rows padded to 8
    Stream twice;
    twice.u8(0).attr(0x64).u8(2).attr(0x62).u16(2).attr(0x6C).u16(2).attr(0x6B).op(0xB0);
    twice.u16(0).attr(0x6D).u16(1).attr(0x63).u8(0).attr(0x65).op(0xB1).data(Bytes(8, 1));
    twice.u16(1).attr(0x6D).u16(1).attr(0x63).u8(0).attr(0x65).op(0xB1).data(Bytes(8, 1));
    twice.op(0xB2);
    struct Case {
        const char* what;
        Bytes stream;
    } cases[] = {
        {"a row short", cat({cs, Stream().image(2, 2, Bytes(15, 9)).b})},
        {"packed rows that claim padding", cat({cs, Stream().image(2, 2, Bytes(12, 9)).b})},
        {"no ReadImage", cat({cs, noData.b})},
        {"two ReadImages", cat({cs, twice.b})},
        {"indexed rows short", imageStream(2, 1, 2, {1, 2, 3}, 5, 2, Bytes(15, 0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stage s;
        s.switches(false, true, false);
        s.run(c.stream);
        EXPECT_EQ(s.r, 0);
        EXPECT_EQ(s.ctx->alive.load(), 0u);
    }
    // Enough rows go through; more data than the rows is allowed.
    Stage s;
    s.switches(false, true, false);
    s.run(cat({cs, Stream().image(2, 2, Bytes(20, 9)).b}));
    EXPECT_EQ(s.r, 1);
    EXPECT_EQ(xlt::decodeImage(s.out).error, "");
}

TEST(ImageReEncoding, MissingAttributesAndMemory) {
    const Bytes pixels = {1, 2, 3, 4, 5, 6, 0, 0}; // 2 x 1, padded to 8
    // Without a SourceHeight there is no layout: the image stays as written.
    Stream noHeight;
    noHeight.u8(0).attr(0x64).u8(2).attr(0x62).u16(2).attr(0x6C).op(0xB0);
    noHeight.u16(0).attr(0x6D).u16(1).attr(0x63).u8(0).attr(0x65).op(0xB1).data(pixels).op(0xB2);
    {
        Stage s;
        s.run(cat({Stream().colorSpace(2, 2).b, noHeight.b}));
        EXPECT_EQ(s.r, 1);
        EXPECT_EQ(s.out, cat({Stream().colorSpaceOut(2).b, noHeight.b}));
    }
    // No memory for the bands: the renderer's band goes on, turned round.
    {
        Stage s;
        s.switches(false, true, false);
        s.run(Stream().colorSpace(2, 2).b);
        Standin_FailHeapAllocAfter(0);
        s.run(Stream().image(2, 1, pixels).b);
        Standin_FailHeapAllocAfter(-1);
        EXPECT_EQ(s.r, 1);
        EXPECT_EQ(s.out, cat({Stream().colorSpaceOut(2).b,
                              Stream().image(2, 1, {3, 2, 1, 6, 5, 4, 0, 0}).b}));
    }
    // No memory for a band's data: the job fails.
    {
        Stage s;
        s.switches(false, false, false);
        const Pixels px = makePixels(3000, 10, Content::Flat);
        s.run(Stream().colorSpace(2, 2).b);
        Bytes image = Stream().image(1000, 10, px.data).b;
        image.pop_back(); // EndImage comes on its own
        s.run(image);
        XLData* endImage = xlt::tokensOf(s.ctx, Stream().op(0xB2).b);
        Standin_FailGlobalAllocAfter(0);
        s.dispatch(endImage);
        Standin_FailGlobalAllocAfter(-1);
        EXPECT_EQ(s.r, 0);
        EXPECT_EQ(s.ctx->alive.load(), 0u);
    }
}

TEST(ImageReEncoding, BandDataHeaderBySize) {
    for (DWORD size : {255u, 256u}) {
        xlt::BareContext ctx;
        XLData* list = nullptr;
        const Bytes data(size, 7);
        ASSERT_EQ(SetReadImage(ctx, &list, 3, 1, 0, 4, size, data.data()), 1);
        const Bytes out = bytesOf(list);
        XLDataListFree(ctx, list);
        const Bytes head = size == 255 ? Bytes{0xFB, 255} : Bytes{0xFA, 0, 1, 0, 0};
        const Bytes want = cat({Stream()
                                    .u16(3)
                                    .attr(0x6D)
                                    .u16(1)
                                    .attr(0x63)
                                    .u8(0)
                                    .attr(0x65)
                                    .u8(4)
                                    .attr(0x6E)
                                    .op(0xB1)
                                    .b,
                                head, data});
        EXPECT_EQ(out, want);
    }
}

// ---- A whole job ----------------------------------------------------------------

TEST(ImageJob, TheDumperReadsTheReEncodedBands) {
    const Pixels px = makePixels(3000, 200, Content::Flat);
    Stream s;
    s.beginSession().openDataSource().beginPage();
    s.colorSpace(2, 2).image(1000, 200, px.data);
    s.endPage().closeDataSource().endSession();
    xlt::Job job;
    job.setFlag(DEBUG_DELTAROW_COMPRESS, false);
    job.setFlag(EXTRA_RLE_COMPRESS, true);
    Bytes out = job.run(s.b, 4096);
    ASSERT_TRUE(job.alive());
    xld::Dump d = xld::parse(out, xld::Mode::Job);
    ASSERT_TRUE(d.ok()) << d.errors[0].message;
    size_t bands = 0;
    for (const xld::Op& op : d.ops)
        if (op.tag == 0xB1) ++bands;
    EXPECT_EQ(bands, 2u);
    const xlt::JobBytes j = xlt::splitJob(out);
    ASSERT_TRUE(j.ok);
    EXPECT_EQ(xlt::decodeImage(j.stream).rows, turned(px.rows));
}

// The printer's view: a job whose image goes out in each form, printed by
// the independent interpreter; every block of the picture prints in its own
// colour.
TEST(ImageJob, AnInterpreterPrintsEveryForm) {
    if (qt::interpreter().empty()) GTEST_SKIP() << "no PCL XL interpreter beside the project";
    PFN_JVXZJC jpeg = realJpeg();
    ASSERT_NE(jpeg, nullptr);
    // 60 x 60 pixels in blocks of 10 x 10, printed 6 units a pixel: at 100
    // dpi each pixel is one dot.
    const uint16_t w = 60, h = 60;
    auto colourOf = [](int bx, int by) {
        // Gray blocks give run-length its runs; the others show the order.
        if ((bx + by) % 2)
            return std::array<uint8_t, 3>{uint8_t(40 * bx), uint8_t(40 * bx), uint8_t(40 * bx)};
        return std::array<uint8_t, 3>{uint8_t(40 * bx), uint8_t(255 - 40 * by), 30};
    };
    Bytes bgr;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto c = colourOf(x / 10, y / 10);
            bgr.insert(bgr.end(), {c[2], c[1], c[0]});
        }
    struct Case {
        const char* what;
        Switch sw;
        WORD jpeg;
        bool refuse;
        int mode;
    } cases[] = {
        {"run-length", Rle, 0, false, 1},
        {"delta row", Delta, 0, false, 3},
        {"JPEG", Rle, 1, false, 2},
        {"JPEG refused, rows unpadded", None, 1, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EngineScope scope(
            [&](BYTE* o, const BYTE* rgb, WORD bh, WORD bw, WORD q, DWORD cap) -> DWORD {
                return c.refuse ? 0 : jpeg(o, rgb, bh, bw, q, cap);
            });
        Stream s;
        s.beginSession().openDataSource().beginPage();
        s.raw({0xD3, 0x58, 0x02, 0x58, 0x02}).attr(0x4C).op(0x6B); // cursor at 1 inch
        Bytes image = imageStream(2, 0, 2, {}, w, h, bgr, 1, w * 6, h * 6);
        s.raw(image).endPage().closeDataSource().endSession();
        xlt::Job job;
        job.setFlag(DEBUG_DELTAROW_COMPRESS, c.sw == Delta);
        job.setFlag(EXTRA_RLE_COMPRESS, c.sw == Rle);
        job.setFlag(EXTRA_YCRCB_RLE, false);
        job.setValue(DDMID_JPEG_QUALITY, c.jpeg);
        job.setFlag(EXTRA_HP_COMPATIBLE, true); // the header the interpreter knows
        const Bytes port = job.run(s.b);
        ASSERT_TRUE(job.alive());
        const xlt::DecodedImage d = xlt::decodeImage(xlt::splitJob(port).stream);
        ASSERT_EQ(d.error, "");
        EXPECT_EQ(modesOf(d), std::vector<int>{c.mode});

        const std::string stem = ::testing::TempDir() + "qova_image_" + std::to_string(c.mode);
        qt::writeFile(stem + ".prn", port);
        const qt::Printout printed = qt::printWithInterpreter(stem + ".prn", stem, 100);
        EXPECT_TRUE(printed.clean()) << printed.said;
        const qt::Picture page = qt::readPpm(qt::readFile(stem + "1.ppm"));
        ASSERT_GT(page.width, 200);
        for (int by = 0; by < 6; ++by)
            for (int bx = 0; bx < 6; ++bx) {
                const int x = 100 + bx * 10 + 5, y = 100 + by * 10 + 5; // block centres
                ASSERT_LT(y, page.height);
                const uint8_t* p = page.at(x, y);
                const auto want = colourOf(bx, by);
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(p[k], want[k], 12) << bx << "," << by << " component " << k;
            }
        std::remove((stem + ".prn").c_str());
        std::remove((stem + "1.ppm").c_str());
    }
}

} // namespace
