// Realised fonts of the engine: metrics from the font's tables against
// FreeType's own figures, glyph bits against FreeType's rendering and at
// known transforms, file images of collection members, printer fonts, and
// font files that are refused.
#include "font_fixture.h"

#include "win/kernel32.h"
#include "win/win32k.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

using qt::EngineTextTest;

namespace {

// Opens the same file in FreeType to get the reference figures. Failures are reported with EXPECT
// rather than ASSERT, so face can stay null, and callers check it before use.
struct FtFace {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    explicit FtFace(const std::string& path, long member = 0) {
        EXPECT_EQ(FT_Init_FreeType(&lib), 0);
        EXPECT_EQ(FT_New_Face(lib, path.c_str(), member, &face), 0);
    }
    // The face is released before the library that created it, and only if it was opened.
    ~FtFace() {
        if (face) FT_Done_Face(face);
        FT_Done_FreeType(lib);
    }
};

// Rows of a glyph image as strings of '#' and '.', for readable failures.
std::vector<std::string> picture(const GLYPHBITS* gb) {
    std::vector<std::string> rows;
    // Glyph rows are packed to whole bytes with the most significant bit on the left; a 50-pixel
    // row takes 7 bytes.
    LONG stride = (gb->sizlBitmap.cx + 7) / 8;
    for (LONG y = 0; y < gb->sizlBitmap.cy; ++y) {
        std::string r;
        for (LONG x = 0; x < gb->sizlBitmap.cx; ++x)
            r += (gb->aj[y * stride + x / 8] >> (7 - x % 8)) & 1 ? '#' : '.';
        rows.push_back(r);
    }
    return rows;
}

// FreeType's rows advance by its own pitch, so padding in its buffer does not shift the picture,
// and the two pictures can be compared row for row.
std::vector<std::string> picture(const FT_Bitmap& b) {
    std::vector<std::string> rows;
    for (unsigned y = 0; y < b.rows; ++y) {
        std::string r;
        for (unsigned x = 0; x < b.width; ++x)
            r += (b.buffer[y * b.pitch + x / 8] >> (7 - x % 8)) & 1 ? '#' : '.';
        rows.push_back(r);
    }
    return rows;
}

// Asks the engine for the bits of one glyph; anything but a count of exactly one gives null.
GLYPHDATA* glyph(FONTOBJ* fo, HGLYPH hg) {
    PVOID out = nullptr;
    return FONTOBJ_cGetGlyphs(fo, FO_GLYPHBITS, 1, &hg, &out) == 1 ? (GLYPHDATA*)out : nullptr;
}

} // namespace

TEST_F(EngineTextTest, DejaVuMetricsAreTheFontsOwn) {
    struct Case {
        const char* file;
        const char16_t* face;
        const char16_t* style;
        USHORT weight;
        USHORT selection;
        BYTE pitchAndFamily;
        bool constantWidth;
    } cases[] = {
        {"DejaVuSans.ttf", u"DejaVu Sans", u"Book", 400, FM_SEL_REGULAR, FF_SWISS | VARIABLE_PITCH,
         false},
        {"DejaVuSans-Bold.ttf", u"DejaVu Sans Bold", u"Bold", 700, FM_SEL_BOLD,
         FF_SWISS | VARIABLE_PITCH, false},
        {"DejaVuSansMono.ttf", u"DejaVu Sans Mono", u"Book", 400, FM_SEL_REGULAR,
         FF_MODERN | FIXED_PITCH, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = qt::dejavu(c.file);
        // GTEST_SKIP returns from the test body, so one missing face skips the remaining cases as
        // well.
        REQUIRE_FONT(path);
        FtFace ft(path);
        ASSERT_NE(ft.face, nullptr);
        auto* os2 = (TT_OS2*)FT_Get_Sfnt_Table(ft.face, FT_SFNT_OS2);
        auto* hhea = (TT_HoriHeader*)FT_Get_Sfnt_Table(ft.face, FT_SFNT_HHEA);
        ASSERT_TRUE(os2 && hhea);
        double upem = ft.face->units_per_EM;

        // Realised at 50 pixels per em, so cxMax must be the font's widest advance scaled by 50 /
        // upem and rounded. An advance of 2048 in a 2048-unit em would give 50.
        FONTOBJ* fo = font(path, qt::upright(50, upem), 0, 0, ANSI_CHARSET);
        ASSERT_NE(fo, nullptr);
        EXPECT_EQ(fo->flFontType, FO_TYPE_TRUETYPE);
        EXPECT_EQ(fo->sizLogResPpi.cx, 600);
        EXPECT_EQ(fo->cxMax, (ULONG)std::lround(hhea->advance_Width_Max * 50 / upem));
        IFIMETRICS* ifi = FONTOBJ_pifi(fo);
        ASSERT_NE(ifi, nullptr);
        // The names are stored after the fixed record and located by byte offsets from its start,
        // so the record can only be larger than the structure.
        EXPECT_GE(ifi->cjThis, sizeof(IFIMETRICS));
        EXPECT_EQ(qt::ifiName(ifi, ifi->dpwszFaceName), c.face);
        EXPECT_EQ(qt::ifiName(ifi, ifi->dpwszFamilyName),
                  u"DejaVu Sans" + std::u16string(c.constantWidth ? u" Mono" : u""));
        EXPECT_EQ(qt::ifiName(ifi, ifi->dpwszStyleName), c.style);
        // Each name, with its UTF-16 terminator, must fit inside cjThis. For example, at offset
        // 200 a name of 11 characters needs 200 + 24 = 224 bytes.
        for (LONG off :
             {ifi->dpwszFaceName, ifi->dpwszFamilyName, ifi->dpwszStyleName, ifi->dpwszUniqueName})
            EXPECT_LE((ULONG)off + 2 * (qt::ifiName(ifi, off).size() + 1), ifi->cjThis);
        EXPECT_EQ(ifi->jWinCharSet, ANSI_CHARSET);
        EXPECT_EQ(ifi->jWinPitchAndFamily, c.pitchAndFamily);
        EXPECT_EQ(ifi->usWinWeight, c.weight);
        EXPECT_EQ(ifi->fsSelection, c.selection);
        // The design metrics are compared unscaled, in font units, against FreeType's and the OS/2
        // and hhea tables.
        EXPECT_EQ(ifi->fwdUnitsPerEm, ft.face->units_per_EM);
        EXPECT_EQ(ifi->rclFontBox.left, ft.face->bbox.xMin);
        EXPECT_EQ(ifi->rclFontBox.top, ft.face->bbox.yMax);
        EXPECT_EQ(ifi->rclFontBox.right, ft.face->bbox.xMax);
        EXPECT_EQ(ifi->rclFontBox.bottom, ft.face->bbox.yMin);
        EXPECT_EQ(ifi->fwdWinAscender, os2->usWinAscent);
        EXPECT_EQ(ifi->fwdWinDescender, os2->usWinDescent);
        EXPECT_EQ(ifi->fwdMacAscender, hhea->Ascender);
        EXPECT_EQ(ifi->fwdMacDescender, hhea->Descender);
        EXPECT_EQ(ifi->fwdMacLineGap, hhea->Line_Gap);
        EXPECT_EQ(ifi->fwdTypoAscender, os2->sTypoAscender);
        EXPECT_EQ(ifi->fwdMaxCharInc, hhea->advance_Width_Max);
        EXPECT_EQ(ifi->fwdAveCharWidth, os2->xAvgCharWidth);
        EXPECT_EQ((ifi->flInfo & FM_INFO_CONSTANT_WIDTH) != 0, c.constantWidth);
        EXPECT_TRUE(ifi->flInfo & FM_INFO_TECH_TRUETYPE);
        EXPECT_EQ(ifi->cKerningPairs, 0u);

        // The character range, walked through FreeType's Unicode map.
        FT_UInt gi;
        // The loop stops at the end of the map (gi of 0) or at the first code point above 0xFFFF.
        // So last is the highest mapped code point that fits in a WCHAR, and that must be
        // wcLastChar.
        FT_ULong ch = FT_Get_First_Char(ft.face, &gi), last = ch;
        EXPECT_EQ(ifi->wcFirstChar, ch);
        while (gi && ch <= 0xFFFF)
            last = ch, ch = FT_Get_Next_Char(ft.face, ch, &gi);
        EXPECT_EQ(ifi->wcLastChar, last);
        EXPECT_EQ(ifi->wcBreakChar, u' ');
        EXPECT_EQ(ifi->wcDefaultChar, u' ');
        // Each case deletes its font so the live-font count checked in TearDown matches again.
        EXPECT_TRUE(Standin_DeleteFont(fo));
    }
}

TEST_F(EngineTextTest, SymbolMapsVerticalFacesAndSimulations) {
    qt::TtFont sym;
    // The Unicode map is emptied, leaving only a symbol map with three codes.
    sym.unicodeMap({}).symbolMap({{0xF020, 1}, {0xF041, 2}, {0xF042, 3}});
    std::string path = write("sym.ttf", sym.bytes());
    FONTOBJ* fo =
        font(path, qt::upright(20, 1000), 0, FO_SIM_BOLD | FO_SIM_ITALIC, SHIFTJIS_CHARSET, TRUE);
    ASSERT_NE(fo, nullptr);
    IFIMETRICS* ifi = FONTOBJ_pifi(fo);
    ASSERT_NE(ifi, nullptr);
    // The only Windows map is the symbol one.
    EXPECT_EQ(ifi->jWinCharSet, SYMBOL_CHARSET);
    EXPECT_EQ(ifi->wcFirstChar, 0xF020);
    EXPECT_EQ(ifi->wcLastChar, 0xF042);
    // The break character here is the lowest symbol code, not the space.
    EXPECT_EQ(ifi->wcBreakChar, 0xF020);
    EXPECT_EQ(qt::ifiName(ifi, ifi->dpwszFaceName), u"@Qova Test");
    EXPECT_EQ(qt::ifiName(ifi, ifi->dpwszFamilyName), u"@Qova Test");
    EXPECT_EQ(fo->flFontType, FO_TYPE_TRUETYPE | FO_SIM_BOLD | FO_SIM_ITALIC | FO_VERT_FACE);
    EXPECT_TRUE(Standin_DeleteFont(fo));

    // A font with both maps is realised for the character set asked for.
    qt::TtFont both;
    both.symbolMap({{0xF041, 2}});
    // Not vertical this time, so the face name has no '@' prefix.
    fo = font(write("both.ttf", both.bytes()), qt::upright(20, 1000), 0, 0, SHIFTJIS_CHARSET);
    ASSERT_NE(fo, nullptr);
    EXPECT_EQ(FONTOBJ_pifi(fo)->jWinCharSet, SHIFTJIS_CHARSET);
    EXPECT_EQ(qt::ifiName(FONTOBJ_pifi(fo), FONTOBJ_pifi(fo)->dpwszFaceName), u"Qova Test");
    EXPECT_TRUE(Standin_DeleteFont(fo));
}

TEST_F(EngineTextTest, NamesAreBoundedAtACharacterBoundary) {
    std::u16string long70(70, u'x');
    // Keeping 63 code units would cut the surrogate pair in half, so the face must stop at 62.
    std::u16string split = std::u16string(62, u'y') + u"\U0001F600" + u"zz"; // pair at 62-63
    struct Case {
        std::u16string full;
        BOOL vertical;
        std::u16string face;
    } cases[] = {
        {long70, FALSE, std::u16string(63, u'x')},
        {long70, TRUE, u"@" + std::u16string(63, u'x')},
        {split, FALSE, std::u16string(62, u'y')},
        {std::u16string(u"Short\0Hidden", 12), FALSE, u"Short"},
    };
    // Gives every case its own file name.
    int n = 0;
    for (const Case& c : cases) {
        qt::TtFont f;
        // Sets name record 4, which the face name is taken from.
        f.name(4, c.full);
        FONTOBJ* fo = font(write(std::to_string(n++) + "-name.ttf", f.bytes()),
                           qt::upright(20, 1000), 0, 0, 0, c.vertical);
        ASSERT_NE(fo, nullptr);
        IFIMETRICS* ifi = FONTOBJ_pifi(fo);
        EXPECT_EQ(qt::ifiName(ifi, ifi->dpwszFaceName), c.face);
        EXPECT_TRUE(Standin_DeleteFont(fo));
    }
}

TEST_F(EngineTextTest, OverridesChangeOnlyTheNamedFields) {
    FONTOBJ* fo = font(write("f.ttf", qt::TtFont().bytes()), qt::upright(20, 1000));
    ASSERT_NE(fo, nullptr);
    IFIMETRICS* ifi = FONTOBJ_pifi(fo);
    // A copy kept to show that fields not named in o.fields come through unchanged.
    IFIMETRICS before = *ifi;
    STANDIN_IFI_OVERRIDE o{};
    o.fields = STANDIN_IFI_FACENAME | STANDIN_IFI_SELECTION | STANDIN_IFI_FIRSTCHAR |
               STANDIN_IFI_DEFAULTCHAR;
    o.faceName = u"@Other Face";
    o.fsSelection = FM_SEL_BOLD | FM_SEL_ITALIC;
    o.wcFirstChar = 0xF020;
    o.wcDefaultChar = 0xF041;
    o.jWinCharSet = SYMBOL_CHARSET; // not named: stays
    ASSERT_TRUE(Standin_OverrideFontMetrics(fo, &o));
    // The override writes into the same record that FONTOBJ_pifi handed out, so a pointer taken
    // earlier sees the change.
    EXPECT_EQ(FONTOBJ_pifi(fo), ifi); // the same record, valid for the font's life
    EXPECT_EQ(qt::ifiName(ifi, ifi->dpwszFaceName), u"@Other Face");
    EXPECT_EQ(ifi->fsSelection, FM_SEL_BOLD | FM_SEL_ITALIC);
    EXPECT_EQ(ifi->wcFirstChar, 0xF020);
    EXPECT_EQ(ifi->wcDefaultChar, 0xF041);
    EXPECT_EQ(ifi->jWinCharSet, before.jWinCharSet);
    EXPECT_EQ(ifi->wcLastChar, before.wcLastChar);
    // Only the charset and the last character are named now; the face name and the other fields
    // from the first override stay as they were.
    o.fields = STANDIN_IFI_CHARSET | STANDIN_IFI_LASTCHAR;
    o.wcLastChar = 0xF0FF;
    ASSERT_TRUE(Standin_OverrideFontMetrics(fo, &o));
    EXPECT_EQ(ifi->jWinCharSet, SYMBOL_CHARSET);
    EXPECT_EQ(ifi->wcLastChar, 0xF0FF);
    EXPECT_TRUE(Standin_DeleteFont(fo));
    // A deleted font takes no override.
    EXPECT_FALSE(Standin_OverrideFontMetrics(fo, &o));
}

// Realises DejaVu Sans at 40 pixels per em and compares each glyph with FreeType's monochrome
// rendering at the same size.
TEST_F(EngineTextTest, GlyphBitsAreFreeTypesMonochromeRendering) {
    std::string path = qt::dejavu("DejaVuSans.ttf");
    REQUIRE_FONT(path);
    FtFace ft(path);
    ASSERT_EQ(FT_Set_Pixel_Sizes(ft.face, 40, 40), 0);
    FONTOBJ* fo = font(path, qt::upright(40, ft.face->units_per_EM));
    ASSERT_NE(fo, nullptr);
    for (FT_ULong ch : {FT_ULong('A'), FT_ULong('g'), FT_ULong('.'), FT_ULong(0x00E9)}) {
        SCOPED_TRACE(ch);
        FT_UInt gi = FT_Get_Char_Index(ft.face, ch);
        ASSERT_EQ(FT_Load_Glyph(ft.face, gi, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0);
        FT_GlyphSlot s = ft.face->glyph;
        GLYPHDATA* gd = glyph(fo, gi);
        ASSERT_NE(gd, nullptr);
        EXPECT_EQ(gd->hg, gi);
        const GLYPHBITS* gb = gd->gdf.pgb;
        EXPECT_EQ(gb->ptlOrigin.x, s->bitmap_left);
        // The engine's y runs down the page, so the bitmap's top, which FreeType gives as a height
        // above the baseline, becomes a negative origin.
        EXPECT_EQ(gb->ptlOrigin.y, -s->bitmap_top);
        EXPECT_EQ(picture(gb), picture(s->bitmap));
        // FreeType gives the advance in 64ths of a pixel and fxD is in 16ths, hence the division
        // by 4. An advance of 1600 gives an fxD of 400 and a whole-pixel advance of 25 in
        // ptqD.x.HighPart.
        EXPECT_EQ(gd->fxD, s->advance.x / 4);
        EXPECT_EQ(gd->ptqD.x.HighPart, s->advance.x / 64);
        EXPECT_EQ(gd->ptqD.y.QuadPart, 0);
        EXPECT_EQ(gd->rclInk.right - gd->rclInk.left, (LONG)s->bitmap.width);
        EXPECT_GT(gd->fxInkTop, gd->fxInkBottom);
    }
    // The space has no ink: one blank pixel.
    GLYPHDATA* gd = glyph(fo, FT_Get_Char_Index(ft.face, ' '));
    ASSERT_NE(gd, nullptr);
    EXPECT_EQ(gd->gdf.pgb->sizlBitmap.cx, 1);
    EXPECT_EQ(gd->gdf.pgb->sizlBitmap.cy, 1);
    EXPECT_EQ(gd->gdf.pgb->aj[0], 0);
    EXPECT_GT(gd->fxD, 0);
    EXPECT_TRUE(Standin_DeleteFont(fo));
}

// Upright at 0.1: x 100..600 gives columns 10..60, 50 wide, and y 0..700 gives 70 rows with their
// top at -70. Doubling x only doubles the width to 100, the origin to 20 and the advance to 140.
// The quarter turn maps the advance to (0, -70) and the box to 70 by 50 at (-70, -60). The half
// turn mirrors it to (-60, 0) with an advance of -70.
TEST_F(EngineTextTest, GlyphsFollowTheFontTransform) {
    // Glyph 'A' of the built font is the box x 100..600, y 0..700 with an
    // advance of 700; at 0.1 pixel a unit its edges fall on whole pixels.
    std::string path = write("box.ttf", qt::TtFont().bytes());
    struct Case {
        const char* what;
        STANDIN_FONT_XFORM xf;
        FLONG sims;
        POINTL origin;
        SIZEL size;
        LONG advX, advY;
    } cases[] = {
        {"upright", {0.1f, 0, 0, 0.1f}, 0, {10, -70}, {50, 70}, 70, 0},
        {"bold simulation leaves the bits",
         {0.1f, 0, 0, 0.1f},
         FO_SIM_BOLD,
         {10, -70},
         {50, 70},
         70,
         0},
        {"twice as wide", {0.2f, 0, 0, 0.1f}, 0, {20, -70}, {100, 70}, 140, 0},
        {"a quarter turn", {0, -0.1f, 0.1f, 0}, 0, {-70, -60}, {70, 50}, 0, -70},
        {"a half turn", {-0.1f, 0, 0, -0.1f}, 0, {-60, 0}, {50, 70}, -70, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FONTOBJ* fo = font(path, c.xf, 0, c.sims);
        ASSERT_NE(fo, nullptr);
        GLYPHDATA* gd = glyph(fo, 2);
        ASSERT_NE(gd, nullptr);
        const GLYPHBITS* gb = gd->gdf.pgb;
        EXPECT_EQ(gb->ptlOrigin.x, c.origin.x);
        EXPECT_EQ(gb->ptlOrigin.y, c.origin.y);
        EXPECT_EQ(gb->sizlBitmap.cx, c.size.cx);
        EXPECT_EQ(gb->sizlBitmap.cy, c.size.cy);
        // The box's edges fall on whole pixels, so every row must be fully inked.
        EXPECT_EQ(picture(gb), std::vector<std::string>(c.size.cy, std::string(c.size.cx, '#')));
        EXPECT_EQ(gd->ptqD.x.HighPart, c.advX);
        EXPECT_EQ(gd->ptqD.y.HighPart, c.advY);
        EXPECT_EQ(gd->ptqD.x.LowPart, 0u);
        // fxD is the advance's length in 28.4 fixed point; 70 pixels give 1120, whichever axis the
        // advance runs along.
        EXPECT_EQ(gd->fxD, 16 * std::abs(c.advX + c.advY));
        EXPECT_EQ(gd->rclInk.left, c.origin.x);
        // rclInk spans the bitmap: its left is the origin, and its bottom is the origin plus the
        // bitmap height.
        EXPECT_EQ(gd->rclInk.bottom, c.origin.y + c.size.cy);
        EXPECT_TRUE(Standin_DeleteFont(fo));
    }

    // The italic simulation slants the bits: the top row starts further right.
    FONTOBJ* fo = font(path, {0.1f, 0, 0, 0.1f}, 0, FO_SIM_ITALIC);
    ASSERT_NE(fo, nullptr);
    GLYPHDATA* gd = glyph(fo, 2);
    ASSERT_NE(gd, nullptr);
    auto rows = picture(gd->gdf.pgb);
    ASSERT_EQ(rows.size(), 70u);
    // The slant widens the 50-pixel box by 0.3162 of a pixel per row over 70 rows, with a margin
    // of 2.
    EXPECT_NEAR(gd->gdf.pgb->sizlBitmap.cx, 50 + 0.3162 * 70, 2);
    EXPECT_GT(rows.front().find('#'), rows.back().find('#') + 18);
    EXPECT_TRUE(Standin_DeleteFont(fo));
}

TEST_F(EngineTextTest, GlyphRequestsOutsideWhatTheEngineGivesAreRefused) {
    FONTOBJ* fo = font(write("f.ttf", qt::TtFont().bytes()), qt::upright(20, 1000));
    ASSERT_NE(fo, nullptr);
    HGLYPH two[2] = {2, 3};
    PVOID out = nullptr;
    // Refused in turn: outlines as paths, two glyphs in one call, glyph 5 of a font whose glyphs
    // run 0..4, and no place to put the result.
    EXPECT_EQ(FONTOBJ_cGetGlyphs(fo, FO_PATHOBJ, 1, two, &out), 0u);
    EXPECT_EQ(FONTOBJ_cGetGlyphs(fo, FO_GLYPHBITS, 2, two, &out), 0u);
    HGLYPH beyond = 5; // the font has five glyphs
    EXPECT_EQ(FONTOBJ_cGetGlyphs(fo, FO_GLYPHBITS, 1, &beyond, &out), 0u);
    EXPECT_EQ(FONTOBJ_cGetGlyphs(fo, FO_GLYPHBITS, 1, two, nullptr), 0u);
    // A composite glyph renders both of its parts: 50 + 20 gap + 40 pixels.
    HGLYPH composite = 4;
    // The composite's parts are rendered into one bitmap.
    ASSERT_EQ(FONTOBJ_cGetGlyphs(fo, FO_GLYPHBITS, 1, &composite, &out), 1u);
    EXPECT_EQ(((GLYPHDATA*)out)->gdf.pgb->sizlBitmap.cx, 22);
    EXPECT_TRUE(Standin_DeleteFont(fo));
    // After deletion the font answers nothing, and a second delete fails.
    EXPECT_EQ(FONTOBJ_cGetGlyphs(fo, FO_GLYPHBITS, 1, two, &out), 0u);
    EXPECT_EQ(FONTOBJ_pifi(fo), nullptr);
    EXPECT_FALSE(Standin_DeleteFont(fo));
    // A FONTOBJ the engine never made has no metrics and no file. size starts at 7 to show that
    // the call writes 0 into it.
    FONTOBJ foreign{};
    EXPECT_EQ(FONTOBJ_pifi(&foreign), nullptr);
    ULONG size = 7;
    EXPECT_EQ(FONTOBJ_pvTrueTypeFontFile(&foreign, &size), nullptr);
    EXPECT_EQ(size, 0u);
}

TEST_F(EngineTextTest, CollectionMembersHandOutTheWholeFile) {
    qt::TtFont first, second;
    first.name(4, u"First Member");
    second.name(4, u"Second Member");
    std::vector<uint8_t> ttc = qt::ttCollection({first, second});
    std::string path = write("pair.ttc", ttc);
    // Member 1 is the second font of the collection, and iFace counts from 1, so a gets 2 and b
    // gets 1.
    FONTOBJ* a = font(path, qt::upright(20, 1000), 1);
    FONTOBJ* b = font(path, qt::upright(30, 1000), 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(qt::ifiName(FONTOBJ_pifi(a), FONTOBJ_pifi(a)->dpwszFaceName), u"Second Member");
    EXPECT_EQ(qt::ifiName(FONTOBJ_pifi(b), FONTOBJ_pifi(b)->dpwszFaceName), u"First Member");
    EXPECT_EQ(a->iFace, 2u);
    EXPECT_EQ(b->iFace, 1u);
    // Two realisations of one file: one file image, distinct realisations.
    EXPECT_EQ(a->iTTUniq, b->iTTUniq);
    EXPECT_NE(a->iUniq, b->iUniq);
    ULONG size = 0;
    auto* image = static_cast<const uint8_t*>(FONTOBJ_pvTrueTypeFontFile(a, &size));
    ASSERT_NE(image, nullptr);
    // A member hands out the whole collection file, not just its own tables; b gets the very same
    // pointer.
    ASSERT_EQ(size, ttc.size());
    EXPECT_EQ(std::memcmp(image, ttc.data(), size), 0);
    EXPECT_EQ(FONTOBJ_pvTrueTypeFontFile(b, &size), image);

    FONTOBJ* other = font(write("one.ttf", first.bytes()), qt::upright(20, 1000));
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other->iTTUniq, a->iTTUniq);
    // A member index past the last, or any index other than 0 for a lone font file, is refused.
    EXPECT_EQ(font(path, qt::upright(20, 1000), 2), nullptr); // no third member
    EXPECT_EQ(font(write("one2.ttf", first.bytes()), qt::upright(20, 1000), 1), nullptr);
    for (FONTOBJ* fo : {a, b, other})
        EXPECT_TRUE(Standin_DeleteFont(fo));
}

TEST_F(EngineTextTest, MalformedFontFilesGiveNoFont) {
    qt::TtFont good;
    std::vector<uint8_t> file = good.bytes();
    std::string path = write("good.ttf", file);
    // A good font stays alive throughout, so the check at the end shows that no refused file left
    // a live font behind.
    FONTOBJ* control = font(path, qt::upright(20, 1000));
    ASSERT_NE(control, nullptr);
    std::vector<uint8_t> ttc = qt::ttCollection({good, good});
    std::vector<uint8_t> ttcPastEnd = ttc, ttcCount = ttc, otto = file, noHead;
    ttcPastEnd[16] = 0x7F; // the second member's directory lies past the end
    ttcCount[11] = 200;    // more members than offsets
    // The file's first four bytes become the tag "OTTO".
    otto[0] = 'O', otto[1] = 'T', otto[2] = 'T', otto[3] = 'O';
    qt::TtFont headless;
    headless.drop("head");
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"not a font", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!'}},
        {"cut in the directory", std::vector<uint8_t>(file.begin(), file.begin() + 40)},
        {"cut in the tables", std::vector<uint8_t>(file.begin(), file.end() - 20)},
        {"offset past the end", good.bytes({"glyf", "", "", 0})},
        {"length past the end", good.bytes({"", "hmtx", "", 0})},
        {"a tag listed twice", good.bytes({"", "", "head", 0})},
        {"a count larger than the directory", good.bytes({"", "", "", 4096})},
        {"a member past the end", ttcPastEnd},
        {"a member count past the offsets", ttcCount},
        {"outlines that are not TrueType", otto},
        {"no 'head'", headless.bytes()},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(font(write(std::to_string(n++) + "-bad.ttf", c.bytes), qt::upright(20, 1000)),
                  nullptr);
    }
    EXPECT_EQ(font(dir.file("missing.ttf"), qt::upright(20, 1000)), nullptr);
    // A transform that cannot be inverted, or is no number.
    EXPECT_EQ(font(path, {0.1f, 0.1f, 0.1f, 0.1f}), nullptr);
    EXPECT_EQ(font(path, {NAN, 0, 0, 0.1f}), nullptr);
    EXPECT_EQ(font(path, {0, 0, 0, 0}), nullptr);
    // Only the control font is live; none of the refused files or transforms left one behind.
    EXPECT_EQ(Standin_EngLiveFonts(), fonts + 1);
    EXPECT_TRUE(Standin_DeleteFont(control));
}

TEST_F(EngineTextTest, PrinterFontsCarryTheDriversMetrics) {
    // A driver's metrics record with its face name right after it; cjThis covers both, and the
    // name is found through its offset from the record's start.
    struct Record {
        IFIMETRICS ifi;
        WCHAR name[8];
    } rec{};
    rec.ifi.cjThis = sizeof rec;
    rec.ifi.dpwszFaceName = offsetof(Record, name);
    // 14 bytes hold the six UTF-16 characters of "Gothic" and the terminator.
    std::memcpy(rec.name, u"Gothic", 14);
    rec.ifi.jWinCharSet = SHIFTJIS_CHARSET;
    rec.ifi.fwdMaxCharInc = 1000;
    STANDIN_FONT_XFORM xf = qt::upright(24, 1000);
    FONTOBJ* fo = Standin_CreateDeviceFont(3, &xf, FO_SIM_ITALIC, {600, 600}, &rec.ifi);
    ASSERT_NE(fo, nullptr);
    EXPECT_EQ(fo->flFontType, FO_TYPE_DEVICE | FO_SIM_ITALIC);
    EXPECT_EQ(fo->iFace, 3u);
    EXPECT_EQ(fo->iFile, 0u);
    // cxMax is the driver's fwdMaxCharInc scaled: 1000 units at 24 / 1000 gives 24.
    EXPECT_EQ(fo->cxMax, 24u);
    IFIMETRICS* ifi = FONTOBJ_pifi(fo);
    ASSERT_NE(ifi, nullptr);
    // The engine keeps its own copy, byte for byte the whole record including the name, not the
    // caller's pointer.
    EXPECT_NE(ifi, &rec.ifi);
    EXPECT_EQ(std::memcmp(ifi, &rec, sizeof rec), 0);
    EXPECT_EQ(qt::ifiName(ifi, ifi->dpwszFaceName), u"Gothic");
    ULONG size = 1;
    // A device font has no file image, no glyph bits and takes no override.
    EXPECT_EQ(FONTOBJ_pvTrueTypeFontFile(fo, &size), nullptr);
    EXPECT_EQ(size, 0u);
    HGLYPH hg = 0x41;
    PVOID out;
    EXPECT_EQ(FONTOBJ_cGetGlyphs(fo, FO_GLYPHBITS, 1, &hg, &out), 0u);
    STANDIN_IFI_OVERRIDE o{};
    o.fields = STANDIN_IFI_FACENAME;
    o.faceName = u"Mincho";
    EXPECT_FALSE(Standin_OverrideFontMetrics(fo, &o));
    EXPECT_TRUE(Standin_DeleteFont(fo));

    // A device font without a driver record is still made; it simply has no metrics.
    FONTOBJ* bare = Standin_CreateDeviceFont(1, &xf, 0, {600, 600}, nullptr);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(FONTOBJ_pifi(bare), nullptr);
    EXPECT_TRUE(Standin_DeleteFont(bare));
    // A cjThis too small to hold the record is refused.
    rec.ifi.cjThis = 20; // shorter than the record itself
    EXPECT_EQ(Standin_CreateDeviceFont(1, &xf, 0, {600, 600}, &rec.ifi), nullptr);
}

TEST_F(EngineTextTest, PoolFailuresGiveNoFontAndLeaveNothing) {
    std::string path = write("f.ttf", qt::TtFont().bytes());
    // Every allocation the font needs, failed in turn, gives no font.
    FONTOBJ* fo = nullptr;
    long failing = 0;
    // Each pass lets the failure fall one allocation later, until the font is made. failing counts
    // the passes that gave no font, and TearDown checks that none of them left pool blocks live.
    for (long after = 0; !fo && after < 16; ++after) {
        SCOPED_TRACE(after);
        Standin_FailPoolAllocAfter(after);
        fo = font(path, qt::upright(20, 1000));
        Standin_FailPoolAllocAfter(-1);
        failing += fo == nullptr;
    }
    ASSERT_NE(fo, nullptr);
    EXPECT_GE(failing, 1);
    // The file's bytes are read when first asked for: without the memory
    // there are none, and they come once the memory is there.
    ULONG size = 7;
    // Failing the next allocation stops the lazy read of the file, and size is set to 0 rather
    // than left at 7. Once allocation works again, the bytes come.
    Standin_FailPoolAllocAfter(0);
    EXPECT_EQ(FONTOBJ_pvTrueTypeFontFile(fo, &size), nullptr);
    Standin_FailPoolAllocAfter(-1);
    EXPECT_EQ(size, 0u);
    EXPECT_NE(FONTOBJ_pvTrueTypeFontFile(fo, &size), nullptr);
    EXPECT_EQ(size, (ULONG)qt::TtFont().bytes().size());
    EXPECT_TRUE(Standin_DeleteFont(fo));
}

// A font reads its file's bytes when they are first asked for; a file that
// changed since its font was realised hands out none rather than bytes its
// checked directory does not describe.
TEST_F(EngineTextTest, TheFileIsReadWhenADriverFirstAsksForIt) {
    const std::vector<uint8_t> bytes = qt::TtFont().bytes();
    std::string path = write("f.ttf", bytes);
    FONTOBJ* kept = font(path, qt::upright(20, 1000));
    // A second file with the same bytes, to be overwritten before anything reads it.
    FONTOBJ* changed = font(write("g.ttf", bytes), qt::upright(20, 1000));
    ASSERT_TRUE(kept && changed);
    ULONG size = 0;
    const BYTE* data = static_cast<const BYTE*>(FONTOBJ_pvTrueTypeFontFile(kept, &size));
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(size, bytes.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), data));
    // Written over once read: the copy stays as it was.
    write("f.ttf", std::vector<uint8_t>(bytes.size() / 2, 0));
    EXPECT_EQ(FONTOBJ_pvTrueTypeFontFile(kept, &size), data);
    // Written over before: nothing.
    write("g.ttf", std::vector<uint8_t>(bytes.size() / 2, 0));
    // The file no longer matches the directory checked when the font was made, so no bytes are
    // handed out and size is 0.
    EXPECT_EQ(FONTOBJ_pvTrueTypeFontFile(changed, &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_TRUE(Standin_DeleteFont(kept));
    EXPECT_TRUE(Standin_DeleteFont(changed));
}

// Points map as row vectors: x' = x·eM11 + y·eM21 and y' = x·eM12 + y·eM22. So under the quarter
// turn (1000, 0) goes to (0, −125). A diagonal matrix reports GX_SCALE, and any matrix with
// turning terms reports GX_GENERAL.
TEST_F(EngineTextTest, TheFontsTransformObjectMapsNotionalToDevice) {
    std::string path = write("f.ttf", qt::TtFont().bytes());
    struct Case {
        const char* what;
        STANDIN_FONT_XFORM xf;
        ULONG complexity;
        POINTL x1000, y1000; // notional (1000, 0) and (0, 1000) in device pixels
    } cases[] = {
        {"upright", {0.125f, 0, 0, 0.125f}, GX_SCALE, {125, 0}, {0, 125}},
        {"scaled", {0.25f, 0, 0, 0.125f}, GX_SCALE, {250, 0}, {0, 125}},
        {"a quarter turn", {0, -0.125f, 0.125f, 0}, GX_GENERAL, {0, -125}, {125, 0}},
        {"a half turn", {-0.125f, 0, 0, -0.125f}, GX_GENERAL, {-125, 0}, {0, -125}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FONTOBJ* fo = font(path, c.xf);
        ASSERT_NE(fo, nullptr);
        XFORMOBJ* xo = FONTOBJ_pxoGetXform(fo);
        ASSERT_NE(xo, nullptr);
        EXPECT_EQ(FONTOBJ_pxoGetXform(fo), xo); // one object for the font's life
        FLOATOBJ_XFORM m;
        ASSERT_EQ(XFORMOBJ_iGetFloatObjXform(xo, &m), c.complexity);
        EXPECT_EQ(FLOATOBJ_GetFloat(&m.eM11), c.xf.eM11);
        EXPECT_EQ(FLOATOBJ_GetFloat(&m.eM12), c.xf.eM12);
        EXPECT_EQ(FLOATOBJ_GetFloat(&m.eM21), c.xf.eM21);
        EXPECT_EQ(FLOATOBJ_GetFloat(&m.eM22), c.xf.eM22);
        EXPECT_EQ(FLOATOBJ_GetFloat(&m.eDx), 0.0f);
        POINTL pts[2] = {{1000, 0}, {0, 1000}};
        ASSERT_TRUE(XFORMOBJ_bApplyXform(xo, XF_LTOL, 2, pts, pts));
        EXPECT_EQ(pts[0].x, c.x1000.x);
        EXPECT_EQ(pts[0].y, c.x1000.y);
        EXPECT_EQ(pts[1].x, c.y1000.x);
        EXPECT_EQ(pts[1].y, c.y1000.y);
        POINTL in = {4096, 0};
        POINTFIX fx;
        ASSERT_TRUE(XFORMOBJ_bApplyXform(xo, XF_LTOFX, 1, &in, &fx));
        // XF_LTOFX gives 28.4 fixed point: 4096 units at 0.125 are 512 pixels, or 8192 in 16ths.
        EXPECT_EQ(fx.x, 16 * 4096 * c.x1000.x / 1000);
        EXPECT_EQ(fx.y, 16 * 4096 * c.x1000.y / 1000);
        EXPECT_TRUE(Standin_DeleteFont(fo));
        // Deleting the font also drops its transform object.
        EXPECT_EQ(FONTOBJ_pxoGetXform(fo), nullptr);
    }
}

TEST_F(EngineTextTest, GlyphOutlinesInDeviceFixedPointWithQuadraticsRaisedToCubics) {
    // Glyph 0 is notdef, glyph 1 the box and glyph 2 the arch, whose middle point is off the
    // curve.
    qt::TtGlyph notdef, box, arch;
    notdef.contours = {qt::ttBox(0, 0, 500, 700)};
    notdef.advance = box.advance = 600;
    box.contours = {qt::ttBox(100, 0, 500, 700)};
    arch.contours = {{{0, 0}, {400, 800, false}, {800, 0}}};
    arch.advance = 900;
    std::string path =
        write("outline.ttf",
              qt::TtFont().glyphs({notdef, box, arch}).unicodeMap({{'A', 1}, {'C', 2}}).bytes());
    FONTOBJ* fo = font(path, qt::upright(100, 1000)); // 1/10 pixel a unit
    ASSERT_NE(fo, nullptr);
    auto outline = [&](HGLYPH g, std::vector<POINTFIX>& pts, std::vector<BYTE>& kinds) {
        // A first call with no buffers returns the point count, and the buffers are then sized to
        // it and filled.
        ULONG n = Standin_FontGlyphOutline(fo, g, nullptr, nullptr, 0);
        EXPECT_NE(n, FD_ERROR);
        pts.resize(n), kinds.resize(n);
        EXPECT_EQ(Standin_FontGlyphOutline(fo, g, pts.data(), kinds.data(), n), n);
        return n;
    };
    std::vector<POINTFIX> pts;
    std::vector<BYTE> kinds;
    // A box: four corners from its start, y pointing down the page.
    ASSERT_GE(outline(1, pts, kinds), 4u);
    EXPECT_EQ(kinds[0], STANDIN_OUTLINE_START);
    LONG minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;
    for (size_t i = 0; i < pts.size(); ++i) {
        if (i) {
            EXPECT_EQ(kinds[i], STANDIN_OUTLINE_LINE);
        }
        minX = std::min<LONG>(minX, pts[i].x), maxX = std::max<LONG>(maxX, pts[i].x);
        minY = std::min<LONG>(minY, pts[i].y), maxY = std::max<LONG>(maxY, pts[i].y);
    }
    // At 0.1 pixel per unit, x 100..500 becomes 10..50 pixels, or 160..800 in 28.4. The height of
    // 700 becomes −1120 because y points down.
    EXPECT_EQ(minX, 10 * 16);
    EXPECT_EQ(maxX, 50 * 16);
    EXPECT_EQ(minY, -70 * 16);
    EXPECT_EQ(maxY, 0);
    // The arch: one quadratic piece becomes the cubic with its control points
    // two thirds of the way to the quadratic's.
    ASSERT_GE(outline(2, pts, kinds), 4u);
    const BYTE curve[] = {STANDIN_OUTLINE_START, STANDIN_OUTLINE_CURVE, STANDIN_OUTLINE_CURVE,
                          STANDIN_OUTLINE_CURVE};
    // In fixed point the arch runs (0, 0), (640, −1280), (1280, 0). The cubic's first control
    // point is (0, 0) + 2/3 of the way to (640, −1280), about (427, −853); the second is (853,
    // −853) by the same rule from (1280, 0).
    const POINTFIX at[] = {{0, 0}, {427, -853}, {853, -853}, {1280, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(kinds[i], curve[i]);
        EXPECT_NEAR(pts[i].x, at[i].x, 1);
        EXPECT_NEAR(pts[i].y, at[i].y, 1);
    }
    // Too small a buffer is left alone; a glyph the font lacks is refused.
    POINTFIX one{7, 7};
    BYTE kind = 9;
    // A buffer of one point gets nothing written; the call returns the count needed.
    EXPECT_EQ(Standin_FontGlyphOutline(fo, 2, &one, &kind, 1), (ULONG)pts.size());
    EXPECT_EQ(one.x, 7);
    EXPECT_EQ(Standin_FontGlyphOutline(fo, 99, nullptr, nullptr, 0), FD_ERROR);
    ULONG pages[2];
    EXPECT_TRUE(Standin_FontCodePages(fo, pages));
    ASSERT_TRUE(Standin_DeleteFont(fo));
    // Once the font is deleted, outlines, code pages and glyph lookups are all refused.
    EXPECT_EQ(Standin_FontGlyphOutline(fo, 1, nullptr, nullptr, 0), FD_ERROR);
    EXPECT_FALSE(Standin_FontCodePages(fo, pages));
    HGLYPH g;
    EXPECT_FALSE(Standin_FontGlyphIndex(fo, 'A', &g));
}
