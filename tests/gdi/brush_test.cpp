// Brushes: realisation through the engine in every pattern format, pattern
// brushes as raster patterns, the colour test of a pattern, the brush and ROP
// of a drawing call as source state, and the mix and ROP conversions.
#include "xl_engine_objects.h"
#include "xl_pdev_record.h"

#include "gdi/brush.h"
#include "gdi/ddi.h"
#include "gdi/xl_attr.h"
#include "gdi/xl_rop.h"

#include "standin/win32k_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

using namespace xlt;
using Names = std::vector<std::string>;

constexpr ULONG kPatternIndex = HS_DDI_MAX + 1;

// A hatch or pattern brush of the record's device, realised by the
// renderer's DrvRealizeBrush when first used.
struct Brush {
    BRUSHOBJ* bo;
    Brush(Record& r, SURFOBJ* pattern, XLATEOBJ* xlate, ULONG index)
        : bo(Standin_BrushCreatePattern(DrvRealizeBrush, &r.surface, pattern, xlate, index)) {
        EXPECT_NE(bo, nullptr);
    }
    // A solid brush carries only its colour, with no pattern, translation or realiser, so rb() has
    // nothing to realise for it.
    explicit Brush(ULONG solid) : bo(Standin_BrushCreateSolid(solid)) {}
    // Each wrapper owns its brush object and frees it here. Copying is deleted below so the object
    // is freed exactly once.
    ~Brush() { Standin_BrushDelete(bo); }
    Brush(const Brush&) = delete;
    Brush& operator=(const Brush&) = delete;
    // Asking for the realised brush is what triggers realisation. When DrvRealizeBrush refuses,
    // the result is null, as the bad brush in the refusal test shows.
    const RealizedBrush* rb() {
        return static_cast<const RealizedBrush*>(BRUSHOBJ_pvGetRbrush(bo));
    }
};

// Maps c to (c * 7 + 1) masked to 24 bits, for example 0 -> 1 and 1 -> 8. Expected colours for a
// translation without a table can then be computed directly.
ULONG xorFn(void*, ULONG c) {
    return (c * 7 + 1) & 0xFFFFFF;
}

} // namespace

// Each case is realised from a top-down and a bottom-up source, and the same expectations are
// checked for both. The realised rows are therefore top row first whatever the source order.
TEST(Brush, PatternsOfEveryFormatAreRealisedTopRowFirst) {
    const LONG w = 5, h = 3;
    struct Case {
        const char* name;
        ULONG format, bpp;
        std::function<ULONG(LONG, LONG)> pixel;
        std::function<Xlate()> xlate;
        std::vector<ULONG> palette;      // the record's palette
        // When dev is null, the expected device colour is whatever the translation object returns
        // for the pixel.
        std::function<ULONG(ULONG)> dev; // direct formats: the device colour of a pixel
    };
    const Case cases[] = {
        {"1 bpp, table",
         BMF_1BPP,
         1,
         [](LONG x, LONG y) { return (ULONG)(x + y) & 1; },
         [] {
             return Xlate::table({kRed, kBlue});
         },
         {kRed, kBlue},
         nullptr},
        {"1 bpp, no table",
         BMF_1BPP,
         1,
         [](LONG x, LONG y) { return (ULONG)(x * y) & 1; },
         [] { return Xlate(Standin_XlateCreateFunction(xorFn, nullptr, 0)); },
         {xorFn(nullptr, 0), xorFn(nullptr, 1)},
         nullptr},
        {"4 bpp, short table",
         BMF_4BPP,
         4,
         [](LONG x, LONG y) { return (ULONG)(x + 3 * y) & 15; },
         [] {
             // Only five entries for a 4-bpp pattern. The expected palette below is the five
             // entries padded with zeros to the sixteen the format holds.
             return Xlate::table({1, 2, 3, 4, 5});
         },
         {1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         nullptr},
        {"8 bpp, trivial",
         BMF_8BPP,
         8,
         [](LONG x, LONG y) { return (ULONG)(x * 10 + y); },
         [] { return Xlate(Standin_XlateCreate(STANDIN_XLATE_TRIVIAL)); },
         {},
         nullptr},
        {"16 bpp, 5-6-5",
         BMF_16BPP,
         16,
         [](LONG x, LONG y) { return (ULONG)(0xF800 >> x) + y; },
         [] { return Xlate(Standin_XlateCreate(STANDIN_XLATE_565)); },
         {},
         nullptr},
        {"16 bpp, table",
         BMF_16BPP,
         16,
         [](LONG x, LONG y) { return (ULONG)(x + y) % 3; },
         [] {
             return Xlate::table({kRed, kTeal, kGrey});
         },
         {kRed, kTeal, kGrey},
         [](ULONG p) {
             // The stored colour is the table entry of the pixel. For example, pixel (1,0) is (1 +
             // 0) % 3 = 1, which stores kTeal.
             return std::vector<ULONG>{kRed, kTeal, kGrey}[p];
         }},
        {"24 bpp, copied as it is",
         BMF_24BPP,
         24,
         [](LONG x, LONG y) { return (ULONG)(0x102030 * (x + 1) + y) & 0xFFFFFF; },
         [] { return Xlate(Standin_XlateCreate(STANDIN_XLATE_BYTESWAP)); },
         {},
         [](ULONG p) { return p; }},
        {"32 bpp, translated",
         BMF_32BPP,
         32,
         [](LONG x, LONG y) { return 0xAB000000u | (ULONG)(0x010203 * (x + 4 * y)); },
         [] { return Xlate(Standin_XlateCreateFunction(xorFn, nullptr, 0)); },
         {},
         [](ULONG p) { return xorFn(nullptr, p); }},
    };
    for (const Case& k : cases)
        for (bool topDown : {true, false}) {
            SCOPED_TRACE(testing::Message() << k.name << (topDown ? ", top-down" : ", bottom-up"));
            Record r;
            Bitmap bm(k.format, w, h, topDown, k.pixel);
            Xlate xl = k.xlate();
            Brush b(r, bm.so, xl.xo, kPatternIndex);
            const RealizedBrush* rb = b.rb();
            ASSERT_NE(rb, nullptr);
            EXPECT_EQ(b.bo->pvRbrush, rb);
            EXPECT_EQ(rb->width, w);
            EXPECT_EQ(rb->height, h);
            EXPECT_EQ(rb->style, kPatternIndex);
            // The realised brush is flagged top-down even when the source bitmap is bottom-up.
            EXPECT_EQ(rb->flags, (ULONG)BMF_TOPDOWN);
            const bool indexed = k.bpp <= 8;
            // Formats of 8 bpp and below keep their format and pixel indices. Every deeper format
            // is converted to 24 bpp.
            EXPECT_EQ(rb->format, indexed ? k.format : (ULONG)BMF_24BPP);
            EXPECT_EQ(RBrushBpp(rb), indexed ? k.bpp : 24u);
            // Rows padded to four bytes. For example, 5 pixels at 1 bpp give (5 + 31) / 32 * 4 = 4
            // bytes, and at 24 bpp give (120 + 31) / 32 * 4 = 16 bytes.
            const ULONG rowBytes = (ULONG)((w * (indexed ? k.bpp : 24) + 31) / 32 * 4);
            // The palette follows the bits. For the direct formats this offset counts 16-byte
            // rows, XL_RBRUSH_BITS + 48, although their pixels are packed 15 bytes per row below.
            EXPECT_EQ(rb->paletteOffset, XL_RBRUSH_BITS + rowBytes * h);

            std::vector<ULONG> palette = k.palette;
            // An indexed case with no palette of its own (the trivial 8-bpp translation) expects
            // the identity palette 0..255. A direct format expects no entries at all.
            if (indexed && palette.empty())
                for (ULONG i = 0; i < (1u << k.bpp); ++i)
                    palette.push_back(i);
            ASSERT_EQ(rb->paletteCount, (ULONG)palette.size());
            for (ULONG i = 0; i < rb->paletteCount; ++i)
                EXPECT_EQ(RBrushPaletteEntry(rb, i), palette[i]) << i;
            // Reading the entry one past the count gives 0 rather than a stale value.
            EXPECT_EQ(RBrushPaletteEntry(rb, rb->paletteCount), 0u);

            const BYTE* bits = RBrushBits(rb);
            for (LONG y = 0; y < h; ++y)
                for (LONG x = 0; x < w; ++x) {
                    ULONG p = k.pixel(x, y);
                    if (k.bpp == 1) {
                        // The most significant bit is the leftmost pixel, so x = 0 is bit 7 of its
                        // byte.
                        EXPECT_EQ((bits[y * rowBytes + x / 8] >> (7 - x % 8)) & 1, p);
                    } else if (k.bpp == 4) {
                        BYTE v = bits[y * rowBytes + x / 2];
                        // The high nibble holds the even column.
                        EXPECT_EQ(x % 2 ? v & 15 : v >> 4, (int)p);
                    } else if (k.bpp == 8) {
                        EXPECT_EQ(bits[y * rowBytes + x], p);
                    } else {
                        // Packed 3-byte pixels, rows back to back.
                        ULONG want = k.dev ? k.dev(p) : XLATEOBJ_iXlate(xl.xo, p);
                        const BYTE* q = bits + 3 * (y * w + x);
                        EXPECT_EQ(q[0] | (ULONG)q[1] << 8 | (ULONG)q[2] << 16, want & 0xFFFFFF)
                            << x << "," << y;
                    }
                }
            // Five 1-bpp pixels fill only the first byte of a row, so byte 1 is padding and must
            // be zero.
            if (k.bpp == 1) {
                for (LONG y = 0; y < h; ++y)
                    EXPECT_EQ(bits[y * rowBytes + 1], 0) << "padding of row " << y;
            }
        }
}

// A hatch style stores no bits. Its palette is the two translated colours of indices 0 and 1, and
// the bits offset, width and format stay at their start values.
TEST(Brush, HatchesKeepTheirStyleAndTwoColoursWithoutBits) {
    Record r;
    Bitmap bm(BMF_1BPP, 8, 8, true, [](LONG x, LONG) { return (ULONG)x & 1; });
    for (ULONG style = 0; style < HS_DDI_MAX; ++style) {
        Xlate table = Xlate::table({kWhite, kRed});
        Brush b(r, bm.so, table.xo, style);
        const RealizedBrush* rb = b.rb();
        ASSERT_NE(rb, nullptr);
        EXPECT_EQ(rb->style, style);
        EXPECT_EQ(rb->paletteCount, 2u);
        EXPECT_EQ(rb->paletteOffset, XL_RBRUSH_BITS);
        EXPECT_EQ(RBrushPaletteEntry(rb, 0), kWhite);
        EXPECT_EQ(RBrushPaletteEntry(rb, 1), kRed);
        EXPECT_EQ(rb->width, 0);
        EXPECT_EQ(rb->format, 0u);
    }
    // With a function translation, the hatch's entry 1 is xorFn(1) = 8, not a table entry.
    Xlate fn(Standin_XlateCreateFunction(xorFn, nullptr, 0));
    Brush b(r, bm.so, fn.xo, HS_CROSS);
    ASSERT_NE(b.rb(), nullptr);
    EXPECT_EQ(RBrushPaletteEntry(b.rb(), 1), xorFn(nullptr, 1));
}

// Each missing argument, and a surface whose device is not this record, makes realisation fail
// with last error 87. The foreign device is a zero-filled XLPDEV-sized block that begins with
// XLPDEV_MAGIC, so the magic alone is not accepted.
TEST(Brush, RealisingRefusesMissingArgumentsAndForeignDevices) {
    Record r;
    Bitmap bm(BMF_8BPP, 2, 2, true, [](LONG, LONG) { return 1u; });
    Xlate xl(Standin_XlateCreate(STANDIN_XLATE_TRIVIAL));
    Brush b(r, bm.so, xl.xo, kPatternIndex);
    std::vector<BYTE> junk(sizeof(XLPDEV), 0);
    std::memcpy(junk.data(), XLPDEV_MAGIC, 4);
    SURFOBJ foreign{};
    foreign.dhpdev = (DHPDEV)junk.data();
    struct {
        const char* name;
        BRUSHOBJ* brush;
        SURFOBJ *target, *pattern;
        XLATEOBJ* xlate;
    } cases[] = {
        {"no brush", nullptr, &r.surface, bm.so, xl.xo},
        {"no target", b.bo, nullptr, bm.so, xl.xo},
        {"no pattern", b.bo, &r.surface, nullptr, xl.xo},
        {"no translation", b.bo, &r.surface, bm.so, nullptr},
        {"not our device", b.bo, &foreign, bm.so, xl.xo},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The error is cleared first, so the value checked afterwards can only come from this
        // call.
        EngSetLastError(0);
        EXPECT_FALSE(DrvRealizeBrush(k.brush, k.target, k.pattern, nullptr, k.xlate, 7));
        EXPECT_EQ(EngGetLastError(), 87u);
    }
    SURFOBJ odd = *bm.so;
    // A format value outside those the realiser converts is refused.
    odd.iBitmapFormat = 7;
    EXPECT_FALSE(DrvRealizeBrush(b.bo, &r.surface, &odd, nullptr, xl.xo, 7));
    SURFOBJ narrow = *bm.so;
    narrow.lDelta = 1; // rows that do not hold the width
    // A row stride too short to hold the 2-pixel row is refused.
    EXPECT_FALSE(DrvRealizeBrush(b.bo, &r.surface, &narrow, nullptr, xl.xo, 7));

    // A brush that cannot be realised is no source.
    Brush bad(r, &odd, xl.xo, kPatternIndex);
    EXPECT_EQ(bad.rb(), nullptr);
    EXPECT_FALSE(SetObjectColor(r, XL_OBJ_BRUSH, nullptr, bad.bo, 0xF0F0));
}

// A realised pattern is written as a colour space with its palette, then a raster pattern begin,
// read and end, then the source selection carrying the pattern origin. paletteBytes is 3 bytes for
// every entry the format holds (2, 16 and 256 entries give 6, 48 and 768). dataBytes is the
// realised rows: 4-byte padded rows times 3 (12, 12, 24), or 15 packed bytes times 3 (45) for 24
// bpp.
TEST(Brush, PatternBrushesGoOutAsRasterPatternZero) {
    const LONG w = 5, h = 3;
    struct Case {
        const char* name;
        ULONG format;
        std::function<ULONG(LONG, LONG)> pixel;
        std::vector<ULONG> table; // empty: a 24-bpp pattern
        double mapping, depth;
        size_t paletteBytes, dataBytes;
    };
    const Case cases[] = {
        {"1 bpp",
         BMF_1BPP,
         [](LONG x, LONG y) { return (ULONG)(x + y) & 1; },
         {kRed, kBlue},
         1,
         0,
         6,
         12},
        {"4 bpp, short table",
         BMF_4BPP,
         [](LONG x, LONG y) { return (ULONG)(x + y) % 5; },
         {kRed, kBlue, kTeal, kGrey, kDark},
         1,
         1,
         48,
         12},
        {"8 bpp, short table",
         BMF_8BPP,
         [](LONG x, LONG) { return (ULONG)x % 3; },
         {kRed, kBlue, kTeal},
         1,
         2,
         768,
         24},
        {"24 bpp",
         BMF_24BPP,
         [](LONG x, LONG y) { return (ULONG)(0x102030 * (x + y)); },
         {},
         0,
         2,
         0,
         45},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Record r;
        // At this quality the destination size is expected to be four times the source, 5x3
        // becoming 20x12.
        r->devmode.dm.dmPrintQuality = 600;
        // The transfer modes are forgotten so the stream is expected to open with both
        // transfer-mode ops before the pattern.
        forgetTxModes(r);
        Bitmap bm(k.format, w, h, false, k.pixel);
        Xlate xl = k.table.empty() ? Xlate(Standin_XlateCreate(STANDIN_XLATE_IDENTITY))
                                   : Xlate::table(k.table);
        Brush b(r, bm.so, xl.xo, kPatternIndex);
        ASSERT_NE(b.rb(), nullptr);
        Stream s(r);
        const POINTL origin = {3, 4};
        // Targeting both objects writes the whole pattern block twice: once ending in the pen
        // source, then once ending in the brush source.
        ASSERT_TRUE(XlSetPattern(r, XL_TARGET_BOTH, &origin, b.rb()));
        auto ops = s.ops();
        const Names one = {"SetColorSpace", "BeginRastPattern", "ReadRastPattern",
                           "EndRastPattern"};
        Names want = {"SetPaintTxMode", "SetSourceTxMode"};
        want.insert(want.end(), one.begin(), one.end());
        want.push_back("SetPenSource");
        want.insert(want.end(), one.begin(), one.end());
        want.push_back("SetBrushSource");
        ASSERT_EQ(xlt::opNames(ops), want);
        EXPECT_EQ(attr(ops[0], XLA_TxMode), Values{0});
        // Ops 2 and 7 are the colour spaces of the two blocks. Each is followed by begin at +1,
        // read at +2 and the source selection at +4.
        for (size_t at : {2u, 7u}) {
            const xld::Op& cs = ops[at];
            EXPECT_EQ(attr(cs, XLA_ObjectType), Values{0});
            Values pal = attr(cs, XLA_PaletteData);
            ASSERT_EQ(pal.size(), k.paletteBytes);
            for (size_t i = 0; i < pal.size() / 3; ++i) {
                // Entries beyond the table are expected to be zero. For example, a 4-bpp table of
                // five colours sends entries 5..15 as black bytes.
                ULONG c = i < k.table.size() ? k.table[i] : 0;
                EXPECT_EQ(Values(pal.begin() + 3 * i, pal.begin() + 3 * i + 3), bytesOf(c)) << i;
            }
            const xld::Op& begin = ops[at + 1];
            EXPECT_EQ(attr(begin, XLA_ColorMapping), Values{k.mapping});
            EXPECT_EQ(attr(begin, XLA_ColorDepth), Values{k.depth});
            EXPECT_EQ(attr(begin, XLA_SourceWidth), Values{5});
            EXPECT_EQ(attr(begin, XLA_SourceHeight), Values{3});
            EXPECT_EQ(attr(begin, XLA_DestinationSize), (Values{20, 12}));
            const xld::Op& read = ops[at + 2];
            EXPECT_EQ(attr(read, XLA_BlockHeight), Values{3});
            EXPECT_EQ(attr(read, XLA_CompressMode), Values{0});
            // Only the 24-bpp pattern, whose rows are packed, states a pad multiple of 1. The
            // indexed patterns leave the attribute out.
            EXPECT_EQ(attr(read, XLA_PadBytesMultiple), k.table.empty() ? Values{1} : Values{});
            // The pattern data is the realised bits sent verbatim.
            EXPECT_EQ(read.data,
                      std::vector<uint8_t>(RBrushBits(b.rb()), RBrushBits(b.rb()) + k.dataBytes));
            EXPECT_EQ(attr(ops[at + 4], XLA_PatternOrigin), (Values{3, 4}));
        }
    }
}

// A pattern whose pixels all resolve to one colour is sent as a solid brush colour, with no raster
// pattern ops.
TEST(Brush, PatternBrushesOfOneColourAreSolid) {
    struct Case {
        const char* name;
        ULONG format;
        std::vector<ULONG> table;
        ULONG color;
    };
    const Case cases[] = {
        {"24 bpp of one colour", BMF_24BPP, {}, kTeal},
        {"1 bpp, both entries equal", BMF_1BPP, {kTeal, kTeal}, kTeal},
        {"4 bpp, sixteen equal entries", BMF_4BPP, std::vector<ULONG>(16, kRed), kRed},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Record r;
        Bitmap bm(k.format, 4, 4, true,
                  [&](LONG x, LONG y) { return k.table.empty() ? k.color : (ULONG)(x ^ y) & 1; });
        Xlate xl = k.table.empty() ? Xlate(Standin_XlateCreate(STANDIN_XLATE_IDENTITY))
                                   : Xlate::table(k.table);
        Brush b(r, bm.so, xl.xo, kPatternIndex);
        Stream s(r);
        // The brush target accepts a null origin.
        ASSERT_TRUE(XlSetPattern(r, XL_TARGET_BRUSH, nullptr, b.rb()));
        auto ops = s.ops();
        ASSERT_EQ(xlt::opNames(ops), (Names{"SetColorSpace", "SetBrushSource"}));
        EXPECT_EQ(attr(ops[1], XLA_RGBColor), bytesOf(k.color));
    }
}

// For indexed patterns, only palette entries that some pixel actually uses count. An unused colour
// entry, as in the 8-bpp grey case, does not make the pattern colour. A 24-bpp pattern is colour
// when any pixel's channels differ, such as 0x808081.
TEST(Brush, AColourTestOfPatternsByPaletteAndByPixel) {
    struct Case {
        const char* name;
        ULONG format;
        LONG size;
        std::vector<ULONG> table; // empty: 24 bpp, pixels of `pixel`
        std::function<ULONG(LONG, LONG)> pixel;
        bool colour;
    };
    auto zero = [](LONG, LONG) { return 0u; };
    auto corner = [](LONG x, LONG y) { return x == 3 && y == 3 ? 1u : 0u; };
    const Case cases[] = {
        {"grey palette", BMF_1BPP, 4, {kGrey, kDark}, corner, false},
        {"colour palette", BMF_1BPP, 4, {kRed, kBlue}, zero, true},
        {"mixed palette, only grey pixels", BMF_1BPP, 4, {kGrey, kRed}, zero, false},
        {"mixed palette, one colour pixel", BMF_1BPP, 4, {kGrey, kRed}, corner, true},
        {"palette larger than the pattern, grey pixels",
         BMF_8BPP,
         4,
         {kGrey, kRed, kBlue},
         zero,
         false},
        {"palette larger than the pattern, a colour pixel",
         BMF_8BPP,
         4,
         {kGrey, kRed},
         corner,
         true},
        {"24 bpp grey", BMF_24BPP, 4, {}, [](LONG x, LONG) { return 0x010101u * (ULONG)x; }, false},
        {"24 bpp, one pixel off grey",
         BMF_24BPP,
         4,
         {},
         [](LONG x, LONG y) { return x == 3 && y == 3 ? 0x808081u : kGrey; },
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Record r;
        Bitmap bm(k.format, k.size, k.size, true, k.pixel);
        Xlate xl = k.table.empty() ? Xlate(Standin_XlateCreate(STANDIN_XLATE_IDENTITY))
                                   : Xlate::table(k.table);
        Brush b(r, bm.so, xl.xo, kPatternIndex);
        ASSERT_NE(b.rb(), nullptr);
        EXPECT_EQ(IsColorPatternBrush(b.rb()), k.colour ? TRUE : FALSE);
    }
    // A null realised brush is reported as not colour.
    EXPECT_FALSE(IsColorPatternBrush(nullptr));
}

// Only a colour pattern brings the flush sequence into the stream and raises colorSeen to 1. A
// grey pattern leaves both untouched.
TEST(Brush, AColourPatternStartsTheRecordedSheetAndAGreyOneDoesNot) {
    for (bool colour : {false, true}) {
        SCOPED_TRACE(colour);
        xlt::AutoColour a;
        Bitmap bm(BMF_1BPP, 4, 4, true, [](LONG x, LONG) { return (ULONG)x & 1; });
        Xlate xl = Xlate::table({kGrey, colour ? kRed : kDark});
        Brush b(a.r, bm.so, xl.xo, kPatternIndex);
        Stream s(a.r, true);
        ASSERT_TRUE(XlSetPattern(a.r, XL_TARGET_BRUSH, nullptr, b.rb()));
        Names n = s.names();
        const auto flush =
            std::search(n.begin(), n.end(), xlt::flushNames().begin(), xlt::flushNames().end());
        EXPECT_EQ(flush != n.end(), colour);
        EXPECT_EQ(a.r->colorSeen, colour ? 1u : 0u);
    }
}

// SetObjectColor writes the converted ROP and both transfer modes, then the source for the given
// kind. Kind 1 ends in the pen source and kind 2 in the brush source. A null brush stops after the
// transfer modes and still succeeds.
TEST(Brush, ObjectColourByBrushKindAndRop) {
    const POINTL origin = {2, 1};
    struct Case {
        const char* name;
        int kind;
        std::function<BRUSHOBJ*(Record&, std::vector<std::unique_ptr<Brush>>&)> brush;
        ROP4 rop4;
        double rop3;
        Names names;
        double tx;
        Values palette; // of the pattern, or the solid colour
    };
    Bitmap mono(BMF_1BPP, 8, 2, true, [](LONG x, LONG) { return (ULONG)x & 1; });
    Bitmap hatchBits(BMF_1BPP, 8, 8, true, [](LONG, LONG) { return 0u; });
    Bitmap byte(BMF_8BPP, 4, 2, true, [](LONG x, LONG) { return (ULONG)x; });
    // The hatch realised through this table sends red before teal, while the mono pattern sends
    // teal before red (see the expected palettes below).
    Xlate two = Xlate::table({kTeal, kRed});
    Xlate four = Xlate::table({kTeal, kRed, kBlue, kGrey});
    auto keep = [](std::vector<std::unique_ptr<Brush>>& v, Brush* b) {
        v.emplace_back(b);
        return b->bo;
    };
    auto none = [](Record&, std::vector<std::unique_ptr<Brush>>&) -> BRUSHOBJ* { return nullptr; };
    auto solid = [&](Record&, std::vector<std::unique_ptr<Brush>>& v) {
        return keep(v, new Brush(kRed));
    };
    auto hatch = [&](Record& r, std::vector<std::unique_ptr<Brush>>& v) {
        return keep(v, new Brush(r, hatchBits.so, two.xo, HS_CROSS));
    };
    auto pattern1 = [&](Record& r, std::vector<std::unique_ptr<Brush>>& v) {
        return keep(v, new Brush(r, mono.so, two.xo, kPatternIndex));
    };
    auto pattern8 = [&](Record& r, std::vector<std::unique_ptr<Brush>>& v) {
        return keep(v, new Brush(r, byte.so, four.xo, kPatternIndex));
    };
    const Names tx = {"SetROP", "SetPaintTxMode", "SetSourceTxMode"};
    auto plus = [&](Names more) {
        Names n = tx;
        n.insert(n.end(), more.begin(), more.end());
        return n;
    };
    const Names brushPattern = plus({"SetColorSpace", "BeginRastPattern", "ReadRastPattern",
                                     "EndRastPattern", "SetBrushSource"});
    const Names penPattern = plus(
        {"SetColorSpace", "BeginRastPattern", "ReadRastPattern", "EndRastPattern", "SetPenSource"});
    // A transparent background replaces the second palette entry with white, for hatches and mono
    // patterns alike.
    const Values hatchOpaque = concat(bytesOf(kRed), bytesOf(kTeal));
    const Values hatchClear = concat(bytesOf(kRed), bytesOf(kWhite));
    const Values monoOpaque = concat(bytesOf(kTeal), bytesOf(kRed));
    const Values monoClear = concat(bytesOf(kTeal), bytesOf(kWhite));
    const Case cases[] = {
        {"no brush", 2, none, 0xF0F0, 0xF0, tx, 0, {}},
        {"solid brush", 2, solid, 0xF0F0, 0xF0, plus({"SetColorSpace", "SetBrushSource"}), 0,
         bytesOf(kRed)},
        {"solid pen, XOR becomes the copy", 1, solid, MixToRop4(0x0707), 0xF0,
         plus({"SetColorSpace", "SetPenSource"}), 0, bytesOf(kRed)},
        {"solid pen, AND kept", 1, solid, MixToRop4(0x0909), 0xA0,
         plus({"SetColorSpace", "SetPenSource"}), 0, bytesOf(kRed)},
        {"solid brush, XOR kept", 2, solid, 0x5A5A, 0x5A, plus({"SetColorSpace", "SetBrushSource"}),
         0, bytesOf(kRed)},
        {"hatch, opaque", 2, hatch, 0xF0F0, 0xF0, brushPattern, 0, hatchOpaque},
        {"hatch, transparent background", 2, hatch, 0xAAF0, 0xF0, brushPattern, 1, hatchClear},
        {"hatch pen", 1, hatch, MixToRop4(R2_COPYPEN | R2_NOP << 8), 0xF0, penPattern, 1,
         hatchClear},
        {"mono pattern, opaque", 2, pattern1, 0xF0F0, 0xF0, brushPattern, 0, monoOpaque},
        {"mono pattern, transparent", 2, pattern1, 0xAAF0, 0xF0, brushPattern, 1, monoClear},
        {"8-bit pattern", 2, pattern8, 0xF0F0, 0xF0, brushPattern, 0, {}},
        {"8-bit pattern pen, merge kept", 1, pattern8, 0xFAFA, 0xFA, penPattern, 0, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Record r;
        r->devmode.dm.dmPrintQuality = 600;
        forgetTxModes(r);
        std::vector<std::unique_ptr<Brush>> brushes;
        BRUSHOBJ* bo = k.brush(r, brushes);
        POINTL o = origin;
        Stream s(r);
        ASSERT_TRUE(SetObjectColor(r, k.kind, &o, bo, k.rop4));
        auto ops = s.ops();
        ASSERT_EQ(xlt::opNames(ops), k.names);
        EXPECT_EQ(attr(ops[0], XLA_ROP3), Values{k.rop3});
        EXPECT_EQ(attr(ops[1], XLA_TxMode), Values{k.tx});
        EXPECT_EQ(attr(ops[2], XLA_TxMode), Values{k.tx});
        // Five ops mean a solid colour: ROP, two transfer modes, colour space and source. More ops
        // mean a raster pattern, whose palette is on op 3 and whose begin is op 4.
        if (ops.size() == 5) {
            EXPECT_EQ(attr(ops[4], XLA_RGBColor), k.palette);
        } else if (ops.size() > 5) {
            if (!k.palette.empty()) {
                EXPECT_EQ(attr(ops[3], XLA_PaletteData), k.palette);
            }
            EXPECT_EQ(attr(ops.back(), XLA_PatternOrigin), (Values{2, 1}));
            const std::string name = k.name;
            // The hatch is sent 16 pixels wide although its bits are 8 wide. The mono and 8-bit
            // patterns keep their source widths of 8 and 4.
            const double width = name.rfind("hatch", 0) == 0  ? 16
                                 : name.rfind("mono", 0) == 0 ? 8
                                                              : 4;
            EXPECT_EQ(attr(ops[4], XLA_SourceWidth), Values{width});
        }
    }
}

// Once the record's output-failed flag is set, every brush kind makes SetObjectColor return false,
// and XlSetPattern fails too.
TEST(Brush, ObjectColourReportsAFailedWrite) {
    Bitmap bm(BMF_8BPP, 4, 2, true, [](LONG x, LONG) { return (ULONG)x; });
    Xlate xl = Xlate::table({kTeal, kRed, kBlue, kGrey});
    for (int which = 0; which < 3; ++which) {
        SCOPED_TRACE(which);
        Record r;
        Brush pattern(r, bm.so, xl.xo, kPatternIndex);
        Brush solid(kRed);
        ASSERT_NE(pattern.rb(), nullptr);
        r->xl.flStatus |= XLPDEV_OUTPUT_FAILED;
        BRUSHOBJ* bo = which == 0 ? nullptr : which == 1 ? solid.bo : pattern.bo;
        EXPECT_FALSE(SetObjectColor(r, XL_OBJ_BRUSH, nullptr, bo, 0x5A5A));
        EXPECT_FALSE(XlSetPattern(r, XL_TARGET_BRUSH, nullptr, pattern.rb()));
    }
}

// Every mix pairs a background in its high byte with a foreground in its low byte. A foreground of
// 16 is looked up at index 0, since fg & 15 wraps it.
TEST(Brush, MixesAndRopsConvertBothWays) {
    for (MIX bg = 1; bg <= 16; ++bg)
        for (MIX fg = 1; fg <= 16; ++fg) {
            const MIX mix = bg << 8 | fg;
            const ROP4 rop4 = MixToRop4(mix);
            EXPECT_EQ(rop4 & 0xFF, Rop2ToRop3[fg & 15]);
            EXPECT_EQ(Rop4ToMix(rop4), mix) << std::hex << mix;
        }
    EXPECT_EQ(MixToRop4(R2_COPYPEN | R2_NOP << 8), 0xAAF0u);
    EXPECT_EQ(MixToRop4(R2_WHITE | R2_BLACK << 8), 0x00FFu);
    // A rop4 with no mix form of its own comes back as copy-pen on both halves.
    EXPECT_EQ(Rop4ToMix(0xCCB8), (MIX)(R2_COPYPEN << 8 | R2_COPYPEN)); // no mix of their own

    for (ULONG rop = 0; rop < 256; ++rop) {
        const bool kept = rop == 0xA0 || rop == 0xAA || rop == 0xF0 || rop == 0xFA;
        // For pens, only four ROP3 values survive and every other becomes 0xF0. Brushes keep every
        // value. The 0x1200 in the high byte affects neither result.
        EXPECT_EQ(XlRop3Convert(nullptr, XL_OBJ_PEN, 0x1200 | rop), kept ? rop : 0xF0) << rop;
        EXPECT_EQ(XlRop3Convert(nullptr, XL_OBJ_BRUSH, 0x1200 | rop), rop) << rop;
        // A ROP whose two nibbles are equal, such as 0xCC, is expected not to use the brush,
        // except for the four listed values. Any ROP with unequal nibbles, such as 0xF0, is
        // expected to use it.
        const bool sourceOnly =
            (rop >> 4) == (rop & 15) && rop != 0x00 && rop != 0x55 && rop != 0xAA && rop != 0xFF;
        EXPECT_EQ(CheckUseBrushNTKM((BYTE)rop), sourceOnly ? FALSE : TRUE) << rop;
    }
}
