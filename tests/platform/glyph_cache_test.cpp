// The glyphs a realised font keeps: a string, the glyph call and the
// measuring calls answer from them without loading a glyph again, with the
// very bits, metrics and outlines a fresh load gives, whatever the bound
// lets the font keep; a glyph without ink answers an empty outline; and a
// deleted font kept for the next equal one answers as a fresh one.
#include "font_fixture.h"

#include "win/win32k.h"

#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>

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

namespace {

// The file's whole IFIMETRICS, as the font reports them.
std::vector<BYTE> ifiOf(FONTOBJ* fo) {
    const IFIMETRICS* ifi = FONTOBJ_pifi(fo);
    if (!ifi) return {};
    const BYTE* b = reinterpret_cast<const BYTE*>(ifi);
    return std::vector<BYTE>(b, b + ifi->cjThis);
}

struct KeptFonts : EngineTextTest {
    ULONG kept = Standin_SetKeptFonts(16);
    void TearDown() override {
        Standin_SetKeptFonts(kept);
        EngineTextTest::TearDown();
    }
};

} // namespace

TEST_F(KeptFonts, AFontRealisedAgainAnswersAsAFreshOneWithoutOpeningItsFace) {
    std::string path = qt::dejavu("DejaVuSans.ttf");
    REQUIRE_FONT(path);
    const std::u16string s = u"Sphinx of black quartz \u00E9\u05D0";
    const STANDIN_FONT_XFORM xf = qt::upright(75, 2048);
    // Cold: nothing kept.
    Standin_SetKeptFonts(0);
    FONTOBJ* cold = font(path, xf);
    ASSERT_NE(cold, nullptr);
    const Answers expected = answersOf(cold, s);
    const std::vector<BYTE> metrics = ifiOf(cold);
    ASSERT_TRUE(Standin_DeleteFont(cold));
    Standin_SetKeptFonts(16);

    FONTOBJ* first = font(path, xf);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(same(answersOf(first, s), expected));
    const ULONG firstUniq = first->iUniq;
    ASSERT_TRUE(Standin_DeleteFont(first));
    EXPECT_EQ(FONTOBJ_pifi(first), nullptr); // the deleted font stays deleted

    const unsigned long long opens = Standin_EngFaceOpens(), loads = Standin_EngGlyphLoads();
    FONTOBJ* again = font(path, xf);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Standin_EngFaceOpens(), opens);
    EXPECT_NE(again, first);
    EXPECT_NE(again->iUniq, firstUniq); // a font of its own for the driver
    EXPECT_EQ(ifiOf(again), metrics);
    EXPECT_TRUE(same(answersOf(again, s), expected));
    EXPECT_EQ(Standin_EngGlyphLoads(), loads); // its glyphs came with it

    // Another size, style or character set is another font.
    FONTOBJ* other[] = {font(path, qt::upright(76, 2048)), font(path, xf, 0, FO_SIM_BOLD),
                        font(path, xf, 0, 0, 161 /* Greek */)};
    for (FONTOBJ* fo : other)
        ASSERT_NE(fo, nullptr);
    EXPECT_EQ(Standin_EngFaceOpens(), opens + 3);
    EXPECT_FALSE(same(answersOf(other[0], s), expected));
    for (FONTOBJ* fo : other)
        ASSERT_TRUE(Standin_DeleteFont(fo));
    ASSERT_TRUE(Standin_DeleteFont(again));
}

TEST_F(KeptFonts, EvictedOverriddenAndChangedFontsAreRealisedFromTheirFile) {
    std::string path = qt::dejavu("DejaVuSans.ttf");
    REQUIRE_FONT(path);
    const std::u16string s = u"Wag 12";
    auto xf = [](int ppem) { return qt::upright(ppem, 2048); };
    Standin_SetKeptFonts(0);
    FONTOBJ* cold = font(path, xf(40));
    ASSERT_NE(cold, nullptr);
    const Answers expected = answersOf(cold, s);
    const std::vector<BYTE> metrics = ifiOf(cold);
    ASSERT_TRUE(Standin_DeleteFont(cold));

    // Two kept at most: the oldest of three goes.
    Standin_SetKeptFonts(2);
    for (int ppem : {40, 41, 42})
        ASSERT_TRUE(Standin_DeleteFont(font(path, xf(ppem))));
    unsigned long long opens = Standin_EngFaceOpens();
    FONTOBJ* evicted = font(path, xf(40));
    ASSERT_NE(evicted, nullptr);
    EXPECT_EQ(Standin_EngFaceOpens(), opens + 1);
    EXPECT_TRUE(same(answersOf(evicted, s), expected));
    // Metrics a test overrode are not handed to the next font.
    STANDIN_IFI_OVERRIDE o{};
    o.fields = STANDIN_IFI_CHARSET;
    o.jWinCharSet = SYMBOL_CHARSET;
    ASSERT_TRUE(Standin_OverrideFontMetrics(evicted, &o));
    ASSERT_TRUE(Standin_DeleteFont(evicted));
    opens = Standin_EngFaceOpens();
    FONTOBJ* fresh = font(path, xf(40));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(Standin_EngFaceOpens(), opens + 1);
    EXPECT_EQ(ifiOf(fresh), metrics);
    ASSERT_TRUE(Standin_DeleteFont(fresh));

    // A copy of the file, settled long ago, then replaced by another face:
    // the font kept from the old file is not the new file's.
    std::string mono = qt::dejavu("DejaVuSansMono.ttf");
    REQUIRE_FONT(mono);
    const std::string copy = dir.file("copy.ttf");
    auto place = [&](const std::string& from, time_t when) {
        std::ifstream in(from, std::ios::binary);
        std::ofstream(copy, std::ios::binary | std::ios::trunc) << in.rdbuf();
        const struct timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, copy.c_str(), times, 0), 0);
    };
    place(path, 1500000000);
    FONTOBJ* old = font(copy, xf(40));
    ASSERT_NE(old, nullptr);
    EXPECT_TRUE(same(answersOf(old, s), expected));
    ASSERT_TRUE(Standin_DeleteFont(old));
    opens = Standin_EngFaceOpens();
    FONTOBJ* same1 = font(copy, xf(40)); // unchanged: taken up again
    ASSERT_NE(same1, nullptr);
    EXPECT_EQ(Standin_EngFaceOpens(), opens);
    ASSERT_TRUE(Standin_DeleteFont(same1));
    place(mono, 1600000000);
    FONTOBJ* changed = font(copy, xf(40));
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(Standin_EngFaceOpens(), opens + 1);
    EXPECT_FALSE(same(answersOf(changed, s), expected));
    ULONG size = 0;
    EXPECT_NE(FONTOBJ_pvTrueTypeFontFile(changed, &size), nullptr);
    struct stat st {};
    ASSERT_EQ(::stat(mono.c_str(), &st), 0);
    EXPECT_EQ(size, (ULONG)st.st_size); // the new file's bytes
    ASSERT_TRUE(Standin_DeleteFont(changed));
}
