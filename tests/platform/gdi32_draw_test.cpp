// Drawing through a printer DC on the fake driver: each call reaches the
// hook it needs with the path, clip, line attributes and source GDI builds;
// curves are flattened and wide lines widened for a driver that does not
// claim them; paths are recorded between BeginPath and EndPath; blits take
// memory DCs over DIB sections and applications' DIBs as their sources.
#include "gdi32_fixture.h"

#include "standin/win32k_draw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Fixture for drawing tests: a printer DC in an open page on the fake driver, whose received calls
// the tests read back after each drawing operation.
struct Draw : qt::GdiPrinter {
    HDC dc = nullptr;

    // A DC in an open page on the fake with the switches given.
    void open(long long hooks = -1, long long caps = -1) {
        set("hooks", (int)hooks);
        set("caps", (int)caps);
        dc = printerDC();
        ASSERT_NE(dc, nullptr);
        DOCINFOW di{sizeof(DOCINFOW), u"Draw", nullptr, nullptr, 0};
        ASSERT_GT(StartDocW(dc, &di), 0);
        ASSERT_EQ(StartPage(dc), 1);
        reset(); // forget what the document's start did; the switches stay below
        set("hooks", (int)hooks);
        set("caps", (int)caps);
        // Clears the host's call log so each test sees only the calls its own drawing makes.
        Standin_DdiHostClearCalls(drv);
    }
    // Ends the page and document when a test opened them. It then checks that every path, clip,
    // brush, colour translation and transform the engine created was freed by the end of the test.
    void TearDown() override {
        if (dc) {
            EndPage(dc);
            EndDoc(dc);
            DeleteDC(dc);
        }
        EXPECT_EQ(Standin_EngLivePaths(), 0);
        EXPECT_EQ(Standin_EngLiveClips(), 0);
        EXPECT_EQ(Standin_EngLiveBrushes(), 0);
        EXPECT_EQ(Standin_EngLiveXlates(), 0);
        EXPECT_EQ(Standin_EngLiveXforms(), 0);
        qt::GdiPrinter::TearDown();
    }
    // The drawing calls the fake received, realisations left out.
    std::vector<FakeDrawCall> drawn() {
        std::vector<FakeDrawCall> out;
        for (const FakeDrawCall& c : received())
            if (c.index != INDEX_DrvRealizeBrush) out.push_back(c);
        return out;
    }
    // The device colour the DC maps a COLORREF to, for comparing with the colours the driver
    // receives.
    ULONG device(COLORREF c) { return Standin_DdiHostDeviceColor(Standin_GdiHostDC(dc), c); }
};

// Converts whole pixels to FIX, the 28.4 fixed point of DDI paths: F(10) is 160.
constexpr FIX F(LONG pixels) {
    return pixels * 16;
}

// Equality for the rectangles the driver reports, so that EXPECT_TRUE can compare them.
bool operator==(const RECTFX& a, const RECTFX& b) {
    return a.xLeft == b.xLeft && a.yTop == b.yTop && a.xRight == b.xRight && a.yBottom == b.yBottom;
}
bool operator==(const RECTL& a, const RECTL& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

// Each case draws once and must reach exactly one hook. That call carries the point count, the
// bounds in FIX, the path flags and the fill mode GDI built, and the copy-pen mix in both bytes.
TEST_F(Draw, EachCallReachesItsHookWithThePathGdiBuilds) {
    open();
    struct Case {
        const char* name;
        std::function<BOOL(HDC)> draw;
        ULONG index;
        ULONG points;
        RECTFX bounds;
        FLONG flags; // PO_ flags of the path
        FLONG options;
    };
    const POINT tri[3] = {{10, 10}, {110, 20}, {50, 80}};
    const POINT curve[4] = {{10, 10}, {40, 0}, {80, 90}, {110, 10}};
    const std::vector<Case> cases = {
        {"LineTo",
         [](HDC d) { return MoveToEx(d, 10, 10, nullptr) && LineTo(d, 110, 60); },
         INDEX_DrvStrokePath,
         2,
         {F(10), F(10), F(110), F(60)},
         0,
         0},
        {"Polyline",
         [&](HDC d) { return Polyline(d, tri, 3); },
         INDEX_DrvStrokePath,
         3,
         {F(10), F(10), F(110), F(80)},
         0,
         0},
        {"PolyBezier",
         [&](HDC d) { return PolyBezier(d, curve, 4); },
         INDEX_DrvStrokePath,
         4,
         {F(10), 0, F(110), F(90)},
         PO_BEZIERS,
         0},
        {"Polygon",
         [&](HDC d) { return Polygon(d, tri, 3); },
         INDEX_DrvStrokeAndFillPath,
         3,
         {F(10), F(10), F(110), F(80)},
         0,
         FP_ALTERNATEMODE},
        {"Polygon winding",
         [&](HDC d) {
             // The fill mode is put back so that later cases draw in alternate mode.
             SetPolyFillMode(d, WINDING);
             BOOL ok = Polygon(d, tri, 3);
             SetPolyFillMode(d, ALTERNATE);
             return ok;
         },
         INDEX_DrvStrokeAndFillPath,
         3,
         {F(10), F(10), F(110), F(80)},
         0,
         FP_WINDINGMODE},
        // Shapes leave their right and bottom edges out.
        {"Rectangle",
         [](HDC d) { return Rectangle(d, 10, 10, 110, 60); },
         INDEX_DrvStrokeAndFillPath,
         4,
         {F(10), F(10), F(109), F(59)},
         0,
         FP_ALTERNATEMODE},
        {"Rectangle without pen",
         [](HDC d) {
             // NULL_PEN leaves only a fill, so the rectangle goes to DrvFillPath alone.
             HGDIOBJ old = SelectObject(d, GetStockObject(NULL_PEN));
             BOOL ok = Rectangle(d, 10, 10, 110, 60);
             SelectObject(d, old);
             return ok;
         },
         INDEX_DrvFillPath,
         4,
         {F(10), F(10), F(109), F(59)},
         0,
         FP_ALTERNATEMODE},
        {"Ellipse without brush",
         [](HDC d) {
             // Without a brush the ellipse is only stroked. It arrives as four Beziers, a start
             // point plus three points each for 13 in all, and its bounds end at 110 because the
             // right and bottom edges are left out.
             HGDIOBJ old = SelectObject(d, GetStockObject(NULL_BRUSH));
             BOOL ok = Ellipse(d, 10, 10, 111, 61);
             SelectObject(d, old);
             return ok;
         },
         INDEX_DrvStrokePath,
         13,
         {F(10), F(10), F(110), F(60)},
         PO_BEZIERS | PO_ELLIPSE,
         0},
        {"Pie",
         [](HDC d) { return Pie(d, 10, 10, 111, 111, 200, 60, 60, -100); },
         INDEX_DrvStrokeAndFillPath,
         5,
         {F(60), F(10), F(110), F(60)},
         PO_BEZIERS,
         FP_ALTERNATEMODE},
    };
    // reset before each case so that got holds only that case's calls.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        ASSERT_TRUE(c.draw(dc));
        std::vector<FakeDrawCall> got = drawn();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].index, c.index);
        EXPECT_EQ(got[0].points, c.points);
        EXPECT_TRUE(got[0].bounds == c.bounds)
            << got[0].bounds.xLeft << " " << got[0].bounds.yTop << " " << got[0].bounds.xRight
            << " " << got[0].bounds.yBottom;
        EXPECT_EQ(got[0].pathFlags, c.flags);
        EXPECT_EQ(got[0].options, c.options);
        EXPECT_EQ(got[0].mix, (MIX)(R2_COPYPEN | R2_COPYPEN << 8));
    }
    // The current position moved to the line's end.
    POINT at;
    // Only the LineTo case moves the current position; the calls of the later cases leave it at
    // 110, 60.
    ASSERT_TRUE(GetCurrentPositionEx(dc, &at));
    EXPECT_EQ(at.x, 110);
    EXPECT_EQ(at.y, 60);
}

// Each call has a count its shape cannot use. Polyline and Polygon need two points, PolyBezier one
// plus a multiple of three, and PolyBezierTo a multiple of three. The second polygon of the
// PolyPolygon has one point, and a null array with a valid count is refused as well.
TEST_F(Draw, BadPointCountsAreRefusedBeforeAPointIsRead) {
    open();
    const POINT p[4] = {};
    const INT counts[2] = {3, 1};
    SetLastError(0);
    EXPECT_FALSE(Polyline(dc, p, 1));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(PolyBezier(dc, p, 3));
    EXPECT_FALSE(PolyBezierTo(dc, p, 2));
    EXPECT_FALSE(Polygon(dc, p, 1));
    EXPECT_FALSE(PolyPolygon(dc, p, counts, 2));
    EXPECT_FALSE(Polyline(dc, nullptr, 3));
    EXPECT_TRUE(drawn().empty());
}

// Each pen draws one line, whose LINEATTRS must show the flags, end cap, join and style count that
// the pen's kind gives.
TEST_F(Draw, PensBecomeTheLineAttributesOfTheirKind) {
    open();
    struct Case {
        const char* name;
        std::function<HPEN()> make;
        FLONG fl;
        ULONG cap, join, cstyle;
        float width; // geometric; cosmetic lines are 1
    };
    LOGBRUSH red{BS_SOLID, RGB(255, 0, 0), 0};
    const DWORD user[3] = {5, 2, 1};
    const std::vector<Case> cases = {
        {"width 0", [] { return CreatePen(PS_SOLID, 0, 0); }, 0, ENDCAP_ROUND, JOIN_ROUND, 0, 0},
        {"dashed", [] { return CreatePen(PS_DASH, 1, 0); }, LA_STYLED, ENDCAP_ROUND, JOIN_ROUND, 2,
         0},
        {"alternate", [&] { return ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &red, 0, nullptr); },
         LA_ALTERNATE, ENDCAP_ROUND, JOIN_ROUND, 0, 0},
        {"wide", [] { return CreatePen(PS_SOLID, 5, 0); }, LA_GEOMETRIC, ENDCAP_ROUND, JOIN_ROUND,
         0, 5},
        {"geometric",
         [&] {
             // PS_DASHDOT gives a style of four entries; the width stays the pen's 8.
             return ExtCreatePen(PS_GEOMETRIC | PS_DASHDOT | PS_ENDCAP_SQUARE | PS_JOIN_MITER, 8,
                                 &red, 0, nullptr);
         },
         LA_GEOMETRIC | LA_STYLED, ENDCAP_SQUARE, JOIN_MITER, 4, 8},
        {"user style",
         [&] {
             // The three user style entries give cstyle 3, and PS_ENDCAP_FLAT becomes ENDCAP_BUTT.
             return ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT | PS_JOIN_BEVEL, 3,
                                 &red, 3, user);
         },
         LA_GEOMETRIC | LA_STYLED, ENDCAP_BUTT, JOIN_BEVEL, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        HPEN pen = c.make();
        ASSERT_NE(pen, nullptr);
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, 10, 10, nullptr);
        ASSERT_TRUE(LineTo(dc, 300, 40));
        SelectObject(dc, old);
        DeleteObject(pen);
        std::vector<FakeDrawCall> got = drawn();
        ASSERT_EQ(got.size(), 1u);
        ASSERT_EQ(got[0].index, INDEX_DrvStrokePath);
        const LINEATTRS& la = got[0].lineAttrs;
        EXPECT_EQ(la.fl, c.fl);
        EXPECT_EQ(la.iEndCap, c.cap);
        EXPECT_EQ(la.iJoin, c.join);
        EXPECT_EQ(la.cstyle, c.cstyle);
        // Geometric widths are floating point and come with a transform; cosmetic lines carry an
        // integer width of 1.
        if (c.fl & LA_GEOMETRIC) {
            EXPECT_FLOAT_EQ(la.elWidth.e, c.width);
            EXPECT_NE(got[0].xform, nullptr);
        } else {
            EXPECT_EQ(la.elWidth.l, 1);
        }
    }
}

// Each case sets a clip, then draws an ellipse and a PatBlt; both calls must carry the clip's
// complexity.
TEST_F(Draw, TheClipGoesWithItsComplexity) {
    open();
    struct Case {
        const char* name;
        std::function<void(HDC)> clip;
        int complexity; // -1: nothing reaches the driver
    };
    const std::vector<Case> cases = {
        {"none", [](HDC) {}, DC_TRIVIAL},
        {"rectangle", [](HDC d) { IntersectClipRect(d, 20, 20, 200, 200); }, DC_RECT},
        {"region",
         [](HDC d) {
             // Two overlapping rectangles joined into one region make a shape that no single
             // rectangle describes, so the clip is complex.
             HRGN a = CreateRectRgn(0, 0, 100, 100), b = CreateRectRgn(50, 50, 300, 300);
             CombineRgn(a, a, b, RGN_OR);
             SelectClipRgn(d, a);
             DeleteObject(a);
             DeleteObject(b);
         },
         DC_COMPLEX},
        {"nothing left", [](HDC d) { IntersectClipRect(d, 5000, 5000, 6000, 6000); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        // Clears the last case's clip before this case adds its own.
        SelectClipRgn(dc, nullptr);
        c.clip(dc);
        ASSERT_TRUE(Ellipse(dc, 10, 10, 400, 400));
        ASSERT_TRUE(PatBlt(dc, 10, 10, 50, 50, PATCOPY));
        std::vector<FakeDrawCall> got = drawn();
        // A clip that lies off both shapes leaves nothing to draw, yet the GDI calls still
        // succeed.
        if (c.complexity < 0) {
            EXPECT_TRUE(got.empty());
            continue;
        }
        ASSERT_EQ(got.size(), 2u);
        for (const FakeDrawCall& call : got)
            EXPECT_EQ(call.clipComplexity, c.complexity) << call.index;
    }
}

TEST_F(Draw, CurvesAreFlattenedForADriverWithoutBeziers) {
    // Caps without GCAPS_BEZIERS make the engine hand the driver lines only.
    open(-1, FAKE_CAPS & ~GCAPS_BEZIERS);
    ASSERT_TRUE(Ellipse(dc, 10, 10, 411, 211));
    const POINT curve[4] = {{10, 10}, {40, 0}, {80, 90}, {110, 10}};
    ASSERT_TRUE(PolyBezier(dc, curve, 4));
    std::vector<FakeDrawCall> got = drawn();
    ASSERT_EQ(got.size(), 2u);
    for (const FakeDrawCall& c : got) {
        EXPECT_EQ(c.pathFlags & PO_BEZIERS, 0u);
        // More points than the 13 of the Bezier ellipse: each curve was split into many segments.
        EXPECT_GT(c.points, 13u);
    }
    // The lines keep to the curve: the ellipse's box holds them.
    EXPECT_GE(got[0].bounds.xLeft, F(10) - 4);
    EXPECT_LE(got[0].bounds.xRight, F(410) + 4);
    EXPECT_GE(got[0].bounds.yTop, F(10) - 4);
    EXPECT_LE(got[0].bounds.yBottom, F(210) + 4);
    for (const STANDIN_DDI_CALL& c : calls())
        EXPECT_FALSE(c.refused) << c.iFunc;
}

TEST_F(Draw, WideLinesAreWidenedIntoFillsForADriverWithoutThem) {
    // Without GCAPS_GEOMETRICWIDE the engine turns each wide line into its outline and fills that
    // in winding mode.
    open(-1, FAKE_CAPS & ~GCAPS_GEOMETRICWIDE);
    LOGBRUSH lb{BS_SOLID, RGB(0, 0, 255), 0};
    HPEN solid = ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_MITER, 20, &lb, 0, nullptr);
    HPEN dashed = ExtCreatePen(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT, 20, &lb, 0, nullptr);
    for (HPEN pen : {solid, dashed}) {
        reset();
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, 100, 100, nullptr);
        ASSERT_TRUE(LineTo(dc, 500, 100));
        SelectObject(dc, old);
        std::vector<FakeDrawCall> got = drawn();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].index, INDEX_DrvFillPath);
        EXPECT_EQ(got[0].options, FP_WINDINGMODE);
        // Half the pen's width to either side, flat ends.
        EXPECT_EQ(got[0].bounds.yTop, F(90));
        EXPECT_EQ(got[0].bounds.yBottom, F(110));
        // Flat ends add nothing at the start, so the outline begins at x 100.
        EXPECT_EQ(got[0].bounds.xLeft, F(100));
        // At width 20 a dash is 120 long and a gap 40. On the 400-long line that gives dashes at 0
        // to 120 and 160 to 280, and a third from 320 that is cut at the line's end.
        if (pen == solid) {
            EXPECT_EQ(got[0].bounds.xRight, F(500));
            EXPECT_EQ(got[0].batches, 1u);
        } else {
            // Dashes of six widths with gaps of two: three on the line.
            EXPECT_EQ(got[0].batches, 3u);
        }
    }
    DeleteObject(solid);
    DeleteObject(dashed);
}

TEST_F(Draw, StrokeAndFillWithoutItsHookIsAFillAndAStroke) {
    // Without the stroke-and-fill hook GDI sends a fill and then a stroke, in that order.
    open(FAKE_HOOKS & ~HOOK_STROKEANDFILLPATH);
    ASSERT_TRUE(Rectangle(dc, 10, 10, 100, 100));
    std::vector<FakeDrawCall> got = drawn();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].index, INDEX_DrvFillPath);
    EXPECT_EQ(got[1].index, INDEX_DrvStrokePath);
}

TEST_F(Draw, PathsAreRecordedAndDrawnWhole) {
    open();
    // Drawing calls between BeginPath and EndPath are only recorded; the whole path goes to the
    // driver in one call.
    ASSERT_TRUE(BeginPath(dc));
    MoveToEx(dc, 10, 10, nullptr);
    LineTo(dc, 100, 10);
    LineTo(dc, 100, 100);
    // CloseFigure ends the first figure of 3 points, and the MoveToEx starts the next one.
    ASSERT_TRUE(CloseFigure(dc));
    MoveToEx(dc, 200, 200, nullptr);
    const POINT c[3] = {{250, 150}, {300, 250}, {350, 200}};
    ASSERT_TRUE(PolyBezierTo(dc, c, 3));
    LineTo(dc, 400, 300);
    ASSERT_TRUE(Rectangle(dc, 500, 500, 600, 600));
    ASSERT_TRUE(EndPath(dc));
    EXPECT_TRUE(drawn().empty()); // nothing is drawn while the path is made
    ASSERT_TRUE(StrokeAndFillPath(dc));
    std::vector<FakeDrawCall> got = drawn();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].index, INDEX_DrvStrokeAndFillPath);
    EXPECT_EQ(got[0].pathFlags, PO_BEZIERS);
    EXPECT_EQ(got[0].points, 3u + 5u + 4u); // the curve and the line continue one figure
    // The bounds run from the first figure's 10,10 to the rectangle's 599, since its right and
    // bottom edges are left out.
    EXPECT_TRUE((got[0].bounds == RECTFX{F(10), F(10), F(599), F(599)}));

    // The path is used up; an aborted one draws nothing.
    SetLastError(0);
    // With no path left, FillPath fails with ERROR_CAN_NOT_COMPLETE.
    EXPECT_FALSE(FillPath(dc));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_CAN_NOT_COMPLETE);
    BeginPath(dc);
    Rectangle(dc, 10, 10, 20, 20);
    // AbortPath throws the recorded rectangle away, which leaves nothing to stroke and no figure
    // to close.
    AbortPath(dc);
    EXPECT_FALSE(StrokePath(dc));
    EXPECT_FALSE(CloseFigure(dc));
    // Still only the StrokeAndFillPath call: the failed calls reached no hook.
    EXPECT_EQ(drawn().size(), 1u);
}

TEST_F(Draw, PatBltAndBitBltFromAMemoryDcReachTheBlitHooks) {
    open();
    set("fetchBrush", 1);
    // The brush colour must reach the driver as the solid colour of the PatBlt.
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ oldBrush = SelectObject(dc, red);
    // PatBlt becomes a DrvBitBlt with no source; its rectangle runs from 10,20 over 30 by 40 to
    // 40,60.
    ASSERT_TRUE(PatBlt(dc, 10, 20, 30, 40, PATCOPY));
    // A DIB section the application fills, bottom up.
    BITMAPINFO bi{};
    // 4 x 2 pixels at 24 bits is 12 bytes a row with no padding, and the positive height stores
    // the rows bottom up.
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 4, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(section, nullptr);
    ASSERT_NE(bits, nullptr);
    BYTE* row1 = static_cast<BYTE*>(bits) + 12;     // the second row stored: the top one
    row1[0] = 0x30, row1[1] = 0x20, row1[2] = 0x10; // blue, green, red
    HDC mem = CreateCompatibleDC(dc);
    ASSERT_NE(mem, nullptr);
    HGDIOBJ oldBitmap = SelectObject(mem, section);
    ASSERT_NE(oldBitmap, nullptr);
    // SRCCOPY from a memory DC goes to DrvCopyBits; the next two ROPs go to DrvBitBlt.
    ASSERT_TRUE(BitBlt(dc, 100, 100, 4, 2, mem, 0, 0, SRCCOPY));
    ASSERT_TRUE(BitBlt(dc, 100, 100, 4, 2, mem, 0, 0, SRCAND));
    ASSERT_TRUE(BitBlt(dc, 100, 100, 4, 2, mem, 0, 0, MERGECOPY));
    // The first stretch is a plain copy and reaches DrvStretchBlt; the second needs another ROP.
    ASSERT_TRUE(StretchBlt(dc, 100, 100, 8, 4, mem, 0, 0, 4, 2, SRCCOPY));
    ASSERT_TRUE(StretchBlt(dc, 100, 100, 8, 4, mem, 0, 0, 4, 2, SRCINVERT));

    std::vector<FakeDrawCall> got = drawn();
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[0].index, INDEX_DrvBitBlt);
    EXPECT_EQ(got[0].source, nullptr);
    EXPECT_EQ(got[0].rop4, 0xF0F0u);
    EXPECT_TRUE((got[0].dstRect == RECTL{10, 20, 40, 60}));
    EXPECT_EQ(got[0].solidColor, device(RGB(255, 0, 0)));

    EXPECT_EQ(got[1].index, INDEX_DrvCopyBits);
    EXPECT_EQ(got[1].sourceFormat, (ULONG)BMF_24BPP);
    EXPECT_EQ(got[1].sourceSize.cx, 4);
    EXPECT_TRUE((got[1].dstRect == RECTL{100, 100, 104, 102}));
    // sourcePixel is the top-left pixel as the driver sees it. The row written above holds blue,
    // green and red, which gives RGB(0x10, 0x20, 0x30).
    EXPECT_EQ(got[1].sourcePixel, device(RGB(0x10, 0x20, 0x30)));
    EXPECT_EQ(got[2].index, INDEX_DrvBitBlt);
    EXPECT_EQ(got[2].rop4, 0x8888u);
    EXPECT_EQ(got[2].brush, nullptr); // the ROP reads no pattern
    EXPECT_EQ(got[3].rop4, 0xC0C0u);
    // MERGECOPY combines the pattern with the source, so a brush comes with it.
    EXPECT_NE(got[3].brush, nullptr);
    EXPECT_EQ(got[4].index, INDEX_DrvStretchBlt);
    EXPECT_TRUE((got[4].srcRect == RECTL{0, 0, 4, 2}));
    EXPECT_TRUE((got[4].dstRect == RECTL{100, 100, 108, 104}));
    // Another ROP with a stretch: the source stretched first, then blitted.
    EXPECT_EQ(got[5].index, INDEX_DrvBitBlt);
    EXPECT_EQ(got[5].rop4, 0x6666u);
    // The source handed over is the stretched copy, 8 wide, not the 4-wide section.
    EXPECT_EQ(got[5].sourceSize.cx, 8);
    EXPECT_EQ(got[5].sourcePixel, device(RGB(0x10, 0x20, 0x30)));

    // Bitmaps go only into memory DCs.
    EXPECT_EQ(SelectObject(dc, section), nullptr);

    // The bitmap is deselected before the section and the DC are deleted.
    SelectObject(mem, oldBitmap);
    DeleteDC(mem);
    DeleteObject(section);
    SelectObject(dc, oldBrush);
    DeleteObject(red);
}

TEST_F(Draw, ADibSectionIsAPatternBrushBitmap) {
    // A pattern brush made from a DIB section is realised as a bitmap pattern, not as a hatch.
    open();
    set("fetchBrush", 1);
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 8, 8, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(section, nullptr);
    std::memset(bits, 0x80, 8 * 8 * 3);
    HBRUSH brush = CreatePatternBrush(section);
    HGDIOBJ old = SelectObject(dc, brush);
    ASSERT_TRUE(PatBlt(dc, 0, 0, 64, 64, PATCOPY));
    std::vector<FakeDrawCall> all = received();
    bool realised = false;
    for (const FakeDrawCall& c : all)
        if (c.index == INDEX_DrvRealizeBrush) {
            realised = true;
            // An index at or above HS_DDI_MAX marks a pattern rather than one of the standard
            // hatches.
            EXPECT_GE(c.iHatch, (ULONG)HS_DDI_MAX);
        }
    EXPECT_TRUE(realised);
    std::vector<FakeDrawCall> got = drawn();
    ASSERT_EQ(got.size(), 1u);
    // The fill carries the realised brush.
    EXPECT_NE(got[0].rbrush, nullptr);
    SelectObject(dc, old);
    DeleteObject(brush);
    DeleteObject(section);
}

TEST_F(Draw, StretchDibitsTakesEachDepthTopDownAndBottomUp) {
    open();
    // A 2 x 2 image whose top-left pixel is the colour looked for, at 1, 8
    // and 24 bits per pixel. The driver reads the application's rows where
    // they lie, the top one first, without a copy of them.
    const COLORREF want = RGB(0x11, 0x22, 0x33);
    for (WORD depth : {1, 8, 24})
        for (bool topDown : {true, false}) {
            SCOPED_TRACE(std::to_string(depth) + (topDown ? " top-down" : " bottom-up"));
            reset();
            struct {
                BITMAPINFOHEADER h;
                RGBQUAD table[256];
            } info{};
            // A negative height marks the rows top down. Only the 1-bit and 8-bit images use the
            // colour table, with two entries.
            info.h = {sizeof(BITMAPINFOHEADER), 2, topDown ? -2 : 2, 1, depth, BI_RGB, 0, 0, 0,
                      depth <= 8 ? 2u : 0u,     0};
            // Entry 1, in blue, green, red order, is the wanted colour.
            info.table[1] = {0x33, 0x22, 0x11, 0};
            // Rows are padded to 4 bytes. At width 2 that is 4 bytes for 1 and 8 bits and 8 bytes
            // for 24 bits, so two rows fit in 16 bytes.
            const size_t stride = (2 * depth + 31) / 32 * 4;
            BYTE rows[16] = {};
            // The top row is the first stored row when the image is top down, and the second when
            // it is bottom up.
            BYTE* top = rows + (topDown ? 0 : stride);
            // 0x80 sets the leftmost pixel of a 1-bit row to colour index 1.
            if (depth == 1) top[0] = 0x80;
            if (depth == 8) top[0] = 1;
            if (depth == 24) top[0] = 0x33, top[1] = 0x22, top[2] = 0x11;
            // StretchDIBits returns the 2 scan lines it drew.
            EXPECT_EQ(StretchDIBits(dc, 10, 10, 4, 4, 0, 0, 2, 2, rows,
                                    reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY),
                      2);
            std::vector<FakeDrawCall> got = drawn();
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].index, INDEX_DrvStretchBlt);
            EXPECT_TRUE((got[0].dstRect == RECTL{10, 10, 14, 14}));
            EXPECT_EQ(got[0].sourcePixel, device(want));
            // The driver's first scan line is the caller's own top row, not a copy of it.
            EXPECT_EQ(got[0].sourceScan0, top);
        }
}

TEST_F(Draw, SetDibitsToDeviceCopiesTheBandItIsGiven) {
    open();
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD table[2];
    } info{};
    // A 4 x 8 bottom-up image of 8-bit indices with two table entries.
    info.h = {sizeof(BITMAPINFOHEADER), 4, 8, 1, 8, BI_RGB, 0, 0, 0, 2, 0};
    info.table[1] = {0, 0, 0xFF, 0}; // red
    // Scan lines 2 and 3 of a bottom-up image: rows 5 and 4 from the top.
    BYTE band[2][4] = {{1, 0, 0, 0}, {0, 0, 0, 0}};
    EXPECT_EQ(SetDIBitsToDevice(dc, 50, 60, 4, 8, 0, 0, 2, 2, band,
                                reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS),
              2);
    std::vector<FakeDrawCall> got = drawn();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].index, INDEX_DrvCopyBits);
    // Only the band's rows are drawn, where they stand in the image.
    EXPECT_TRUE((got[0].dstRect == RECTL{50, 64, 54, 66}));
    EXPECT_EQ(got[0].sourceSize.cy, 2);
    // The band's first row (scan line 2) is the lower of the two, and the
    // driver reads the band where it lies, its upper row first.
    ULONG redDevice = device(RGB(0xFF, 0, 0));
    // Pixel 0,0 of the source comes from the band's upper row, band[1], whose first index is 0,
    // not from the red of band[0].
    EXPECT_NE(got[0].sourcePixel, redDevice);
    EXPECT_EQ(got[0].sourceScan0, band[1]);
}

TEST_F(Draw, HeadersClaimingMoreThanTheirRowsAreRefused) {
    // Each header is bad in one way. Every DIB call given it must fail, and nothing may reach the
    // driver.
    open();
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD table[2];
    } info{};
    BYTE rows[64] = {};
    struct Case {
        const char* name;
        BITMAPINFOHEADER h;
    };
    const std::vector<Case> cases = {
        {"size below the rows", {40, 16, 16, 1, 24, BI_RGB, 16, 0, 0, 0, 0}},
        {"too many colours", {40, 4, 4, 1, 1, BI_RGB, 0, 0, 0, 3, 0}},
        {"rows beyond reason", {40, 0x7FFFFFF, 0x7FFFFFF, 1, 32, BI_RGB, 0, 0, 0, 0, 0}},
        {"unknown depth", {40, 4, 4, 1, 7, BI_RGB, 0, 0, 0, 0, 0}},
    };
    // A 1-bit image allows two table entries while the header asks for three. The 16-byte size
    // stands against 16 rows of 48 bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        info.h = c.h;
        SetLastError(0);
        // StretchDIBits reports the refusal as ERROR_INVALID_PARAMETER, and the two calls after it
        // must fail as well.
        EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 4, 0, 0, 4, 4, rows,
                                reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY),
                  0);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
        EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 4, 4, 0, 0, 0, 4, rows,
                                    reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS),
                  0);
        void* bits = nullptr;
        EXPECT_EQ(CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                   &bits, nullptr, 0),
                  nullptr);
    }
    EXPECT_TRUE(drawn().empty());
}

TEST_F(Draw, CopyBitsWithoutItsHookIsABitBlt) {
    // Without HOOK_COPYBITS a copy goes to DrvBitBlt, with the SRCCOPY code in both bytes of the
    // rop4.
    open(FAKE_HOOKS & ~HOOK_COPYBITS);
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD table[2];
    } info{};
    info.h = {sizeof(BITMAPINFOHEADER), 4, 4, 1, 1, BI_RGB, 0, 0, 0, 2, 0};
    BYTE rows[16] = {};
    // All 4 scan lines are drawn.
    EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 4, 4, 0, 0, 0, 4, rows,
                                reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS),
              4);
    std::vector<FakeDrawCall> got = drawn();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].index, INDEX_DrvBitBlt);
    EXPECT_EQ(got[0].rop4, 0xCCCCu);
}

TEST_F(Draw, DrawingOutsideAPageIsRefused) {
    set("hooks", -1);
    // No StartDoc or StartPage is called, so no page is open.
    dc = printerDC();
    ASSERT_NE(dc, nullptr);
    SetLastError(0);
    EXPECT_FALSE(Rectangle(dc, 0, 0, 10, 10));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(PatBlt(dc, 0, 0, 10, 10, PATCOPY));
    EXPECT_TRUE(drawn().empty());
    DeleteDC(dc);
    // Cleared so that TearDown neither ends a page nor deletes the DC again.
    dc = nullptr;
}

TEST_F(Draw, WhatTheDriverDoesNotHookIsFilledWithBlits) {
    // With no path hooks, shapes and lines must be broken into rectangles for DrvBitBlt.
    open(FAKE_HOOKS & ~(HOOK_STROKEPATH | HOOK_FILLPATH | HOOK_STROKEANDFILLPATH));
    HGDIOBJ old = SelectObject(dc, GetStockObject(NULL_PEN));
    ASSERT_TRUE(Rectangle(dc, 10, 20, 110, 60));
    SelectObject(dc, old);
    MoveToEx(dc, 200, 300, nullptr);
    SetROP2(dc, R2_XORPEN);
    ASSERT_TRUE(LineTo(dc, 300, 300));
    SetROP2(dc, R2_COPYPEN);
    std::vector<FakeDrawCall> got = drawn();
    ASSERT_EQ(got.size(), 2u);
    // The rectangle's pixels, the right and bottom edges left out (with the
    // null pen one pixel less, as GDI fills it).
    EXPECT_EQ(got[0].index, INDEX_DrvBitBlt);
    EXPECT_EQ(got[0].source, nullptr);
    EXPECT_EQ(got[0].rop4, 0xF0F0u);
    EXPECT_TRUE((got[0].dstRect == RECTL{10, 20, 109, 59}));
    // The line's pixels from its start up to its end, in the pen's mix.
    EXPECT_EQ(got[1].rop4, 0x5A5Au); // PATINVERT
    // A line one pixel high from 200 up to 300, with its end pixel left out.
    EXPECT_TRUE((got[1].dstRect == RECTL{200, 300, 300, 301}));
}

namespace {

// A memory DC over a new 24-bpp top-down DIB section of w x h pixels.
struct MemoryDib {
    // The memory DC lives as long as the object; bits is the section's pixel memory and width its
    // width in pixels.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    BYTE* bits = nullptr;
    LONG width;
    MemoryDib(LONG w, LONG h, WORD depth = 24) : width(w) {
        struct {
            BITMAPINFOHEADER h;
            RGBQUAD table[2];
        } info{};
        // The negative height puts row 0 at the start of the pixel memory.
        info.h = {sizeof(BITMAPINFOHEADER), w, -h, 1, depth, BI_RGB, 0, 0, 0, 0, 0};
        info.table[0] = {0, 0, 0, 0};
        info.table[1] = {0xFF, 0xFF, 0xFF, 0};
        void* p = nullptr;
        bitmap = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &p,
                                  nullptr, 0);
        bits = static_cast<BYTE*>(p);
        old = SelectObject(dc, bitmap);
    }
    // Puts the old bitmap back before the section is deleted, then frees the DC.
    ~MemoryDib() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // Address of a pixel in 24-bit rows padded to 4 bytes: width 1 gives 4 bytes a row, width 4
    // gives 12 and width 40 gives 120.
    BYTE* at(LONG x, LONG y) { return bits + (size_t)y * ((width * 3 + 3) / 4 * 4) + x * 3; }
};

} // namespace

// Runs all 256 ROP3 codes on one pixel, with fixed destination, source and solid pattern bytes,
// and checks each byte against the code's truth table.
TEST(MemoryBlit, EveryRop3IsCarriedOutOnTheBitmap) {
    MemoryDib dst(1, 1), src(1, 1);
    ASSERT_TRUE(dst.bitmap && src.bitmap && dst.bits && src.bits);
    const BYTE d0[3] = {0x0F, 0x33, 0x55}, s0[3] = {0x3C, 0x5A, 0x66};
    const COLORREF pattern = RGB(0xC3, 0x99, 0xA5); // bytes blue, green, red: A5 99 C3
    const BYTE p0[3] = {0xA5, 0x99, 0xC3};
    HBRUSH brush = CreateSolidBrush(pattern);
    HGDIOBJ old = SelectObject(dst.dc, brush);
    std::memcpy(src.at(0, 0), s0, 3);
    for (int code = 0; code < 256; ++code) {
        // The destination is restored before each code, because every blit overwrites it.
        std::memcpy(dst.at(0, 0), d0, 3);
        // The ROP3 index sits in bits 16 to 23 of a raster operation.
        const DWORD rop = (DWORD)code << 16;
        ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, rop)) << code;
        for (int b = 0; b < 3; ++b) {
            // Bit by bit from the code's truth table.
            BYTE want = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int p = p0[b] >> bit & 1, s = s0[b] >> bit & 1, d = d0[b] >> bit & 1;
                // Bit p*4 + s*2 + d of the code is the result for that input. For SRCCOPY, 0xCC,
                // the set bits 2, 3, 6 and 7 are exactly those where s is 1.
                want |= (BYTE)((code >> (p << 2 | s << 1 | d) & 1) << bit);
            }
            EXPECT_EQ(dst.at(0, 0)[b], want) << "code " << code << " byte " << b;
        }
    }
    SelectObject(dst.dc, old);
    DeleteObject(brush);
}

TEST(MemoryBlit, ColoursConvertStretchesMirrorAndTheClipHolds) {
    MemoryDib colour(4, 2);
    ASSERT_TRUE(colour.bits);
    // Monochrome to colour: 0 is the text colour, 1 the background colour;
    // colour to monochrome: the source's background colour is 1.
    HDC monoDc = CreateCompatibleDC(nullptr);
    // 1-bit rows are padded to 2 bytes with the leftmost pixel in the high bit, so 0x50 sets
    // pixels 1 and 3 of row 0 and 0x20 sets pixel 2 of row 1.
    const BYTE rows[2][2] = {{0x50, 0}, {0x20, 0}}; // pixels 1 and 3, then pixel 2
    HBITMAP mono = CreateBitmap(4, 2, 1, 1, rows);
    HGDIOBJ oldMono = SelectObject(monoDc, mono);
    SetTextColor(colour.dc, RGB(0x10, 0x20, 0x30));
    SetBkColor(colour.dc, RGB(0xF0, 0xF0, 0xF0));
    // Pixel 0 of row 0 is 0, so it takes the text colour's blue, 0x30; the pixels set to 1 take
    // the background's blue, 0xF0.
    ASSERT_TRUE(BitBlt(colour.dc, 0, 0, 4, 2, monoDc, 0, 0, SRCCOPY));
    EXPECT_EQ(colour.at(0, 0)[0], 0x30); // blue of the text colour
    EXPECT_EQ(colour.at(1, 0)[0], 0xF0);
    EXPECT_EQ(colour.at(2, 1)[0], 0xF0);
    ASSERT_TRUE(PatBlt(monoDc, 0, 0, 4, 2, BLACKNESS));
    ASSERT_TRUE(BitBlt(monoDc, 0, 0, 4, 2, colour.dc, 0, 0, SRCCOPY)); // F0 is 1 again
    ASSERT_TRUE(PatBlt(colour.dc, 0, 0, 4, 2, WHITENESS));
    SetBkColor(colour.dc, RGB(0xFF, 0xFF, 0xFF));
    // After the round trip the same bits come back: 0 pixels get the text colour and 1 pixels the
    // new white background.
    ASSERT_TRUE(BitBlt(colour.dc, 0, 0, 4, 2, monoDc, 0, 0, SRCCOPY));
    EXPECT_EQ(colour.at(0, 0)[0], 0x30);
    EXPECT_EQ(colour.at(1, 0)[0], 0xFF);
    EXPECT_EQ(colour.at(2, 1)[0], 0xFF);
    EXPECT_EQ(colour.at(3, 1)[0], 0x30);
    SelectObject(monoDc, oldMono);
    DeleteObject(mono);
    DeleteDC(monoDc);

    // A mirrored stretch: two source pixels over four, right to left (the
    // rectangle from x 4 back to x 0).
    MemoryDib wide(4, 1), two(2, 1);
    two.at(0, 0)[0] = 0x11;
    two.at(1, 0)[0] = 0x22;
    // A negative destination width from x 4 mirrors the copy: source pixel 1 lands on 0 and 1, and
    // pixel 0 on 2 and 3.
    ASSERT_TRUE(StretchBlt(wide.dc, 4, 0, -4, 1, two.dc, 0, 0, 2, 1, SRCCOPY));
    EXPECT_EQ(wide.at(0, 0)[0], 0x22);
    EXPECT_EQ(wide.at(1, 0)[0], 0x22);
    EXPECT_EQ(wide.at(2, 0)[0], 0x11);
    EXPECT_EQ(wide.at(3, 0)[0], 0x11);

    // The clip of the memory DC, and the source as it was before an
    // overlapping blit within one bitmap.
    std::memset(wide.bits, 0, 12);
    wide.at(0, 0)[0] = 0x44;
    IntersectClipRect(wide.dc, 0, 0, 3, 1);
    // Copies pixels 0 to 2 onto pixels 1 to 3 of the same row; the clip stops at x 3.
    ASSERT_TRUE(BitBlt(wide.dc, 1, 0, 3, 1, wide.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(wide.at(1, 0)[0], 0x44);
    EXPECT_EQ(wide.at(2, 0)[0], 0x00); // from pixel 1 as it was
    EXPECT_EQ(wide.at(3, 0)[0], 0x00); // clipped away
}

TEST(MemoryBlit, HatchesKeepOrPaintTheirSpacesFromTheBrushOrigin) {
    // The cross hatch's lines are column 3 and row 3 of each 8 x 8 cell.
    struct Case {
        // Background mode, brush origin, and the column and row where the hatch's lines fall in
        // the 8 x 8 bitmap.
        int bkMode;
        POINT origin;
        LONG lineX, lineY; // a vertical and a horizontal line within 0 .. 7
    };
    // The lines move with the origin, modulo 8. Origin 2,5 puts them at column 3 + 2 = 5 and row 3
    // + 5 = 8, that is 0; origin -1,1 puts them at column 2 and row 4.
    const Case cases[] = {{OPAQUE, {0, 0}, 3, 3},
                          {TRANSPARENT, {0, 0}, 3, 3},
                          {OPAQUE, {2, 5}, 5, 0},
                          {TRANSPARENT, {-1, 1}, 2, 4}};
    const COLORREF ink = RGB(0x10, 0x20, 0x30), back = RGB(0xA0, 0xB0, 0xC0);
    for (const Case& c : cases) {
        MemoryDib d(8, 8);
        ASSERT_TRUE(d.bits);
        // The fill of 0x77 shows through unchanged wherever a transparent space is left.
        std::memset(d.bits, 0x77, (size_t)8 * 24);
        HBRUSH hatch = CreateHatchBrush(HS_CROSS, ink);
        HGDIOBJ old = SelectObject(d.dc, hatch);
        SetBkMode(d.dc, c.bkMode);
        SetBkColor(d.dc, back);
        SetBrushOrgEx(d.dc, c.origin.x, c.origin.y, nullptr);
        ASSERT_TRUE(PatBlt(d.dc, 0, 0, 8, 8, PATCOPY));
        for (LONG y = 0; y < 8; ++y)
            for (LONG x = 0; x < 8; ++x) {
                const bool line = x == c.lineX || y == c.lineY;
                // Blue bytes: 0x30 for the ink, 0xC0 for the opaque background and 0x77 where a
                // transparent space leaves the fill.
                const BYTE want = line ? 0x30 : c.bkMode == OPAQUE ? 0xC0 : 0x77;
                EXPECT_EQ(d.at(x, y)[0], want) << "mode " << c.bkMode << " origin " << c.origin.x
                                               << "," << c.origin.y << " at " << x << "," << y;
            }
        SelectObject(d.dc, old);
        DeleteObject(hatch);
    }
}

// Each figure is drawn twice: on the printer with no path hooks, where it arrives as blits, and on
// a 40 x 40 memory bitmap. The pixels the blits cover must be exactly the pixels inked on the
// bitmap.
TEST_F(Draw, AFigureInksTheSamePixelsThroughTheFallbackAndOnABitmap) {
    open(FAKE_HOOKS & ~(HOOK_STROKEPATH | HOOK_FILLPATH | HOOK_STROKEANDFILLPATH));
    const POINT star[] = {{20, 2}, {27, 36}, {2, 12}, {38, 12}, {12, 36}};
    struct Case {
        const char* name;
        bool pen, brush;
        std::function<BOOL(HDC)> draw;
    };
    const Case cases[] = {
        {"line up and left", true, false,
         [](HDC d) { return MoveToEx(d, 35, 30, nullptr) && LineTo(d, 3, 4); }},
        {"ellipse filled", false, true, [](HDC d) { return Ellipse(d, 3, 5, 31, 26); }},
        {"star framed", true, false, [&](HDC d) { return Polygon(d, star, 5); }},
        {"wide arc", true, false,
         [](HDC d) {
             HPEN wide = CreatePen(PS_SOLID, 5, 0);
             HGDIOBJ old = SelectObject(d, wide);
             const BOOL ok = Arc(d, 4, 4, 36, 30, 36, 4, 4, 30);
             SelectObject(d, old);
             DeleteObject(wide);
             return ok;
         }},
    };
    for (const Case& c : cases) {
        // Selects the black stock pen or brush, or the null one, so that both DCs draw with the
        // same objects.
        auto setUp = [&](HDC d) {
            SelectObject(d, GetStockObject(c.pen ? BLACK_PEN : NULL_PEN));
            SelectObject(d, GetStockObject(c.brush ? BLACK_BRUSH : NULL_BRUSH));
        };
        reset();
        Standin_DdiHostClearCalls(drv);
        setUp(dc);
        ASSERT_TRUE(c.draw(dc)) << c.name;
        // Marks each pixel the blits cover, so that a pixel covered twice is caught.
        std::vector<char> printed(40 * 40, 0);
        for (const FakeDrawCall& call : drawn()) {
            ASSERT_EQ(call.index, INDEX_DrvBitBlt) << c.name;
            for (LONG y = call.dstRect.top; y < call.dstRect.bottom; ++y)
                for (LONG x = call.dstRect.left; x < call.dstRect.right; ++x) {
                    ASSERT_TRUE(x >= 0 && x < 40 && y >= 0 && y < 40) << c.name;
                    EXPECT_FALSE(printed[y * 40 + x]) << c.name << ": twice at " << x << "," << y;
                    printed[y * 40 + x] = 1;
                }
        }
        MemoryDib mem(40, 40);
        ASSERT_TRUE(mem.bits);
        // A white background of 40 rows of 120 bytes, on which an inked pixel has a blue byte of
        // 0.
        std::memset(mem.bits, 0xFF, (size_t)40 * 120);
        setUp(mem.dc);
        ASSERT_TRUE(c.draw(mem.dc)) << c.name;
        int inked = 0;
        for (LONG y = 0; y < 40; ++y)
            for (LONG x = 0; x < 40; ++x) {
                const bool ink = mem.at(x, y)[0] == 0;
                inked += ink;
                EXPECT_EQ(ink, printed[y * 40 + x] != 0) << c.name << " at " << x << "," << y;
            }
        // More than 20 inked pixels shows that the figure drew something, so the match is not two
        // empty sets.
        EXPECT_GT(inked, 20) << c.name;
    }
}
