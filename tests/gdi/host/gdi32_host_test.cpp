// The renderer under GDI: a printer DC made with CreateDCW on a printer of
// the default model in a fresh root reaches libqovagdi.so's enable and
// document calls in Windows' order, its capabilities are the driver's,
// escapes reach it, and lines, shapes and paths drawn with GDI's calls come
// out as the renderer's path, pen, brush and clip operators, read back with
// the dumper; and text printed through the DC reaches the renderer.
#include "printer_fixture.h"

#include "gdi/xlpdev.h"

#include "standin/gdi32.h"
#include "standin/winspool.h"
#include "standin/ddihost.h"
#include "standin/win32k_text.h"
#include "win/gdi32.h"
#include "win/kernel32.h"
#include "win/spooljob.h"
#include "win/winspool.h"

#include "xldump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// The printer name that SetUp registers and that every CreateDCW in this file opens.
const char16_t* kPrinter = u"Qova XL";

// One spooled page. The full parse is kept in `dump`, and a filtered list of operator names is
// kept in `ops`.
struct Drawn {
    xld::Dump dump;
    // Filled by page(). It holds only the operator names in page()'s `keep` set that fall between
    // a BeginPage and the next EndPage. Operators outside that set, such as SetROP and Text, must
    // be read from `dump`.
    std::vector<std::string> ops; // the drawing operators of the page
    // Scans the whole of dump.ops, not just `ops`, so it can also find operators that sit outside
    // the page. Returns null when the operator is absent.
    const xld::Op* first(const std::string& name) const {
        for (const xld::Op& op : dump.ops)
            if (op.name() == name) return &op;
        return nullptr;
    }
    // Also counts over the whole stream, so operators sent outside BeginPage/EndPage are included
    // in the total.
    size_t count(const std::string& name) const {
        size_t n = 0;
        for (const xld::Op& op : dump.ops)
            n += op.name() == name;
        return n;
    }
};

// Each test gets a fresh printer, created by qt::PrinterFixture, whose driver path points at the
// built renderer library. The fixture also holds its own load of that driver, so the test can read
// the DDI calls GDI made.
struct GdiOnRenderer : ::testing::Test {
    qt::PrinterFixture fx;
    std::u16string renderer = qt::W(qt::buildDir() + "/lib/libqovagdi.so");
    STANDIN_DDI_DRIVER* drv = nullptr;

    void SetUp() override {
        // The model's main data file becomes the printer's data file, so the renderer reads the
        // fixture's model.
        std::u16string data = qt::W(fx.model().mainName);
        STANDIN_PRINTER_SETUP s{};
        s.pPrinterName = kPrinter;
        s.pDriverName = u"Qova XL Driver";
        s.pDataFile = data.c_str();
        s.pDriverPath = renderer.c_str();
        s.pPortName = u"LPT1:";
        ASSERT_TRUE(Standin_AddPrinterEx(&s));
        // The test's own load shares the driver and its call log with GDI's.
        Standin_DdiHostRecordCalls(TRUE);
        drv = Standin_DdiHostLoadDriver(renderer.c_str(), 0, 0);
        ASSERT_NE(drv, nullptr);
        // Clears the calls made by the test's own load. After this, order() shows only what GDI
        // does through the DC.
        Standin_DdiHostClearCalls(drv);
    }
    void TearDown() override {
        // drv stays null if SetUp failed before the load, and then there is nothing to unload.
        if (drv) {
            EXPECT_TRUE(Standin_DdiHostUnloadDriver(drv));
        }
        Standin_DdiHostRecordCalls(FALSE);
    }
    // One page drawn by `draw`, its stream read back.
    Drawn page(const std::function<void(HDC)>& draw) {
        Drawn out;
        // Colour not judged: the page goes out as drawn.
        HDC probe = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
        EXPECT_NE(probe, nullptr);
        // On failure an empty Drawn is returned. EXPECT_NE has already recorded the error, so
        // callers see empty ops and their checks fail without crashing.
        if (!probe) return out;
        VrmDevmode dm = ((XLPDEV*)Standin_DdiHostPdev(Standin_GdiHostDC(probe)))->devmode;
        DeleteDC(probe);
        // Only colorMode is changed. The edited devmode is passed to the second CreateDCW, so the
        // page is printed with that setting.
        dm.colorMode = 1;
        HDC dc = CreateDCW(nullptr, kPrinter, nullptr, &dm.dm);
        EXPECT_NE(dc, nullptr);
        if (!dc) return out;
        DOCINFOW di{sizeof di, u"Draw", nullptr, nullptr, 0};
        int job = StartDocW(dc, &di);
        EXPECT_GT(job, 0);
        EXPECT_EQ(StartPage(dc), 1);
        draw(dc);
        EXPECT_EQ(EndPage(dc), 1);
        EXPECT_EQ(EndDoc(dc), 1);
        DeleteDC(dc);
        // This uses a two-call pattern. The first call, with a null buffer, only reports the
        // spooled job's size in `needed`, and the second call fills the sized buffer.
        DWORD needed = 0;
        Standin_GetJobData((DWORD)job, STANDIN_JOB_SPOOLED, nullptr, 0, &needed);
        std::vector<uint8_t> bytes(needed);
        EXPECT_TRUE(
            Standin_GetJobData((DWORD)job, STANDIN_JOB_SPOOLED, bytes.data(), needed, &needed));
        out.dump = xld::parse(bytes, xld::Mode::Raw);
        // Only the first parse error is shown. The empty string covers a failure that comes with
        // no message.
        EXPECT_TRUE(out.dump.ok()) << (out.dump.errors.empty() ? "" : out.dump.errors[0].message);
        // The path, shape, clip, fill and pen/brush operators that the tests look for. Everything
        // else is dropped from `ops`.
        static const std::set<std::string> keep = {
            "NewPath",       "SetCursor",    "LinePath",    "LineRelPath",      "BezierPath",
            "BezierRelPath", "CloseSubPath", "PaintPath",   "Rectangle",        "RectanglePath",
            "Ellipse",       "EllipsePath",  "SetFillMode", "SetClipRectangle", "SetClipReplace",
            "SetClipToPage", "SetLineDash",  "SetPenWidth", "SetBrushSource",   "SetPenSource"};
        bool inPage = false;
        for (const xld::Op& op : out.dump.ops) {
            // BeginPage and EndPage are tested before the membership check, so neither of them is
            // kept; only operators strictly inside a page are kept.
            if (op.name() == "BeginPage") inPage = true;
            if (op.name() == "EndPage") inPage = false;
            if (inPage && keep.count(op.name())) out.ops.push_back(op.name());
        }
        return out;
    }
    // Returns the DDI function index of each recorded call, in call order. The first call, with a
    // null buffer, returns the count used to size the vector.
    std::vector<ULONG> order() {
        std::vector<STANDIN_DDI_CALL> v(Standin_DdiHostCalls(drv, nullptr, 0));
        Standin_DdiHostCalls(drv, v.data(), (ULONG)v.size());
        std::vector<ULONG> out;
        for (auto& c : v)
            out.push_back(c.iFunc);
        return out;
    }
};

// A clip of two overlapping squares, the first from (at, at) to (500, 500).
void clipToTwoSquares(HDC dc, int at) {
    HRGN a = CreateRectRgn(at, at, 500, 500), b = CreateRectRgn(400, 400, 900, 900);
    CombineRgn(a, a, b, RGN_OR);
    SelectClipRgn(dc, a);
    DeleteObject(a);
    DeleteObject(b);
}

bool has(const std::vector<std::string>& ops, const std::string& name) {
    for (const std::string& s : ops)
        if (s == name) return true;
    return false;
}

} // namespace

// One empty page must produce exactly Windows' sequence of driver calls. That sequence runs
// enable, then the document and page calls, then disable in reverse order on DeleteDC. No other
// DDI call may appear between them.
TEST_F(GdiOnRenderer, DocumentReachesTheRendererInWindowsOrder) {
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOW di{sizeof di, u"Letter", nullptr, nullptr, 0};
    int job = StartDocW(dc, &di);
    ASSERT_GT(job, 0);
    ASSERT_EQ(StartPage(dc), 1);
    ASSERT_EQ(EndPage(dc), 1);
    ASSERT_EQ(EndDoc(dc), 1);
    ASSERT_TRUE(DeleteDC(dc));
    EXPECT_EQ(order(), (std::vector<ULONG>{INDEX_DrvEnablePDEV, INDEX_DrvCompletePDEV,
                                           INDEX_DrvEnableSurface, INDEX_DrvStartDoc,
                                           INDEX_DrvStartPage, INDEX_DrvSendPage, INDEX_DrvEndDoc,
                                           INDEX_DrvDisableSurface, INDEX_DrvDisablePDEV}));
    // The job must be marked printed, and it must have sent bytes to the port, even for an empty
    // page.
    STANDIN_JOB_RESULT r{};
    ASSERT_TRUE(Standin_GetJobResult((DWORD)job, &r));
    EXPECT_TRUE(r.Status & JOB_STATUS_PRINTED);
    EXPECT_GT(r.PortBytes, 0u);
}

TEST_F(GdiOnRenderer, CapabilitiesAreTheRenderersAndEscapesReachIt) {
    // This DC names the WINSPOOL driver, while the other tests pass null. Both forms must reach
    // the same renderer.
    HDC dc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    // The driver's GDIINFO as the host holds it. Each device cap below must match its field
    // exactly.
    const GDIINFO* gi = Standin_DdiHostGdiInfo(Standin_GdiHostDC(dc));
    ASSERT_NE(gi, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), (int)gi->ulHorzRes);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), (int)gi->ulVertRes);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), (int)gi->ulLogPixelsX);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), gi->szlPhysSize.cx);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), gi->szlPhysSize.cy);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), gi->ptlPhysOffset.x);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETY), gi->ptlPhysOffset.y);
    // The renderer gives its sizes in micrometres; GDI answers millimetres.
    ASSERT_LT((LONG)gi->ulHorzSize, 0);
    // Adds 500 before dividing, so the result rounds to the nearest millimetre. For example,
    // ulHorzSize -203200 gives (203200 + 500) / 1000 = 203.
    EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), (-(LONG)gi->ulHorzSize + 500) / 1000);
    EXPECT_EQ(GetDeviceCaps(dc, NUMCOLORS), -1); // 24 bits a pixel
    // The physical page must be wider than the printable area in HORZRES, which shows the driver
    // reports unprintable margins.
    EXPECT_GT(GetDeviceCaps(dc, PHYSICALWIDTH), GetDeviceCaps(dc, HORZRES));

    // An escape goes to the renderer's DrvEscape.
    Standin_DdiHostClearCalls(drv);
    char tech[8] = {};
    // The output buffer holds 8 bytes, and 5 is passed as its size. The result is not checked; the
    // test only checks where the call goes.
    ExtEscape(dc, 20, 0, nullptr, 5, tech);
    EXPECT_EQ(order(), (std::vector<ULONG>{INDEX_DrvEscape}));
    DeleteDC(dc);
}

// Each kind of call reaches the page as a path the renderer paints.
TEST_F(GdiOnRenderer, EachCallKindIsPaintedAsAPath) {
    // Each case names a GDI call, draws it once on its own page, and lists the operators that page
    // must contain.
    struct Case {
        const char* name;
        std::function<void(HDC)> draw;
        std::vector<std::string> need; // operators the page must hold
    };
    // `tri` and `curve` are captured by reference in the lambdas. This is safe because the lambdas
    // run within this test.
    const POINT tri[3] = {{100, 100}, {600, 150}, {300, 500}};
    const POINT curve[4] = {{100, 100}, {300, 0}, {500, 400}, {700, 100}};
    const std::vector<Case> cases = {
        {"LineTo",
         [](HDC dc) {
             MoveToEx(dc, 100, 100, nullptr);
             LineTo(dc, 800, 400);
         },
         {"SetCursor", "PaintPath"}},
        {"Polyline", [&](HDC dc) { Polyline(dc, tri, 3); }, {"SetCursor", "PaintPath"}},
        {"PolyBezier", [&](HDC dc) { PolyBezier(dc, curve, 4); }, {"PaintPath"}},
        {"Polygon", [&](HDC dc) { Polygon(dc, tri, 3); }, {"CloseSubPath", "PaintPath"}},
        {"Rectangle", [](HDC dc) { Rectangle(dc, 100, 100, 900, 500); }, {"Rectangle"}},
        {"RoundRect", [](HDC dc) { RoundRect(dc, 100, 100, 900, 500, 80, 60); }, {"PaintPath"}},
        {"Ellipse", [](HDC dc) { Ellipse(dc, 100, 100, 900, 500); }, {"Ellipse"}},
        {"Arc", [](HDC dc) { Arc(dc, 100, 100, 900, 500, 900, 300, 100, 300); }, {"PaintPath"}},
        {"Pie",
         [](HDC dc) { Pie(dc, 100, 100, 900, 500, 900, 300, 100, 300); },
         {"CloseSubPath", "PaintPath"}},
        {"Chord",
         [](HDC dc) { Chord(dc, 100, 100, 900, 500, 900, 300, 100, 300); },
         {"CloseSubPath", "PaintPath"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawn d = page(c.draw);
        for (const std::string& op : c.need)
            EXPECT_TRUE(has(d.ops, op)) << op;
        // Each call must be painted exactly once, either as a general path (PaintPath) or as one
        // of the native Rectangle or Ellipse operators.
        EXPECT_EQ(d.count("PaintPath") + d.count("Rectangle") + d.count("Ellipse"), 1u);
        // A box covers its left and top edges and leaves the right and bottom
        // ones out.
        for (const char* shape : {"Rectangle", "Ellipse"})
            if (const xld::Op* op = d.first(shape)) {
                // Reads attribute 0x42, the box of the shape. For example, Rectangle(100, 100,
                // 900, 500) must arrive as {100, 100, 899, 499}, with one unit cut from the right
                // and bottom.
                const xld::Attr* box = op->find(0x42);
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(box->value.v, (std::vector<double>{100, 100, 899, 499}));
            }
    }
}

// Paths filled in both modes, and stroked with a wide and a styled pen.
TEST_F(GdiOnRenderer, PathsAreFilledInTheirModeAndStrokedWithThePen) {
    // A five-point self-crossing star built as a path. The two fill modes differ on such a shape,
    // and Polygon closes it, so exactly one CloseSubPath is expected.
    auto star = [](HDC dc) {
        const POINT pts[5] = {{500, 100}, {800, 900}, {100, 400}, {900, 400}, {200, 900}};
        BeginPath(dc);
        Polygon(dc, pts, 5);
        EndPath(dc);
    };
    for (int mode : {ALTERNATE, WINDING}) {
        Drawn d = page([&](HDC dc) {
            SetPolyFillMode(dc, mode);
            star(dc);
            FillPath(dc);
        });
        // The stream's modes: 0 non-zero winding (the page's own), 1 even-odd.
        double want = mode == WINDING ? 0 : 1, got = 0;
        // If no SetFillMode is sent, `got` stays 0. WINDING therefore passes whether or not the
        // renderer sends that operator, while ALTERNATE needs an explicit 1.
        if (const xld::Op* fill = d.first("SetFillMode")) got = fill->find(0x46)->value.at(0);
        EXPECT_EQ(got, want) << mode;
        EXPECT_EQ(d.count("PaintPath"), 1u);
        EXPECT_EQ(d.count("CloseSubPath"), 1u);
    }

    Drawn wide = page([&](HDC dc) {
        LOGBRUSH lb{BS_SOLID, RGB(255, 0, 0), 0};
        // A geometric, flat-capped, dashed pen 24 units wide. Its width and dash style are checked
        // in the stream after StrokePath.
        HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT, 24, &lb, 0, nullptr);
        HGDIOBJ old = SelectObject(dc, pen);
        star(dc);
        StrokePath(dc);
        SelectObject(dc, old);
        DeleteObject(pen);
    });
    const xld::Op* width = wide.first("SetPenWidth");
    ASSERT_NE(width, nullptr);
    // The pen's width must arrive unchanged: 24 in, 24 out.
    EXPECT_EQ(width->find(0x4B)->value.at(0), 24);
    const xld::Op* dash = wide.first("SetLineDash");
    ASSERT_NE(dash, nullptr);
    const xld::Attr* style = dash->find(0x4A); // LineDashStyle
    ASSERT_NE(style, nullptr);
    // PS_DASH must arrive as a dash array of exactly two entries.
    EXPECT_EQ(style->value.v.size(), 2u);
}

// Hatched and pattern brushes go to the page as the renderer's patterns.
TEST_F(GdiOnRenderer, PatternedBrushesFillShapes) {
    // An 8×8 monochrome bitmap takes two bytes per row because its rows are word-aligned. So eight
    // rows fill 16 bytes, with every second byte zero.
    const BYTE rows[8 * 2] = {0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0,
                              0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0};
    // The same rectangle is drawn twice: once with a hatch brush, and once with a pattern brush
    // made from the bitmap above.
    for (bool hatch : {true, false}) {
        SCOPED_TRACE(hatch ? "hatch" : "pattern");
        Drawn d = page([&](HDC dc) {
            HBITMAP bm = CreateBitmap(8, 8, 1, 1, rows);
            HBRUSH b =
                hatch ? CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 255)) : CreatePatternBrush(bm);
            HGDIOBJ old = SelectObject(dc, b);
            // The null pen leaves only the fill, so the brush is the only source being checked.
            SelectObject(dc, GetStockObject(NULL_PEN));
            Rectangle(dc, 100, 100, 900, 900);
            SelectObject(dc, old);
            DeleteObject(b);
            DeleteObject(bm);
        });
        const xld::Op* brush = d.first("SetBrushSource");
        ASSERT_NE(brush, nullptr);
        // A pattern, not a colour.
        EXPECT_NE(brush->find(0x08), nullptr); // PatternSelectID
        // The fill may arrive either as a painted path or as the native Rectangle operator.
        EXPECT_TRUE(has(d.ops, "PaintPath") || has(d.ops, "Rectangle"));
    }
}

// The clip of each complexity reaches the page before the shape.
TEST_F(GdiOnRenderer, ClipsOfEachComplexityGoBeforeTheShape) {
    struct Case {
        const char* name;
        std::function<void(HDC)> clip;
        // Null means no clip operator at all, because the whole page is the clip.
        const char* op; // what sends the clip; null: the page's own
    };
    const std::vector<Case> cases = {
        {"trivial", [](HDC) {}, nullptr},
        {"rectangle", [](HDC dc) { IntersectClipRect(dc, 200, 200, 800, 800); },
         "SetClipRectangle"},
        {"complex", [](HDC dc) { clipToTwoSquares(dc, 100); }, "SetClipReplace"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawn d = page([&](HDC dc) {
            c.clip(dc);
            Ellipse(dc, 150, 150, 850, 850);
        });
        // A rectangular clip must be sent as SetClipRectangle and a complex one as SetClipReplace.
        // In either case exactly one clip operator may appear.
        if (c.op) {
            ASSERT_TRUE(has(d.ops, c.op));
            EXPECT_EQ(d.count("SetClipRectangle") + d.count("SetClipReplace"), 1u);
        } else {
            EXPECT_EQ(d.count("SetClipRectangle") + d.count("SetClipReplace"), 0u);
        }
        EXPECT_TRUE(has(d.ops, "PaintPath") || has(d.ops, "Ellipse"));
    }
}

// Blits of the brush and of black with their ROPs, under each clip
// complexity: rectangles in the ROP, cut to a rectangular clip or drawn
// inside a complex one sent before them.
TEST_F(GdiOnRenderer, BrushBlitsAreRectanglesInTheirRop) {
    struct Clip {
        const char* name;
        std::function<void(HDC)> set;
        const char* op; // what sends the clip
        double left;    // of the rectangles drawn
    };
    // The rectangular clip has no clip operator here. Its blits are cut to the clip instead, so
    // their left and top edges move in to 150. The complex clip from (50, 50) covers every blit,
    // so their left edge stays at 100.
    const std::vector<Clip> clips = {
        {"trivial", [](HDC) {}, nullptr, 100},
        {"rectangle", [](HDC dc) { IntersectClipRect(dc, 150, 150, 900, 900); }, nullptr, 150},
        {"complex", [](HDC dc) { clipToTwoSquares(dc, 50); }, "SetClipReplace", 100},
    };
    for (const Clip& c : clips) {
        SCOPED_TRACE(c.name);
        Drawn d = page([&](HDC dc) {
            c.set(dc);
            HBRUSH b = CreateHatchBrush(HS_CROSS, RGB(0, 0, 255));
            HGDIOBJ old = SelectObject(dc, b);
            // PatBlt takes a width and height. So (100, 100, 200, 100) covers x 100 to 300 and y
            // 100 to 200, and the right and bottom edges are excluded.
            EXPECT_TRUE(PatBlt(dc, 100, 100, 200, 100, PATCOPY));
            EXPECT_TRUE(PatBlt(dc, 100, 300, 200, 100, PATINVERT));
            // BLACKNESS paints black and needs no brush. It must still come out as a Rectangle,
            // like the two brush blits.
            EXPECT_TRUE(PatBlt(dc, 100, 500, 200, 100, BLACKNESS));
            SelectObject(dc, old);
            DeleteObject(b);
        });
        if (c.op) {
            EXPECT_TRUE(has(d.ops, c.op));
        }
        EXPECT_EQ(d.count("SetClipRectangle") + d.count("SetClipReplace"), c.op ? 1u : 0u);
        std::vector<std::vector<double>> boxes;
        std::vector<double> rops;
        for (const xld::Op& op : d.dump.ops) {
            // These are read from the whole dump, because SetROP is not in page()'s `keep` set.
            // The find results are dereferenced without a null check, so every Rectangle must
            // carry 0x42 and every SetROP must carry 0x2C.
            if (op.name() == "Rectangle") boxes.push_back(op.find(0x42)->value.v);
            if (op.name() == "SetROP") rops.push_back(op.find(0x2C)->value.at(0));
        }
        // Blits keep their right and bottom edges out as the DDI does.
        const double l = c.left, t = std::max(c.left, 100.0);
        EXPECT_EQ(boxes, (std::vector<std::vector<double>>{
                             {l, t, 300, 200}, {l, 300, 300, 400}, {l, 500, 300, 600}}));
        // 0xF0 and 0x5A are the high bytes of PATCOPY and PATINVERT. Each must appear among the
        // ROPs sent.
        EXPECT_NE(std::find(rops.begin(), rops.end(), 0xF0), rops.end());
        EXPECT_NE(std::find(rops.begin(), rops.end(), 0x5A), rops.end());
        EXPECT_EQ(d.count("SetBrushSource") >= 2, true);
    }
}

// Text printed through the DC goes out with its font downloaded: one
// header, each glyph once, and Text in the font's char codes; the opaque
// rectangle goes before it.
TEST_F(GdiOnRenderer, TextPrintsWithItsFontDownloaded) {
    const std::string path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // The test is skipped, not failed, on a machine without this font file.
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "font missing: " << path;
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOW di{sizeof di, u"Text", nullptr, nullptr, 0};
    int job = StartDocW(dc, &di);
    ASSERT_GT(job, 0);
    ASSERT_EQ(StartPage(dc), 1);
    HFONT font =
        CreateFontW(-100, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"DejaVu Sans");
    HGDIOBJ old = SelectObject(dc, font);
    // Clears the calls so that only this ExtTextOutW's driver calls are checked. The glyph mode is
    // asked for, then a single DrvTextOut is made.
    Standin_DdiHostClearCalls(drv);
    // The opaque box must reach the page unchanged, as {590, 600, 900, 720}, without the one-unit
    // cut that Rectangle shapes get.
    RECT box{590, 600, 900, 720};
    EXPECT_TRUE(ExtTextOutW(dc, 600, 700, ETO_OPAQUE, &box, u"Qova", 4, nullptr));
    EXPECT_EQ(order(), (std::vector<ULONG>{INDEX_DrvGetGlyphMode, INDEX_DrvTextOut}));
    // With a transparent background the second string has no opaque box, so the stream holds only
    // one Rectangle.
    SetBkMode(dc, TRANSPARENT);
    EXPECT_TRUE(TextOutW(dc, 600, 900, u"aQ", 2));
    ASSERT_EQ(EndPage(dc), 1);
    ASSERT_EQ(EndDoc(dc), 1);
    SelectObject(dc, old);
    DeleteObject(font);
    ASSERT_TRUE(DeleteDC(dc));

    DWORD needed = 0;
    Standin_GetJobData((DWORD)job, STANDIN_JOB_SPOOLED, nullptr, 0, &needed);
    std::vector<uint8_t> stream(needed);
    ASSERT_TRUE(
        Standin_GetJobData((DWORD)job, STANDIN_JOB_SPOOLED, stream.data(), needed, &needed));
    xld::Dump d = xld::parse(stream, xld::Mode::Raw);
    ASSERT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
    std::vector<std::vector<double>> rects, texts;
    std::vector<std::string> fontOps;
    for (const xld::Op& op : d.ops) {
        const std::string n = op.name();
        // As with SetROP, Text is not in `keep`, so these operators are gathered from the whole
        // stream.
        if (n == "Rectangle") rects.push_back(op.find(0x42)->value.v);
        if (n == "Text") texts.push_back(op.find(0xAB)->value.v);
        if (n == "BeginFontHeader" || n == "ReadChar" || n == "Text" || n == "RemoveFont")
            fontOps.push_back(n);
    }
    EXPECT_EQ(rects, (std::vector<std::vector<double>>{{590, 600, 900, 720}}));
    // "Qova" takes codes 0..3; "aQ" sends only the new 'a'.
    EXPECT_EQ(texts, (std::vector<std::vector<double>>{{0, 1, 2, 3}, {3, 0}}));
    // One header and one ReadChar per distinct glyph are sent before the first Text, and the font
    // is removed once, after both strings.
    EXPECT_EQ(fontOps,
              (std::vector<std::string>{"BeginFontHeader", "ReadChar", "ReadChar", "ReadChar",
                                        "ReadChar", "Text", "Text", "RemoveFont"}));
}

TEST_F(GdiOnRenderer, TextFromKeptFontsPrintsAsTextRealisedCold) {
    const std::string path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "font missing: " << path;
    // A page switching between more fonts than a DC keeps (eight), each
    // font again after the others: the bytes of the page, from its
    // BeginPage to its EndPage.
    auto page = [&] {
        HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
        EXPECT_NE(dc, nullptr);
        if (!dc) return std::vector<uint8_t>{};
        DOCINFOW di{sizeof di, u"Fonts", nullptr, nullptr, 0};
        int job = StartDocW(dc, &di);
        EXPECT_GT(job, 0);
        EXPECT_EQ(StartPage(dc), 1);
        std::vector<HFONT> fonts;
        for (int i = 0; i < 10; ++i)
            fonts.push_back(CreateFontW(-60 - 10 * i, 0, 0, 0, i == 4 ? FW_BOLD : FW_NORMAL, i == 7,
                                        0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                                        i % 3 ? u"DejaVu Sans" : u"DejaVu Sans Mono"));
        SetBkMode(dc, TRANSPARENT);
        for (int round = 0; round < 3; ++round)
            for (size_t i = 0; i < fonts.size(); ++i) {
                // 7 and 10 share no factor, so each round selects every font once, in the order 0,
                // 7, 4, 1, … shifted by `round`.
                HGDIOBJ old = SelectObject(dc, fonts[(i * 7 + round) % fonts.size()]);
                // Each line moves down 120 units. The last line, round 2 and i 9, is at 300 + 29 ×
                // 120 = 3780.
                EXPECT_TRUE(TextOutW(dc, 300, 300 + (int)(round * 10 + i) * 120, u"Quartz 12", 9));
                SelectObject(dc, old);
            }
        EXPECT_EQ(EndPage(dc), 1);
        EXPECT_EQ(EndDoc(dc), 1);
        DeleteDC(dc);
        for (HFONT f : fonts)
            DeleteObject(f);
        DWORD needed = 0;
        Standin_GetJobData((DWORD)job, STANDIN_JOB_SPOOLED, nullptr, 0, &needed);
        std::vector<uint8_t> stream(needed);
        EXPECT_TRUE(
            Standin_GetJobData((DWORD)job, STANDIN_JOB_SPOOLED, stream.data(), needed, &needed));
        xld::Dump d = xld::parse(stream, xld::Mode::Raw);
        EXPECT_TRUE(d.ok());
        size_t from = 0, to = 0;
        for (const xld::Op& op : d.ops) {
            if (op.name() == "BeginPage") from = op.offset;
            if (op.name() == "EndPage") to = op.offset;
        }
        EXPECT_LT(from, to);
        return std::vector<uint8_t>(stream.begin() + (long)from, stream.begin() + (long)to);
    };
    // The value returned here is put back at the end. The cold page is made with the setting at 0.
    const ULONG kept = Standin_SetKeptFonts(0);
    const std::vector<uint8_t> cold = page();
    ASSERT_FALSE(cold.empty());
    for (ULONG n : {16u, 16u, 1u}) { // filling the engine's fonts, then warm, then evicting
        Standin_SetKeptFonts(n);
        // Whatever the kept-fonts setting, the page bytes must equal the cold page's bytes.
        EXPECT_EQ(page(), cold) << n;
    }
    Standin_SetKeptFonts(kept);
}
