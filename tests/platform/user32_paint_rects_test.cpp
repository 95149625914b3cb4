// Rectangles painted through user32 onto a memory DC's bitmap.
#include "win/gdi32.h"
#include "win/user32.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A 10 x 10, 32-bit section, white, selected into a memory DC.
struct Canvas {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    DWORD* px = nullptr;
    Canvas() {
        BITMAPINFO info{};
        // A negative height makes the section top-down, so px[y * 10 + x] is row y counted from
        // the top, and that is the indexing at() relies on.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), 10, -10, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* p = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
        px = static_cast<DWORD*>(p);
        // 400 bytes is 10 x 10 pixels of 4 bytes; every byte set to 0xFF reads back as white.
        if (px) std::memset(px, 0xFF, 400);
        old = SelectObject(dc, bitmap);
    }
    ~Canvas() {
        // The old bitmap goes back into the DC before the section is deleted, so the section is no
        // longer selected when DeleteObject runs.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // As COLORREF.
    COLORREF at(int x, int y) const {
        const DWORD v = px[y * 10 + x];
        // A 32-bit BI_RGB pixel is 0x00RRGGBB, while a COLORREF puts red in the low byte. Red
        // 0x00FF0000 therefore becomes RGB(255, 0, 0), which is 0x000000FF.
        return RGB(v >> 16 & 0xFF, v >> 8 & 0xFF, v & 0xFF);
    }
};

} // namespace

TEST(PaintRects, FillFrameAndInvert) {
    Canvas c;
    ASSERT_TRUE(c.px);
    const RECT r{2, 2, 7, 6};
    // A system colour as COLOR_* + 1.
    ASSERT_TRUE(FillRect(c.dc, &r, reinterpret_cast<HBRUSH>((ULONG_PTR)COLOR_BTNSHADOW + 1)));
    EXPECT_EQ(c.at(2, 2), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(c.at(6, 5), GetSysColor(COLOR_BTNSHADOW));
    // Right and bottom are exclusive: r covers x 2..6 and y 2..5, so (7, 5) and (6, 6) stay white.
    EXPECT_EQ(c.at(7, 5), RGB(255, 255, 255));
    EXPECT_EQ(c.at(6, 6), RGB(255, 255, 255));

    std::memset(c.px, 0xFF, 400);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    ASSERT_TRUE(FrameRect(c.dc, &r, red));
    for (POINT p : {POINT{2, 2}, POINT{6, 2}, POINT{2, 5}, POINT{6, 5}, POINT{4, 2}, POINT{2, 4}})
        EXPECT_EQ(c.at(p.x, p.y), RGB(255, 0, 0)) << p.x << "," << p.y;
    EXPECT_EQ(c.at(4, 4), RGB(255, 255, 255));
    EXPECT_EQ(c.at(7, 2), RGB(255, 255, 255));
    // The DC's own brush is back afterwards.
    EXPECT_EQ(GetCurrentObject(c.dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));

    ASSERT_TRUE(InvertRect(c.dc, &r));
    // The frame's red (255, 0, 0) flips to (0, 255, 255), the white inside flips to black, and (8,
    // 8) outside r is left alone.
    EXPECT_EQ(c.at(2, 2), RGB(0, 255, 255));
    EXPECT_EQ(c.at(4, 4), RGB(0, 0, 0));
    EXPECT_EQ(c.at(8, 8), RGB(255, 255, 255));
    EXPECT_FALSE(FillRect(c.dc, nullptr, red));
    DeleteObject(red);
}

TEST(PaintRects, FocusRectanglesComeAndGoAndEdgesTakeTheirColours) {
    Canvas c;
    ASSERT_TRUE(c.px);
    const RECT r{1, 1, 9, 9};
    ASSERT_TRUE(DrawFocusRect(c.dc, &r));
    int inverted = 0;
    for (int x = 1; x < 9; ++x)
        inverted += c.at(x, 1) == RGB(0, 0, 0);
    // The focus rectangle is XOR-ed on as a dotted line.
    EXPECT_EQ(inverted, 4); // every other pixel of the top edge
    EXPECT_NE(c.at(1, 1), c.at(2, 1));
    EXPECT_EQ(c.at(4, 4), RGB(255, 255, 255));
    // XOR-ing the same dots a second time restores every pixel to white.
    ASSERT_TRUE(DrawFocusRect(c.dc, &r));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(c.at(x, y), RGB(255, 255, 255)) << x << "," << y;

    RECT e = r;
    // BF_ADJUST shrinks e by both two-pixel edges: left becomes 1 + 2 = 3 and bottom becomes 9 - 2
    // = 7.
    ASSERT_TRUE(DrawEdge(c.dc, &e, EDGE_SUNKEN, BF_RECT | BF_ADJUST));
    EXPECT_EQ(c.at(1, 4), GetSysColor(COLOR_3DSHADOW));   // outer, top-left
    EXPECT_EQ(c.at(8, 4), GetSysColor(COLOR_3DHILIGHT));  // outer, bottom-right
    EXPECT_EQ(c.at(2, 4), GetSysColor(COLOR_3DDKSHADOW)); // inner, top-left
    EXPECT_EQ(c.at(7, 4), GetSysColor(COLOR_3DLIGHT));    // inner, bottom-right
    EXPECT_EQ(c.at(4, 4), RGB(255, 255, 255));
    EXPECT_EQ(e.left, 3);
    EXPECT_EQ(e.bottom, 7);
}
