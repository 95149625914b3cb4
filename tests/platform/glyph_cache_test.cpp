// The glyphs a realised font keeps: a string, the glyph call and the
// measuring calls answer from them without loading a glyph again, with the
// very bits, metrics and outlines a fresh load gives, whatever the bound
// lets the font keep; and a glyph without ink answers an empty outline.
#include "font_fixture.h"

#include "win/win32k.h"

#include <cstring>

using qt::EngineTextTest;

namespace {

// What a string and the engine's calls give for every glyph of `s`.
struct Answers {
    std::vector<std::vector<BYTE>> bits; // origin, size and rows of each glyph
    std::vector<POINTL> positions;
    std::vector<std::vector<POINTFIX>> outlines;
    std::vector<LONG> advances;
};

Answers answersOf(FONTOBJ* fo, const std::u16string& s) {
    Answers a;
    STANDIN_STRING_DESC d{};
    d.font = fo;
    d.text = s.c_str();
    d.count = (ULONG)s.size();
    d.origin = {10, 100};
    d.withBits = TRUE;
    d.positionsAtOnce = TRUE;
    STROBJ* so = Standin_CreateString(&d);
    EXPECT_NE(so, nullptr);
    if (!so) return a;
    for (ULONG i = 0; i < so->cGlyphs; ++i) {
        const GLYPHBITS* gb = so->pgp[i].pgdf->pgb;
        size_t row = ((size_t)gb->sizlBitmap.cx + 7) / 8;
        std::vector<BYTE> b(sizeof(POINTL) + sizeof(SIZEL));
        std::memcpy(b.data(), &gb->ptlOrigin, sizeof(POINTL));
        std::memcpy(b.data() + sizeof(POINTL), &gb->sizlBitmap, sizeof(SIZEL));
        b.insert(b.end(), gb->aj, gb->aj + row * gb->sizlBitmap.cy);
        a.bits.push_back(std::move(b));
        a.positions.push_back(so->pgp[i].ptl);
        HGLYPH hg = so->pgp[i].hg;
        ULONG n = Standin_FontGlyphOutline(fo, hg, nullptr, nullptr, 0);
        std::vector<POINTFIX> pts(n == FD_ERROR ? 0 : n);
        std::vector<BYTE> kinds(pts.size());
        if (n != FD_ERROR) Standin_FontGlyphOutline(fo, hg, pts.data(), kinds.data(), n);
        a.outlines.push_back(pts);
        STANDIN_GLYPH_METRICS gm{};
        EXPECT_TRUE(Standin_FontGlyphMetrics(fo, hg, &gm));
        a.advances.push_back(gm.advX64);
        // The glyph call hands out the same bits as the string.
        HGLYPH one = hg;
        GLYPHDATA* gd = nullptr;
        EXPECT_EQ(FONTOBJ_cGetGlyphs(fo, FO_GLYPHBITS, 1, &one, (PVOID*)&gd), 1u);
        if (gd) {
            EXPECT_EQ(gd->gdf.pgb->sizlBitmap.cx, gb->sizlBitmap.cx);
            EXPECT_EQ(std::memcmp(gd->gdf.pgb->aj, gb->aj, row * gb->sizlBitmap.cy), 0);
        }
    }
    Standin_DeleteString(so);
    return a;
}

bool same(const Answers& a, const Answers& b) {
    if (a.bits != b.bits || a.advances != b.advances || a.outlines.size() != b.outlines.size())
        return false;
    for (size_t i = 0; i < a.positions.size(); ++i)
        if (a.positions[i].x != b.positions[i].x || a.positions[i].y != b.positions[i].y)
            return false;
    for (size_t i = 0; i < a.outlines.size(); ++i) {
        if (a.outlines[i].size() != b.outlines[i].size()) return false;
        for (size_t k = 0; k < a.outlines[i].size(); ++k)
            if (a.outlines[i][k].x != b.outlines[i][k].x ||
                a.outlines[i][k].y != b.outlines[i][k].y)
                return false;
    }
    return true;
}

struct GlyphCache : EngineTextTest {
    void TearDown() override {
        Standin_SetGlyphCacheBytes(4u << 20);
        EngineTextTest::TearDown();
    }
};

} // namespace

TEST_F(GlyphCache, AStringLoadsEachGlyphOnceAndAnswersAsAFreshLoadDoes) {
    std::string path = qt::dejavu("DejaVuSans.ttf");
    REQUIRE_FONT(path);
    const std::u16string s = u"Sphinx of black quartz, judge my vow. 0123456789 \u00E9";
    const STANDIN_FONT_XFORM xf = qt::upright(75, 2048);

    // Nothing kept: every call loads again, as the engine did before.
    Standin_SetGlyphCacheBytes(0);
    FONTOBJ* fresh = font(path, xf);
    ASSERT_NE(fresh, nullptr);
    Answers expected = answersOf(fresh, s);
    ASSERT_EQ(expected.bits.size(), s.size());
    ASSERT_TRUE(Standin_DeleteFont(fresh));

    struct Case {
        const char* what;
        size_t bytes;
        bool loadsAgain; // the second string loads glyphs again
    } cases[] = {
        {"the default bound keeps the whole string", 4u << 20, false},
        {"a bound of one glyph keeps the last only", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Standin_SetGlyphCacheBytes(c.bytes);
        FONTOBJ* fo = font(path, xf);
        ASSERT_NE(fo, nullptr);
        EXPECT_TRUE(same(answersOf(fo, s), expected));
        unsigned long long before = Standin_EngGlyphLoads();
        EXPECT_TRUE(same(answersOf(fo, s), expected));
        EXPECT_EQ(Standin_EngGlyphLoads() > before, c.loadsAgain);
        ASSERT_TRUE(Standin_DeleteFont(fo));
    }
}

TEST_F(GlyphCache, EachRealisedFontKeepsItsOwnGlyphs) {
    std::string path = qt::dejavu("DejaVuSans.ttf");
    REQUIRE_FONT(path);
    const std::u16string s = u"Wag";
    FONTOBJ* small = font(path, qt::upright(20, 2048));
    FONTOBJ* italic = font(path, qt::upright(20, 2048), 0, FO_SIM_ITALIC);
    FONTOBJ* large = font(path, qt::upright(80, 2048));
    ASSERT_TRUE(small && italic && large);
    Answers a = answersOf(small, s), b = answersOf(italic, s), c = answersOf(large, s);
    // Warm caches give each font its own glyphs, not another size's or style's.
    EXPECT_TRUE(same(answersOf(small, s), a));
    EXPECT_FALSE(same(a, b));
    EXPECT_FALSE(same(a, c));
    EXPECT_TRUE(same(answersOf(large, s), c));
    EXPECT_TRUE(same(answersOf(italic, s), b));
    for (FONTOBJ* fo : {small, italic, large})
        ASSERT_TRUE(Standin_DeleteFont(fo));
}

TEST_F(GlyphCache, AGlyphWithoutInkHasAnEmptyOutlineAndBlankBits) {
    qt::TtGlyph notdef, space;
    notdef.contours = {qt::ttBox(0, 0, 500, 700)};
    notdef.advance = 600;
    space.advance = 300; // no contours
    std::string path =
        write("space.ttf", qt::TtFont().glyphs({notdef, space}).unicodeMap({{' ', 1}}).bytes());
    FONTOBJ* fo = font(path, qt::upright(100, 1000));
    ASSERT_NE(fo, nullptr);
    POINTFIX pt{7, 7};
    BYTE kind = 9;
    for (int round = 0; round < 2; ++round) { // loaded, then kept
        EXPECT_EQ(Standin_FontGlyphOutline(fo, 1, &pt, &kind, 4), 0u);
        EXPECT_EQ(pt.x, 7);
        HGLYPH hg = 1;
        GLYPHDATA* gd = nullptr;
        ASSERT_EQ(FONTOBJ_cGetGlyphs(fo, FO_GLYPHBITS, 1, &hg, (PVOID*)&gd), 1u);
        EXPECT_EQ(gd->gdf.pgb->sizlBitmap.cx, 1);
        EXPECT_EQ(gd->gdf.pgb->aj[0], 0);
        EXPECT_EQ(gd->fxD, 30 * 16);
    }
    ASSERT_TRUE(Standin_DeleteFont(fo));
}
