// Lines, shapes and fills drawn into memory DCs' bitmaps, checked on probe
// pixels against GDI's pixel rules.
#include "raster_canvas.h"

#include "win/gdi32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {
using qt::Canvas;
using qt::str;
} // namespace

// Each case draws on a fresh 12 by 10 canvas, then compares the bounding box of the ink and the
// probe pixels against GDI's rules.
TEST(MemoryDraw, ShapesFollowGdisPixelRules) {
    struct Case {
        const char* name;
        std::function<BOOL(HDC)> draw;
        RECT box;                      // of the ink
        std::vector<POINT> ink, blank; // probes
    };
    // Gives a drawer that moves to the first point and draws to the second, failing if either call
    // fails.
    const auto line = [](int x0, int y0, int x1, int y1) {
        return [=](HDC d) { return MoveToEx(d, x0, y0, nullptr) && LineTo(d, x1, y1); };
    };
    const Case cases[] = {
        // LineTo leaves its last pixel out, a cosmetic line is one pixel wide.
        {"horizontal line", line(1, 1, 6, 1), {1, 1, 6, 2}, {{1, 1}, {5, 1}}, {{6, 1}}},
        {"vertical line", line(1, 1, 1, 6), {1, 1, 2, 6}, {{1, 5}}, {{1, 6}}},
        {"diagonal line", line(1, 1, 6, 6), {1, 1, 6, 6}, {{3, 3}, {5, 5}}, {{6, 6}, {2, 3}}},
        {"line to the left", line(6, 2, 1, 2), {2, 2, 7, 3}, {{6, 2}}, {{1, 2}}},
        // The frame on the rectangle's edges, inclusive-exclusive; the white
        // brush leaves the inside as it was.
        {"rectangle",
         [](HDC d) { return Rectangle(d, 1, 1, 6, 5); },
         {1, 1, 6, 5},
         {{1, 1}, {5, 4}, {3, 1}},
         {{3, 2}, {6, 4}, {5, 5}}},
        // Without a pen the fill is a pixel short on the right and bottom.
        {"rectangle without pen",
         [](HDC d) {
             // With no pen there is no frame; the fill covers right - 1 and bottom - 1, so a
             // 1,1,6,5 call inks 1,1 to 5,4.
             SelectObject(d, GetStockObject(NULL_PEN));
             SelectObject(d, GetStockObject(BLACK_BRUSH));
             return Rectangle(d, 1, 1, 6, 5);
         },
         {1, 1, 5, 4},
         {{1, 1}, {4, 3}},
         {{5, 3}, {4, 4}}},
        {"ellipse",
         [](HDC d) { return Ellipse(d, 1, 1, 9, 7); },
         {1, 1, 9, 7},
         {{1, 3}, {8, 3}, {4, 1}, {4, 6}},
         {{1, 1}, {8, 6}, {4, 3}}},
        // A pen three pixels wide straddles its line.
        {"wide pen",
         [](HDC d) {
             // A width-3 pen covers y 3 to 5 around y 4 and goes one pixel past each end, so it
             // inks x 1 to 9, unlike the cosmetic pen's endpoint, which is left out.
             HPEN pen = CreatePen(PS_SOLID, 3, 0);
             DeleteObject(SelectObject(d, pen));
             return MoveToEx(d, 2, 4, nullptr) && LineTo(d, 8, 4);
         },
         {1, 3, 10, 6},
         {{5, 3}, {5, 5}, {1, 4}, {9, 4}},
         {{5, 2}, {5, 6}, {0, 4}, {10, 4}}},
    };
    // A new canvas for each case keeps ink from one case out of the next case's box.
    for (const Case& c : cases) {
        Canvas cv(12, 10);
        ASSERT_TRUE(cv.bits);
        // Keeps the first pen, so that after the case the pen is put back and whatever pen the
        // case left selected is deleted.
        HGDIOBJ pen = GetCurrentObject(cv.dc, OBJ_PEN);
        EXPECT_TRUE(c.draw(cv.dc)) << c.name;
        EXPECT_EQ(str(cv.inkBox()), str(c.box)) << c.name;
        for (POINT p : c.ink)
            EXPECT_TRUE(cv.inked(p.x, p.y)) << c.name << " at " << p.x << "," << p.y;
        for (POINT p : c.blank)
            EXPECT_FALSE(cv.inked(p.x, p.y)) << c.name << " at " << p.x << "," << p.y;
        DeleteObject(SelectObject(cv.dc, pen));
    }
}

TEST(MemoryDraw, APolygonWithoutPenCoversItsRegionsPixels) {
    // The five points draw a self-crossing star; the pentagon in the middle is crossed twice, so
    // ALTERNATE leaves it empty and WINDING fills it.
    const POINT star[] = {{10, 1}, {13, 18}, {1, 6}, {19, 6}, {6, 18}};
    for (int mode : {ALTERNATE, WINDING}) {
        Canvas cv(20, 20);
        ASSERT_TRUE(cv.bits);
        SelectObject(cv.dc, GetStockObject(NULL_PEN));
        SelectObject(cv.dc, GetStockObject(BLACK_BRUSH));
        SetPolyFillMode(cv.dc, mode);
        ASSERT_TRUE(Polygon(cv.dc, star, 5));
        HRGN rgn = CreatePolygonRgn(star, 5, mode);
        ASSERT_TRUE(rgn);
        std::vector<char> region(20 * 20, 0);
        // The first call with no buffer gives the size of the region data; the second fills a
        // buffer of that size and answers the same size.
        std::vector<BYTE> data(GetRegionData(rgn, 0, nullptr));
        auto* rd = reinterpret_cast<RGNDATA*>(data.data());
        ASSERT_EQ(GetRegionData(rgn, (DWORD)data.size(), rd), (DWORD)data.size());
        const RECT* rects = reinterpret_cast<const RECT*>(rd->Buffer);
        // Marks every pixel of the region's rectangles (right and bottom excluded) in a 20 by 20
        // map, to compare with the drawn pixels one by one.
        for (DWORD i = 0; i < rd->rdh.nCount; ++i)
            for (LONG y = rects[i].top; y < rects[i].bottom; ++y)
                for (LONG x = rects[i].left; x < rects[i].right; ++x)
                    region[y * 20 + x] = 1;
        int inked = 0;
        for (LONG y = 0; y < 20; ++y)
            for (LONG x = 0; x < 20; ++x) {
                EXPECT_EQ(cv.inked(x, y), region[y * 20 + x] != 0)
                    << "mode " << mode << " at " << x << "," << y;
                inked += cv.inked(x, y);
            }
        // Requires over 50 inked pixels, so the test cannot pass with both the drawing and the
        // region empty.
        EXPECT_GT(inked, 50);
        // The star's middle is inside only when crossings wind.
        EXPECT_EQ(cv.inked(10, 9), mode == WINDING);
        DeleteObject(rgn);
    }
}

TEST(MemoryDraw, EveryMixAtOneEightAndThirtyTwoBits) {
    using Mix = ULONG (*)(ULONG p, ULONG d);
    // Indexed by rop2 - 1 because R2_BLACK is 1; each entry works on whole values, and the result
    // is cut to the depth's bits with the mask.
    const Mix mixes[16] = {
        [](ULONG, ULONG) { return (ULONG)0; },          // R2_BLACK
        [](ULONG p, ULONG d) { return ~(p | d); },      // R2_NOTMERGEPEN
        [](ULONG p, ULONG d) { return ~p & d; },        // R2_MASKNOTPEN
        [](ULONG p, ULONG) { return ~p; },              // R2_NOTCOPYPEN
        [](ULONG p, ULONG d) { return p & ~d; },        // R2_MASKPENNOT
        [](ULONG, ULONG d) { return ~d; },              // R2_NOT
        [](ULONG p, ULONG d) { return p ^ d; },         // R2_XORPEN
        [](ULONG p, ULONG d) { return ~(p & d); },      // R2_NOTMASKPEN
        [](ULONG p, ULONG d) { return p & d; },         // R2_MASKPEN
        [](ULONG p, ULONG d) { return ~(p ^ d); },      // R2_NOTXORPEN
        [](ULONG, ULONG d) { return d; },               // R2_NOP
        [](ULONG p, ULONG d) { return ~p | d; },        // R2_MERGENOTPEN
        [](ULONG p, ULONG) { return p; },               // R2_COPYPEN
        [](ULONG p, ULONG d) { return p | ~d; },        // R2_MERGEPENNOT
        [](ULONG p, ULONG d) { return p | d; },         // R2_MERGEPEN
        [](ULONG, ULONG) { return (ULONG)0xFFFFFFFF; }, // R2_WHITE
    };
    struct Depth {
        WORD bpp;
        COLORREF brush;
        ULONG pen;    // the brush's value in the bitmap
        ULONG dst[4]; // the 2 x 2 fixture, row by row
        // The bits a pixel of this depth holds; ~ and R2_WHITE set all 32 bits, so each expected
        // value is ANDed with it.
        ULONG mask;
    };
    // At 1 bit the fixture holds 0 and 1 to meet the pen value 1; at 8 bits grey 0x5A is table
    // entry 0x5A; at 32 bits the colour is kept as the value 0xC399A5.
    const Depth depths[] = {
        {1, RGB(0xFF, 0xFF, 0xFF), 1, {0, 1, 0, 1}, 1},
        {8, RGB(0x5A, 0x5A, 0x5A), 0x5A, {0x0F, 0x33, 0x55, 0xF0}, 0xFF},
        {32, RGB(0xC3, 0x99, 0xA5), 0xC399A5, {0x0F3355, 0x123456, 0xF0F0F0, 0xAA55AA}, 0xFFFFFFFF},
    };
    for (const Depth& dp : depths)
        for (int rop2 = R2_BLACK; rop2 <= R2_WHITE; ++rop2) {
            // Bottom-up rows: the drawing sees them top row first all the same.
            Canvas cv(2, 2, dp.bpp, /*bottomUp=*/true);
            ASSERT_TRUE(cv.bits);
            // Pixel i goes to x = i % 2 and y = i / 2, row by row as in dst.
            for (int i = 0; i < 4; ++i)
                cv.set(i % 2, i / 2, dp.dst[i]);
            HBRUSH brush = CreateSolidBrush(dp.brush);
            HGDIOBJ old = SelectObject(cv.dc, brush);
            SelectObject(cv.dc, GetStockObject(NULL_PEN));
            SetROP2(cv.dc, rop2);
            // With no pen, the 0,0,3,3 fill stops one short at 2,2, which covers exactly the four
            // pixels of the 2 by 2 canvas.
            ASSERT_TRUE(Rectangle(cv.dc, 0, 0, 3, 3));
            // For example, R2_XORPEN at 8 bits on pixel 0 expects 0x5A ^ 0x0F = 0x55.
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(cv.value(i % 2, i / 2), mixes[rop2 - 1](dp.pen, dp.dst[i]) & dp.mask)
                    << dp.bpp << " bpp, mix " << rop2 << ", pixel " << i;
            SelectObject(cv.dc, old);
            DeleteObject(brush);
        }
}

TEST(MemoryDraw, ClipAndStockBitmapLimitTheDrawing) {
    Canvas cv(10, 10, 24);
    ASSERT_TRUE(cv.bits);
    SelectObject(cv.dc, GetStockObject(BLACK_BRUSH));
    // The whole-canvas rectangle is cut to the clip, so its ink box is exactly 2,2,5,6.
    IntersectClipRect(cv.dc, 2, 2, 5, 6);
    ASSERT_TRUE(Rectangle(cv.dc, 0, 0, 10, 10));
    EXPECT_EQ(str(cv.inkBox()), "2,2,5,6");

    // A fresh memory DC's stock bitmap stays undrawn, and drawing on it is no
    // failure.
    HDC fresh = CreateCompatibleDC(nullptr);
    EXPECT_TRUE(MoveToEx(fresh, 0, 0, nullptr) && LineTo(fresh, 5, 5));
    DeleteDC(fresh);
}

TEST(MemoryDraw, RegionsPixelsAndExcludedClips) {
    Canvas cv(12, 12, 24);
    ASSERT_TRUE(cv.bits);
    HBRUSH red = CreateSolidBrush(RGB(0xFF, 0, 0));
    // FillRgn in logical units: the window origin moves it.
    HRGN rgn = CreateRectRgn(2, 2, 6, 5);
    // Offsetting 2,2,6,5 by 1,1 gives 3,3,7,6.
    ASSERT_EQ(OffsetRgn(rgn, 1, 1), SIMPLEREGION);
    RECT box;
    GetRgnBox(rgn, &box);
    EXPECT_EQ(str(box), "3,3,7,6");
    // Window origin x 1 maps logical x 3 to device x 2, so the fill lands at 2,3,6,6.
    SetWindowOrgEx(cv.dc, 1, 0, nullptr);
    ASSERT_TRUE(FillRgn(cv.dc, rgn, red));
    EXPECT_EQ(str(cv.inkBox()), "2,3,6,6");
    EXPECT_EQ(cv.value(2, 3), 0xFF0000u); // stored blue, green, red
    SetWindowOrgEx(cv.dc, 0, 0, nullptr);
    // Adding INT32_MAX to a left edge of 3 would overflow, so the offset answers RGN_ERROR.
    EXPECT_EQ(OffsetRgn(rgn, INT32_MAX, 0), RGN_ERROR);

    // FrameRgn leaves the inside; its frame is 2 across and 1 down.
    std::memset(cv.bits, 0xFF, cv.stride() * 12);
    HRGN big = CreateRectRgn(2, 2, 10, 8);
    // Frame 2 wide and 1 high: columns 2, 3, 8 and 9 and rows 2 and 7 are inked, while 4 to 7 and
    // 3 to 6 inside are not, as the probes show.
    ASSERT_TRUE(FrameRgn(cv.dc, big, red, 2, 1));
    EXPECT_EQ(str(cv.inkBox()), "2,2,10,8");
    for (POINT p : {POINT{3, 4}, POINT{8, 4}, POINT{5, 2}, POINT{5, 7}})
        EXPECT_TRUE(cv.inked(p.x, p.y)) << p.x << "," << p.y;
    for (POINT p : {POINT{4, 4}, POINT{7, 4}, POINT{5, 3}, POINT{5, 6}})
        EXPECT_FALSE(cv.inked(p.x, p.y)) << p.x << "," << p.y;
    // A frame of width 0 is refused.
    EXPECT_FALSE(FrameRgn(cv.dc, big, red, 0, 1));
    DeleteObject(big);

    // SetPixel answers the colour shown; GetPixel reads it in the DC's
    // colours, and both refuse what lies outside the bitmap or the clip.
    EXPECT_EQ(SetPixel(cv.dc, 10, 1, RGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(cv.dc, 10, 1), RGB(1, 2, 3));
    // x 12 equals the width, so the pixel lies outside the bitmap.
    EXPECT_EQ(GetPixel(cv.dc, 12, 0), CLR_INVALID);
    // The excluded rectangle 9,0 to 12,3 covers both 10,1 and 11,1.
    ExcludeClipRect(cv.dc, 9, 0, 12, 3);
    EXPECT_EQ(SetPixel(cv.dc, 11, 1, RGB(9, 9, 9)), CLR_INVALID);
    EXPECT_EQ(GetPixel(cv.dc, 10, 1), CLR_INVALID);
    EXPECT_FALSE(cv.inked(11, 1));
    SelectObject(cv.dc, GetStockObject(BLACK_BRUSH));
    // PatBlt fills everything but the excluded rectangle, so 10,1 keeps the colour set before.
    ASSERT_TRUE(PatBlt(cv.dc, 0, 0, 12, 12, PATCOPY));
    EXPECT_TRUE(cv.inked(8, 1) && cv.inked(0, 11));
    EXPECT_EQ(cv.value(10, 1), 0x010203u); // inside the excluded rectangle

    // An 8-bit bitmap shows the nearest entry of its table.
    Canvas grey(2, 1, 8);
    // The table's nearest entry to 40,42,44 is grey 0x42, and the pixel stores that index.
    EXPECT_EQ(SetPixel(grey.dc, 0, 0, RGB(0x40, 0x42, 0x44)), RGB(0x42, 0x42, 0x42));
    EXPECT_EQ(grey.value(0, 0), 0x42u);
    DeleteObject(rgn);
    DeleteObject(red);
}

TEST(MemoryDraw, CompatibleBitmapsTakeTheDepthOfTheirDc) {
    HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    // A memory DC made from the screen still starts with a 1-bit stock bitmap, which is why its
    // compatible bitmap is monochrome.
    HDC fresh = CreateCompatibleDC(screen);
    Canvas grey(3, 2, 8);
    const struct {
        HDC dc;
        WORD bits;
    } cases[] = {{screen, 32}, {fresh, 1}, {grey.dc, 8}};
    for (const auto& c : cases) {
        HBITMAP b = CreateCompatibleBitmap(c.dc, 5, 4);
        ASSERT_TRUE(b);
        BITMAP bm{};
        ASSERT_EQ(GetObjectW(b, sizeof bm, &bm), (int)sizeof bm);
        EXPECT_EQ(bm.bmBitsPixel, c.bits);
        EXPECT_EQ(bm.bmWidth, 5);
        // Rows are padded to 16 bits: at 5 pixels, 1 bit gives 2 bytes, 8 bits gives 6 and 32 bits
        // gives 20.
        EXPECT_EQ(bm.bmWidthBytes, (5 * c.bits + 15) / 16 * 2);
        // These are not DIB sections, so no bits pointer is given.
        EXPECT_EQ(bm.bmBits, nullptr);
        DeleteObject(b);
    }
    DeleteDC(fresh);
    DeleteDC(screen);
}

TEST(MemoryDraw, GetObjectDescribesSectionsPensBrushesAndFonts) {
    Canvas up(3, 2, 8, /*bottomUp=*/true);
    DIBSECTION ds{};
    // With no buffer the answer is the size a DIB section needs.
    EXPECT_EQ(GetObjectW(up.bitmap, 0, nullptr), (int)sizeof ds);
    ASSERT_EQ(GetObjectW(up.bitmap, sizeof ds, &ds), (int)sizeof ds);
    EXPECT_EQ(ds.dsBm.bmBits, up.bits);
    // 3 one-byte pixels are padded to a 4-byte row.
    EXPECT_EQ(ds.dsBm.bmWidthBytes, 4);
    EXPECT_EQ(ds.dsBmih.biHeight, 2); // bottom-up
    EXPECT_EQ(ds.dsBmih.biClrUsed, 256u);
    BITMAP small{};
    EXPECT_EQ(GetObjectW(up.bitmap, sizeof small, &small), (int)sizeof small);
    // A buffer one byte short of a BITMAP is refused with 0.
    EXPECT_EQ(GetObjectW(up.bitmap, sizeof small - 1, &small), 0);

    HPEN pen = CreatePen(PS_DASH, 3, RGB(1, 2, 3));
    LOGPEN lp{};
    ASSERT_EQ(GetObjectW(pen, sizeof lp, &lp), (int)sizeof lp);
    EXPECT_EQ(lp.lopnStyle, (UINT)PS_DASH);
    EXPECT_EQ(lp.lopnWidth.x, 3);
    EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(4, 5, 6));
    LOGBRUSH lb{};
    ASSERT_EQ(GetObjectW(hatch, sizeof lb, &lb), (int)sizeof lb);
    EXPECT_EQ(lb.lbStyle, (UINT)BS_HATCHED);
    EXPECT_EQ(lb.lbHatch, (ULONG_PTR)HS_CROSS);
    LOGFONTW asked{};
    asked.lfHeight = -13;
    asked.lfCharSet = 0xEE;
    HFONT font = CreateFontIndirectW(&asked);
    LOGFONTW got{};
    ASSERT_EQ(GetObjectW(font, sizeof got, &got), (int)sizeof got);
    EXPECT_EQ(got.lfHeight, -13);
    EXPECT_EQ(got.lfCharSet, 0xEE);
    HRGN rgn = CreateRectRgn(0, 0, 1, 1);
    // A region has no object description, so the answer is 0.
    EXPECT_EQ(GetObjectW(rgn, 64, &got), 0);
    DeleteObject(rgn);
    DeleteObject(font);
    DeleteObject(hatch);
    DeleteObject(pen);
}

TEST(MemoryDraw, ShrinkingStretchesMergeOrDropBySetStretchBltMode) {
    Canvas src(4, 1, 24);
    ASSERT_TRUE(src.bits);
    // Black, white, blue and green; when shrunk to 2 pixels, the pairs black and white and blue
    // and green each become one pixel.
    const ULONG row[4] = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00};
    for (int x = 0; x < 4; ++x)
        std::memcpy(src.row(0) + 3 * x, &row[x], 3);
    struct Case {
        int mode;
        ULONG want[2];
    };
    // BLACKONWHITE ANDs each pair (0 and 0), WHITEONBLACK ORs it (white and 0x00FFFF), and
    // COLORONCOLOR and HALFTONE keep the second pixel (white and green).
    const Case cases[] = {{BLACKONWHITE, {0x000000, 0x000000}},
                          {WHITEONBLACK, {0xFFFFFF, 0x00FFFF}},
                          {COLORONCOLOR, {0xFFFFFF, 0x00FF00}},
                          {HALFTONE, {0xFFFFFF, 0x00FF00}}};
    for (const Case& c : cases) {
        Canvas dst(2, 1, 24);
        ASSERT_TRUE(dst.bits);
        SetStretchBltMode(dst.dc, c.mode);
        ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, 4, 1, SRCCOPY));
        EXPECT_EQ(dst.value(0, 0), c.want[0]) << "mode " << c.mode;
        EXPECT_EQ(dst.value(1, 0), c.want[1]) << "mode " << c.mode;
    }
    // Growing repeats pixels whatever the mode.
    Canvas wide(8, 1, 24);
    SetStretchBltMode(wide.dc, BLACKONWHITE);
    ASSERT_TRUE(StretchBlt(wide.dc, 0, 0, 8, 1, src.dc, 0, 0, 4, 1, SRCCOPY));
    EXPECT_EQ(wide.value(2, 0), 0xFFFFFFu);
    EXPECT_EQ(wide.value(3, 0), 0xFFFFFFu);
    EXPECT_EQ(wide.value(7, 0), 0x00FF00u);
}

TEST(MemoryDraw, MaskBltChoosesTheRopByTheMasksBits) {
    Canvas src(4, 1, 24), dst(4, 1, 24);
    ASSERT_TRUE(src.bits && dst.bits);
    const ULONG colours[4] = {0x112233, 0x445566, 0x778899, 0xAABBCC};
    for (int x = 0; x < 4; ++x)
        std::memcpy(src.row(0) + 3 * x, &colours[x], 3);
    // The mask reads from x 1, so destination x 0 to 3 get mask bits 0, 1, 1 and 0.
    const WORD bits = 0xB4; // 1011 0100: the mask from x 1 reads 0 1 1 0 1 0 0 ...
    HBITMAP mask = CreateBitmap(8, 1, 1, 1, &bits);
    ASSERT_TRUE(mask);
    // Copy where the mask is 1, keep the destination where it is 0.
    ASSERT_TRUE(
        MaskBlt(dst.dc, 0, 0, 4, 1, src.dc, 0, 0, mask, 1, 0, MAKEROP4(SRCCOPY, 0x00AA0029u)));
    EXPECT_EQ(dst.value(0, 0), 0xFFFFFFu);
    EXPECT_EQ(dst.value(1, 0), 0x445566u);
    EXPECT_EQ(dst.value(2, 0), 0x778899u);
    EXPECT_EQ(dst.value(3, 0), 0xFFFFFFu);
    // Blackness where it is 0; no mask is a plain blit of the foreground.
    ASSERT_TRUE(
        MaskBlt(dst.dc, 0, 0, 4, 1, src.dc, 0, 0, mask, 1, 0, MAKEROP4(SRCCOPY, BLACKNESS)));
    EXPECT_EQ(dst.value(0, 0), 0u);
    EXPECT_EQ(dst.value(2, 0), 0x778899u);
    // With no mask, MaskBlt copies the source with the foreground ROP.
    ASSERT_TRUE(MaskBlt(dst.dc, 0, 0, 4, 1, src.dc, 0, 0, nullptr, 0, 0, SRCCOPY));
    EXPECT_EQ(dst.value(0, 0), 0x112233u);
    // The mask must be monochrome.
    EXPECT_FALSE(MaskBlt(dst.dc, 0, 0, 4, 1, src.dc, 0, 0, src.bitmap, 0, 0, SRCCOPY));
    DeleteObject(mask);
}

TEST(MemoryDraw, ColourTablesOfSelectedSectionsAreReadAndChanged) {
    Canvas grey(2, 1, 8);
    ASSERT_TRUE(grey.bits);
    grey.set(0, 0, 0x42);
    const RGBQUAD red{0, 0, 0xFF, 0};
    // Changing entry 0x42 recolours the pixel that holds that index.
    EXPECT_EQ(SetDIBColorTable(grey.dc, 0x42, 1, &red), 1u);
    EXPECT_EQ(GetPixel(grey.dc, 0, 0), RGB(0xFF, 0, 0));
    RGBQUAD got[4]{};
    // Reading four entries from 0x41 gives the untouched grey 0x41 and then the red entry.
    EXPECT_EQ(GetDIBColorTable(grey.dc, 0x41, 4, got), 4u);
    EXPECT_EQ(got[0].rgbRed, 0x41);
    EXPECT_EQ(got[1].rgbRed, 0xFF);
    EXPECT_EQ(got[1].rgbGreen, 0);
    // Starting at 254, only entries 254 and 255 exist, so 2 are read.
    EXPECT_EQ(GetDIBColorTable(grey.dc, 254, 4, got), 2u); // cut to the table
    EXPECT_EQ(GetDIBColorTable(grey.dc, 256, 1, got), 0u);
    // The nearest entry is looked up in the table as changed.
    EXPECT_EQ(SetPixel(grey.dc, 1, 0, RGB(0xF0, 0x10, 0x10)), RGB(0xFF, 0, 0));
    EXPECT_EQ(grey.value(1, 0), 0x42u);
    Canvas colour(1, 1, 24);
    // A 24-bit section has no colour table, so 0 entries are read.
    EXPECT_EQ(GetDIBColorTable(colour.dc, 0, 1, got), 0u);
}

TEST(MemoryDraw, DibRowsAreReadAndWrittenInTheCallersFormat) {
    HBITMAP b = CreateBitmap(3, 2, 1, 32, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, b);
    const COLORREF px[2][3] = {{RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)},
                               {RGB(255, 255, 255), RGB(0, 0, 0), RGB(128, 128, 128)}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            SetPixel(dc, x, y, px[y][x]);
    // The bitmap is taken back out of the DC before GetDIBits and SetDIBits work on it.
    SelectObject(dc, old);
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD table[256];
    } info{};
    info.h.biSize = sizeof info.h;
    // The header alone: what the bitmap is.
    ASSERT_EQ(GetDIBits(dc, b, 0, 2, nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS),
              2);
    EXPECT_EQ(info.h.biWidth, 3);
    EXPECT_EQ(info.h.biHeight, 2);
    EXPECT_EQ(info.h.biBitCount, 32);
    EXPECT_EQ(info.h.biSizeImage, 24u);
    struct Case {
        const char* name;
        WORD bits;
        LONG height; // its sign: the buffer's direction
        UINT start, lines;
        int answer;
        std::vector<BYTE> rows; // the first bytes of each row the call wrote
    };
    const Case cases[] = {
        {"24 bits, bottom up",
         24,
         2,
         0,
         2,
         2,
         {255, 255, 255, 0, 0, 0, 128, 128, 128, 0, 0, 255, 0, 255, 0, 255, 0, 0}},
        {"the top scan line of a bottom-up buffer",
         24,
         2,
         1,
         1,
         1,
         {0, 0, 255, 0, 255, 0, 255, 0, 0}},
        {"1 bit top down: the nearest of black and white", 1, -2, 0, 2, 2, {0x00, 0, 0, 0, 0xA0}},
        {"past the last scan line", 24, 2, 2, 1, 0, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Only the height's sign and the depth change from case to case; 24-bit rows are 9 bytes
        // padded to 12.
        info.h = {sizeof info.h, 3, k.height, 1, k.bits, BI_RGB, 0, 0, 0, 0, 0};
        std::vector<BYTE> out(64, 0xEE);
        EXPECT_EQ(GetDIBits(dc, b, k.start, k.lines, out.data(),
                            reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS),
                  k.answer);
        if (k.bits == 24) {
            for (size_t i = 0; i < k.rows.size(); ++i) {
                // Byte i belongs to row i / 9, at offset i % 9 in that row, and rows start 12
                // bytes apart.
                const size_t row = i / 9, at = row * 12 + i % 9;
                EXPECT_EQ(out[at], k.rows[i]) << i;
            }
        } else {
            // The 1-bit case makes a two-entry table with white as entry 1; in row 0, red, green
            // and blue are all nearest black (0x00), while in row 1 white, black and grey become
            // 1, 0, 1 (0xA0), with the second row at byte 4.
            EXPECT_EQ(info.table[1].rgbRed, 255);
            EXPECT_EQ(out[0], k.rows[0]);
            EXPECT_EQ(out[4], k.rows[4]);
        }
    }
    // An 8-bit DIB written over it, bottom row first, by its table.
    info.h = {sizeof info.h, 3, 2, 1, 8, BI_RGB, 0, 0, 0, 2, 0};
    info.table[0] = {30, 20, 10, 0};
    info.table[1] = {50, 100, 200, 0};
    const BYTE eight[8] = {1, 0, 1, 0, 0, 0, 1, 0};
    EXPECT_EQ(SetDIBits(dc, b, 0, 2, eight, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS),
              2);
    old = SelectObject(dc, b);
    // The table holds blue, green, red, so entry 1 {50,100,200} shows as RGB(200,100,50).
    EXPECT_EQ(GetPixel(dc, 0, 1), RGB(200, 100, 50));
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(10, 20, 30));
    EXPECT_EQ(GetPixel(dc, 2, 0), RGB(200, 100, 50));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(10, 20, 30));
    SelectObject(dc, old);
    // A header that claims what cannot be is refused.
    info.h.biPlanes = 2;
    EXPECT_EQ(SetDIBits(dc, b, 0, 2, eight, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS),
              0);

    // CreateDIBitmap: compatible with the screen, or monochrome without a DC.
    HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    // A top-down row of red and white in blue, green, red byte order.
    info.h = {sizeof info.h, 2, -1, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    const BYTE row[8] = {0, 0, 255, 255, 255, 255, 0, 0};
    for (HDC on : {screen, (HDC) nullptr}) {
        HBITMAP made = CreateDIBitmap(on, &info.h, CBM_INIT, row,
                                      reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
        ASSERT_NE(made, nullptr);
        BITMAP bm{};
        GetObjectW(made, sizeof bm, &bm);
        EXPECT_EQ(bm.bmBitsPixel, on ? 32 : 1);
        old = SelectObject(dc, made);
        // On the screen the bitmap is 32-bit and keeps red; without a DC it is monochrome, and red
        // is nearest black.
        EXPECT_EQ(GetPixel(dc, 0, 0), on ? RGB(255, 0, 0) : RGB(0, 0, 0));
        EXPECT_EQ(GetPixel(dc, 1, 0), RGB(255, 255, 255));
        SelectObject(dc, old);
        DeleteObject(made);
    }
    DeleteDC(screen);
    DeleteDC(dc);
    DeleteObject(b);
}

TEST(MemoryDraw, TheMagentaMaskSequenceKeepsTheBackgroundWhereMagentaWas) {
    // A picture with magenta for its transparent colour, over a background
    // of two colours, as pictures with a colour key are drawn.
    const ULONG magenta = 0xFF00FF, red = 0xFF0000, green = 0x00FF00, white = 0xFFFFFF,
                blue = 0x0000FF;
    Canvas pic(4, 1, 32), dst(4, 1, 32);
    const ULONG picture[4] = {magenta, red, magenta, green};
    const ULONG background[4] = {white, white, blue, blue};
    for (LONG x = 0; x < 4; ++x) {
        pic.set(x, 0, picture[x]);
        dst.set(x, 0, background[x]);
    }
    HDC maskDc = CreateCompatibleDC(nullptr);
    HBITMAP mask = CreateBitmap(4, 1, 1, 1, nullptr);
    HGDIOBJ old = SelectObject(maskDc, mask);
    // 1. The mask: 1 where the picture shows its background colour.
    SetBkColor(pic.dc, RGB(255, 0, 255));
    ASSERT_TRUE(BitBlt(maskDc, 0, 0, 4, 1, pic.dc, 0, 0, SRCCOPY));
    // 2. The mask ANDed over the target: black where the picture goes.
    SetTextColor(dst.dc, RGB(0, 0, 0));
    SetBkColor(dst.dc, RGB(255, 255, 255));
    // Blitting monochrome to colour turns 1 into the background colour (white) and 0 into the text
    // colour (black); ANDed with the target, this gives white, black, blue, black.
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 4, 1, maskDc, 0, 0, SRCAND));
    // 3. The picture's magenta made black (DSna of the mask).
    SetTextColor(pic.dc, RGB(0, 0, 0));
    SetBkColor(pic.dc, RGB(255, 255, 255));
    // The same colour mapping gives white, black, white, black, and ANDing the picture with its
    // inverse gives black, red, black, green.
    ASSERT_TRUE(BitBlt(pic.dc, 0, 0, 4, 1, maskDc, 0, 0, 0x00220326));
    // 4. The picture XORed on.
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 4, 1, pic.dc, 0, 0, SRCINVERT));
    const ULONG want[4] = {white, red, blue, green};
    for (LONG x = 0; x < 4; ++x)
        EXPECT_EQ(dst.value(x, 0), want[x]) << x;
    SelectObject(maskDc, old);
    DeleteObject(mask);
    DeleteDC(maskDc);
}
