// Glyph ids of symbol fonts and vertical faces through fonts of the engine:
// fonts made by the TrueType builder, their tables read through the table
// info of the run, and the kind of run the text state picks for them.
#include "../platform/font_fixture.h"
#include "xl_pdev_record.h"

#include "tt_tables.h"

#include "gdi/xlfont_tt.h"
#include "gdi/xltext.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using xlt::Record;

// The builder's glyphs 0-4 and a few more boxes, so that substitutes are
// glyphs of the font.
std::vector<qt::TtGlyph> glyphs(size_t n) {
    std::vector<qt::TtGlyph> g(n);
    for (size_t i = 0; i < n; ++i) {
        g[i].contours = {qt::ttBox(50, 0, (int16_t)(100 + 10 * i), 700)};
        g[i].advance = 600;
        g[i].advanceHeight = 1000;
        g[i].tsb = 100;
    }
    return g;
}

struct GlyphIdFont : qt::EngineTextTest {
    // The record's heap is gone before the fixture counts the pool.
    std::unique_ptr<Record> rec = std::make_unique<Record>();
    Record& r = *rec;
    FONTOBJ* fo = nullptr;
    TTTableInfo info{};

    void TearDown() override {
        if (fo) Standin_DeleteFont(fo);
        fo = nullptr;
        rec.reset();
        qt::EngineTextTest::TearDown();
    }

    // The font of the builder through the engine, with its table info.
    void open(const qt::TtFont& f, BYTE charSet = 0, BOOL vertical = FALSE) {
        if (fo) Standin_DeleteFont(fo);
        const std::string path = write("f.ttf", f.bytes());
        fo = font(path, qt::upright(50, 1000), 0, 0, charSet, vertical);
        ASSERT_NE(fo, nullptr);
        ULONG units = 0;
        const WCHAR* face = xltext_FaceName(FONTOBJ_pifi(fo), &units);
        ASSERT_EQ(xltext_CreateTableInfo(r, fo, face, &info), 0);
    }

    void ifiChars(WCHAR first, WCHAR last, WCHAR def) {
        STANDIN_IFI_OVERRIDE o{};
        o.fields = STANDIN_IFI_FIRSTCHAR | STANDIN_IFI_LASTCHAR | STANDIN_IFI_DEFAULTCHAR;
        o.wcFirstChar = first;
        o.wcLastChar = last;
        o.wcDefaultChar = def;
        ASSERT_TRUE(Standin_OverrideFontMetrics(fo, &o));
    }
};

const Bytes& unicode4() {
    static const Bytes b = qt::ttCmapFormat4({{0x20, 0x20, -0x1F, {}}, {0x41, 0x42, -0x3F, {}}});
    return b;
}

// Symbol glyphs at U+F020 (space, 1), U+F041-U+F042 (2, 3) and U+F061 (6 through
// glyphIdArray, with idDelta 1).
const Bytes& symbol4() {
    static const Bytes b =
        qt::ttCmapFormat4({{0xF020, 0xF020, (int16_t)(uint16_t)(0x10001 - 0xF020), {}},
                           {0xF041, 0xF042, (int16_t)(uint16_t)(0x10002 - 0xF041), {}},
                           {0xF061, 0xF062, 1, {5, 0}}});
    return b;
}

TEST_F(GlyphIdFont, Format4RecordAndSymbolFlag) {
    const Bytes f0 = qt::ttCmapFormat0({0, 1, 2});
    struct Case {
        const char* what;
        std::vector<qt::TtCmapRecord> records;
        int result;
        BOOL format4, symbol;
    } cases[] = {
        {"unicode map", {{3, 1, unicode4()}}, 0, TRUE, FALSE},
        {"symbol map first", {{3, 0, symbol4()}, {3, 1, unicode4()}}, 0, TRUE, TRUE},
        {"unicode map first", {{3, 1, unicode4()}, {3, 0, symbol4()}}, 0, TRUE, FALSE},
        {"(3,1) of format 0", {{3, 1, f0}, {3, 0, symbol4()}}, 0, TRUE, TRUE},
        {"only a (1,0) map", {{1, 0, f0}}, 0, FALSE, FALSE},
    };
    for (const Case& c : cases) {
        open(qt::TtFont().table("cmap", qt::ttCmap(c.records)));
        BOOL format4 = 7, symbol = 7;
        EXPECT_EQ(xltext_CheckCmapSubtable4(r, &info, &format4, &symbol), c.result) << c.what;
        EXPECT_EQ(format4, c.format4) << c.what;
        EXPECT_EQ(symbol, c.symbol) << c.what;
    }
    open(qt::TtFont().drop("cmap").unicodeMap({}));
    BOOL format4 = 7, symbol = 7;
    EXPECT_EQ(xltext_CheckCmapSubtable4(r, &info, &format4, &symbol), -1);
    EXPECT_FALSE(format4);
}

TEST_F(GlyphIdFont, SymbolTextThroughTheFontsMap) {
    open(qt::TtFont().glyphs(glyphs(8)).table("cmap", qt::ttCmap({{3, 0, symbol4()}})),
         SYMBOL_CHARSET);
    ifiChars(0xF020, 0xF0FF, 0xF020);
    // "A", "B", 'a' by glyphIdArray plus idDelta, 'b' entry 0 (glyph 0),
    // 'C' missing, U+0416 above the range.
    const std::u16string text = u"ABab\u0043\u0416";
    std::vector<WORD> g(text.size(), 0xEEEE);
    ASSERT_EQ(xltext_ConvertSymbolGlyph(r, fo, &info, (ULONG)g.size(), text.data(), g.data()), 0);
    EXPECT_EQ(g, (std::vector<WORD>{2, 3, 6, 0, 1, 1}));

    // A default character missing from the map gives glyph 0.
    ifiChars(0xF020, 0xF0FF, 0xF07F);
    ASSERT_EQ(xltext_ConvertSymbolGlyph(r, fo, &info, 2, u"AC", g.data()), 0);
    EXPECT_EQ(g[0], 2);
    EXPECT_EQ(g[1], 0);
    // A range that leaves "B" out.
    ifiChars(0xF020, 0xF041, 0xF020);
    ASSERT_EQ(xltext_ConvertSymbolGlyph(r, fo, &info, 2, u"AB", g.data()), 0);
    EXPECT_EQ(g[0], 2);
    EXPECT_EQ(g[1], 1);
}

TEST_F(GlyphIdFont, SymbolRunWithoutCmapFails) {
    open(qt::TtFont().drop("cmap").unicodeMap({}), SYMBOL_CHARSET);
    WORD g[1] = {4};
    EXPECT_EQ(xltext_ConvertSymbolGlyph(r, fo, &info, 1, u"A", g), -1);
    // A run of no glyphs changes nothing and succeeds.
    EXPECT_EQ(xltext_ConvertSymbolGlyph(r, fo, &info, 0, u"", g), 0);
    EXPECT_EQ(g[0], 4);
}

TEST_F(GlyphIdFont, VerticalFormsFromMortBeforeGsub) {
    const Bytes mort = qt::ttMort({{2, 5}, {3, 6}});
    const Bytes gsub = qt::ttGsub({{"vert", {0}}}, {{1, 0, {qt::ttSingleSubst1({{2, 4}, {}}, 5)}}});
    struct Case {
        const char* what;
        bool mort, gsub;
        std::vector<WORD> out;
    } cases[] = {
        {"mort", true, false, {5, 6, 4, 1}},
        {"GSUB", false, true, {7, 3, 9, 1}},
        {"both", true, true, {5, 6, 4, 1}},
        {"neither", false, false, {2, 3, 4, 1}},
    };
    for (const Case& c : cases) {
        qt::TtFont f;
        f.glyphs(glyphs(10)).verticalMetrics(true);
        if (c.mort) f.table("mort", mort);
        if (c.gsub) f.table("GSUB", gsub);
        open(f, 0, TRUE);
        std::vector<WORD> g{2, 3, 4, 1};
        EXPECT_EQ(xltext_ConvertVerticalText_mort(r, &info, (ULONG)g.size(), g.data()), 0)
            << c.what;
        EXPECT_EQ(g, c.out) << c.what;
    }
    // The 'GSUB' conversion on its own, ignoring 'mort'.
    open(qt::TtFont().glyphs(glyphs(10)).table("mort", mort).table("GSUB", gsub), 0, TRUE);
    std::vector<WORD> g{2, 3};
    EXPECT_EQ(xltext_ConvertVerticalText_GSUB(r, &info, 2, g.data()), 0);
    EXPECT_EQ(g, (std::vector<WORD>{7, 3}));
}

TEST_F(GlyphIdFont, KindOfSymbolAndVerticalRuns) {
    auto kindOf = [&](FONTOBJ* font, std::vector<WORD> codes, BOOL* symbol) {
        FontKind kind = XL_FONTKIND_TRUETYPE;
        FontGS gs{};
        TTTableInfo runInfo{};
        *symbol = 7;
        EXPECT_EQ(xltext_CreateFontGS(r, font, nullptr, &kind, XL_NO_DEVFONT, &gs, &runInfo, symbol,
                                      (ULONG)codes.size(), codes.data()),
                  0);
        return kind;
    };
    BOOL symbol = FALSE;
    // A symbol font with a format-4 map: outlines until a code above 0xFF.
    open(qt::TtFont().table("cmap", qt::ttCmap({{3, 0, symbol4()}})));
    EXPECT_EQ(kindOf(fo, {u'A', 0xFF}, &symbol), XL_FONTKIND_TRUETYPE);
    EXPECT_TRUE(symbol);
    EXPECT_EQ(kindOf(fo, {u'A', 0x100}, &symbol), XL_FONTKIND_BITMAP);
    // A symbol character set without a format-4 map: bitmaps.
    open(qt::TtFont().table("cmap", qt::ttCmap({{1, 0, qt::ttCmapFormat0({0, 1, 2})}})),
         SYMBOL_CHARSET);
    EXPECT_EQ(kindOf(fo, {u'A'}, &symbol), XL_FONTKIND_BITMAP);
    // A plain Unicode font stays an outline run whatever its codes.
    open(qt::TtFont());
    EXPECT_EQ(kindOf(fo, {u'A', 0x416}, &symbol), XL_FONTKIND_TRUETYPE);
    EXPECT_FALSE(symbol);
    // A vertical face goes as bitmaps when the switch asks for it.
    open(qt::TtFont().verticalMetrics(true), 0, TRUE);
    EXPECT_EQ(kindOf(fo, {u'A'}, &symbol), XL_FONTKIND_TRUETYPE);
    r->devmode.DebugField |= 1u << (DEBUG_BITMAP_VERTICAL_FONT - DEBUG_EXT_DEVICE_CAPS);
    EXPECT_EQ(kindOf(fo, {u'A'}, &symbol), XL_FONTKIND_BITMAP);
}

} // namespace
