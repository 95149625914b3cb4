// Watermarks drawn at print time, on the GDI stand-in's recording DC: the
// trigonometry and geometry against figures worked out independently from
// the drawing rules, the font of a record, the calls that draw a page's
// watermark (text filled as its outline, frames, corners, colours, raster
// operations), the escape bracket of the page, the preview and the width
// check.
#include "test_support.h"
#include "watermark/ui_watermark.h"
#include "wm_record.h"

#include "standin/gdi32.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

inline bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

namespace {

constexpr double kRadian = 0.017453292519943295;

// A 8 x 11 inch page at 600 dpi.
struct RecDc {
    HDC dc;
    RecDc(LONG w = 4800, LONG h = 6600, LONG dpiX = 600, LONG dpiY = 600)
        : dc(Standin_GdiCreateRecordingDC(w, h, dpiX, dpiY)) {}
    ~RecDc() { DeleteDC(dc); }
    operator HDC() const { return dc; }
    std::vector<STANDIN_GDI_RECORD> records() const {
        std::vector<STANDIN_GDI_RECORD> r(Standin_GdiRecords(dc, nullptr, 0));
        Standin_GdiRecords(dc, r.data(), (ULONG)r.size());
        return r;
    }
    // The records of one call.
    std::vector<STANDIN_GDI_RECORD> of(const char* call) const {
        std::vector<STANDIN_GDI_RECORD> out;
        for (const STANDIN_GDI_RECORD& r : records())
            if (std::string(r.call) == call) out.push_back(r);
        return out;
    }
    std::vector<std::string> args(const char* call) const {
        std::vector<std::string> out;
        for (const STANDIN_GDI_RECORD& r : of(call))
            out.push_back(r.args);
        return out;
    }
};

std::string pointArgs(LONG x, LONG y, int count) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%ld %ld %d", (long)x, (long)y, count);
    return buf;
}

// The unrotated size of the record's text on the DC, measured as the drawing
// measures it.
SIZE textSize(HDC dc, const WMInfoFile& wm) {
    LOGFONTW lf{};
    EXPECT_TRUE(uiWMGetLogFont(&wm, GetDeviceCaps(dc, LOGPIXELSY), &lf));
    lf.lfEscapement = 0;
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    RECT r{};
    DrawTextW(dc, wm.text, -1, &r, DT_CALCRECT | DT_NOCLIP);
    SelectObject(dc, old);
    DeleteObject(font);
    return {r.right - r.left, r.bottom - r.top};
}

bool haveDejaVu() {
    LOGFONTW lf{};
    WMInfoFile wm = qt::WmRecord().as<WMInfoFile>();
    return uiWMGetLogFont(&wm, 600, &lf);
}
#define REQUIRE_DEJAVU()                                                                           \
    do {                                                                                           \
        if (!haveDejaVu()) GTEST_SKIP() << "DejaVu Sans is not installed";                         \
    } while (0)

TEST(WatermarkTrig, SineAndCosineComeOutBitForBit) {
    // Figures of the same routines worked out apart from this code; the last
    // bits differ from the C library's, which is what positions depend on.
    struct Case {
        int degrees;
        double sine, cosine;
    } cases[] = {
        {0, 0.0, 1.0},
        {30, 0.4999999999999999, 0.8660254037844387},
        {45, 0.7071067811865475, 0.7071067811865475},
        {90, 1.0, 0.0},
        {180, 1.2246402351402674e-16, -1.0},
        {330, -0.5000000000000004, 0.8660254037844383},
        {-400, -0.6427876096865393, 0.766044443118978},
        {-40, -0.6427876096865393, 0.7660444431189781},
        {270, -1.0, -1.2246402351402674e-16},
    };
    for (const Case& c : cases) {
        double a = c.degrees * kRadian;
        EXPECT_EQ(lsin(a), c.sine) << c.degrees;
        EXPECT_EQ(lcos(a), c.cosine) << c.degrees;
        EXPECT_NEAR(lsin(a), std::sin(a), 1e-15) << c.degrees;
        EXPECT_NEAR(lcos(a), std::cos(a), 1e-15) << c.degrees;
    }
    int n = 7;
    // 100 degrees is a quarter turn and the tangent of 10.
    EXPECT_NEAR(ur_tan(100 * kRadian, &n), std::tan(10 * kRadian), 1e-15);
    EXPECT_EQ(n, 1);
    ur_tan(-2.0, &n);
    EXPECT_EQ(n, -1);
}

TEST(WatermarkGeometry, ReferencePointsFrameCornersAndBoundsOfATableOfRecords) {
    RecDc dc;
    // Text 1700 wide; centre, height, angle, frame, size, style; then the
    // figures worked out from the drawing rules.
    struct Case {
        POINT centre;
        int h, angle;
        WORD frame, size, style;
        POINT text;
        SIZE box;
        int pen;
        POINT corners[4];
    } cases[] = {
        {{1000, 800},
         300,
         0,
         0,
         720,
         0,
         {1000, 650},
         {1700, 300},
         36,
         {{-38, 998}, {2038, 998}, {2038, 602}, {-38, 602}}},
        // 150 x 0.4999999999999999 truncates to 74.
        {{1000, 800},
         300,
         30,
         2,
         720,
         2,
         {926, 671},
         {2061, 1446},
         42,
         {{199, 1494}, {2002, 454}, {1801, 106}, {-2, 1146}}},
        {{1000, 800},
         301,
         45,
         1,
         720,
         0,
         {894, 694},
         {1834, 1834},
         36,
         {{407, 1673}, {1873, 207}, {1593, -74}, {126, 1393}}},
        {{2400, 3000},
         517,
         90,
         2,
         1440,
         3,
         {2142, 3000},
         {788, 2208},
         84,
         {{2752, 4062}, {2752, 1938}, {2048, 1938}, {2048, 4062}}},
        {{1000, 800},
         300,
         -400,
         2,
         720,
         0,
         {1096, 686},
         {1895, 1688},
         36,
         {{78, 285}, {1667, 1618}, {1922, 1315}, {333, -18}}},
        {{1000, 800},
         300,
         450,
         0,
         720,
         0,
         {850, 800},
         {300, 1700},
         36,
         {{1197, 1838}, {1198, -238}, {803, -238}, {802, 1838}}},
        {{1000, 800},
         300,
         135,
         2,
         960,
         1,
         {894, 906},
         {1832, 1832},
         48,
         {{1882, 1393}, {407, -82}, {118, 207}, {1593, 1682}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        WMInfoFile wm = qt::WmRecord()
                            .angle((SHORT)c.angle)
                            .frame(c.frame)
                            .size(c.size)
                            .style(c.style)
                            .as<WMInfoFile>();
        POINT text{};
        CalcTextPos(&text, c.centre, c.h, c.angle);
        EXPECT_EQ(text.x, c.text.x);
        EXPECT_EQ(text.y, c.text.y);
        EXPECT_EQ(WMGetPenWidth(dc, &wm), c.pen);
        SIZE box{};
        CalcBoundsRectSize(dc, &wm, 1700, c.h, &box);
        EXPECT_EQ(box.cx, c.box.cx);
        EXPECT_EQ(box.cy, c.box.cy);
        RECT bounds{};
        CalcBoundsRect(dc, &wm, c.centre, 1700, c.h, &bounds);
        EXPECT_EQ(bounds, (RECT{c.centre.x - c.box.cx / 2, c.centre.y - c.box.cy / 2,
                                c.centre.x - c.box.cx / 2 + c.box.cx,
                                c.centre.y - c.box.cy / 2 + c.box.cy}));
        POINT corners[4];
        uiWMFrameCorners(dc, &wm, c.centre, 1700, c.h, corners);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(corners[i].x, c.corners[i].x) << i;
            EXPECT_EQ(corners[i].y, c.corners[i].y) << i;
        }
    }
}

TEST(WatermarkFont, TheRecordsFaceStyleAngleAndHeight) {
    REQUIRE_DEJAVU();
    struct Case {
        WORD style;
        SHORT angle;
        LONG weight;
        BYTE italic;
        LONG escapement;
    } cases[] = {
        {0, 0, 400, 0, 0},      {1, 30, 400, 1, 300},    {2, 450, 700, 0, 900},
        {3, -30, 700, 1, 3300}, {0, -400, 400, 0, -400}, {0, 720, 400, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        WMInfoFile wm = qt::WmRecord().style(c.style).angle(c.angle).size(725).as<WMInfoFile>();
        LOGFONTW lf{};
        ASSERT_TRUE(uiWMGetLogFont(&wm, 300, &lf));
        EXPECT_EQ(qt::U8(lf.lfFaceName), "DejaVu Sans");
        // The plainest style of the family is the one taken, then styled.
        EXPECT_EQ(lf.lfWeight, c.weight);
        EXPECT_EQ(lf.lfItalic, c.italic);
        EXPECT_EQ(lf.lfEscapement, c.escapement);
        EXPECT_EQ(lf.lfHeight, -302); // 725 x 300 / 720 = 302.08
        EXPECT_EQ(lf.lfWidth, 0);
    }
    LOGFONTW lf{};
    WMInfoFile missing = qt::WmRecord().face(u"No Such Face").as<WMInfoFile>();
    EXPECT_FALSE(uiWMGetLogFont(&missing, 300, &lf));
    EXPECT_FALSE(uiWMGetLogFont(nullptr, 300, &lf));
    EXPECT_FALSE(uiWMGetLogFont(&missing, 300, nullptr));
    // A face name that fills its field is cut at 63 characters, not read on.
    WMInfoFile full = qt::WmRecord().face(std::u16string(64, u'D')).as<WMInfoFile>();
    EXPECT_FALSE(uiWMGetLogFont(&full, 300, &lf));
}

TEST(WatermarkDraw, TheTextIsFilledAsItsOutlineAroundTheOffsetCentre) {
    REQUIRE_DEJAVU();
    RecDc dc;
    // One inch right and one up: 600 pixels right, 599 up (the rounding of
    // a negative offset is not the rounding of a positive one).
    struct Case {
        LONG x, y, dx, dy;
    } cases[] = {{254, 254, 600, -599}, {-254, -254, -599, 600}, {0, 0, 0, 0}, {1, -1, 2, 2}};
    for (const Case& c : cases) {
        WMInfoFile wm = qt::WmRecord().offset(c.x, c.y).color(RGB(10, 20, 30)).as<WMInfoFile>();
        SIZE text = textSize(dc, wm);
        Standin_GdiClearRecords(dc);
        SIZE page{4800, 6600};
        RECT bounds{};
        DrawWaterMark(dc, &wm, &page, &bounds, WM_DRAW_COPYPEN);
        LONG cx = 2400 + c.dx, cy = 3300 + c.dy;
        EXPECT_EQ(dc.args("TextOutW"),
                  std::vector<std::string>{pointArgs(cx, cy - text.cy / 2, 5)});
        EXPECT_EQ(bounds, (RECT{cx - text.cx / 2, cy - text.cy / 2, cx - text.cx / 2 + text.cx,
                                cy - text.cy / 2 + text.cy}));
    }
    // The order of the page's calls and the state each found.
    std::vector<std::string> order;
    for (const STANDIN_GDI_RECORD& r : dc.records())
        for (const char* name :
             {"BeginPath", "TextOutW", "EndPath", "FillPath", "StrokePath", "Polygon", "Ellipse"})
            if (std::string(r.call) == name) order.push_back(name);
    EXPECT_EQ(order, (std::vector<std::string>{"BeginPath", "TextOutW", "EndPath", "FillPath"}));
    std::vector<STANDIN_GDI_RECORD> fill = dc.of("FillPath");
    ASSERT_EQ(fill.size(), 1u);
    EXPECT_EQ(fill[0].result, 1);
    EXPECT_EQ(fill[0].state.textColor, RGB(10, 20, 30));
    EXPECT_EQ(fill[0].state.polyFillMode, WINDING);
    EXPECT_EQ(fill[0].state.textAlign, (UINT)TA_CENTER);
    EXPECT_EQ(fill[0].state.rop2, R2_COPYPEN);
    EXPECT_NE(fill[0].state.brush, GetStockObject(WHITE_BRUSH));
    // Everything selected is given back: the fill mode and the DC's objects.
    EXPECT_EQ(GetPolyFillMode(dc), ALTERNATE);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
}

TEST(WatermarkDraw, RasterOperationByTransparencyAndMode) {
    REQUIRE_DEJAVU();
    struct Case {
        DWORD transparent;
        WMDrawMode mode;
        int rop2;
        COLORREF color;
    } cases[] = {
        {0, WM_DRAW_MASKPEN, R2_COPYPEN, RGB(200, 0, 100)},
        {1, WM_DRAW_MASKPEN, R2_MASKPEN, RGB(200, 0, 100)},
        {1, WM_DRAW_COPYPEN, R2_COPYPEN, RGB(200, 0, 100)},
        // The preview lightens a transparent watermark halfway to white.
        {1, WM_DRAW_PREVIEW, R2_MASKPEN, RGB(228, 128, 178)},
        {0, WM_DRAW_PREVIEW, R2_COPYPEN, RGB(200, 0, 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode * 10 + c.transparent);
        RecDc dc;
        WMInfoFile wm = qt::WmRecord()
                            .transparent(c.transparent)
                            .color(RGB(200, 0, 100))
                            .frame(WM_FRAME_SQUARE)
                            .as<WMInfoFile>();
        SIZE page{4800, 6600};
        DrawWaterMark(dc, &wm, &page, nullptr, c.mode);
        std::vector<STANDIN_GDI_RECORD> fill = dc.of("FillPath"), frame = dc.of("Polygon");
        ASSERT_EQ(fill.size(), 1u);
        ASSERT_EQ(frame.size(), 1u);
        EXPECT_EQ(fill[0].state.rop2, c.rop2);
        EXPECT_EQ(frame[0].state.rop2, c.rop2);
        EXPECT_EQ(fill[0].state.textColor, c.color);
        // The frame is stroked only: the null brush with a pen of its own.
        EXPECT_EQ(frame[0].state.brush, GetStockObject(NULL_BRUSH));
        EXPECT_NE(frame[0].state.pen, GetStockObject(BLACK_PEN));
        // Only the preview realises a palette, for the text and the frame.
        size_t palettes = dc.of("RealizePalette").size();
        EXPECT_EQ(palettes, c.mode == WM_DRAW_PREVIEW ? 2u : 0u);
        EXPECT_EQ(GetCurrentObject(dc, OBJ_PAL), GetStockObject(DEFAULT_PALETTE));
    }
}

TEST(WatermarkDraw, FramesAndFourCornersWithTheirTurnedBoxesAtThePageEdges) {
    REQUIRE_DEJAVU();
    RecDc dc;
    SIZE page{4800, 6600};
    WMInfoFile plain = qt::WmRecord().as<WMInfoFile>();
    SIZE text = textSize(dc, plain);

    // The circle, not turned: its diameter from the text's diagonal.
    WMInfoFile circle = qt::WmRecord().frame(WM_FRAME_CIRCLE).angle(30).as<WMInfoFile>();
    DrawWaterMark(dc, &circle, &page, nullptr, WM_DRAW_COPYPEN);
    int pen = WMGetPenWidth(dc, &circle);
    LONG d = (LONG)std::sqrt((double)text.cx * text.cx + (double)text.cy * text.cy) + 2 * pen;
    char want[96];
    std::snprintf(want, sizeof want, "%ld, %ld, %ld, %ld", (long)(2400 - d / 2),
                  (long)(3300 - d / 2), (long)(2400 - d / 2 + d), (long)(3300 - d / 2 + d));
    EXPECT_EQ(dc.args("Ellipse"), std::vector<std::string>{want});
    EXPECT_TRUE(dc.of("Polygon").empty());

    // Four copies in the corners; the offsets do not count.
    Standin_GdiClearRecords(dc);
    WMInfoFile corner = qt::WmRecord().corner(1).offset(999, 999).as<WMInfoFile>();
    RECT bounds{};
    DrawWaterMark(dc, &corner, &page, &bounds, WM_DRAW_COPYPEN);
    LONG w = text.cx, h = text.cy;
    const POINT centres[4] = {{w / 2, h / 2},
                              {w / 2 - w + 4800, h / 2},
                              {w / 2, h / 2 - h + 6600},
                              {w / 2 - w + 4800, h / 2 - h + 6600}};
    std::vector<std::string> expected;
    for (const POINT& c : centres)
        expected.push_back(pointArgs(c.x, c.y - h / 2, 5));
    EXPECT_EQ(dc.args("TextOutW"), expected);
    EXPECT_EQ(dc.of("FillPath").size(), 4u);
    // The bounds are one box around the page centre.
    EXPECT_EQ(bounds, (RECT{2400 - w / 2, 3300 - h / 2, 2400 - w / 2 + w, 3300 - h / 2 + h}));

    // Turned a quarter: each box stands upright against its two edges.
    Standin_GdiClearRecords(dc);
    WMInfoFile turned = qt::WmRecord().corner(1).angle(90).as<WMInfoFile>();
    DrawWaterMark(dc, &turned, &page, nullptr, WM_DRAW_COPYPEN);
    SIZE box{};
    CalcBoundsRectSize(dc, &turned, w, h, &box);
    EXPECT_EQ(box.cx, h);
    EXPECT_EQ(box.cy, w);
    std::vector<std::string> turnedAt = dc.args("TextOutW");
    ASSERT_EQ(turnedAt.size(), 4u);
    // Reference points lie half the height left of each centre.
    EXPECT_EQ(turnedAt[0], pointArgs(h / 2 - h / 2, w / 2, 5));
    EXPECT_EQ(turnedAt[3], pointArgs(h / 2 - h + 4800 - h / 2, w / 2 - w + 6600, 5));
}

TEST(WatermarkDraw, AFaceThatIsNotInstalledDrawsNothing) {
    RecDc dc;
    WMInfoFile wm = qt::WmRecord().face(u"No Such Face").frame(WM_FRAME_SQUARE).as<WMInfoFile>();
    SIZE page{4800, 6600};
    RECT bounds{1, 2, 3, 4};
    DrawWaterMark(dc, &wm, &page, &bounds, WM_DRAW_COPYPEN);
    for (const char* call : {"CreateFontIndirectW", "TextOutW", "FillPath", "Polygon"})
        EXPECT_TRUE(dc.of(call).empty()) << call;
    EXPECT_EQ(bounds, (RECT{1, 2, 3, 4}));
}

// The whole-DEVMODE copy as the renderer answers it.
std::vector<BYTE> devmodeWith(const qt::WmRecord& rec, DWORD extraField = 0) {
    std::vector<BYTE> dm(WM_DEVMODE_SIZE, 0);
    rec.writeTo(dm.data());
    cmn_PutLE32(&dm[WM_EXTRA_FIELD_OFFSET], extraField);
    return dm;
}

TEST(WatermarkPage, TheFirstPageRuleIsForTheValueOneOnly) {
    REQUIRE_DEJAVU();
    struct Case {
        DWORD flag, page;
        bool drawn;
    } cases[] = {{1, 0, true}, {1, 1, true}, {1, 2, false},         {1, 0x80000000u, false},
                 {0, 5, true}, {2, 5, true}, {0xFFFFFFFFu, 9, true}};
    for (const Case& c : cases) {
        RecDc dc;
        std::vector<BYTE> dm = devmodeWith(qt::WmRecord().firstPage(c.flag));
        uiWMPrintPage(dc, dm.data(), c.page);
        EXPECT_EQ(dc.of("FillPath").size(), c.drawn ? 1u : 0u) << c.flag << " " << c.page;
    }
    RecDc dc;
    std::vector<BYTE> empty = devmodeWith(qt::WmRecord().text(u""));
    uiWMPrintPage(dc, empty.data(), 1);
    EXPECT_TRUE(dc.records().empty());
}

TEST(WatermarkPage, DrawsOnTheWholePageInTheCustomColourByTheStampBit) {
    REQUIRE_DEJAVU();
    struct Case {
        DWORD color, extra;
        COLORREF drawn;
        int rop2;
    } cases[] = {
        {WM_CUSTOM_COLOR, 0, RGB(1, 2, 3), R2_COPYPEN},
        {RGB(9, 9, 9), 0, RGB(9, 9, 9), R2_COPYPEN},
        {WM_CUSTOM_COLOR, WM_EXTRA_TRANSPARENT_STAMP_ROP, RGB(1, 2, 3), R2_MASKPEN},
        {RGB(9, 9, 9), 0x7FFFFFFFu, RGB(9, 9, 9), R2_COPYPEN},
    };
    for (const Case& c : cases) {
        RecDc dc;
        // The application's drawing state is set aside for the watermark.
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowOrgEx(dc, 50, 50, nullptr);
        SetTextCharacterExtra(dc, 7);
        std::vector<BYTE> dm = devmodeWith(
            qt::WmRecord().color(c.color).customColor(RGB(1, 2, 3)).transparent(1), c.extra);
        uiWMPrintPage(dc, dm.data(), 3);
        std::vector<STANDIN_GDI_RECORD> fill = dc.of("FillPath");
        ASSERT_EQ(fill.size(), 1u);
        const STANDIN_GDI_STATE& s = fill[0].state;
        EXPECT_EQ(s.textColor, c.drawn);
        EXPECT_EQ(s.rop2, c.rop2);
        EXPECT_EQ(s.mapMode, MM_TEXT);
        EXPECT_EQ(s.windowOrg.x, 0);
        EXPECT_EQ(s.bkMode, TRANSPARENT);
        EXPECT_EQ(s.charExtra, 0);
        EXPECT_EQ(s.clipBox, (RECT{0, 0, 4800, 6600}));
        EXPECT_EQ(s.saved, 1);
        // And given back afterwards.
        EXPECT_EQ(GetMapMode(dc), MM_ANISOTROPIC);
        EXPECT_EQ(GetTextCharacterExtra(dc), 7);
        RECT clip{};
        EXPECT_EQ(GetClipBox(dc, &clip), SIMPLEREGION);
    }
}

TEST(WatermarkPage, TheRenderersWatermarkModeBracketsEveryEndOfPage) {
    RecDc dc;
    // The recording DC answers no escape: nothing to draw, the bracket stays.
    EXPECT_EQ(DrvDocumentEvent(nullptr, dc, DOCUMENTEVENT_ENDPAGE, 0, nullptr, 0, nullptr),
              DOCUMENTEVENT_SUCCESS);
    EXPECT_EQ(dc.args("ExtEscape"), (std::vector<std::string>{"24579, 4, 4", "24577, 0, 2072",
                                                              "24578, 0, 4", "24579, 4, 4"}));
    std::vector<STANDIN_GDI_RECORD> esc = dc.of("ExtEscape");
    EXPECT_EQ(dc.records().size(), esc.size());
    // Every other event is answered with success and draws nothing.
    Standin_GdiClearRecords(dc);
    for (INT event = DOCUMENTEVENT_CREATEDCPRE; event <= DOCUMENTEVENT_STARTDOCPOST; ++event) {
        if (event == DOCUMENTEVENT_ENDPAGE) continue;
        EXPECT_EQ(DrvDocumentEvent(nullptr, dc, event, 0, nullptr, 0, nullptr),
                  DOCUMENTEVENT_SUCCESS)
            << event;
    }
    EXPECT_EQ(DrvDocumentEvent(nullptr, dc, 99, 0, nullptr, 0, nullptr), DOCUMENTEVENT_SUCCESS);
    EXPECT_TRUE(dc.records().empty());
}

TEST(WatermarkPreview, MapsThePageOntoTheImageAndAnswersTheTextInPixels) {
    REQUIRE_DEJAVU();
    // A control at 96 dpi; an A4-like page of 4800 x 6600 pixels at 600 dpi
    // is 768 x 1056 at the screen's resolution.
    RecDc dc(400, 400, 96, 96);
    WMPaperInfo paper{4800, 6600, 600, 600};
    RECT image{10, 20, 110, 157};
    RECT bounds{};
    WMInfoFile wm = qt::WmRecord().as<WMInfoFile>();
    EXPECT_EQ(WMPreview(dc, &wm, &image, &bounds, &paper), 1);
    std::vector<STANDIN_GDI_RECORD> fill = dc.of("FillPath");
    ASSERT_EQ(fill.size(), 1u);
    const STANDIN_GDI_STATE& s = fill[0].state;
    EXPECT_EQ(s.mapMode, MM_ANISOTROPIC);
    EXPECT_EQ(s.windowExt.cx, 768);
    EXPECT_EQ(s.windowExt.cy, 1056);
    EXPECT_EQ(s.viewportOrg.x, 11);
    EXPECT_EQ(s.viewportExt.cx, 98);
    EXPECT_EQ(s.viewportExt.cy, 135);
    EXPECT_EQ(s.windowOrg.x, (768 / 98) / 2);
    EXPECT_EQ(s.windowOrg.y, (1056 / 135) / 2);
    EXPECT_EQ(s.clipBox, (RECT{11, 21, 109, 156}));
    EXPECT_EQ(dc.of("RealizePalette").size(), 1u);
    // The text's box, in the control's pixels, around the image's centre.
    EXPECT_LT(bounds.left, 60);
    EXPECT_GT(bounds.right, 60);
    EXPECT_GT(bounds.left, 11);
    EXPECT_LT(bounds.right, 109);
    EXPECT_EQ(GetMapMode(dc), MM_TEXT);

    // Nothing to draw: no text, no size, a control too small, a paper
    // without a resolution.
    struct Case {
        qt::WmRecord rec;
        RECT image;
        WMPaperInfo paper;
    } nothing[] = {
        {qt::WmRecord().text(u""), image, paper},
        {qt::WmRecord().size(0), image, paper},
        {qt::WmRecord(), RECT{10, 10, 12, 50}, paper},
        {qt::WmRecord(), RECT{10, 10, 50, 11}, paper},
        {qt::WmRecord(), image, WMPaperInfo{4800, 6600, 0, 600}},
        {qt::WmRecord(), image, WMPaperInfo{4800, 0, 600, 600}},
    };
    for (const Case& c : nothing) {
        RecDc quiet(400, 400, 96, 96);
        WMInfoFile r = c.rec.as<WMInfoFile>();
        EXPECT_EQ(WMPreview(quiet, &r, &c.image, &bounds, &c.paper), 1);
        EXPECT_TRUE(quiet.of("FillPath").empty());
        EXPECT_EQ(WMMeasureText(quiet, &r, &c.image, &c.paper), 0);
    }
}

TEST(WatermarkMeasure, TheTextsWidthOnPaperAndTheFiftyInchLimit) {
    REQUIRE_DEJAVU();
    RecDc dc(400, 400, 96, 96);
    WMPaperInfo paper{4800, 6600, 600, 600};
    RECT image{0, 0, 200, 275};
    WMInfoFile wm = qt::WmRecord().as<WMInfoFile>();
    LONG width = WMMeasureText(dc, &wm, &image, &paper);
    // 72-point "DRAFT" is a few inches wide: in 1/600 inch.
    EXPECT_GT(width, 1200);
    EXPECT_LT(width, 3000);
    // 64 wide letters at 360 points run past 50 inches.
    WMInfoFile wide = qt::WmRecord().text(std::u16string(64, u'W')).size(3600).as<WMInfoFile>();
    EXPECT_EQ(WMMeasureText(dc, &wide, &image, &paper), -1);
    // A text that fills its field is measured to its 64th character.
    WMInfoFile full = qt::WmRecord().text(std::u16string(65, u'i')).size(100).as<WMInfoFile>();
    WMInfoFile cut = qt::WmRecord().text(std::u16string(64, u'i')).size(100).as<WMInfoFile>();
    EXPECT_EQ(WMMeasureText(dc, &full, &image, &paper), WMMeasureText(dc, &cut, &image, &paper));
    WMInfoFile missing = qt::WmRecord().face(u"No Such Face").as<WMInfoFile>();
    EXPECT_EQ(MeasureText(dc, &missing, &paper), 0);
}

} // namespace
