// The state of a DC and its objects, on recording DCs: mapping modes and
// point conversion, SaveDC and RestoreDC of every piece, pens, brushes,
// bitmaps and palettes with their checks, regions of each kind and the
// CLIPOBJ a clip becomes, bad handles, and the record of a short drawing.
#include "standin/gdi32.h"
#include "standin/win32k_draw.h"
#include "win/gdi32.h"
#include "win/kernel32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// Rectangles compare and print by their edges (found by argument lookup).
bool operator==(const RECT& a, const RECT& b) {
    // Edge-by-edge equality lets EXPECT_EQ compare a single RECT and also whole std::vector<RECT>
    // results from rects(), since vector equality compares its elements with this operator.
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// Prints a rectangle as {left,top,right,bottom}, so failed comparisons show the edges and the
// ellipse loop below can stream a band with `<< r`.
std::ostream& operator<<(std::ostream& o, const RECT& r) {
    return o << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}

namespace {

// A page of 1000 x 800 pixels at 600 dpi.
struct Dc {
    // The handle is made in the member initialiser, so each Dc is a fresh recording DC in its
    // default state; the mapping table relies on this when it expects SetMapMode to report MM_TEXT
    // as the previous mode in every case.
    HDC h = Standin_GdiCreateRecordingDC(1000, 800, 600, 600);
    // The constructor only records a failure; it does not stop the test, so later calls would then
    // run on a null handle.
    Dc() { EXPECT_NE(h, nullptr); }
    ~Dc() { DeleteDC(h); }
    // The implicit conversion lets a Dc go wherever an HDC is taken; calls that take an HGDIOBJ or
    // need the raw handle use `h` directly.
    operator HDC() const { return h; }
};

// Uses the two-call form: the first GetRegionData call, with size 0 and no buffer, answers the
// bytes needed for the header plus every rectangle.
std::vector<RECT> rects(HRGN rgn) {
    DWORD need = GetRegionData(rgn, 0, nullptr);
    std::vector<BYTE> buf(need);
    // The filling call must answer the same size; it is an EXPECT, so a mismatch is reported but
    // the rectangles are still read.
    EXPECT_EQ(GetRegionData(rgn, need, (RGNDATA*)buf.data()), need);
    RGNDATAHEADER head;
    // The header is copied out rather than cast in place, so the BYTE buffer's alignment does not
    // matter.
    std::memcpy(&head, buf.data(), sizeof head);
    // nCount rectangles follow the header directly. One rectangle gives sizeof(RGNDATAHEADER) + 16
    // bytes, as the CombineRgn test checks.
    std::vector<RECT> out(head.nCount);
    std::memcpy(out.data(), buf.data() + sizeof head, head.nCount * sizeof(RECT));
    return out;
}

} // namespace

// Each case checks one logical point twice: as the 28.4 fixed-point value Standin_GdiLPtoFix gives
// before rounding, and as the pixel LPtoDP gives. For example, window extent 1000 and viewport
// extent 600,-600 take (500, 500) to 300 and -300 pixels, which are 4800 and -4800 sixteenths.
TEST(GdiMapping, LogicalToDeviceOverATableOfExtentsAndOrigins) {
    struct Case {
        int mode;
        POINT wOrg;
        SIZE wExt;
        POINT vOrg;
        SIZE vExt;
        POINT logical;
        // The expected value in sixteenths of a pixel. Window extent 3 and logical (1, 2) give
        // 5.33 and 10.67 sixteenths, so 5 and 11, and then pixels 0 and 1.
        POINTFIX fix;
        // The expected pixel. With origins (100,0) and (50,50), extents 10 and (-20,20), x is
        // (105-100)*-2+50 = 40 and y is 5*2+50 = 60.
        POINT device;
    };
    const Case cases[] = {
        {MM_TEXT, {0, 0}, {1, 1}, {0, 0}, {1, 1}, {7, -3}, {112, -48}, {7, -3}},
        {MM_TEXT, {10, 20}, {1, 1}, {100, 200}, {1, 1}, {10, 20}, {1600, 3200}, {100, 200}},
        {MM_ANISOTROPIC, {0, 0}, {2, 2}, {0, 0}, {1, 1}, {1, -1}, {8, -8}, {1, 0}},
        {MM_ANISOTROPIC, {0, 0}, {3, 3}, {0, 0}, {1, 1}, {1, 2}, {5, 11}, {0, 1}},
        {MM_ANISOTROPIC,
         {0, 0},
         {1000, 1000},
         {0, 0},
         {600, -600},
         {500, 500},
         {4800, -4800},
         {300, -300}},
        {MM_ANISOTROPIC, {100, 0}, {10, 10}, {50, 50}, {-20, 20}, {105, 5}, {640, 960}, {40, 60}},
        // Half a sixteenth rounds up, and the pixel rounds up from the 28.4
        // value: 0.47 is 7.52 sixteenths, so 8, so a whole pixel.
        {MM_ANISOTROPIC, {0, 0}, {100, 100}, {0, 0}, {47, 47}, {1, 1}, {8, 8}, {1, 1}},
        {MM_LOMETRIC, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {254, -254}, {9600, 9600}, {600, 600}},
        {MM_HIENGLISH, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {1000, 500}, {9600, -4800}, {600, -300}},
        {MM_TWIPS, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {1440, 720}, {9600, -4800}, {600, -300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "mode " << c.mode << " logical " << c.logical.x << "," << c.logical.y);
        // A new DC per case keeps each case's mapping from leaking into the next.
        Dc dc;
        // SetMapMode answers the previous mode, which is MM_TEXT on a fresh DC.
        ASSERT_EQ(SetMapMode(dc, c.mode), MM_TEXT);
        // Only MM_ANISOTROPIC takes the case's extents. The metric modes fix their own, from the
        // DC's 600 dpi: 254 tenths of a millimetre, 1000 thousandths of an inch and 1440 twips
        // each come to 600 pixels, with y turned up the page.
        if (c.mode == MM_ANISOTROPIC) {
            ASSERT_TRUE(SetWindowExtEx(dc, c.wExt.cx, c.wExt.cy, nullptr));
            ASSERT_TRUE(SetViewportExtEx(dc, c.vExt.cx, c.vExt.cy, nullptr));
        }
        // The origins are set after the mode and extents in every case; the metric cases pass
        // zeros.
        ASSERT_TRUE(SetWindowOrgEx(dc, c.wOrg.x, c.wOrg.y, nullptr));
        ASSERT_TRUE(SetViewportOrgEx(dc, c.vOrg.x, c.vOrg.y, nullptr));
        POINTFIX fix{};
        ASSERT_TRUE(Standin_GdiLPtoFix(dc, &c.logical, &fix, 1));
        EXPECT_EQ(fix.x, c.fix.x);
        EXPECT_EQ(fix.y, c.fix.y);
        POINT p = c.logical;
        // LPtoDP converts in place, so the case's logical point is copied first.
        ASSERT_TRUE(LPtoDP(dc, &p, 1));
        EXPECT_EQ(p.x, c.device.x);
        EXPECT_EQ(p.y, c.device.y);
    }
}

// The inverse mapping is (device - viewport origin) * window extent / viewport extent. With
// viewport extent 3,-2 and origin (10,10), (12,9) gives x 2/3 and y 1/2, both rounding to 1.
// (11,11) gives y -1/2, which rounds up to 0. (13,7) gives y 3/2, which rounds to 2.
TEST(GdiMapping, DeviceToLogicalRoundsHalvesUp) {
    Dc dc;
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 1, 1, nullptr);
    SetViewportExtEx(dc, 3, -2, nullptr);
    SetViewportOrgEx(dc, 10, 10, nullptr);
    POINT p[] = {{11, 11}, {12, 9}, {10, 10}, {13, 7}};
    ASSERT_TRUE(DPtoLP(dc, p, 4));
    // (1/3, -1/2), (2/3, 1/2), (0, 0), (1, 3/2).
    EXPECT_EQ(p[0].x, 0);
    EXPECT_EQ(p[0].y, 0);
    EXPECT_EQ(p[1].x, 1);
    EXPECT_EQ(p[1].y, 1);
    EXPECT_EQ(p[2].x, 0);
    EXPECT_EQ(p[3].x, 1);
    EXPECT_EQ(p[3].y, 2);
    // A null array with a positive count is refused.
    EXPECT_FALSE(DPtoLP(dc, nullptr, 1));
    // A negative count is refused even with a valid array.
    EXPECT_FALSE(LPtoDP(dc, p, -1));
    // Zero points with no array is not an error: nothing is converted and the call succeeds.
    EXPECT_TRUE(LPtoDP(dc, nullptr, 0));
}

TEST(GdiMapping, ExtentsBelongToTheScalableModes) {
    Dc dc;
    SIZE prev{};
    // MM_TEXT keeps its own extents: the call does nothing and succeeds.
    EXPECT_TRUE(SetWindowExtEx(dc, 5, 5, &prev));
    // The previous extent of MM_TEXT is 1.
    EXPECT_EQ(prev.cx, 1);
    // Reading the extent back shows the requested 5 was not applied.
    GetWindowExtEx(dc, &prev);
    EXPECT_EQ(prev.cx, 1);
    // Modes 0 and 9 are refused with 0 and leave the mode alone, so the next call still reports
    // MM_TEXT as the previous mode.
    EXPECT_EQ(SetMapMode(dc, 0), 0);
    EXPECT_EQ(SetMapMode(dc, 9), 0);
    EXPECT_EQ(SetMapMode(dc, MM_ANISOTROPIC), MM_TEXT);
    // In a scalable mode, a zero extent on either axis is refused.
    EXPECT_FALSE(SetWindowExtEx(dc, 0, 5, nullptr));
    EXPECT_FALSE(SetViewportExtEx(dc, 5, 0, nullptr));
    // Isotropic: the viewport shrinks on the axis whose unit was longer.
    EXPECT_EQ(SetMapMode(dc, MM_ISOTROPIC), MM_ANISOTROPIC);
    // Window 100 by 100 against viewport 200 by -100 makes an x unit 2 pixels and a y unit 1
    // pixel. The x extent shrinks to 100, and the y extent keeps its sign.
    SetWindowExtEx(dc, 100, 100, nullptr);
    SetViewportExtEx(dc, 200, -100, nullptr);
    SIZE v{};
    GetViewportExtEx(dc, &v);
    EXPECT_EQ(v.cx, 100);
    EXPECT_EQ(v.cy, -100);
    // Here the y unit (6 pixels) is longer than the x unit (3 pixels), so y shrinks to 300 and x
    // stays at 300.
    SetViewportExtEx(dc, 300, 600, nullptr);
    GetViewportExtEx(dc, &v);
    EXPECT_EQ(v.cx, 300);
    EXPECT_EQ(v.cy, 300);
    // A metric mode sets its extents, and MM_TEXT its own again.
    SetMapMode(dc, MM_LOMETRIC);
    GetWindowExtEx(dc, &v);
    EXPECT_EQ(v.cx, 254);
    GetViewportExtEx(dc, &v);
    EXPECT_EQ(v.cy, -600);
    // Going back to MM_TEXT restores its unit extents of 1.
    SetMapMode(dc, MM_TEXT);
    GetViewportExtEx(dc, &v);
    EXPECT_EQ(v.cx, 1);
    EXPECT_EQ(v.cy, 1);
}

namespace {

// Everything a DC's state holds, read back through the calls.
struct Snapshot {
    // Snapshots are compared with memcmp, which includes padding bytes, so snap zeroes the whole
    // struct before filling each field from its own Get call.
    int mode;
    POINT wo, vo;
    SIZE we, ve;
    HGDIOBJ pen, brush, pal;
    int rop2, bk;
    COLORREF bkColor, text;
    int fill;
    UINT align;
    int extra;
    int clip;
    RECT clipBox;
    // The byte comparison is only meaningful for snapshots made by snap, because snap clears the
    // padding first.
    bool operator==(const Snapshot& o) const { return std::memcmp(this, &o, sizeof o) == 0; }
};
Snapshot snap(HDC dc) {
    Snapshot s;
    // This clearing makes padding bytes equal, so identical states compare equal.
    std::memset(&s, 0, sizeof s);
    s.mode = GetMapMode(dc);
    GetWindowOrgEx(dc, &s.wo);
    GetViewportOrgEx(dc, &s.vo);
    GetWindowExtEx(dc, &s.we);
    GetViewportExtEx(dc, &s.ve);
    s.pen = GetCurrentObject(dc, OBJ_PEN);
    s.brush = GetCurrentObject(dc, OBJ_BRUSH);
    s.pal = GetCurrentObject(dc, OBJ_PAL);
    s.rop2 = GetROP2(dc);
    s.bk = GetBkMode(dc);
    s.bkColor = GetBkColor(dc);
    s.text = GetTextColor(dc);
    s.fill = GetPolyFillMode(dc);
    s.align = GetTextAlign(dc);
    s.extra = GetTextCharacterExtra(dc);
    // GetClipRgn needs an existing region to copy into. A scratch region is made and deleted, and
    // only the answer is kept: 0 with no clip, 1 with one.
    HRGN r = CreateRectRgn(0, 0, 0, 0);
    s.clip = GetClipRgn(dc, r);
    DeleteObject(r);
    // The clip box is read in logical units, so it also reflects the mapping.
    GetClipBox(dc, &s.clipBox);
    return s;
}

// Sets every field Snapshot reads, with values that depend on `n`, so the states from n = 1 and n
// = 2 differ from each other and from a fresh DC.
void changeAll(HDC dc, HGDIOBJ pen, HGDIOBJ brush, HPALETTE pal, int n) {
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowOrgEx(dc, n, 2 * n, nullptr);
    SetWindowExtEx(dc, 10 * n, 20 * n, nullptr);
    SetViewportOrgEx(dc, 3 * n, 4 * n, nullptr);
    SetViewportExtEx(dc, 5 * n, 6 * n, nullptr);
    SelectObject(dc, pen);
    SelectObject(dc, brush);
    SelectPalette(dc, pal, FALSE);
    // n % 2 alternates the mix: n = 1 selects the mode after R2_MASKPEN, and n = 2 selects
    // R2_MASKPEN itself.
    SetROP2(dc, R2_MASKPEN + n % 2);
    SetBkMode(dc, TRANSPARENT);
    SetBkColor(dc, RGB(n, 1, 2));
    SetTextColor(dc, RGB(3, n, 4));
    SetPolyFillMode(dc, WINDING);
    SetTextAlign(dc, TA_CENTER | TA_BASELINE);
    SetTextCharacterExtra(dc, n);
    // This narrows the existing clip rather than replacing it, so a second call intersects with
    // whatever the first left.
    IntersectClipRect(dc, 0, 0, 100 * n, 50 * n);
}

} // namespace

TEST(GdiSaveDc, RestoreBringsBackEveryPieceOfState) {
    Dc dc;
    HPEN pen1 = CreatePen(PS_DASH, 3, RGB(1, 2, 3)), pen2 = CreatePen(PS_SOLID, 0, 0);
    HBRUSH br1 = CreateSolidBrush(RGB(9, 9, 9)), br2 = CreateHatchBrush(HS_CROSS, 0);
    // Version 0x300, with one entry. Two palettes are made from it so that each state selects its
    // own handle.
    LOGPALETTE lp{0x300, 1, {{1, 2, 3, 0}}};
    HPALETTE pal1 = CreatePalette(&lp), pal2 = CreatePalette(&lp);
    const Snapshot initial = snap(dc);
    EXPECT_EQ(initial.pen, GetStockObject(BLACK_PEN));
    EXPECT_EQ(initial.brush, GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(initial.pal, GetStockObject(DEFAULT_PALETTE));
    EXPECT_EQ(initial.rop2, R2_COPYPEN);
    EXPECT_EQ(initial.bk, OPAQUE);
    EXPECT_EQ(initial.bkColor, RGB(255, 255, 255));
    EXPECT_EQ(initial.fill, ALTERNATE);
    EXPECT_EQ(initial.clip, 0);

    // SaveDC answers the new depth, 1 at first.
    EXPECT_EQ(SaveDC(dc), 1);
    changeAll(dc, pen1, br1, pal1, 1);
    // The path is opened before the second SaveDC, so the state saved as depth 2 holds an open
    // path.
    ASSERT_TRUE(BeginPath(dc));
    const Snapshot first = snap(dc);
    EXPECT_EQ(SaveDC(dc), 2);
    // AbortPath drops the path from the current state only, not from the saved copy.
    AbortPath(dc);
    changeAll(dc, pen2, br2, pal2, 2);
    EXPECT_EQ(SaveDC(dc), 3);
    // The ROP2 change after the third save makes the current state differ from `first`, which the
    // ASSERT then confirms, so the restore has something to undo.
    SetROP2(dc, R2_BLACK);
    ASSERT_FALSE(snap(dc) == first);

    // From depth 3, -2 restores the state that SaveDC numbered 2, which is `first`.
    EXPECT_TRUE(RestoreDC(dc, -2)); // back past the newest: depth 1 remains
    EXPECT_TRUE(snap(dc) == first);
    // EndPath succeeds only because the restored state brought the open path back.
    EXPECT_TRUE(EndPath(dc)); // the open path came back with the state
    // Once depth 1 is all that remains, restoring depth 2 or depth 0 is refused.
    EXPECT_FALSE(RestoreDC(dc, 2));
    EXPECT_FALSE(RestoreDC(dc, 0));
    // Absolute depth 1 returns to the initial state and leaves nothing saved, so the relative
    // restore after it fails.
    EXPECT_TRUE(RestoreDC(dc, 1));
    EXPECT_TRUE(snap(dc) == initial);
    EXPECT_FALSE(RestoreDC(dc, -1));
    // After the restores, no state holds these objects, and each one deletes.
    for (HGDIOBJ o :
         {(HGDIOBJ)pen1, (HGDIOBJ)pen2, (HGDIOBJ)br1, (HGDIOBJ)br2, (HGDIOBJ)pal1, (HGDIOBJ)pal2})
        EXPECT_TRUE(DeleteObject(o));
}

TEST(GdiObjects, DeletedWhileSelectedLivesUntilLetGo) {
    Dc dc;
    HPEN pen = CreatePen(PS_SOLID, 2, 0);
    // SelectObject answers the object it replaced, the stock black pen on a fresh DC.
    ASSERT_EQ(SelectObject(dc, pen), GetStockObject(BLACK_PEN));
    // The saved state now refers to the pen, so deselecting it from the current state does not
    // release it.
    EXPECT_TRUE(SaveDC(dc));
    SelectObject(dc, GetStockObject(NULL_PEN));
    // DeleteObject succeeds, but the pen is only marked, and its handle stays valid while the
    // saved state holds it.
    EXPECT_TRUE(DeleteObject(pen));
    // The saved state still holds it.
    EXPECT_EQ(GetObjectType(pen), (DWORD)OBJ_PEN);
    // The restore puts the marked pen back as the current pen.
    EXPECT_TRUE(RestoreDC(dc, -1));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
    // Selecting another pen drops the last hold, so the pen is freed and its type reads 0.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetObjectType(pen), 0u);
    EXPECT_EQ(SelectObject(dc, pen), nullptr);
    // Stock objects are never deleted.
    EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(GetObjectType(GetStockObject(WHITE_BRUSH)), (DWORD)OBJ_BRUSH);
}

TEST(GdiObjects, BadHandlesFailAsDocumented) {
    // Four kinds of bad DC are tried: one already deleted, a pen handle, a pointer to a local
    // variable and null.
    HDC gone = Standin_GdiCreateRecordingDC(10, 10, 72, 72);
    ASSERT_TRUE(DeleteDC(gone));
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    int local = 0;
    HDC foreign = reinterpret_cast<HDC>(&local);
    for (HDC bad : {gone, reinterpret_cast<HDC>(pen), foreign, HDC(nullptr)}) {
        // The error is cleared first, so the check sees the code DeleteDC itself set.
        SetLastError(0);
        EXPECT_FALSE(DeleteDC(bad));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
        // Each call then answers its own failure value: 0, CLR_INVALID, GDI_ERROR, SP_ERROR, -1,
        // RGN_ERROR or null, depending on its return type.
        EXPECT_EQ(GetDeviceCaps(bad, HORZRES), 0);
        EXPECT_EQ(SetMapMode(bad, MM_TEXT), 0);
        EXPECT_EQ(SetROP2(bad, R2_COPYPEN), 0);
        EXPECT_EQ(SetBkColor(bad, 0), CLR_INVALID);
        EXPECT_EQ(SetTextAlign(bad, 0), GDI_ERROR);
        EXPECT_EQ(SelectObject(bad, pen), nullptr);
        EXPECT_EQ(SaveDC(bad), 0);
        EXPECT_EQ(StartDocW(bad, nullptr), SP_ERROR);
        EXPECT_EQ(ExtEscape(bad, 8, 0, nullptr, 0, nullptr), -1);
        EXPECT_EQ(SelectClipRgn(bad, nullptr), RGN_ERROR);
        EXPECT_EQ(ResetDCW(bad, nullptr), nullptr);
    }
    Dc dc;
    EXPECT_EQ(SelectObject(dc, reinterpret_cast<HGDIOBJ>(&local)), nullptr);
    // A DC handle passed as an object is refused, and DeleteObject refuses it too.
    EXPECT_EQ(SelectObject(dc, dc.h), nullptr); // a DC is not selected
    EXPECT_FALSE(DeleteObject(dc.h));
    // Handle kinds are checked: a pen is neither a palette nor a region.
    EXPECT_EQ(SelectPalette(dc, reinterpret_cast<HPALETTE>(pen), FALSE), nullptr);
    EXPECT_EQ(CombineRgn(reinterpret_cast<HRGN>(pen), nullptr, nullptr, RGN_COPY), RGN_ERROR);
    EXPECT_EQ(GetRegionData(reinterpret_cast<HRGN>(&local), 0, nullptr), 0u);
    EXPECT_TRUE(DeleteObject(pen));
    // A second delete of the same pen fails, and its type reads 0.
    EXPECT_FALSE(DeleteObject(pen));
    EXPECT_EQ(GetObjectType(pen), 0u);
}

TEST(GdiObjects, PensAreCheckedForWhatTheirKindAllows) {
    LOGBRUSH solid{BS_SOLID, RGB(1, 2, 3), 0}, hatched{BS_HATCHED, 0, HS_CROSS};
    const DWORD dashes[] = {3, 1}, zeros[] = {0, 0};
    // Seventeen dash entries, the first 1 and the rest zero, for the case that must be refused.
    const DWORD many[17] = {1};
    // A 1-bit 8 by 8 bitmap for the BS_PATTERN brush, whose handle travels in lbHatch.
    HBITMAP bits = CreateBitmap(8, 8, 1, 1, nullptr);
    LOGBRUSH pattern{BS_PATTERN, 0, reinterpret_cast<ULONG_PTR>(bits)};
    struct Case {
        DWORD style, width;
        const LOGBRUSH* brush;
        DWORD count;
        const DWORD* styles;
        bool made;
    };
    // PS_COSMETIC is written out so the cosmetic cases read like the geometric ones.
    const DWORD geo = PS_GEOMETRIC, cos = PS_COSMETIC;
    const Case cases[] = {
        {cos | PS_SOLID, 1, &solid, 0, nullptr, true},
        {cos | PS_ALTERNATE, 1, &solid, 0, nullptr, true},
        {cos | PS_SOLID, 2, &solid, 0, nullptr, false},   // cosmetic pens are one pixel
        {cos | PS_SOLID, 1, &hatched, 0, nullptr, false}, // and one colour
        {cos | PS_INSIDEFRAME, 1, &solid, 0, nullptr, false},
        {geo | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, 40, &solid, 0, nullptr, true},
        {geo | PS_DASH | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL, 10, &hatched, 0, nullptr, true},
        {geo | PS_INSIDEFRAME, 20, &pattern, 0, nullptr, true},
        {geo | PS_ALTERNATE, 20, &solid, 0, nullptr, false},
        {geo | PS_USERSTYLE, 8, &solid, 2, dashes, true},
        {geo | PS_USERSTYLE, 8, &solid, 0, dashes, false},
        {geo | PS_USERSTYLE, 8, &solid, 17, many, false},
        {geo | PS_USERSTYLE, 8, &solid, 2, zeros, false},
        {geo | PS_USERSTYLE, 8, &solid, 2, nullptr, false},
        {geo | PS_SOLID, 8, &solid, 2, dashes, false}, // dashes only with PS_USERSTYLE
        {geo | 9, 8, &solid, 0, nullptr, false},
        {geo | 0x300, 8, &solid, 0, nullptr, false}, // no such cap
        {0x20000 | PS_SOLID, 8, &solid, 0, nullptr, false},
        {geo | PS_SOLID, 8, nullptr, 0, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "style 0x" << c.style);
        HPEN p = ExtCreatePen(c.style, c.width, c.brush, c.count, c.styles);
        // Each case says only whether a pen is made. The kind of pen made is then checked:
        // ExtCreatePen gives OBJ_EXTPEN, and CreatePen gives OBJ_PEN.
        EXPECT_EQ(p != nullptr, c.made);
        if (p) {
            EXPECT_EQ(GetObjectType(p), (DWORD)OBJ_EXTPEN);
            DeleteObject(p);
        }
    }
    // CreatePen refuses style 7, and accepts PS_DASHDOTDOT with width 0.
    EXPECT_EQ(CreatePen(7, 1, 0), nullptr);
    HPEN simple = CreatePen(PS_DASHDOTDOT, 0, 0);
    EXPECT_EQ(GetObjectType(simple), (DWORD)OBJ_PEN);
    DeleteObject(simple);
    DeleteObject(bits);
}

namespace {

// A packed 8 x 2 DIB of 1 bit a pixel, bottom row first.
std::vector<BYTE> packedDib(BITMAPINFOHEADER h, size_t colours) {
    // Lays out the header, then `colours` four-byte entries for the colour table or the masks,
    // then 64 zero bytes, enough for the pixel rows of every header here that is meant to be
    // accepted.
    std::vector<BYTE> v(sizeof h + colours * 4 + 64, 0);
    std::memcpy(v.data(), &h, sizeof h);
    return v;
}
// Every other field stays zero: BI_RGB compression, no stated image size and no stated colour
// count.
BITMAPINFOHEADER header(LONG w, LONG h, WORD bits) {
    BITMAPINFOHEADER b{};
    b.biSize = sizeof b;
    b.biWidth = w;
    b.biHeight = h;
    b.biPlanes = 1;
    b.biBitCount = bits;
    return b;
}

} // namespace

TEST(GdiObjects, BrushesAndTheBitmapHeadersTheyRead) {
    HBRUSH solid = CreateSolidBrush(RGB(1, 2, 3));
    EXPECT_EQ(GetObjectType(solid), (DWORD)OBJ_BRUSH);
    // Hatch styles outside HS_HORIZONTAL to HS_DIAGCROSS are refused, as are unknown brush styles
    // such as 9. BS_NULL does make a brush.
    EXPECT_EQ(CreateHatchBrush(6, 0), nullptr);
    EXPECT_EQ(CreateHatchBrush(-1, 0), nullptr);
    LOGBRUSH bad{9, 0, 0};
    EXPECT_EQ(CreateBrushIndirect(&bad), nullptr);
    LOGBRUSH none{BS_NULL, 0, 0};
    HBRUSH hollow = CreateBrushIndirect(&none);
    EXPECT_NE(hollow, nullptr);

    // A pattern brush keeps its own copy of the bitmap.
    const WORD rows[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    // CreateBitmap rows are padded to 16 bits, so one WORD per element holds each 8-pixel row of
    // the checker.
    HBITMAP bm = CreateBitmap(8, 8, 1, 1, rows);
    ASSERT_NE(bm, nullptr);
    HBRUSH pattern = CreatePatternBrush(bm);
    ASSERT_NE(pattern, nullptr);
    // The brush outlives its source bitmap. Passing the deleted handle again is refused.
    EXPECT_TRUE(DeleteObject(bm));
    EXPECT_EQ(GetObjectType(pattern), (DWORD)OBJ_BRUSH);
    EXPECT_EQ(CreatePatternBrush(bm), nullptr); // the bitmap is gone
    // Two planes, 3 bits a pixel and a negative width are each refused.
    EXPECT_EQ(CreateBitmap(8, 8, 2, 1, nullptr), nullptr);
    EXPECT_EQ(CreateBitmap(8, 8, 1, 3, nullptr), nullptr);
    EXPECT_EQ(CreateBitmap(-1, 8, 1, 1, nullptr), nullptr);
    HBITMAP empty = CreateBitmap(0, 0, 1, 24, nullptr); // one monochrome pixel
    EXPECT_EQ(GetObjectType(empty), (DWORD)OBJ_BITMAP);

    // This header is the baseline: 8 by 2 pixels at 1 bit, with two colour entries. Each case
    // below starts from it and spoils one field.
    BITMAPINFOHEADER good = header(8, 2, 1);
    std::vector<BYTE> dib = packedDib(good, 2);
    HBRUSH dibBrush = CreateDIBPatternBrushPt(dib.data(), DIB_RGB_COLORS);
    EXPECT_NE(dibBrush, nullptr);
    // DIB_PAL_COLORS is also accepted, but usage 2 and a null pointer are refused.
    EXPECT_NE(CreateDIBPatternBrushPt(dib.data(), DIB_PAL_COLORS), nullptr);
    EXPECT_EQ(CreateDIBPatternBrushPt(dib.data(), 2), nullptr);
    EXPECT_EQ(CreateDIBPatternBrushPt(nullptr, DIB_RGB_COLORS), nullptr);

    struct Case {
        const char* what;
        // Captureless lambdas convert to this plain function pointer, so the table needs no
        // std::function.
        void (*spoil)(BITMAPINFOHEADER&);
    };
    const Case cases[] = {
        {"core header", [](BITMAPINFOHEADER& h) { h.biSize = 12; }},
        {"unknown header size", [](BITMAPINFOHEADER& h) { h.biSize = 4000; }},
        {"two planes", [](BITMAPINFOHEADER& h) { h.biPlanes = 2; }},
        {"3 bits", [](BITMAPINFOHEADER& h) { h.biBitCount = 3; }},
        {"no width", [](BITMAPINFOHEADER& h) { h.biWidth = 0; }},
        {"negative width", [](BITMAPINFOHEADER& h) { h.biWidth = -8; }},
        {"no height", [](BITMAPINFOHEADER& h) { h.biHeight = 0; }},
        {"lowest height", [](BITMAPINFOHEADER& h) { h.biHeight = INT32_MIN; }},
        {"run-length", [](BITMAPINFOHEADER& h) { h.biCompression = 1; }},
        {"masks on 1 bit", [](BITMAPINFOHEADER& h) { h.biCompression = BI_BITFIELDS; }},
        {"more colours than bits", [](BITMAPINFOHEADER& h) { h.biClrUsed = 3; }},
        // The header states the size of its rows: 2 rows of 4 bytes need 8.
        {"rows beyond the stated size", [](BITMAPINFOHEADER& h) { h.biSizeImage = 7; }},
        {"more rows than the stated size",
         [](BITMAPINFOHEADER& h) {
             // Three rows of 4 bytes need 12 bytes, more than the 8 stated.
             h.biSizeImage = 8;
             h.biHeight = 3;
         }},
        {"rows too many to size",
         [](BITMAPINFOHEADER& h) {
             // Rows of 2^31-1 pixels at 1 bit are 0x10000000 bytes each. Times 2^31-1 rows, that
             // is far beyond 32 bits.
             h.biWidth = 0x7FFFFFFF;
             h.biHeight = 0x7FFFFFFF;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BITMAPINFOHEADER h = good;
        c.spoil(h);
        std::vector<BYTE> v = packedDib(h, 2);
        // The error is cleared so the check shows that each refusal sets ERROR_INVALID_PARAMETER
        // itself.
        SetLastError(0);
        EXPECT_EQ(CreateDIBPatternBrushPt(v.data(), DIB_RGB_COLORS), nullptr);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    }
    // Stated sizes that hold the rows, top-down rows and masks are fine.
    BITMAPINFOHEADER h = good;
    h.biSizeImage = 8;
    // A negative height means top-down rows. Two rows of 4 bytes fit the 8 stated.
    h.biHeight = -2;
    std::vector<BYTE> v = packedDib(h, 2);
    EXPECT_NE(CreateDIBPatternBrushPt(v.data(), DIB_RGB_COLORS), nullptr);
    h = header(2, 2, 16);
    // A 16-bit header with BI_BITFIELDS reads three masks from where the colour table would be, so
    // three entries are laid out.
    h.biCompression = BI_BITFIELDS;
    v = packedDib(h, 3);
    EXPECT_NE(CreateDIBPatternBrushPt(v.data(), DIB_RGB_COLORS), nullptr);
}

TEST(GdiObjects, PalettesSelectAndRealiseNothingOnTheseDevices) {
    Dc dc;
    LOGPALETTE lp{0x300, 1, {{255, 0, 0, 0}}};
    HPALETTE pal = CreatePalette(&lp);
    ASSERT_NE(pal, nullptr);
    // SelectPalette answers the palette it replaced, the stock default.
    EXPECT_EQ(SelectPalette(dc, pal, FALSE), GetStockObject(DEFAULT_PALETTE));
    // RealizePalette maps no entries on this DC.
    EXPECT_EQ(RealizePalette(dc), 0u);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PAL), pal);
    EXPECT_EQ(SelectObject(dc, pal), nullptr); // palettes have SelectPalette
    // Version 0x200, zero entries and a null pointer are each refused.
    LOGPALETTE old{0x200, 1, {{0, 0, 0, 0}}}, none{0x300, 0, {{0, 0, 0, 0}}};
    EXPECT_EQ(CreatePalette(&old), nullptr);
    EXPECT_EQ(CreatePalette(&none), nullptr);
    EXPECT_EQ(CreatePalette(nullptr), nullptr);
}

TEST(GdiRegions, EachKindHoldsThePixelsItShould) {
    // The corners are normalised, so the one rectangle reads back as 10,20 to 30,40.
    HRGN rect = CreateRectRgn(30, 40, 10, 20); // corners in any order
    EXPECT_EQ(rects(rect), (std::vector<RECT>{{10, 20, 30, 40}}));
    RECT box;
    EXPECT_EQ(GetRgnBox(rect, &box), SIMPLEREGION);
    // A zero-width rectangle gives an empty region.
    HRGN flat = CreateRectRgn(5, 5, 5, 50);
    EXPECT_EQ(GetRgnBox(flat, &box), NULLREGION);

    // A polygon's pixels: centres inside, the left and top edges included.
    const POINT square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    HRGN sq = CreatePolygonRgn(square, 4, ALTERNATE);
    // The square's right and bottom edges are excluded, so the region is exactly 0,0 to 10,10.
    EXPECT_EQ(rects(sq), (std::vector<RECT>{{0, 0, 10, 10}}));
    const POINT tri[] = {{0, 0}, {4, 0}, {0, 4}};
    HRGN t = CreatePolygonRgn(tri, 3, ALTERNATE);
    // The triangle comes back as one band per row, each one pixel shorter than the row above, over
    // the 4 rows of its legs.
    EXPECT_EQ(rects(t),
              (std::vector<RECT>{{0, 0, 4, 1}, {0, 1, 3, 2}, {0, 2, 2, 3}, {0, 3, 1, 4}}));
    // A square gone round twice: empty under ALTERNATE, whole under WINDING.
    const POINT twice[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // Going round the square twice gives every inside pixel a winding number of 2. That is even,
    // so ALTERNATE fills nothing, but it is non-zero, so WINDING fills the square.
    HRGN alt = CreatePolygonRgn(twice, 8, ALTERNATE), wind = CreatePolygonRgn(twice, 8, WINDING);
    EXPECT_EQ(GetRgnBox(alt, &box), NULLREGION);
    EXPECT_EQ(rects(wind), (std::vector<RECT>{{0, 0, 10, 10}}));
    // One point, fill mode 3 and a null point array are each refused.
    EXPECT_EQ(CreatePolygonRgn(square, 1, ALTERNATE), nullptr);
    EXPECT_EQ(CreatePolygonRgn(square, 4, 3), nullptr);
    EXPECT_EQ(CreatePolygonRgn(nullptr, 4, ALTERNATE), nullptr);

    // An ellipse inside its rectangle, symmetric, its widest rows full.
    HRGN e = CreateEllipticRgn(0, 0, 20, 10);
    EXPECT_EQ(GetRgnBox(e, &box), COMPLEXREGION);
    EXPECT_EQ(box, (RECT{0, 0, 20, 10}));
    std::vector<RECT> er = rects(e);
    ASSERT_FALSE(er.empty());
    for (const RECT& r : er) {
        // Each band is mirrored about x = 10, so its left edge equals 20 minus its right edge.
        EXPECT_EQ(r.left, 20 - r.right) << r;
        EXPECT_LT(r.left, 10);
    }
    EXPECT_EQ(er.front().top, 0);
    EXPECT_EQ(er.back().bottom, 10);
    // A zero-width bounding rectangle gives an empty ellipse.
    HRGN thin = CreateEllipticRgn(0, 0, 0, 10);
    EXPECT_EQ(GetRgnBox(thin, &box), NULLREGION);

    for (HRGN r : {rect, flat, sq, t, alt, wind, e, thin})
        DeleteObject(r);
}

TEST(GdiRegions, CombineGivesTheBandsOfEachMode) {
    // `a` and `b` overlap in 10,10 to 20,20. `d` is an empty destination that each case
    // overwrites.
    HRGN a = CreateRectRgn(0, 0, 20, 20), b = CreateRectRgn(10, 10, 30, 30);
    HRGN d = CreateRectRgn(0, 0, 0, 0);
    struct Case {
        int mode;
        int complexity;
        std::vector<RECT> rects;
    };
    const Case cases[] = {
        {RGN_AND, SIMPLEREGION, {{10, 10, 20, 20}}},
        {RGN_OR, COMPLEXREGION, {{0, 0, 20, 10}, {0, 10, 30, 20}, {10, 20, 30, 30}}},
        {RGN_XOR,
         COMPLEXREGION,
         {{0, 0, 20, 10}, {0, 10, 10, 20}, {20, 10, 30, 20}, {10, 20, 30, 30}}},
        {RGN_DIFF, COMPLEXREGION, {{0, 0, 20, 10}, {0, 10, 10, 20}}},
        {RGN_COPY, SIMPLEREGION, {{0, 0, 20, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // CombineRgn answers the complexity of the result it wrote into `d`.
        EXPECT_EQ(CombineRgn(d, a, b, c.mode), c.complexity);
        EXPECT_EQ(rects(d), c.rects);
    }
    // Mode 6 is refused. RGN_AND needs a second region, but RGN_COPY ignores it.
    EXPECT_EQ(CombineRgn(d, a, b, 6), RGN_ERROR);
    EXPECT_EQ(CombineRgn(d, a, nullptr, RGN_AND), RGN_ERROR);
    EXPECT_EQ(CombineRgn(d, a, nullptr, RGN_COPY), SIMPLEREGION);
    // Regions that touch join into one rectangle again.
    HRGN below = CreateRectRgn(0, 20, 20, 40);
    // `below` shares a's bottom edge, so their union merges into the single rectangle 0,0 to
    // 20,40.
    EXPECT_EQ(CombineRgn(d, a, below, RGN_OR), SIMPLEREGION);
    EXPECT_EQ(rects(d), (std::vector<RECT>{{0, 0, 20, 40}}));

    // GetRegionData answers the size it needs and refuses a smaller buffer.
    DWORD need = GetRegionData(d, 0, nullptr);
    EXPECT_EQ(need, sizeof(RGNDATAHEADER) + sizeof(RECT));
    std::vector<BYTE> buf(need);
    // One byte short of the needed size and the call answers 0.
    EXPECT_EQ(GetRegionData(d, need - 1, (RGNDATA*)buf.data()), 0u);
    EXPECT_EQ(GetRegionData(d, need, (RGNDATA*)buf.data()), need);
    for (HRGN r : {a, b, d, below})
        DeleteObject(r);
}

namespace {

struct Clip {
    int complexity; // -1: nothing to draw
    RECTL bounds;
};
// Standin_GdiClipObject can succeed yet leave the pointer null when nothing is drawable. Otherwise
// the fields are copied before Standin_ClipDelete frees the CLIPOBJ.
Clip clipOf(HDC dc) {
    CLIPOBJ* co = nullptr;
    EXPECT_TRUE(Standin_GdiClipObject(dc, &co));
    if (!co) return {-1, {}};
    Clip c{co->iDComplexity, co->rclBounds};
    Standin_ClipDelete(co);
    return c;
}

} // namespace

TEST(GdiClip, RegionsBecomeTheClipComplexityWindowsGives) {
    const POINT tri[] = {{100, 100}, {300, 100}, {100, 300}};
    struct Case {
        const char* what;
        // The factory takes the triangle as an argument, so the polygon case needs no capture and
        // stays a plain function pointer.
        HRGN (*make)(const POINT*);
        Clip expected;
    };
    // Bounds are cut to the 1000 by 800 page. A rectangle covering the whole page becomes
    // DC_TRIVIAL, and 900..1100 by -50..50 becomes 900..1000 by 0..50.
    const Case cases[] = {
        {"none", [](const POINT*) { return HRGN(nullptr); }, {DC_TRIVIAL, {0, 0, 1000, 800}}},
        {"rectangle",
         [](const POINT*) { return CreateRectRgn(10, 20, 110, 220); },
         {DC_RECT, {10, 20, 110, 220}}},
        {"rectangle over the page",
         [](const POINT*) { return CreateRectRgn(-5, -5, 2000, 2000); },
         {DC_TRIVIAL, {0, 0, 1000, 800}}},
        {"rectangle over an edge",
         [](const POINT*) { return CreateRectRgn(900, -50, 1100, 50); },
         {DC_RECT, {900, 0, 1000, 50}}},
        {"rectangle off the page",
         [](const POINT*) { return CreateRectRgn(1100, 100, 1200, 200); },
         {-1, {}}},
        {"empty", [](const POINT*) { return CreateRectRgn(0, 0, 0, 0); }, {-1, {}}},
        {"ellipse",
         [](const POINT*) { return CreateEllipticRgn(0, 0, 400, 200); },
         {DC_COMPLEX, {0, 0, 400, 200}}},
        {"polygon",
         [](const POINT* p) { return CreatePolygonRgn(p, 3, ALTERNATE); },
         {DC_COMPLEX, {100, 100, 300, 300}}},
        {"two rectangles",
         [](const POINT*) {
             HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(20, 0, 30, 10);
             CombineRgn(a, a, b, RGN_OR);
             DeleteObject(b);
             return a;
         },
         {DC_COMPLEX, {0, 0, 30, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dc dc;
        HRGN r = c.make(tri);
        // SelectClipRgn is given null in the "none" case, which selects no clip.
        int answer = SelectClipRgn(dc, r);
        Clip got = clipOf(dc);
        EXPECT_EQ(got.complexity, c.expected.complexity);
        if (c.expected.complexity >= 0) {
            EXPECT_EQ(got.bounds.left, c.expected.bounds.left);
            EXPECT_EQ(got.bounds.top, c.expected.bounds.top);
            EXPECT_EQ(got.bounds.right, c.expected.bounds.right);
            EXPECT_EQ(got.bounds.bottom, c.expected.bounds.bottom);
        }
        // SelectClipRgn answers the complexity within the page.
        const int expected = c.expected.complexity == -1           ? NULLREGION
                             : c.expected.complexity == DC_COMPLEX ? COMPLEXREGION
                                                                   : SIMPLEREGION;
        EXPECT_EQ(answer, expected);
        // The DC took a copy: the region may go.
        if (r) {
            EXPECT_TRUE(DeleteObject(r));
        }
        // Reading the clip again after the delete shows the DC still holds its own copy.
        EXPECT_EQ(clipOf(dc).complexity, c.expected.complexity);
    }
}

TEST(GdiClip, ClipRectanglesPathsAndModesCombine) {
    Dc dc;
    // IntersectClipRect takes logical units.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 1, 1, nullptr);
    SetViewportExtEx(dc, 2, 2, nullptr);
    // With a viewport extent twice the window extent, logical 10..60 by 10..40 becomes device
    // 20..120 by 20..80.
    EXPECT_EQ(IntersectClipRect(dc, 10, 10, 60, 40), SIMPLEREGION);
    Clip c = clipOf(dc);
    EXPECT_EQ(c.complexity, DC_RECT);
    EXPECT_EQ(c.bounds.left, 20);
    EXPECT_EQ(c.bounds.right, 120);
    EXPECT_EQ(c.bounds.bottom, 80);
    RECT box;
    // GetClipBox answers in logical units again.
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box, (RECT{10, 10, 60, 40}));
    // A rectangle disjoint from the clip leaves nothing drawable.
    EXPECT_EQ(IntersectClipRect(dc, 100, 100, 200, 200), NULLREGION);
    EXPECT_EQ(clipOf(dc).complexity, -1);

    // Without a clip the modes combine with the whole page.
    EXPECT_EQ(SelectClipRgn(dc, nullptr), SIMPLEREGION);
    HRGN r = CreateRectRgn(100, 100, 200, 200);
    // The whole page minus a square inside it is complex.
    EXPECT_EQ(ExtSelectClipRgn(dc, r, RGN_DIFF), COMPLEXREGION);
    EXPECT_EQ(clipOf(dc).complexity, DC_COMPLEX);
    EXPECT_EQ(ExtSelectClipRgn(dc, nullptr, RGN_AND), RGN_ERROR);
    EXPECT_EQ(ExtSelectClipRgn(dc, r, 7), RGN_ERROR);
    EXPECT_EQ(SelectClipRgn(dc, nullptr), SIMPLEREGION);
    // With no clip, GetClipRgn answers 0. After an AND with the whole page, the clip is the square
    // and the answer is 1.
    EXPECT_EQ(GetClipRgn(dc, r), 0);
    EXPECT_EQ(ExtSelectClipRgn(dc, r, RGN_AND), SIMPLEREGION);
    EXPECT_EQ(GetClipRgn(dc, r), 1);

    // A clip path: only a closed one, used up by the call.
    SetMapMode(dc, MM_TEXT);
    SelectClipRgn(dc, nullptr);
    SetLastError(0);
    // Without any path, the call fails with ERROR_CAN_NOT_COMPLETE.
    EXPECT_FALSE(SelectClipPath(dc, RGN_COPY));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_CAN_NOT_COMPLETE);
    const POINT square[] = {{50, 50}, {150, 50}, {150, 150}, {50, 150}};
    const POINT tri[] = {{0, 0}, {40, 0}, {0, 40}};
    ASSERT_TRUE(BeginPath(dc));
    EXPECT_TRUE(Standin_GdiPathAddPolygon(dc, square, 4));
    EXPECT_FALSE(SelectClipPath(dc, RGN_COPY)); // still open
    ASSERT_TRUE(EndPath(dc));
    // Once the path is ended, Standin_GdiPathAddPolygon refuses to add to it.
    EXPECT_FALSE(Standin_GdiPathAddPolygon(dc, tri, 3)); // closed
    // The square path becomes a DC_RECT clip from 50 to 150.
    EXPECT_TRUE(SelectClipPath(dc, RGN_COPY));
    c = clipOf(dc);
    EXPECT_EQ(c.complexity, DC_RECT);
    EXPECT_EQ(c.bounds.left, 50);
    EXPECT_EQ(c.bounds.bottom, 150);
    EXPECT_FALSE(SelectClipPath(dc, RGN_OR)); // used up
    ASSERT_TRUE(BeginPath(dc));
    Standin_GdiPathAddPolygon(dc, tri, 3);
    EndPath(dc);
    // ORing the triangle with the square clip gives a complex clip whose bounds span 0 to 150.
    EXPECT_TRUE(SelectClipPath(dc, RGN_OR));
    c = clipOf(dc);
    EXPECT_EQ(c.complexity, DC_COMPLEX);
    EXPECT_EQ(c.bounds.left, 0);
    EXPECT_EQ(c.bounds.right, 150);
    // No path is open after SelectClipPath, so EndPath fails.
    EXPECT_FALSE(EndPath(dc));
    DeleteObject(r);
}

TEST(GdiRecording, ShortDrawingIsRecordedExactly) {
    Dc dc;
    HPEN pen = CreatePen(PS_SOLID, 4, RGB(255, 0, 0));
    EXPECT_EQ(SaveDC(dc), 1);
    SetMapMode(dc, MM_ANISOTROPIC);
    SetViewportExtEx(dc, 2, 2, nullptr);
    SelectObject(dc, pen);
    SetROP2(dc, R2_MASKPEN);
    SetBkMode(dc, TRANSPARENT);
    IntersectClipRect(dc, 0, 0, 100, 50);
    POINT p{10, 10};
    // With viewport extent 2 over the default window extent, logical 10 becomes device 20, which
    // is checked at the end.
    LPtoDP(dc, &p, 1);
    // 99 is not a mix, so this call is refused, records 0 and changes nothing.
    SetROP2(dc, 99);
    RestoreDC(dc, -1);
    GetROP2(dc);

    // Uses the two-call form: a null buffer answers the record count, then the second call fills
    // that many records.
    std::vector<STANDIN_GDI_RECORD> r(Standin_GdiRecords(dc, nullptr, 0));
    Standin_GdiRecords(dc, r.data(), (ULONG)r.size());
    ASSERT_EQ(r.size(), 11u);
    auto line = [](const STANDIN_GDI_RECORD& x) {
        return std::string(x.call) + "(" + x.args + ") = " + std::to_string(x.result);
    };
    char penText[32];
    // The recorder prints object arguments as hex pointers, so the pen handle is formatted the
    // same way for the expected text.
    std::snprintf(penText, sizeof penText, "0x%llx", (unsigned long long)(uintptr_t)pen);
    const std::vector<std::string> expected = {
        "SaveDC() = 1",
        "SetMapMode(8) = 1",
        "SetViewportExtEx(2, 2) = 1",
        "SelectObject(" + std::string(penText) +
            ") = " + std::to_string((INT_PTR)GetStockObject(BLACK_PEN)),
        "SetROP2(9) = 13",
        "SetBkMode(1) = 2",
        "IntersectClipRect(0, 0, 100, 50) = 2",
        "LPtoDP({10,10}, 1) = 1",
        "SetROP2(99) = 0",
        "RestoreDC(-1) = 1",
        "GetROP2() = 13",
    };
    for (size_t i = 0; i < r.size(); ++i)
        EXPECT_EQ(line(r[i]), expected[i]);
    // The state each call found.
    EXPECT_EQ(r[0].state.saved, 0);
    EXPECT_EQ(r[1].state.mapMode, MM_TEXT);
    EXPECT_EQ(r[1].state.saved, 1);
    EXPECT_EQ(r[3].state.pen, GetStockObject(BLACK_PEN));
    EXPECT_EQ(r[3].state.viewportExt.cx, 2);
    EXPECT_EQ(r[4].state.pen, pen);
    EXPECT_EQ(r[6].state.clip, 0);
    const STANDIN_GDI_STATE& atRestore = r[9].state;
    EXPECT_EQ(atRestore.mapMode, MM_ANISOTROPIC);
    EXPECT_EQ(atRestore.rop2, R2_MASKPEN);
    EXPECT_EQ(atRestore.bkMode, TRANSPARENT);
    EXPECT_EQ(atRestore.clip, SIMPLEREGION);
    // In the state recorded at RestoreDC, the clip box is in device units: the logical 100 by 50
    // clip at scale 2 gives 200 by 100.
    EXPECT_EQ(atRestore.clipBox, (RECT{0, 0, 200, 100}));
    EXPECT_EQ(atRestore.pen, pen);
    EXPECT_EQ(atRestore.polyFillMode, ALTERNATE);
    EXPECT_EQ(atRestore.textColor, RGB(0, 0, 0));
    // After the restore, GetROP2 finds the saved state again: the black pen and no clip.
    EXPECT_EQ(r[10].state.pen, GetStockObject(BLACK_PEN));
    EXPECT_EQ(r[10].state.clip, 0);
    EXPECT_EQ(p.x, 20);

    Standin_GdiClearRecords(dc);
    EXPECT_EQ(Standin_GdiRecords(dc, nullptr, 0), 0u);
    // With recording off, later calls such as this GetROP2 add no records.
    Standin_GdiSetRecording(dc, FALSE);
    GetROP2(dc);
    EXPECT_EQ(Standin_GdiRecords(dc, nullptr, 0), 0u);
    DeleteObject(pen);
}

TEST(GdiRecording, RecordingDcKeepsTrackOfItsDocument) {
    Dc dc;
    // The device caps echo the numbers the DC was created with: 1000 by 800 pixels at 600 dpi,
    // with no offset and printer technology.
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1000);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 800);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 600);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 1000);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), 0);
    EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
    // StartPage fails before a document is started, and succeeds once StartDocW has answered a
    // positive job.
    EXPECT_EQ(StartPage(dc), SP_ERROR);
    DOCINFOW di{sizeof di, u"x", nullptr, nullptr, 0};
    EXPECT_GT(StartDocW(dc, &di), 0);
    EXPECT_EQ(StartPage(dc), 1);
    EXPECT_EQ(ExtEscape(dc, 0x6001, 0, nullptr, 0, nullptr), 0);
    EXPECT_EQ(EndPage(dc), 1);
    EXPECT_EQ(EndDoc(dc), 1);
    // A zero-width page is refused.
    EXPECT_EQ(Standin_GdiCreateRecordingDC(0, 10, 72, 72), nullptr);
}
