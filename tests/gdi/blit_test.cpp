// Blits by raster operation on a bare device record: black, white and brush
// rectangles, the ROP that keeps the destination, the clip of rectangles,
// reads of the device, source clipping, the mask-image test, the colour
// translation of source rows, the rotation test and the placement record.
#include "dither_fixture.h"
#include "xl_engine_objects.h"
#include "xl_pdev_record.h"

#include "gdi/blit.h"
#include "gdi/brush.h"
#include "gdi/ddi.h"
#include "gdi/dither.h"

#include "common/ddm_field.h"
#include "common/ddmid.h"

#include "standin/win32k.h"
#include "standin/win32k_draw.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace xlt;
using Names = std::vector<std::string>;

struct Clip {
    CLIPOBJ* co;
    Clip(LONG l, LONG t, LONG r, LONG b) {
        const RECTL rc{l, t, r, b};
        co = Standin_ClipCreateRect(&rc);
    }
    ~Clip() { Standin_ClipDelete(co); }
    Clip(const Clip&) = delete;
    Clip& operator=(const Clip&) = delete;
    operator CLIPOBJ*() { return co; }
};

// Returns the first operator with the tag, or nullptr. Tests dereference the result only where
// that operator must be present.
const xld::Op* find(const std::vector<xld::Op>& ops, BYTE tag) {
    for (const xld::Op& op : ops)
        if (op.tag == tag) return &op;
    return nullptr;
}

// Keeps only the operators that show what a blit drew and how it clipped, in stream order. State
// operators that differ between cases then do not disturb the comparison.
Names drawn(const std::vector<xld::Op>& ops) {
    static const std::set<std::string> keep = {"SetROP",    "SetBrushSource", "SetPenSource",
                                               "Rectangle", "SetClipToPage",  "SetClipRectangle",
                                               "BeginImage"};
    Names n;
    for (const xld::Op& op : ops)
        if (keep.count(op.name())) n.push_back(op.name());
    return n;
}

// Blits onto the record's own surface with the brush origin at (1, 2) and the source point at (0,
// 0). The rectangle defaults to (10, 20)–(50, 60).
BOOL bitBlt(Record& r, ROP4 rop4, BRUSHOBJ* brush, CLIPOBJ* clip = nullptr,
            RECTL rect = RECTL{10, 20, 50, 60}, SURFOBJ* src = nullptr, XLATEOBJ* xlate = nullptr,
            SURFOBJ* mask = nullptr) {
    POINTL origin{1, 2}, at{0, 0};
    return DrvBitBlt(&r.surface, src, mask, clip, xlate, &rect, &at, nullptr, brush, &origin, rop4);
}

// One past the last hatch style, so the brush is realised as a pattern rather than a hatch.
constexpr ULONG kPatternIndex = HS_DDI_MAX + 1;

} // namespace

TEST(Blits, BlackWhiteAndBrushRopsAreRectanglesAndTheDestinationRopDrawsNothing) {
    // An 8×8 one-bit diagonal for the hatch, and a 4×2 byte bitmap whose pixel values are their
    // column.
    Bitmap hatchBits(BMF_1BPP, 8, 8, false, [](LONG x, LONG y) { return (ULONG)(x == y); });
    Bitmap byteBits(BMF_8BPP, 4, 2, false, [](LONG x, LONG) { return (ULONG)x; });
    Xlate two = Xlate::table({kTeal, kRed}), four = Xlate::table({kTeal, kRed, kBlue, kGrey});
    enum Kind { Solid, Hatch, Pattern };
    // Builds one of the three brush kinds; the caller deletes it.
    auto make = [&](Record& r, Kind k) {
        switch (k) {
        case Solid:
            return Standin_BrushCreateSolid(kRed);
        case Hatch:
            return Standin_BrushCreatePattern(DrvRealizeBrush, &r.surface, hatchBits.so, two.xo,
                                              HS_CROSS);
        default:
            return Standin_BrushCreatePattern(DrvRealizeBrush, &r.surface, byteBits.so, four.xo,
                                              kPatternIndex);
        }
    };
    // A fresh record knows nothing of the printer's clip: it clips to the page first.
    const Names rect = {"SetROP", "SetBrushSource", "SetPenSource", "SetClipToPage", "Rectangle"};
    // Black and white, whatever the brush.
    for (ROP4 rop4 : {0x0000u, 0xFFFFu}) {
        Record r;
        BRUSHOBJ* b = make(r, Solid);
        Stream s(r);
        ASSERT_TRUE(bitBlt(r, rop4, b));
        auto ops = s.ops();
        // Here the brush and pen sources come before SetROP, unlike the order in rect.
        EXPECT_EQ(drawn(ops), (Names{"SetBrushSource", "SetPenSource", "SetROP", "SetClipToPage",
                                     "Rectangle"}));
        EXPECT_EQ(attr(*find(ops, XLO_SetBrushSource), XLA_GrayLevel), Values{rop4 ? 255.0 : 0.0});
        EXPECT_EQ(attr(*find(ops, XLO_SetROP), XLA_ROP3), Values{0xF0});
        EXPECT_EQ(attr(*find(ops, XLO_Rectangle), XLA_BoundingBox), (Values{10, 20, 50, 60}));
        Standin_BrushDelete(b);
    }
    // The thirteen ROPs of pattern and destination with each kind of brush.
    for (BYTE rop3 : {0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F, 0xA0, 0xA5, 0xAF, 0xF0, 0xF5, 0xFA})
        for (Kind k : {Solid, Hatch, Pattern}) {
            SCOPED_TRACE(testing::Message() << "ROP " << int(rop3) << " brush " << k);
            Record r;
            r->devmode.dm.dmPrintQuality = 600;
            BRUSHOBJ* b = make(r, k);
            Stream s(r);
            // Multiplying by 0x101 repeats the ROP3 in both bytes of the ROP4; for example, 0x5A
            // becomes 0x5A5A.
            ASSERT_TRUE(bitBlt(r, rop3 * 0x101u, b));
            auto ops = s.ops();
            EXPECT_EQ(drawn(ops), rect);
            EXPECT_EQ(attr(*find(ops, XLO_SetROP), XLA_ROP3), Values{(double)rop3});
            const xld::Op* source = find(ops, XLO_SetBrushSource);
            // A solid brush goes out as an RGB colour; the hatch and the pattern go out as a
            // pattern selection.
            EXPECT_EQ(source->find(XLA_RGBColor) != nullptr, k == Solid);
            EXPECT_EQ(source->find(XLA_PatternSelectID) != nullptr, k != Solid);
            EXPECT_EQ(attr(*find(ops, XLO_Rectangle), XLA_BoundingBox), (Values{10, 20, 50, 60}));
            Standin_BrushDelete(b);
        }
    // The brush over a background left as it is, without a mask: transparent.
    {
        Record r;
        // Clears the record's remembered transfer modes, so SetSourceTxMode is written and can be
        // checked.
        forgetTxModes(r);
        BRUSHOBJ* b = make(r, Hatch);
        Stream s(r);
        // The high byte 0xAA keeps the destination and the low byte 0xF0 paints the pattern. The
        // result is ROP 0xF0 with source transfer mode 1.
        ASSERT_TRUE(bitBlt(r, 0xAAF0, b));
        auto ops = s.ops();
        EXPECT_EQ(drawn(ops), rect);
        EXPECT_EQ(attr(*find(ops, XLO_SetROP), XLA_ROP3), Values{0xF0});
        EXPECT_EQ(attr(*find(ops, XLO_SetSourceTxMode), XLA_TxMode), Values{1});
        Standin_BrushDelete(b);
    }
    // The destination kept: nothing at all.
    {
        Record r;
        BRUSHOBJ* b = make(r, Solid);
        Stream s(r);
        // 0xAAAA keeps the destination in both bytes, so nothing at all is written.
        ASSERT_TRUE(bitBlt(r, 0xAAAA, b));
        EXPECT_TRUE(s.ops().empty());
        Standin_BrushDelete(b);
    }
}

TEST(Blits, RectanglesInsidePartlyAndWhollyOutsideARectangleClip) {
    struct Case {
        const char* name;
        RECTL clip;
        // A width or height other than the rectangle's own marks it as stretched.
        LONG width, height; // the size OutputClipRect is given
        Names names;
        Values box;
    };
    const RECTL rect{10, 20, 50, 60};
    // Unstretched, the rectangle is cut to the clip: (10,20,50,60) ∩ (30,0,100,40) =
    // (30,20,50,40). Stretched, the clip goes out as SetClipRectangle and the rectangle is sent
    // whole.
    const Case cases[] = {
        {"inside", {0, 0, 100, 100}, 40, 40, {"Rectangle"}, {10, 20, 50, 60}},
        {"partly outside", {30, 0, 100, 40}, 40, 40, {"Rectangle"}, {30, 20, 50, 40}},
        {"wholly outside", {60, 60, 100, 100}, 40, 40, {}, {}},
        {"partly outside, stretched",
         {30, 0, 100, 40},
         20,
         40,
         {"SetClipRectangle", "Rectangle"},
         {10, 20, 50, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Record r;
        Clip clip(c.clip.left, c.clip.top, c.clip.right, c.clip.bottom);
        // Marks the page clip as already sent, so only the clip of rectangles shows in the output.
        r->clipState = XL_CLIP_PAGE;
        Stream s(r);
        ASSERT_TRUE(OutputClipRect(r, &rect, c.width, c.height, clip));
        auto ops = s.ops();
        EXPECT_EQ(drawn(ops), c.names);
        if (!c.box.empty()) {
            EXPECT_EQ(attr(*find(ops, XLO_Rectangle), XLA_BoundingBox), c.box);
        }
    }
    // Through a blit: a black rectangle wholly outside its clip writes none
    // of its own operators either... but its colour state, which is harmless.
    Record r;
    Clip outside(60, 60, 100, 100);
    Stream s(r);
    // No brush is needed for black.
    ASSERT_TRUE(bitBlt(r, 0x0000, nullptr, outside));
    EXPECT_EQ(find(s.ops(), XLO_Rectangle), nullptr);
}

TEST(Blits, ASourceBlitSendsItsClipBeforeTheImage) {
    // The clip goes out before the image, unstretched or stretched.
    for (bool stretch : {false, true}) {
        SCOPED_TRACE(stretch ? "stretched" : "unstretched");
        Record r;
        Bitmap src(BMF_24BPP, 40, 40, false, [](LONG x, LONG) { return (ULONG)x; });
        Clip clip(30, 0, 100, 40);
        Stream s(r);
        // In the stretched case the 20-wide source is drawn into the 40-wide destination.
        RECTL dst{10, 20, 50, 60}, srcRect{0, 0, stretch ? 20 : 40, 40};
        if (stretch)
            DrvStretchBlt(&r.surface, src.so, nullptr, clip, nullptr, nullptr, nullptr, &dst,
                          &srcRect, nullptr, 3);
        else
            bitBlt(r, 0xCCCC, nullptr, clip, dst, src.so);
        auto ops = s.ops();
        // Both paths send the page clip and the clip rectangle before BeginImage, and both use ROP
        // 0xCC.
        EXPECT_EQ(drawn(ops), (Names{"SetROP", "SetClipToPage", "SetClipRectangle", "BeginImage"}));
        EXPECT_EQ(attr(*find(ops, XLO_SetROP), XLA_ROP3), Values{0xCC});
    }
}

TEST(Blits, ReadsOfTheDeviceAnswerWhiteInEveryFormat) {
    struct Case {
        ULONG format;
        ULONG white;
    };
    // The white value of each format is all ones across its pixel width.
    const Case cases[] = {{BMF_1BPP, 1},       {BMF_4BPP, 0xF},       {BMF_8BPP, 0xFF},
                          {BMF_16BPP, 0xFFFF}, {BMF_24BPP, 0xFFFFFF}, {BMF_32BPP, 0xFFFFFFFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        Record r;
        Bitmap bm(c.format, 6, 4, false, [](LONG, LONG) { return 0u; });
        RECTL part{1, 1, 5, 3};
        POINTL at{100, 200};
        Stream s(r);
        // Copying from the device into a bitmap fills the part rectangle (1,1)–(5,3) with white,
        // leaves the other pixels untouched and writes no output.
        ASSERT_TRUE(DrvCopyBits(bm.so, &r.surface, nullptr, nullptr, &part, &at));
        for (LONG y = 0; y < 4; ++y)
            for (LONG x = 0; x < 6; ++x) {
                ULONG v = 0;
                ASSERT_TRUE(Standin_BitmapGetPixel(bm.so, x, y, &v));
                const bool in = x >= 1 && x < 5 && y >= 1 && y < 3;
                EXPECT_EQ(v, in ? c.white : 0u) << x << ", " << y;
            }
        EXPECT_TRUE(s.ops().empty());
    }
    // A bitmap copied to a bitmap is not the driver's to draw.
    Record r;
    Bitmap a(BMF_24BPP, 4, 4, false, [](LONG, LONG) { return 0u; });
    Bitmap b(BMF_24BPP, 4, 4, false, [](LONG, LONG) { return 0u; });
    RECTL all{0, 0, 4, 4};
    POINTL at{0, 0};
    EngSetLastError(0);
    // Neither surface is the device, so the call fails with error 87.
    EXPECT_FALSE(DrvCopyBits(a.so, b.so, nullptr, nullptr, &all, &at));
    EXPECT_EQ(EngGetLastError(), 87u);
}

TEST(Blits, MissingArgumentsForeignRecordsAndFailedOutputWriteNothing) {
    Record r;
    Stream s(r);
    Bitmap src(BMF_24BPP, 4, 4, false, [](LONG, LONG) { return 0u; });
    RECTL rect{0, 0, 4, 4};
    POINTL at{0, 0};
    // Each call must fail and set error 87; the error is then reset for the next call.
    auto missing = [](BOOL result) {
        EXPECT_FALSE(result);
        EXPECT_EQ(EngGetLastError(), 87u);
        EngSetLastError(0);
    };
    // No destination surface.
    missing(DrvBitBlt(nullptr, src.so, nullptr, nullptr, nullptr, &rect, &at, nullptr, nullptr,
                      nullptr, 0));
    // No destination rectangle.
    missing(DrvBitBlt(&r.surface, src.so, nullptr, nullptr, nullptr, nullptr, &at, nullptr, nullptr,
                      nullptr, 0));
    // No source rectangle.
    missing(DrvStretchBlt(&r.surface, src.so, nullptr, nullptr, nullptr, nullptr, nullptr, &rect,
                          nullptr, nullptr, 3));
    // No destination rectangle.
    missing(DrvStretchBlt(&r.surface, src.so, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          &rect, nullptr, 3));
    // No source surface.
    missing(DrvCopyBits(&r.surface, nullptr, nullptr, nullptr, &rect, &at));
    // No rectangle.
    missing(DrvCopyBits(&r.surface, src.so, nullptr, nullptr, nullptr, &at));
    // No destination surface.
    missing(DrvCopyBits(nullptr, src.so, nullptr, nullptr, &rect, &at));

    // A device surface whose dhpdev is an empty XLPDEV the driver never set up. Each entry point
    // refuses it and writes nothing.
    SURFOBJ foreign{};
    XLPDEV other{};
    foreign.dhpdev = (DHPDEV)&other;
    foreign.iType = STYPE_DEVICE;
    EXPECT_FALSE(DrvBitBlt(&foreign, nullptr, nullptr, nullptr, nullptr, &rect, &at, nullptr,
                           nullptr, nullptr, 0));
    EXPECT_FALSE(DrvStretchBlt(&foreign, src.so, nullptr, nullptr, nullptr, nullptr, nullptr, &rect,
                               &rect, nullptr, 3));
    EXPECT_FALSE(DrvCopyBits(&foreign, src.so, nullptr, nullptr, &rect, &at));
    EXPECT_TRUE(s.ops().empty());

    // Once output has failed, every blit fails at once, and the byte counts in the sink and the
    // buffer stay as they were.
    r->xl.flStatus |= XLPDEV_OUTPUT_FAILED;
    const size_t before = r.sink.out.size() + r->xl.outbuf.count;
    EXPECT_FALSE(bitBlt(r, 0x0000, nullptr));
    // Even the destination-keeping ROP, which writes nothing, reports the earlier failure.
    EXPECT_FALSE(bitBlt(r, 0xAAAA, nullptr));
    EXPECT_FALSE(DrvStretchBlt(&r.surface, src.so, nullptr, nullptr, nullptr, nullptr, nullptr,
                               &rect, &rect, nullptr, 3));
    EXPECT_FALSE(DrvCopyBits(&r.surface, src.so, nullptr, nullptr, &rect, &at));
    EXPECT_EQ(r.sink.out.size() + r->xl.outbuf.count, before);
}

TEST(Blits, AWriteThatFailsAnywhereFailsTheRectangle) {
    // A full buffer whose flush fails, at each byte of the call in turn.
    BRUSHOBJ* b = Standin_BrushCreateSolid(kRed);
    for (ROP4 rop4 : {0x0000u, 0xF0F0u}) {
        // First measures how many bytes a blit writes on a fresh record.
        size_t total = 0;
        {
            Record r;
            const size_t at = r.bytes().size();
            ASSERT_TRUE(bitBlt(r, rop4, b));
            total = r.bytes().size() - at;
        }
        // More than ten bytes, so the loop below covers several write positions.
        ASSERT_GT(total, 10u);
        for (size_t room = 1; room < total; ++room) {
            SCOPED_TRACE(testing::Message() << "ROP4 " << rop4 << ", room " << room);
            Record r;
            // Fills the output buffer so only room bytes stay free. The blit therefore reaches a
            // flush after writing room bytes, for every room from 1 to total − 1.
            std::vector<BYTE> filler(XL_OUTBUF_SIZE - room, 0);
            ASSERT_TRUE(xlwrite(&r->xl, filler.data(), (ULONG)filler.size()));
            // failCall is the index of the next sink call, which is the first flush the blit
            // makes.
            r.sink.failCall = (long)r.sink.calls.size();
            EXPECT_FALSE(bitBlt(r, rop4, b));
        }
    }
    Standin_BrushDelete(b);
}

TEST(Blits, SourcesAreClippedToTheirBitmap) {
    struct Case {
        const char* name;
        POINTL at;
        LONG width, height;
        bool rotate;
        LONG wantWidth, wantHeight; // the source-size fields afterwards; 0: nothing drawn
    };
    // The bitmap is 20×16. For example, (−4, −2) with 10×8 keeps x 0–6 and y 0–6, giving 6×6; (15,
    // 12) keeps x 15–20 and y 12–16, giving 5×4.
    const Case cases[] = {
        {"inside", {2, 3}, 10, 8, false, 10, 8},
        {"negative x and y", {-4, -2}, 10, 8, false, 6, 6},
        {"past the right and bottom", {15, 12}, 10, 8, false, 5, 4},
        {"turned: the fields swap", {-4, 14}, 10, 8, true, 6, 2},
        {"wholly left", {-10, 0}, 10, 8, false, 0, 0},
        {"wholly below", {0, 16}, 10, 8, false, 0, 0},
    };
    Bitmap src(BMF_24BPP, 20, 16, false, [](LONG, LONG) { return 0u; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Record r;
        Stream s(r);
        ImageInfo info{};
        info.rotate = c.rotate;
        RECTL dst{100, 100, 110, 108};
        SIZEL size;
        // Fills info for the 10×8 destination before the copy clips its source.
        SetImageInfo(r, &dst, &dst, &size, nullptr, &info);
        POINTL at = c.at;
        const BOOL result =
            DoSourceCopy(r, nullptr, src.so, nullptr, c.width, c.height, &at, nullptr,
                         &info.dstRect, nullptr, nullptr, nullptr, 0xCC, &info);
        // The copy clips its own copy of the point, not the caller's.
        EXPECT_EQ(at.x, c.at.x); // the caller's point stays
        // The destination rectangle is left as it was.
        EXPECT_EQ(info.dstRect.right, 110);
        if (!c.wantWidth) {
            // A source wholly outside its bitmap succeeds without drawing anything.
            EXPECT_TRUE(result);
            EXPECT_TRUE(s.ops().empty());
            continue;
        }
        EXPECT_EQ(c.rotate ? info.srcHeight : info.srcWidth, c.wantWidth);
        EXPECT_EQ(c.rotate ? info.srcWidth : info.srcHeight, c.wantHeight);
        const auto ops = s.ops();
        EXPECT_EQ(drawn(ops), (Names{"SetROP", "SetClipToPage", "BeginImage"}));
        // The image is the part of the source inside the bitmap; turned, its
        // rows are the source's columns.
        const xld::Op* image = find(ops, XLO_BeginImage);
        EXPECT_EQ(attr(*image, XLA_SourceWidth),
                  Values{(double)(c.rotate ? c.wantHeight : c.wantWidth)});
        EXPECT_EQ(attr(*image, XLA_SourceHeight),
                  Values{(double)(c.rotate ? c.wantWidth : c.wantHeight)});
    }
    // Only 24-bpp sources go without a translation.
    for (ULONG format : {BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_32BPP}) {
        Record r;
        Stream s(r);
        Bitmap bm(format, 4, 4, false, [](LONG, LONG) { return 0u; });
        ImageInfo info{};
        RECTL dst{0, 0, 4, 4};
        POINTL at{0, 0};
        EXPECT_FALSE(DoSourceCopy(r, nullptr, bm.so, nullptr, 4, 4, &at, nullptr, &dst, nullptr,
                                  nullptr, nullptr, 0xCC, &info))
            << format;
        EXPECT_TRUE(s.ops().empty());
    }
}

TEST(Blits, MaskImagesNeedABlackAndWhiteSourceASolidBrushAndTheirRop) {
    // bw maps index 0 to black and index 1 to white, grey has a grey second entry, and shortTable
    // has a single entry.
    Xlate bw = Xlate::table({0, 0xFFFFFF}), grey = Xlate::table({0, 0x808080}),
          shortTable = Xlate::table({0});
    // Sixteen entries, all white.
    Xlate bw16 = Xlate::table(std::vector<ULONG>(16, 0xFFFFFF));
    Xlate swap(Standin_XlateCreate(STANDIN_XLATE_BYTESWAP));
    Xlate ident(Standin_XlateCreate(STANDIN_XLATE_IDENTITY));
    Xlate c565(Standin_XlateCreate(STANDIN_XLATE_565));
    BRUSHOBJ* solid = Standin_BrushCreateSolid(kRed);
    // Black and white alternate as on a checkerboard.
    auto bwPixels = [](LONG x, LONG y) { return (x + y) & 1 ? 0xFFFFFFFFu : 0u; };
    struct Case {
        const char* name;
        ULONG format;
        std::function<ULONG(LONG, LONG)> pixel;
        XLATEOBJ* xlate;
        POINTL at;
        BYTE rop3;
        // want is 1 when the source counts as a mask image and 0 otherwise.
        ULONG want;
    };
    // Only ROPs 0xB8 and 0xE2 qualify. Each other case breaks one condition: a grey or coloured
    // entry or pixel in the checked area, an index past the table, or an indexed source without a
    // translation.
    const Case cases[] = {
        {"1 bpp black and white",
         BMF_1BPP,
         [](LONG x, LONG) { return (ULONG)x & 1; },
         bw.xo,
         {0, 0},
         0xB8,
         1},
        {"1 bpp, ROP E2",
         BMF_1BPP,
         [](LONG x, LONG) { return (ULONG)x & 1; },
         bw.xo,
         {0, 0},
         0xE2,
         1},
        {"1 bpp, another ROP", BMF_1BPP, [](LONG, LONG) { return 0u; }, bw.xo, {0, 0}, 0xCC, 0},
        {"1 bpp grey entry", BMF_1BPP, [](LONG, LONG) { return 0u; }, grey.xo, {0, 0}, 0xB8, 0},
        {"1 bpp short table",
         BMF_1BPP,
         [](LONG, LONG) { return 0u; },
         shortTable.xo,
         {0, 0},
         0xB8,
         0},
        {"1 bpp no translation", BMF_1BPP, [](LONG, LONG) { return 0u; }, nullptr, {0, 0}, 0xB8, 0},
        {"4 bpp, indexes inside the table",
         BMF_4BPP,
         [](LONG x, LONG) { return (ULONG)x & 1; },
         bw.xo,
         {0, 0},
         0xB8,
         1},
        {"4 bpp, an index past the table",
         BMF_4BPP,
         [](LONG x, LONG) { return x == 5 ? 7u : 1u; },
         bw.xo,
         {0, 0},
         0xB8,
         0},
        {"4 bpp, the bad pixel left of the odd start",
         BMF_4BPP,
         [](LONG x, LONG) { return x == 2 ? 7u : 1u; },
         bw.xo,
         {3, 0},
         0xB8,
         1},
        {"4 bpp, the bad pixel at the odd start",
         BMF_4BPP,
         [](LONG x, LONG) { return x == 3 ? 7u : 1u; },
         bw.xo,
         {3, 0},
         0xB8,
         0},
        {"8 bpp, all white table",
         BMF_8BPP,
         [](LONG x, LONG) { return (ULONG)x; },
         bw16.xo,
         {0, 0},
         0xB8,
         1},
        {"8 bpp, grey entry used",
         BMF_8BPP,
         [](LONG x, LONG) { return (ULONG)x & 1; },
         grey.xo,
         {0, 0},
         0xB8,
         0},
        {"8 bpp, grey entry not used",
         BMF_8BPP,
         [](LONG, LONG) { return 0u; },
         grey.xo,
         {0, 0},
         0xB8,
         1},
        {"16 bpp 5-6-5 black and white",
         BMF_16BPP,
         [](LONG x, LONG) { return x & 1 ? 0xFFFFu : 0u; },
         c565.xo,
         {0, 0},
         0xB8,
         1},
        {"16 bpp 5-6-5 grey",
         BMF_16BPP,
         [](LONG, LONG) { return 0x8410u; },
         c565.xo,
         {0, 0},
         0xB8,
         0},
        {"24 bpp without translation", BMF_24BPP, bwPixels, nullptr, {0, 0}, 0xB8, 1},
        {"24 bpp, one red pixel",
         BMF_24BPP,
         [](LONG x, LONG y) { return x == 5 && y == 2 ? 0xFF0000u : 0u; },
         swap.xo,
         {0, 0},
         0xB8,
         0},
        {"32 bpp identity", BMF_32BPP, bwPixels, ident.xo, {0, 0}, 0xB8, 1},
        {"32 bpp, a grey pixel",
         BMF_32BPP,
         [](LONG x, LONG) { return x == 1 ? 0x00010101u : 0u; },
         ident.xo,
         {0, 0},
         0xB8,
         0},
    };
    // Each case checks the 8×4 area starting at at inside a 12×4 bitmap. At (3, 0) the area covers
    // x 3 to 10, so a bad pixel at x = 2 is ignored and one at x = 3 is not.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Record r;
        Bitmap bm(c.format, 12, 4, false, c.pixel);
        POINTL at = c.at;
        EXPECT_EQ(IsRop184(r, bm.so, 8, 4, &at, c.xlate, solid, c.rop3), c.want);
    }
    // A pattern brush or none, or no source, is never a mask image.
    Record r;
    Bitmap bm(BMF_1BPP, 8, 2, false, [](LONG, LONG) { return 0u; });
    POINTL at{0, 0};
    // A solid colour of 0xFFFFFFFF marks a non-solid brush in the DDI, so this brush counts as a
    // pattern.
    BRUSHOBJ* pattern = Standin_BrushCreateSolid(0xFFFFFFFF);
    EXPECT_EQ(IsRop184(r, bm.so, 8, 2, &at, bw.xo, pattern, 0xB8), 0u);
    EXPECT_EQ(IsRop184(r, bm.so, 8, 2, &at, bw.xo, nullptr, 0xB8), 0u);
    EXPECT_EQ(IsRop184(r, nullptr, 8, 2, &at, bw.xo, solid, 0xB8), 0u);
    Standin_BrushDelete(pattern);

    Standin_BrushDelete(solid);
}

namespace {

// Rotates the 24-bit colour left by one byte: 0x112233 gives (0x11223300 | 0x11) & 0xFFFFFF =
// 0x223311.
ULONG rotateBits(void*, ULONG c) {
    return ((c << 8) | (c >> 16)) & 0xFFFFFF;
}

} // namespace

TEST(Blits, RowsTranslatedAsTheTranslationAnswersPixelByPixel) {
    struct Form {
        const char* name;
        std::function<XLATEOBJ*()> make;
        ULONG plan16, plan24, plan32;
    };
    // The plans CheckXlateObj must answer: XL_XLATE_PIXEL alone, or with XL_XLATE_SWAP or
    // XL_XLATE_LOW3 added where the form and depth allow it.
    const ULONG P = XL_XLATE_PIXEL, SW = XL_XLATE_PIXEL | XL_XLATE_SWAP,
                L3 = XL_XLATE_PIXEL | XL_XLATE_LOW3;
    const Form forms[] = {
        {"trivial", [] { return Standin_XlateCreate(STANDIN_XLATE_TRIVIAL); }, P, L3, L3},
        {"identity", [] { return Standin_XlateCreate(STANDIN_XLATE_IDENTITY); }, P, L3, L3},
        {"byte swap", [] { return Standin_XlateCreate(STANDIN_XLATE_BYTESWAP); }, P, SW, SW},
        {"5-6-5", [] { return Standin_XlateCreate(STANDIN_XLATE_565); }, P, P, P},
        {"5-5-5", [] { return Standin_XlateCreate(STANDIN_XLATE_555); }, P, P, P},
        {"table",
         [] {
             // Static, so the table outlives the lambda's call.
             static const ULONG entries[] = {kRed, kBlue, kTeal};
             return Standin_XlateCreateTable(entries, 3);
         },
         P, P, P},
        {"function", [] { return Standin_XlateCreateFunction(rotateBits, nullptr, 0); }, P, P, P},
    };
    for (const Form& f : forms)
        for (ULONG bpp : {16u, 24u, 32u}) {
            SCOPED_TRACE(testing::Message() << f.name << ", " << bpp << " bpp");
            Xlate xl(f.make());
            const ULONG plan = CheckXlateObj(xl.xo, bpp);
            EXPECT_EQ(plan, bpp == 16 ? f.plan16 : bpp == 24 ? f.plan24 : f.plan32);
            // Seven pixels of bpp/8 bytes each.
            const ULONG n = 7, step = bpp / 8;
            std::vector<BYTE> row(n * step);
            std::vector<ULONG> pixel(n);
            for (ULONG i = 0; i < n; ++i) {
                // A product shifted down to bpp bits, so the pixels differ across the range. The
                // table form instead uses indexes 0 to 2, within its three entries.
                pixel[i] = (0x9E3779B9u * (i + 1)) >> (32 - bpp);
                if (f.name == std::string("table")) pixel[i] = i % 3;
                // Bytes are stored low byte first, as in the bitmap.
                for (ULONG k = 0; k < step; ++k)
                    row[i * step + k] = (BYTE)(pixel[i] >> 8 * k);
            }
            // One sentinel byte past the 21 output bytes.
            std::vector<BYTE> out(n * 3 + 1, 0xEE);
            XlateColor(row.data(), out.data(), xl.xo, plan, bpp, n);
            for (ULONG i = 0; i < n; ++i) {
                // Each output pixel, low byte first, must equal the translation's own answer for
                // the source pixel.
                const ULONG want = XLATEOBJ_iXlate(xl.xo, pixel[i]) & 0xFFFFFF;
                EXPECT_EQ(out[3 * i] | (ULONG)out[3 * i + 1] << 8 | (ULONG)out[3 * i + 2] << 16,
                          want)
                    << "pixel " << i;
            }
            EXPECT_EQ(out[n * 3], 0xEE); // nothing past the row
        }
    // Indexed sources and sources without a translation are not translated.
    Xlate xl(Standin_XlateCreate(STANDIN_XLATE_BYTESWAP));
    // Indexed depths and a null translation answer plan 0.
    for (ULONG bpp : {1u, 4u, 8u})
        EXPECT_EQ(CheckXlateObj(xl.xo, bpp), 0u);
    EXPECT_EQ(CheckXlateObj(nullptr, 24), 0u);
}

TEST(Blits, RowsToOneBitForMaskImages) {
    Xlate swap(Standin_XlateCreate(STANDIN_XLATE_BYTESWAP));
    Xlate shortTable = Xlate::table({0xFFFFFF, 0});
    // 24 bpp: white, black, red, white...
    const BYTE row24[] = {0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                          0xFF, 0,    0,    0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // The 0xAA pre-fill shows that the unused bits of the last byte are cleared.
    BYTE out[2] = {0xAA, 0xAA};
    // Nine pixels where only white gives a 1 bit: white, black, red, white, white, FF 00 00,
    // black, white, white gives 1001 1001 and then a final 1.
    XlateColorAndXbppTo1bppForRop184(row24, out, swap.xo, CheckXlateObj(swap.xo, 24), 24, 9);
    EXPECT_EQ(out[0], 0x99); // 1001 1001
    EXPECT_EQ(out[1], 0x80);
    // 4 bpp: index 0 white, 1 black, 2 past the table.
    const BYTE row4[] = {0x01, 0x20, 0x10};
    // With plan 0 at 4 bpp, the nibbles 0,1,2,0,1,0 map to white, black, past the table, white,
    // black, white. That gives 100101, and two cleared bits make 0x94.
    XlateColorAndXbppTo1bppForRop184(row4, out, shortTable.xo, 0, 4, 6);
    EXPECT_EQ(out[0], 0x94); // 1001 01..
}

TEST(Blits, ThePlacementRecordByCornerOrderAndRotation) {
    struct Case {
        RECTL dst;
        ULONG rotate;
        ULONG flipX, flipY;
        RECTL out;
        LONG outWidth, outHeight, srcWidth, srcHeight;
    };
    // Reversed corners set flipX and flipY and are normalised to (10,20,50,80). Turned, the output
    // rectangle is (−bottom, left, −top, right) = (−80, 10, −20, 50), and the widths and heights
    // swap.
    const Case cases[] = {
        {{10, 20, 50, 80}, 0, 0, 0, {10, 20, 50, 80}, 40, 60, 4, 3},
        {{50, 20, 10, 80}, 0, 1, 0, {10, 20, 50, 80}, 40, 60, 4, 3},
        {{10, 80, 50, 20}, 0, 0, 1, {10, 20, 50, 80}, 40, 60, 4, 3},
        {{50, 80, 10, 20}, 0, 1, 1, {10, 20, 50, 80}, 40, 60, 4, 3},
        {{10, 20, 50, 80}, 1, 0, 0, {-80, 10, -20, 50}, 60, 40, 3, 4},
        {{50, 80, 10, 20}, 1, 1, 1, {-80, 10, -20, 50}, 60, 40, 3, 4},
    };
    for (const Case& c : cases) {
        Record r;
        ImageInfo info{};
        info.rotate = c.rotate;
        const RECTL src{7, 5, 3, 8}; // right to left: normalised to 3, 5, 7, 8
        SIZEL size{};
        SetImageInfo(r, &src, &c.dst, &size, nullptr, &info);
        EXPECT_EQ(info.flipX, c.flipX);
        EXPECT_EQ(info.flipY, c.flipY);
        EXPECT_EQ(info.rotate, c.rotate);
        EXPECT_EQ(info.reduction, 1);
        // The source is 7 − 3 = 4 wide and 8 − 5 = 3 high.
        EXPECT_EQ(size.cx, 4);
        EXPECT_EQ(size.cy, 3);
        EXPECT_EQ(info.srcRect.left, 3);
        EXPECT_EQ(info.srcRect.right, 7);
        EXPECT_EQ(info.dstRect.left, 10);
        EXPECT_EQ(info.dstRect.bottom, 80);
        EXPECT_EQ(info.outRect.left, c.out.left);
        EXPECT_EQ(info.outRect.top, c.out.top);
        EXPECT_EQ(info.outRect.right, c.out.right);
        EXPECT_EQ(info.outRect.bottom, c.out.bottom);
        EXPECT_EQ(info.outWidth, c.outWidth);
        EXPECT_EQ(info.outHeight, c.outHeight);
        EXPECT_EQ(info.srcWidth, c.srcWidth);
        EXPECT_EQ(info.srcHeight, c.srcHeight);
    }
}

TEST(Blits, ImagesAreTurnedByPaperOrientationNupAndLayout) {
    struct Case {
        const char* name;
        WORD paper; // 0: no paper item
        SHORT orientation;
        WORD nup, layout;
        bool always, rotation, a4mc;
        ULONG want;
    };
    // Each row changes the base case, paper 9 in portrait with rotation allowed. The rows marked
    // A4 set go through CheckPageRotate2.
    const Case cases[] = {
        {"portrait paper, portrait", 9, 1, 0, 0, false, true, false, 1},
        {"portrait paper, landscape", 9, 2, 0, 0, false, true, false, 0},
        {"portrait paper, 2-up", 9, 1, 1, 0, false, true, false, 0},
        {"portrait paper, landscape 2-up", 9, 2, 1, 0, false, true, false, 1},
        {"portrait paper, 4-up keeps", 9, 1, 3, 0, false, true, false, 1},
        {"portrait paper, code 8 turns", 9, 2, 8, 0, false, true, false, 1},
        {"portrait paper, code 16 turns", 9, 2, 16, 0, false, true, false, 1},
        {"portrait paper, code 19 keeps", 9, 2, 19, 0, false, true, false, 0},
        {"landscape paper, landscape", 3, 2, 0, 0, false, true, false, 1},
        {"landscape paper 261, portrait", 261, 1, 0, 0, false, true, false, 0},
        {"other paper", 7, 1, 0, 0, false, true, false, 0},
        {"no paper", 0, 1, 0, 0, false, true, false, 0},
        {"custom layout", 9, 1, 0, 1, false, true, false, 0},
        {"repeat layout", 9, 1, 0, 2, false, true, false, 1},
        {"rotation off", 9, 1, 0, 0, false, false, false, 0},
        {"always, whatever else", 7, 2, 1, 1, true, false, false, 1},
        {"A4 set: paper 7 wants landscape", 7, 2, 0, 0, false, true, true, 1},
        {"A4 set: paper 9 wants landscape too", 9, 1, 0, 0, false, true, true, 0},
        {"A4 set: paper 41, 2-up", 41, 1, 2, 0, false, true, true, 1},
        {"A4 set: paper 261 unknown there", 260, 2, 0, 0, false, true, true, 1},
        {"A4 set: custom layout", 9, 2, 0, 1, false, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Record r;
        DddPaper paper{};
        paper.head.id = c.paper;
        // A paper id of 0 leaves the form without a paper item.
        r->outForm.paper = c.paper ? &paper : nullptr;
        r->devmode.dm.dmOrientation = c.orientation;
        ASSERT_EQ(DDMS_SetWord(r, DDMID_NUP, c.nup), DDM_OK);
        ASSERT_EQ(DDMS_SetWord(r, DDMID_LAYOUT, c.layout), DDM_OK);
        ASSERT_EQ(DDMS_GetShort(r, DDMID_ORIENTATION), c.orientation);
        setSwitch(r, EXTRA_BITMAP_ROTATION_ALWAYS, c.always);
        setSwitch(r, EXTRA_BITMAP_ROTATION, c.rotation);
        EXPECT_EQ(c.a4mc ? CheckPageRotate2(r) : CheckPageRotate(r), c.want);
    }
}

TEST(Blits, TheHalftoneTestNeedsEveryCondition) {
    // The default model's patterns, a document type that allows halftoning
    // and a plain page: each condition is failed in turn.
    ModelFiles files;
    Bitmap direct(BMF_24BPP, 4, 4, false, [](LONG, LONG) { return 0u; });
    Bitmap indexed(BMF_8BPP, 4, 4, false, [](LONG, LONG) { return 0u; });
    struct Case {
        const char* name;
        bool dither;
        WORD renderMode;
        SURFOBJ* source;
        bool equalSizes;
        bool allowed;
        WORD nup;
        BOOL want;
    };
    // Each row after the first breaks exactly one condition of the first.
    const Case cases[] = {
        {"every condition holds", true, 1, direct.so, true, true, 0, TRUE},
        {"switch off", false, 1, direct.so, true, true, 0, FALSE},
        {"colour render mode", true, 2, direct.so, true, true, 0, FALSE},
        {"indexed source", true, 1, indexed.so, true, true, 0, FALSE},
        {"no source", true, 1, nullptr, true, true, 0, FALSE},
        {"stretched", true, 1, direct.so, false, true, 0, FALSE},
        {"document type without halftoning", true, 1, direct.so, true, false, 0, FALSE},
        {"2-up page", true, 1, direct.so, true, true, 1, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Record r;
        r->dddMain = &files.main;
        r->dddLinked = &files.linked;
        setSwitch(r, EXTRA_BW_DITHER, c.dither);
        ASSERT_EQ(DDMS_SetWord(r, DDMID_RENDER_MODE, c.renderMode), DDM_OK);
        // A scale of 100% and N-up 0 keep the page plain, except where a case sets nup.
        ASSERT_EQ(DDMS_SetWord(r, DDMID_SCALE_PERCENT, 100), DDM_OK);
        ASSERT_EQ(DDMS_SetWord(r, DDMID_NUP, c.nup), DDM_OK);
        // The last argument says whether the document type allows halftoning.
        qt::setDitherKey(r->devmode, 600, 3, 1, c.allowed);
        ImageInfo info{};
        // An 8-wide destination for a 4-wide source makes the blit stretched.
        const RECTL src{0, 0, 4, 4}, dst{0, 0, c.equalSizes ? 4 : 8, 4};
        SetImageInfo(r, &src, &dst, nullptr, nullptr, &info);
        EXPECT_EQ(IsHalftoneBlit(r, c.source, &info, TRUE), c.want);
        FreeDitherPattern(r);
    }
}
