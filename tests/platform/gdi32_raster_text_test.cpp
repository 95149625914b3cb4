// Text drawn into memory DCs' bitmaps from the engine's glyph bits: inked
// within its measured extent and only in its colour, with its background,
// rectangles, spacing, alignment, escapement and underline.
#include "font_fixture.h"
#include "raster_canvas.h"

#include "standin/win32k_text.h"
#include "win/gdi32.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using qt::Canvas;
using qt::str;

const std::string kSans = qt::dejavu("DejaVuSans.ttf");

// DejaVu Sans of `height` pixels (cell height when positive) selected into
// the canvas, black text on a transparent background unless changed.
struct TextCanvas : Canvas {
    HFONT font = nullptr;
    HGDIOBJ oldFont = nullptr;
    TextCanvas(LONG w, LONG h, LONG height, bool underline = false, LONG escapement = 0)
        : Canvas(w, h) {
        LOGFONTW lf{};
        lf.lfHeight = height;
        lf.lfWeight = FW_NORMAL;
        lf.lfUnderline = underline;
        lf.lfEscapement = lf.lfOrientation = escapement;
        const char16_t face[] = u"DejaVu Sans";
        std::copy(std::begin(face), std::end(face), lf.lfFaceName);
        font = CreateFontIndirectW(&lf);
        oldFont = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
    }
    ~TextCanvas() {
        SelectObject(dc, oldFont);
        DeleteObject(font);
    }
    // Every colour the canvas shows.
    std::set<ULONG> colours() {
        std::set<ULONG> out;
        for (LONG y = 0; y < height; ++y)
            for (LONG x = 0; x < width; ++x)
                out.insert(value(x, y));
        return out;
    }
    SIZE extent(const char16_t* s) {
        SIZE e{};
        EXPECT_TRUE(GetTextExtentPoint32W(dc, s, (int)std::char_traits<char16_t>::length(s), &e));
        return e;
    }
};

bool within(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

class RasterText : public ::testing::Test {
  protected:
    void SetUp() override { REQUIRE_FONT(kSans); }
    qt::FreshMachine machine;
    long engineFonts = Standin_EngLiveFonts();
    long engineStrings = Standin_EngLiveStrings();
    void TearDown() override {
        EXPECT_EQ(Standin_EngLiveStrings(), engineStrings);
        (void)engineFonts;
    }
};

} // namespace

TEST_F(RasterText, TextIsInkedWithinItsExtentInItsColourAlone) {
    TextCanvas c(200, 60, 24);
    SetTextColor(c.dc, RGB(200, 0, 0));
    const SIZE e = c.extent(u"Hig");
    ASSERT_TRUE(TextOutW(c.dc, 20, 10, u"Hig", 3));
    const RECT ink = c.inkBox();
    EXPECT_LT(ink.left, ink.right) << "nothing inked";
    EXPECT_TRUE(within(ink, RECT{20, 10, 20 + e.cx, 10 + e.cy})) << str(ink);
    // Monochrome glyphs: white and the text colour, nothing between.
    EXPECT_EQ(c.colours(), (std::set<ULONG>{0xFFFFFF, 0xC80000}));
    // The H's left stem stands at the left of the run, from the cap height
    // down to the baseline; the g descends below it.
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(c.dc, &tm));
    const LONG baseline = 10 + tm.tmAscent;
    EXPECT_LT(ink.left, 20 + e.cx / 6);
    EXPECT_GT(ink.bottom, baseline);
    bool stem = false;
    for (LONG x = 20; x < 20 + e.cx / 6; ++x)
        stem = stem || (c.inked(x, baseline - 2) && c.inked(x, baseline - tm.tmAscent / 2));
    EXPECT_TRUE(stem);
}

TEST_F(RasterText, BackgroundRectanglesAndClipping) {
    struct Case {
        const char* name;
        int bkMode;
        UINT options;
        RECT rect;
        // Probes: pixels in the background colour, and pixels left white.
        std::vector<POINT> back, untouched;
        RECT inkWithin; // text-coloured pixels lie inside
    };
    // The run "Wm" at (10, 10), 20 pixels high: its cell is 10..10+cx x 10..30.
    const Case cases[] = {
        {"transparent", TRANSPARENT, 0, {}, {}, {{10, 10}, {9, 12}}, {10, 10, 60, 30}},
        {"opaque mode fills the cell",
         OPAQUE,
         0,
         {},
         {{10, 10}, {11, 29}},
         {{9, 12}, {12, 31}},
         {10, 10, 60, 30}},
        {"opaque rectangle",
         TRANSPARENT,
         ETO_OPAQUE,
         {0, 0, 80, 40},
         {{0, 0}, {79, 39}},
         {{80, 0}, {0, 40}},
         {10, 10, 60, 30}},
        {"clipped to the rectangle",
         TRANSPARENT,
         ETO_CLIPPED,
         {0, 0, 18, 40},
         {},
         {{30, 20}},
         {0, 0, 18, 40}},
        {"opaque and clipped",
         OPAQUE,
         ETO_OPAQUE | ETO_CLIPPED,
         {5, 5, 18, 40},
         {{5, 5}, {17, 39}},
         {{18, 5}, {4, 5}},
         {5, 5, 18, 40}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TextCanvas c(100, 50, 20);
        SetBkMode(c.dc, k.bkMode);
        SetBkColor(c.dc, RGB(0, 0, 255));
        SetTextColor(c.dc, RGB(0, 128, 0));
        ASSERT_TRUE(
            ExtTextOutW(c.dc, 10, 10, k.options, k.options ? &k.rect : nullptr, u"Wm", 2, nullptr));
        for (POINT p : k.back)
            EXPECT_EQ(c.value(p.x, p.y), 0x0000FFu) << p.x << "," << p.y;
        for (POINT p : k.untouched)
            EXPECT_EQ(c.value(p.x, p.y), 0xFFFFFFu) << p.x << "," << p.y;
        bool any = false;
        for (LONG y = 0; y < c.height; ++y)
            for (LONG x = 0; x < c.width; ++x)
                if (c.value(x, y) == 0x008000) {
                    any = true;
                    EXPECT_TRUE(within(RECT{x, y, x + 1, y + 1}, k.inkWithin)) << x << "," << y;
                }
        EXPECT_TRUE(any);
    }
}

TEST_F(RasterText, SpacingAlignmentAndEscapementPlaceTheGlyphs) {
    {
        // The caller's advances: two bars 30 pixels apart.
        TextCanvas c(120, 40, 20);
        const INT dx[] = {30, 30};
        ASSERT_TRUE(ExtTextOutW(c.dc, 10, 5, 0, nullptr, u"ll", 2, dx));
        std::vector<LONG> columns;
        for (LONG x = 0; x < c.width; ++x)
            if (c.inked(x, 15) && (x == 0 || !c.inked(x - 1, 15))) columns.push_back(x);
        ASSERT_EQ(columns.size(), 2u);
        EXPECT_EQ(columns[1] - columns[0], 30);
    }
    struct Align {
        UINT align;
        // Where the reference point (50, 30) lies on the ink's box.
        bool rightOfInk, belowInk;
    };
    for (const Align a :
         {Align{TA_LEFT | TA_TOP, false, false}, Align{TA_RIGHT | TA_BOTTOM, true, true},
          Align{TA_RIGHT | TA_BASELINE, true, true}}) {
        SCOPED_TRACE(a.align);
        TextCanvas c(100, 60, 20);
        SetTextAlign(c.dc, a.align);
        ASSERT_TRUE(TextOutW(c.dc, 50, 30, u"HH", 2));
        const RECT ink = c.inkBox();
        EXPECT_EQ(a.rightOfInk, ink.right <= 50) << str(ink);
        EXPECT_EQ(!a.rightOfInk, ink.left >= 50) << str(ink);
        EXPECT_EQ(a.belowInk, ink.bottom <= 31) << str(ink);
        EXPECT_EQ(!a.belowInk, ink.top >= 30) << str(ink);
    }
    {
        // A quarter turn: the run goes up the page from the reference point.
        TextCanvas c(60, 120, 20, false, 900);
        ASSERT_TRUE(TextOutW(c.dc, 10, 100, u"HHH", 3));
        const RECT ink = c.inkBox();
        EXPECT_GT(ink.bottom - ink.top, 2 * (ink.right - ink.left)) << str(ink);
        EXPECT_LE(ink.bottom, 101);
        EXPECT_GE(ink.left, 10);
    }
}

TEST_F(RasterText, UnderlineRunsUnderTheWholeRun) {
    TextCanvas plain(120, 40, 20), under(120, 40, 20, true);
    ASSERT_TRUE(TextOutW(plain.dc, 10, 5, u"a a", 3));
    ASSERT_TRUE(TextOutW(under.dc, 10, 5, u"a a", 3));
    const SIZE e = under.extent(u"a a");
    // The rows the underline added: below the baseline, the whole width.
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(under.dc, &tm));
    int rows = 0;
    for (LONG y = 5 + tm.tmAscent; y < 5 + tm.tmHeight; ++y) {
        bool whole = true;
        for (LONG x = 10; x < 10 + e.cx; ++x)
            whole = whole && under.inked(x, y) && !plain.inked(x, y);
        rows += whole;
    }
    EXPECT_GE(rows, 1);
    // The gap between the words stays blank above it.
    EXPECT_FALSE(under.inked(10 + e.cx / 2, 5 + tm.tmAscent - 3));
}

TEST_F(RasterText, DrawTextAndMixesGoThroughTheSamePath) {
    TextCanvas c(160, 60, 16);
    RECT r{0, 0, 160, 60};
    ASSERT_GT(DrawTextW(c.dc, u"Centred", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE), 0);
    const RECT ink = c.inkBox();
    ASSERT_LT(ink.left, ink.right) << "nothing inked";
    const SIZE e = c.extent(u"Centred");
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 80, 3) << str(ink);
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 30, e.cy / 2.0) << str(ink);
    // Drawn again with R2_NOT over itself, the ink is inverted back to white.
    SetROP2(c.dc, R2_NOT);
    ASSERT_GT(DrawTextW(c.dc, u"Centred", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE), 0);
    const RECT after = c.inkBox();
    EXPECT_GE(after.left, after.right) << str(after);
}

namespace {

// The first column from `from` on that holds ink, or the canvas's width.
LONG firstInkFrom(Canvas& c, LONG from) {
    for (LONG x = std::max<LONG>(from, 0); x < c.width; ++x)
        for (LONG y = 0; y < c.height; ++y)
            if (c.inked(x, y)) return x;
    return c.width;
}

} // namespace

TEST_F(RasterText, TabsMoveTheTextToItsStopsAndDrawNothingWhereTheyStand) {
    struct Case {
        const char* what;
        std::u16string text;
        std::vector<INT> stops;
        int x, origin;
        bool drawText; // DrawTextW with DT_EXPANDTABS from x
    };
    // Stops in pixels from the origin; 0 stands for the default stop, eight
    // average characters.
    const Case cases[] = {
        {"one stop repeats", u"ab\tcd\tef", {100}, 10, 10, false},
        {"stops as given", u"ab\tcd\tef", {60, 150}, 10, 10, false},
        {"no stops: the default", u"ab\tcd\tef", {}, 10, 10, false},
        {"stops count from the origin", u"ab\tcd\tef", {100, 200}, 40, 0, false},
        {"DrawText expands tabs", u"ab\tcd\tef", {}, 10, 10, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TextCanvas c(480, 40, 20);
        TEXTMETRICW tm{};
        ASSERT_TRUE(GetTextMetricsW(c.dc, &tm));
        const LONG step = 8 * tm.tmAveCharWidth;
        // Where "cd" and "ef" should start.
        LONG second = 0, third = 0;
        if (k.stops.size() == 1)
            second = k.origin + k.stops[0], third = k.origin + 2 * k.stops[0];
        else if (k.stops.size() == 2)
            second = k.origin + k.stops[0], third = k.origin + k.stops[1];
        else
            second = k.origin + step, third = k.origin + 2 * step;
        if (k.drawText) {
            RECT r{k.x, 0, 480, 40};
            ASSERT_GT(DrawTextW(c.dc, k.text.c_str(), (int)k.text.size(), &r,
                                DT_SINGLELINE | DT_EXPANDTABS),
                      0);
        } else {
            const LONG answer = TabbedTextOutW(
                c.dc, k.x, 5, k.text.c_str(), (int)k.text.size(), (int)k.stops.size(),
                k.stops.empty() ? nullptr : k.stops.data(), k.origin);
            EXPECT_EQ(LOWORD(answer), third + c.extent(u"ef").cx - k.x);
            EXPECT_EQ(HIWORD(answer), tm.tmHeight);
        }
        const LONG afterAb = k.x + c.extent(u"ab").cx;
        // Nothing between "ab" and the stop: no box where the tab is.
        EXPECT_GE(firstInkFrom(c, afterAb + 1), second);
        EXPECT_LE(firstInkFrom(c, afterAb + 1), second + 3);
        const LONG afterCd = second + c.extent(u"cd").cx;
        EXPECT_GE(firstInkFrom(c, afterCd + 1), third);
        EXPECT_LE(firstInkFrom(c, afterCd + 1), third + 3);
    }
}

TEST_F(RasterText, WithoutExpandingATabIsACharacterAndAnOpaqueTabFillsItsRoom) {
    TextCanvas c(480, 40, 20);
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(c.dc, &tm));
    RECT r{10, 0, 480, 40};
    ASSERT_GT(DrawTextW(c.dc, u"ab\tcd", 5, &r, DT_SINGLELINE), 0);
    const LONG afterAb = 10 + c.extent(u"ab").cx;
    EXPECT_LT(firstInkFrom(c, afterAb + 1), 10 + 8 * tm.tmAveCharWidth);

    // An opaque background fills the room a tab leaves, in the line's height.
    TextCanvas o(480, 40, 20);
    SetBkMode(o.dc, OPAQUE);
    SetBkColor(o.dc, RGB(0, 0, 255));
    INT stop = 200;
    ASSERT_NE(TabbedTextOutW(o.dc, 10, 5, u"ab\tcd", 5, 1, &stop, 10), 0);
    const LONG gap = (10 + o.extent(u"ab").cx + 210) / 2;
    EXPECT_EQ(o.value(gap, 6), 0x0000FFu); // blue: the DIB stores blue first
    EXPECT_EQ(o.value(gap, 5 + tm.tmHeight - 1), 0x0000FFu);
    EXPECT_FALSE(o.inked(gap, 5 + tm.tmHeight));
    // Bad arguments draw nothing.
    EXPECT_EQ(TabbedTextOutW(o.dc, 0, 0, u"a", -1, 0, nullptr, 0), 0);
    EXPECT_EQ(TabbedTextOutW(o.dc, 0, 0, u"a", 1, 2, nullptr, 0), 0);
}

namespace {

// The pixels of `text` drawn in `font` on a cleared canvas.
std::vector<BYTE> drawnIn(Canvas& c, HFONT font, const char16_t* text) {
    std::memset(c.bits, 0xFF, c.stride() * c.height);
    HGDIOBJ old = SelectObject(c.dc, font);
    SetBkMode(c.dc, TRANSPARENT);
    EXPECT_TRUE(TextOutW(c.dc, 2, 2, text, (int)std::char_traits<char16_t>::length(text)));
    SelectObject(c.dc, old);
    return std::vector<BYTE>(c.bits, c.bits + c.stride() * c.height);
}

} // namespace

TEST_F(RasterText, TextFromKeptFontsIsTheTextDrawnCold) {
    // More fonts than a DC keeps (eight), so that switching between them
    // goes through every way a realisation is found again.
    const char16_t* text = u"Quartz judge, vow 12";
    std::vector<HFONT> fonts;
    for (LONG height : {-11, -12, -13, -14, -15, -16, -17, -18, -19, -20}) {
        LOGFONTW lf{};
        lf.lfHeight = height;
        lf.lfWeight = height == -15 ? FW_BOLD : FW_NORMAL;
        const char16_t face[] = u"DejaVu Sans";
        std::copy(std::begin(face), std::end(face), lf.lfFaceName);
        fonts.push_back(CreateFontIndirectW(&lf));
    }
    const ULONG kept = Standin_SetKeptFonts(0);
    std::vector<std::vector<BYTE>> cold;
    for (HFONT f : fonts) {
        Canvas fresh(200, 40);
        cold.push_back(drawnIn(fresh, f, text));
    }
    struct Case {
        const char* what;
        ULONG kept;
    } cases[] = {{"the engine keeps them", 16}, {"the engine keeps one", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Standin_SetKeptFonts(c.kept);
        Canvas one(200, 40), other(200, 40);
        for (int round = 0; round < 2; ++round)
            for (size_t i = 0; i < fonts.size(); ++i) {
                EXPECT_EQ(drawnIn(one, fonts[i], text), cold[i]) << round << " " << i;
                // A second DC at once, in another font and in the same one.
                const size_t j = (i + 3) % fonts.size();
                EXPECT_EQ(drawnIn(other, fonts[j], text), cold[j]) << round << " " << j;
                EXPECT_EQ(drawnIn(other, fonts[i], text), cold[i]) << round << " " << i;
            }
    }
    Standin_SetKeptFonts(kept);
    for (HFONT f : fonts)
        DeleteObject(f);
}
