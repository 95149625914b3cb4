// Strings of glyphs: handles through the font's map, positions from the
// advances, enumeration in batches, glyph bits handed over with the
// positions, the layout flags and the background box.
#include "font_fixture.h"

#include "win/kernel32.h"
#include "win/win32k.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>

using qt::EngineTextTest;

namespace {

// The text must outlive the description: a literal or the caller's string.
STANDIN_STRING_DESC text(FONTOBJ* fo, const char16_t* s, POINTL origin = {100, 200}) {
    // Zero-initialising the description leaves batch, positions, glyphs, positionsAtOnce and
    // withBits at zero, so each test turns on only what it sets; count excludes the terminating
    // zero.
    STANDIN_STRING_DESC d{};
    d.font = fo;
    d.text = s;
    d.count = (ULONG)std::char_traits<char16_t>::length(s);
    d.origin = origin;
    return d;
}

// Every glyph the enumeration hands out, with the size of each batch.
std::vector<GLYPHPOS> enumerate(STROBJ* so, std::vector<ULONG>& batches) {
    // The enumeration is restarted first, and every call's count goes into batches, including the
    // final call that reports no more.
    std::vector<GLYPHPOS> all;
    STROBJ_vEnumStart(so);
    BOOL more;
    do {
        ULONG c = 0;
        GLYPHPOS* gp = nullptr;
        more = STROBJ_bEnum(so, &c, &gp);
        batches.push_back(c);
        for (ULONG i = 0; i < c; ++i)
            all.push_back(gp[i]);
    } while (more && batches.size() < 1000);
    return all;
}

} // namespace

TEST_F(EngineTextTest, TextEnumeratesInBatchesWithItsCharacters) {
    std::string path = qt::dejavu("DejaVuSans.ttf");
    REQUIRE_FONT(path);
    FT_Library lib;
    FT_Face face;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    ASSERT_EQ(FT_New_Face(lib, path.c_str(), 0, &face), 0);
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 36, 36), 0);
    FONTOBJ* fo = font(path, qt::upright(36, face->units_per_EM));
    ASSERT_NE(fo, nullptr);
    std::u16string s = u"Hello, w\u00F6rld";

    struct Case {
        ULONG batch;
        std::vector<ULONG> sizes;
    } cases[] = {{1, std::vector<ULONG>(12, 1)}, {3, {3, 3, 3, 3}}, {5, {5, 5, 2}}, {0, {12}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.batch);
        STANDIN_STRING_DESC d = text(fo, s.c_str());
        d.batch = c.batch;
        STROBJ* so = Standin_CreateString(&d);
        ASSERT_NE(so, nullptr);
        EXPECT_EQ(so->cGlyphs, s.size());
        // Without positionsAtOnce the positions come only through enumeration, so the string
        // exposes no array of its own.
        EXPECT_EQ(so->pgp, nullptr);
        EXPECT_EQ(std::u16string(so->pwszOrg), s);
        EXPECT_EQ(so->flAccel, SO_HORIZONTAL | SO_FLAG_DEFAULT_PLACEMENT);
        EXPECT_EQ(so->ulCharInc, 0u); // not a fixed-pitch font
        std::vector<ULONG> sizes;
        std::vector<GLYPHPOS> gp = enumerate(so, sizes);
        EXPECT_EQ(sizes, c.sizes);
        ASSERT_EQ(gp.size(), s.size());
        // Default placement starts at the origin given by text(), here x = 100 on the baseline y =
        // 200.
        LONG x = 100;
        for (size_t i = 0; i < s.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(gp[i].hg, FT_Get_Char_Index(face, s[i]));
            EXPECT_EQ(gp[i].pgdf, nullptr);
            EXPECT_EQ(gp[i].ptl.x, x);
            EXPECT_EQ(gp[i].ptl.y, 200);
            // The expected advances come from FreeType's monochrome-target load, so the string's
            // positions must match that hinting.
            ASSERT_EQ(FT_Load_Glyph(face, gp[i].hg, FT_LOAD_TARGET_MONO), 0);
            // The advance is 26.6 fixed point; adding 32 before shifting by 6 rounds to the
            // nearest pixel, e.g. 1300 becomes (1332 >> 6) = 20.
            x += (LONG)((face->glyph->advance.x + 32) >> 6);
        }
        // Past the end: nothing more until the enumeration starts again.
        ULONG n = 9;
        GLYPHPOS* p = nullptr;
        EXPECT_FALSE(STROBJ_bEnum(so, &n, &p));
        EXPECT_EQ(n, 0u);
        sizes.clear();
        // Starting the enumeration again hands out the whole string once more.
        EXPECT_EQ(enumerate(so, sizes).size(), s.size());
        EXPECT_TRUE(Standin_DeleteString(so));
    }
    EXPECT_TRUE(Standin_DeleteFont(fo));
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

TEST_F(EngineTextTest, PositionsAtOnceAndGlyphBitsWithThem) {
    std::string path = write("box.ttf", qt::TtFont().bytes());
    FONTOBJ* fo = font(path, qt::upright(100, 1000));
    ASSERT_NE(fo, nullptr);
    STANDIN_STRING_DESC d = text(fo, u"AB A");
    d.positionsAtOnce = TRUE;
    d.withBits = TRUE;
    // With positionsAtOnce set, batch 1 is ignored and all four glyphs sit in pgp.
    d.batch = 1; // handing everything at once wins
    STROBJ* so = Standin_CreateString(&d);
    ASSERT_NE(so, nullptr);
    ASSERT_NE(so->pgp, nullptr);
    const HGLYPH handles[] = {2, 3, 1, 2};
    // Each x is the previous one plus that glyph's advance at 100 pixels per 1000 units: 100 + 70
    // = 170, + 60 = 230, + 25 for the space = 255.
    const LONG xs[] = {100, 170, 230, 255};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(so->pgp[i].hg, handles[i]);
        EXPECT_EQ(so->pgp[i].ptl.x, xs[i]);
        ASSERT_NE(so->pgp[i].pgdf, nullptr);
        const GLYPHBITS* mine = so->pgp[i].pgdf->pgb;
        PVOID out;
        HGLYPH hg = handles[i];
        // The engine's own bits for the same handle are the reference the string's attached bits
        // must equal.
        ASSERT_EQ(FONTOBJ_cGetGlyphs(fo, FO_GLYPHBITS, 1, &hg, &out), 1u);
        const GLYPHBITS* engine = static_cast<GLYPHDATA*>(out)->gdf.pgb;
        EXPECT_EQ(mine->ptlOrigin.x, engine->ptlOrigin.x);
        EXPECT_EQ(mine->ptlOrigin.y, engine->ptlOrigin.y);
        ASSERT_EQ(mine->sizlBitmap.cx, engine->sizlBitmap.cx);
        ASSERT_EQ(mine->sizlBitmap.cy, engine->sizlBitmap.cy);
        EXPECT_EQ(
            std::memcmp(mine->aj, engine->aj, (mine->sizlBitmap.cx + 7) / 8 * mine->sizlBitmap.cy),
            0);
    }
    EXPECT_EQ(so->pgp[0].pgdf->pgb->sizlBitmap.cx, 50);
    ULONG c = 0;
    GLYPHPOS* gp = nullptr;
    // One call returns all four glyphs and FALSE, since nothing remains, and the pointer is the
    // string's own pgp array.
    EXPECT_FALSE(STROBJ_bEnum(so, &c, &gp));
    EXPECT_EQ(c, 4u);
    EXPECT_EQ(gp, so->pgp);
    // The background runs from the first origin over the advances
    // (70 + 60 + 25 + 70), from the ascent (900) to the descent (250).
    EXPECT_EQ(so->rclBkGround.left, 100);
    EXPECT_EQ(so->rclBkGround.right, 325);
    // At 100 pixels per 1000 units the ascent of 900 is 90 pixels above the baseline, 200 - 90 =
    // 110, and the descent of 250 is 25 below it, 225.
    EXPECT_EQ(so->rclBkGround.top, 110);
    EXPECT_EQ(so->rclBkGround.bottom, 225);
    EXPECT_TRUE(Standin_DeleteString(so));
    EXPECT_TRUE(Standin_DeleteFont(fo));
}

TEST_F(EngineTextTest, LayoutFlagsAndTheFixedAdvance) {
    std::string mono = qt::dejavu("DejaVuSansMono.ttf");
    REQUIRE_FONT(mono);
    // DejaVu Sans Mono advances 1233 of 2048 units for every character.
    FONTOBJ* upright = font(mono, qt::upright(40, 2048));
    FONTOBJ* turned = font(mono, qt::quarterTurn(40, 2048));
    // This matrix negates both axes, a half turn.
    FONTOBJ* flipped = font(mono, {-40.0f / 2048, 0, 0, -40.0f / 2048});
    ASSERT_TRUE(upright && turned && flipped);
    std::u16string s = u"abc";
    struct Case {
        const char* what;
        FONTOBJ* fo;
        FLONG flags;
        ULONG inc;
    } cases[] = {
        {"upright", upright, SO_HORIZONTAL, 24},
        {"a quarter turn runs up the page", turned, SO_VERTICAL | SO_REVERSED, 0},
        {"a half turn runs right to left", flipped, SO_HORIZONTAL | SO_REVERSED, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        STANDIN_STRING_DESC d = text(c.fo, s.c_str());
        STROBJ* so = Standin_CreateString(&d);
        ASSERT_NE(so, nullptr);
        EXPECT_EQ(so->flAccel, c.flags | SO_FLAG_DEFAULT_PLACEMENT);
        EXPECT_EQ(so->ulCharInc, c.inc);
        EXPECT_TRUE(Standin_DeleteString(so));
    }
    // Positions given: no default placement; a column of glyphs is vertical,
    // uneven steps have no common advance.
    const POINTL column[] = {{10, 10}, {10, 50}, {10, 90}};
    const POINTL uneven[] = {{10, 10}, {34, 10}, {60, 10}};
    for (const POINTL* p : {column, uneven}) {
        STANDIN_STRING_DESC d = text(upright, s.c_str());
        d.positions = p;
        STROBJ* so = Standin_CreateString(&d);
        ASSERT_NE(so, nullptr);
        EXPECT_EQ(so->flAccel, p == column ? SO_VERTICAL : SO_HORIZONTAL);
        EXPECT_EQ(so->ulCharInc, 0u);
        EXPECT_EQ(so->pgp, nullptr);
        std::vector<ULONG> sizes;
        std::vector<GLYPHPOS> gp = enumerate(so, sizes);
        ASSERT_EQ(gp.size(), 3u);
        // The given positions pass through to the enumeration unchanged.
        EXPECT_EQ(gp[2].ptl.y, p[2].y);
        EXPECT_TRUE(Standin_DeleteString(so));
    }
    for (FONTOBJ* fo : {upright, turned, flipped})
        EXPECT_TRUE(Standin_DeleteFont(fo));
}

TEST_F(EngineTextTest, GlyphIndexStringsAndPrinterFontStrings) {
    FONTOBJ* fo = font(write("box.ttf", qt::TtFont().bytes()), qt::upright(100, 1000));
    ASSERT_NE(fo, nullptr);
    const HGLYPH glyphs[] = {3, 4, 2};
    STANDIN_STRING_DESC d{};
    d.font = fo;
    d.glyphs = glyphs;
    d.count = 3;
    d.origin = {0, 0};
    d.batch = 2;
    STROBJ* so = Standin_CreateString(&d);
    ASSERT_NE(so, nullptr);
    // Handing glyph handles instead of text adds SO_GLYPHINDEX_TEXTOUT to the default flags.
    EXPECT_EQ(so->flAccel, SO_HORIZONTAL | SO_FLAG_DEFAULT_PLACEMENT | SO_GLYPHINDEX_TEXTOUT);
    // The indices themselves stand in the text, as Windows hands them.
    EXPECT_EQ(std::u16string(so->pwszOrg), std::u16string(u"\x0003\x0004\x0002"));
    std::vector<ULONG> sizes;
    std::vector<GLYPHPOS> gp = enumerate(so, sizes);
    // Three glyphs in batches of 2 enumerate as 2 and then 1.
    EXPECT_EQ(sizes, (std::vector<ULONG>{2, 1}));
    ASSERT_EQ(gp.size(), 3u);
    // Glyph 3 advances 60 from the origin at x = 0, and glyph 4 then adds 130, giving 190.
    EXPECT_EQ(gp[1].ptl.x, 60);
    EXPECT_EQ(gp[2].ptl.x, 190); // the composite advances 130
    EXPECT_TRUE(Standin_DeleteString(so));

    const HGLYPH beyond[] = {2, 9};
    d.glyphs = beyond;
    d.count = 2;
    // With handle 9 in the list, creation returns null.
    EXPECT_EQ(Standin_CreateString(&d), nullptr);
    EXPECT_TRUE(Standin_DeleteFont(fo));

    // A printer font takes the characters as handles, at the positions given.
    STANDIN_FONT_XFORM xf = qt::upright(50, 1000);
    // At 50 pixels per 1000 units these metrics scale to an ascent of 40, a descent of 10 and an
    // average width of 30.
    IFIMETRICS ifi{};
    ifi.cjThis = sizeof ifi;
    ifi.flInfo = FM_INFO_CONSTANT_WIDTH;
    ifi.fwdWinAscender = 800;
    ifi.fwdWinDescender = 200;
    ifi.fwdAveCharWidth = 600;
    FONTOBJ* dev = Standin_CreateDeviceFont(1, &xf, 0, {600, 600}, &ifi);
    ASSERT_NE(dev, nullptr);
    const POINTL at[] = {{0, 100}, {30, 100}, {60, 100}};
    STANDIN_STRING_DESC t = text(dev, u"\u3042bc");
    t.positions = at;
    so = Standin_CreateString(&t);
    ASSERT_NE(so, nullptr);
    gp = enumerate(so, sizes);
    ASSERT_EQ(gp.size(), 3u);
    // The device font's handles are the character codes themselves, including the non-ASCII first
    // character.
    EXPECT_EQ(gp[0].hg, 0x3042u);
    EXPECT_EQ(gp[2].hg, (HGLYPH)'c');
    EXPECT_EQ(so->flAccel, SO_HORIZONTAL);
    // The given positions step by exactly 30, which becomes the common increment.
    EXPECT_EQ(so->ulCharInc, 30u);
    EXPECT_EQ(so->rclBkGround.left, 0);
    EXPECT_EQ(so->rclBkGround.right, 90); // the last glyph takes the average width
    EXPECT_EQ(so->rclBkGround.top, 60);
    // The box spans 100 - 40 = 60 to 100 + 10 = 110 vertically, and from x = 0 to the last
    // position 60 plus the average width 30, giving 90.
    EXPECT_EQ(so->rclBkGround.bottom, 110);
    EXPECT_TRUE(Standin_DeleteString(so));
    t.positions = nullptr; // a printer font's advances are not the engine's to know
    EXPECT_EQ(Standin_CreateString(&t), nullptr);
    t.positions = at;
    t.withBits = TRUE;
    // Glyph bits are also refused for this device font, even with positions given.
    EXPECT_EQ(Standin_CreateString(&t), nullptr);
    EXPECT_TRUE(Standin_DeleteFont(dev));
}

TEST_F(EngineTextTest, StaleFontsAndStringsAreRefused) {
    FONTOBJ* fo = font(write("box.ttf", qt::TtFont().bytes()), qt::upright(100, 1000));
    ASSERT_NE(fo, nullptr);
    STANDIN_STRING_DESC d = text(fo, u"AB");
    STROBJ* so = Standin_CreateString(&d);
    ASSERT_NE(so, nullptr);
    d.count = 0;
    // A string with no characters cannot be created.
    EXPECT_EQ(Standin_CreateString(&d), nullptr);
    // A string outlives its font.
    EXPECT_TRUE(Standin_DeleteFont(fo));
    d.count = 2;
    // Once its font is deleted, no new string can be made from it, yet the string made earlier
    // still enumerates both glyphs.
    EXPECT_EQ(Standin_CreateString(&d), nullptr);
    std::vector<ULONG> sizes;
    EXPECT_EQ(enumerate(so, sizes).size(), 2u);
    EXPECT_TRUE(Standin_DeleteString(so));
    ULONG c = 5;
    // Both outputs start non-zero to show that enumerating a deleted string clears them.
    GLYPHPOS* gp = reinterpret_cast<GLYPHPOS*>(&c);
    EXPECT_FALSE(STROBJ_bEnum(so, &c, &gp));
    EXPECT_EQ(c, 0u);
    EXPECT_EQ(gp, nullptr);
    STROBJ_vEnumStart(so);
    // A deleted string cannot be deleted again, and restarting its enumeration just before has no
    // visible effect.
    EXPECT_FALSE(Standin_DeleteString(so));
    STROBJ foreign{};
    // A zeroed STROBJ that never came from Standin_CreateString is refused as well.
    EXPECT_FALSE(STROBJ_bEnum(&foreign, &c, &gp));
}
