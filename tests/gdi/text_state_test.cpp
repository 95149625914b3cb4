// The text state of a run: the FLOATOBJ mathematics against libm, angle,
// scale and shear of font transforms, PCL XL font names, the writers of a
// run with its spacing, the string colour, the font kind of a run and the
// argument checks of DrvTextOut.
#include "../platform/font_fixture.h"
#include "xl_pdev_record.h"

#include "gdi/ddi.h"
#include "gdi/xl_attr.h"
#include "gdi/xltext.h"

#include "standin/kernel32.h"
#include "standin/win32k_draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace xlt;

// Builds a FLOATOBJ from a double by way of FLOATL, so each test value has FLOATL precision before
// it reaches the engine's maths.
FLOATOBJ F(double v) {
    FLOATOBJ f;
    FLOATOBJ_SetFloat(&f, (FLOATL)v);
    return f;
}
// Reads a FLOATOBJ back as a double, so EXPECT_NEAR can compare it with the libm result.
double D(const FLOATOBJ& f) {
    return FLOATOBJ_GetFloat(&f);
}
// Pi to double precision, used to turn whole degrees into radians, so 90 becomes pi/2.
const double kPi = std::acos(-1.0);

// ---- Mathematics ----------------------------------------------------------------------

TEST(TextMath, SineCosineAndAngleOfEveryWholeDegree) {
    // For every whole degree: sine and cosine within 2e-6 of libm, GetAngle of the unit vector
    // back to the same degree, and RadToDeg of the radians back to it as well.
    for (LONG d = 0; d < 360; ++d) {
        const double r = d * kPi / 180;
        EXPECT_NEAR(D(foSin(DegToRad(d))), std::sin(r), 2e-6) << d;
        EXPECT_NEAR(D(foCos(DegToRad(d))), std::cos(r), 2e-6) << d;
        // Truncating instead of rounding would give 59 for 60 and the like.
        EXPECT_EQ(GetAngle(F(std::cos(r)), F(std::sin(r))), d);
        EXPECT_EQ(RadToDeg(F(r)), d);
    }
    // The axes and the origin.
    EXPECT_EQ(GetAngle(F(2), F(0)), 0);
    // GetAngle takes x, then y. A vector on an axis gives the axis angle whatever its length, as
    // the lengths 2 and 3 show.
    EXPECT_EQ(GetAngle(F(0), F(3)), 90);
    EXPECT_EQ(GetAngle(F(-2), F(0)), 180);
    EXPECT_EQ(GetAngle(F(0), F(-3)), 270);
    // The zero vector has no direction, and GetAngle gives 0 for it.
    EXPECT_EQ(GetAngle(F(0), F(0)), 0);
    // A whole turn and more comes back into the circle; the sign stays.
    EXPECT_EQ(RadToDeg(F(359.7 * kPi / 180)), 0);
    EXPECT_EQ(RadToDeg(F(-30 * kPi / 180)), -30);
}

TEST(TextMath, RootsAndArcsAgainstLibm) {
    // The tolerance grows with the root: one part in a million, from 1e-4 up to 1e6.
    for (double x : {1e-4, 0.25, 0.5, 1.0, 2.0, 10.0, 12345.678, 1e6})
        EXPECT_NEAR(D(foSqrt(F(x))), std::sqrt(x), std::sqrt(x) * 1e-6) << x;
    // foSqrt gives 0 for zero and also for a negative argument, not a NaN.
    EXPECT_EQ(D(foSqrt(F(0))), 0);
    EXPECT_EQ(D(foSqrt(F(-4))), 0);
    // Arctan over large negative, small and large positive inputs, within 2e-6 absolute.
    for (double x : {-100.0, -3.0, -1.0, -0.7, -0.1, 0.0, 0.2, 0.5, 1.0, 1.5, 8.0, 1e4})
        EXPECT_NEAR(D(foArctan(F(x))), std::atan(x), 2e-6) << x;
    // Arcsin out to both ends of its domain, -1 and 1, within 1e-5.
    for (double x : {-1.0, -0.9, -0.5, 0.0, 0.3, 0.7071, 0.99, 1.0})
        EXPECT_NEAR(D(foArcsin(F(x))), std::asin(x), 1e-5) << x;
    // foFact(0) is 1 and foFact(6) is 720.
    EXPECT_EQ(D(foFact(0)), 1);
    EXPECT_EQ(D(foFact(6)), 720);
    // foPow takes an integer exponent. -2 gives the reciprocal, 2^-2 = 0.25, and 0 gives 1 for any
    // base.
    EXPECT_EQ(D(foPow(F(2), 10)), 1024);
    EXPECT_EQ(D(foPow(F(2), -2)), 0.25);
    EXPECT_EQ(D(foPow(F(7), 0)), 1);
    EXPECT_EQ(D(foAbs(F(-2.5))), 2.5);
    // GetOblique is the length of (x, y): 3 and -4 give 5. When one part is zero, the result is
    // the absolute value of the other part.
    EXPECT_EQ(D(GetOblique(F(3), F(-4))), 5);
    EXPECT_EQ(D(GetOblique(F(0), F(-2))), 2);
    EXPECT_EQ(D(GetOblique(F(-6), F(0))), 6);
    // 0.6 and 0.8 are rounded through FLOATL, so the length of 1 is only checked to within 1e-6.
    EXPECT_NEAR(D(GetOblique(F(0.6), F(0.8))), 1, 1e-6);
}

// GetBoldValue reads message 5000 of the device data: "30" gives 0.03 and "0" gives 0. An empty
// text, a number with trailing letters, or no message at all each give 0.015.
TEST(TextMath, BoldValueFromMessage5000) {
    struct Case {
        const char* message; // null: none
        double bold;
    } cases[] = {{"30", 0.03}, {"0", 0}, {"", 0.015}, {"3x", 0.015}, {nullptr, 0.015}};
    for (const Case& c : cases) {
        // Each case compiles its own model into a fresh temporary directory, so the cases share no
        // files.
        qt::TempDir dir;
        // The JSON fragment adds message 5000 to the minimal model. With no message it is empty.
        std::string extra =
            c.message ? std::string(R"(,"messages":[{"id":5000,"text":")") + c.message + "\"}]"
                      : std::string();
        std::u16string path =
            qt::compileInto(dir, qt::minimalModel("QOVA DEVICE DATA:1.0.7", extra));
        DddFile main{}, linked{};
        // ddd_OpenFile fills both the main and the linked file, and the record is pointed at both.
        ASSERT_EQ(ddd_OpenFile((const WCHAR*)path.c_str(), 0, &main, &linked), DDD_OK);
        Record r;
        // These point at locals of the loop body. They stay valid only until ddd_CloseFile at the
        // end of the same pass.
        r->dddMain = &main;
        r->dddLinked = &linked;
        EXPECT_NEAR(D(GetBoldValue(r)), c.bold, 1e-7) << (c.message ? c.message : "none");
        ddd_CloseFile(&main, &linked);
    }
}

// ---- Char matrix ----------------------------------------------------------------------

FontGS matrix(double m11, double m12, double m21, double m22) {
    // Runs xltext_CalcCharMatrix on a 2x2 transform with no translation. A non-zero return fails
    // the test, but the filled state is returned anyway.
    FontGS gs{};
    EXPECT_EQ(xltext_CalcCharMatrix(F(m11), F(m12), F(m21), F(m22), F(0), F(0), &gs), 0);
    return gs;
}

TEST(CharMatrix, RotationByEveryWholeDegreeHasNoShear) {
    // A pure rotation scaled by 0.05 must come back as that angle, with both scales 0.05 and no
    // shear, at every whole degree.
    const double s = 0.05;
    for (LONG d = 0; d < 360; ++d) {
        const double c = std::cos(d * kPi / 180), n = std::sin(d * kPi / 180);
        // Counter-clockwise on the page (device y points down).
        const FontGS gs = matrix(s * c, -s * n, s * n, s * c);
        EXPECT_EQ(gs.charAngle, d);
        EXPECT_NEAR(D(gs.scaleX), s, s * 1e-5) << d;
        EXPECT_NEAR(D(gs.scaleY), s, s * 1e-5) << d;
        EXPECT_NEAR(D(gs.shearX), 0, 1e-5) << d;
        // shearY is held to exactly zero, not just near it.
        EXPECT_EQ(D(gs.shearY), 0);
    }
}

// Negative m22 comes back as a negative scaleY at angle 0, not as a turn of 180 degrees. A zero
// axis gives zero for its scale.
TEST(CharMatrix, MirroredSkewedAndDegenerateTransforms) {
    struct Case {
        const char* name;
        double m11, m12, m21, m22;
        int angle;
        double scaleX, scaleY, shearX;
    } cases[] = {
        {"upright", 0.1, 0, 0, 0.1, 0, 0.1, 0.1, 0},
        {"mirrored", 0.1, 0, 0, -0.1, 0, 0.1, -0.1, 0},
        {"wider", 0.2, 0, 0, 0.1, 0, 0.2, 0.1, 0},
        // The top of the glyph leans right by 0.3: the y axis makes 107
        // whole degrees with the baseline.
        {"skewed", 0.1, 0, -0.03, 0.1, 0, 0.1, 0.1044 * std::sin(107 * kPi / 180),
         -0.1044 * std::cos(107 * kPi / 180) / 0.1},
        {"no y axis", 0.1, 0, 0, 0, 0, 0.1, 0, 0},
        {"no x axis", 0, 0, 0, 0.1, 0, 0, 0.1, 0},
        {"nothing", 0, 0, 0, 0, 0, 0, 0, 0},
    };
    // For "skewed", the y column (-0.03, 0.1) has a length of about 0.1044 and lies at about 106.7
    // degrees, which rounds to 107. That makes scaleY about 0.0998 and shearX about 0.305.
    for (const Case& c : cases) {
        const FontGS gs = matrix(c.m11, c.m12, c.m21, c.m22);
        EXPECT_EQ(gs.charAngle, c.angle) << c.name;
        EXPECT_NEAR(D(gs.scaleX), c.scaleX, 1e-4) << c.name;
        EXPECT_NEAR(D(gs.scaleY), c.scaleY, 1e-4) << c.name;
        EXPECT_NEAR(D(gs.shearX), c.shearX, 1e-3) << c.name;
        // Even the cases with a zero axis must leave a finite shear in the state, never an
        // infinity or a NaN.
        EXPECT_TRUE(std::isfinite(D(gs.shearX))) << c.name;
    }
}

// ---- Fonts of the engine ----------------------------------------------------------------

struct EngineFont {
    FONTOBJ* font = nullptr;
    // Leaves font null when DejaVu Sans is absent, so REQUIRE_ENGINE_FONT skips the test instead
    // of failing it. sims holds the simulation flags the font is created with.
    EngineFont(STANDIN_FONT_XFORM xf, FLONG sims = 0) {
        const std::string path = qt::dejavu("DejaVuSans.ttf");
        if (qt::exists(path)) font = qt::createFont(path, xf, 0, sims);
    }
    ~EngineFont() {
        if (font) Standin_DeleteFont(font);
    }
    // Copying is deleted because the destructor deletes the font, and a copy would delete it a
    // second time.
    EngineFont(const EngineFont&) = delete;
    EngineFont& operator=(const EngineFont&) = delete;
    // Overrides the face name and fsSelection together in the font's metrics, so one font file can
    // stand for any face and style.
    void face(const char16_t* name, USHORT selection = 0) {
        STANDIN_IFI_OVERRIDE o{};
        o.fields = STANDIN_IFI_FACENAME | STANDIN_IFI_SELECTION;
        o.faceName = name;
        o.fsSelection = selection;
        ASSERT_TRUE(Standin_OverrideFontMetrics(font, &o));
    }
};

// Skips, rather than fails, a test whose EngineFont could not be made. The do/while makes the
// macro a single statement.
#define REQUIRE_ENGINE_FONT(f)                                                                     \
    do {                                                                                           \
        if (!(f).font) GTEST_SKIP() << "DejaVu Sans missing";                                      \
    } while (0)

// A code page of the system for one test.
struct AnsiCodePage {
    // Member initialisers run before the constructor body, so this holds the code page in force
    // before the switch, and the destructor restores it.
    UINT saved = MyGetACP();
    explicit AnsiCodePage(UINT cp) { Standin_SetAnsiCodePage(cp); }
    ~AnsiCodePage() { Standin_SetAnsiCodePage(saved); }
};

// Names the font with no string and no device font. It checks the symbol set chosen (309 for
// bitmaps, 590 otherwise) and returns the name. gs is taken by value, so the caller's state stays
// unchanged.
std::string nameOf(Record& r, EngineFont& f, FontKind kind, FontGS gs) {
    EXPECT_EQ(
        xltext_SetXLFontName(r, f.font, nullptr, kind, XL_NO_DEVFONT, FONTOBJ_pifi(f.font), &gs),
        0);
    EXPECT_EQ(gs.symbolSet, kind == XL_FONTKIND_BITMAP ? 309 : 590);
    return gs.fontName;
}

TEST(FontNames, OutlineNamesCarryTheFacesStyle) {
    EngineFont f(qt::upright(50, 2048));
    REQUIRE_ENGINE_FONT(f);
    Record r;
    struct Case {
        USHORT selection;
        const char* name;
    } cases[] = {{0, "Body:OL"},
                 {FM_SEL_BOLD, "Body:OL:B"},
                 {FM_SEL_ITALIC, "Body:OL:I"},
                 {FM_SEL_BOLD | FM_SEL_ITALIC | FM_SEL_REGULAR, "Body:OL:B:I"}};
    for (const Case& c : cases) {
        f.face(u"Body", c.selection);
        EXPECT_EQ(nameOf(r, f, XL_FONTKIND_TRUETYPE, FontGS{}), c.name);
    }
}

// Bitmap names carry fields from charSize, charAngle and scaleX in that order. A non-zero shearX
// or a negative scaleY adds fields for shearX and scaleY before BM. The simulation flags, not the
// face's style, add :B and :I.
TEST(FontNames, BitmapNamesCarryTheRendering) {
    Record r;
    FontGS gs{};
    gs.charSize = F(100);
    gs.charAngle = 30;
    gs.scaleX = F(0.5);
    gs.scaleY = F(1);
    struct Case {
        FLONG sims;
        double shearX, scaleY;
        const char* name;
    } cases[] = {
        {0, 0, 1, "Body:42C80000:0030:3F000000:BM"},
        {FO_SIM_BOLD, 0, 1, "Body:42C80000:0030:3F000000:BM:B"},
        {FO_SIM_ITALIC, 0, 1, "Body:42C80000:0030:3F000000:BM:I"},
        {FO_SIM_BOLD | FO_SIM_ITALIC, 0, 1, "Body:42C80000:0030:3F000000:BM:B:I"},
        // Skewed or mirrored bitmaps are renderings of their own.
        {0, 0.5, 1, "Body:42C80000:0030:3F000000:3F000000:3F800000:BM"},
        {0, 0, -1, "Body:42C80000:0030:3F000000:00000000:BF800000:BM"},
    };
    // A new font is made per case because the simulation flags are fixed when the font is created.
    for (const Case& c : cases) {
        EngineFont f(qt::upright(50, 2048), c.sims);
        REQUIRE_ENGINE_FONT(f);
        f.face(u"Body", FM_SEL_BOLD); // the face's own style does not name a bitmap font
        gs.shearX = F(c.shearX);
        gs.scaleY = F(c.scaleY);
        // out starts again from gs on each pass, so the angle and scale written back by one case
        // never reach the next.
        FontGS out = gs;
        ASSERT_EQ(xltext_SetXLFontName(r, f.font, nullptr, XL_FONTKIND_BITMAP, XL_NO_DEVFONT,
                                       FONTOBJ_pifi(f.font), &out),
                  0);
        EXPECT_STREQ(out.fontName, c.name);
        // The printer is given the bitmaps as they are.
        EXPECT_EQ(out.charAngle, 0);
        EXPECT_EQ(D(out.scaleX), 1);
    }
}

TEST(FontNames, LongDoubleByteFaceIsCutOnACharacterBoundary) {
    EngineFont f(qt::upright(50, 2048));
    REQUIRE_ENGINE_FONT(f);
    // Code page 932 holds only for this test. The destructor puts back the previous page.
    AnsiCodePage cp932(932);
    // "A" and 60 hiragana letters A: 121 bytes in code page 932.
    std::u16string face = u"A" + std::u16string(60, u'\u3042');
    f.face(face.c_str(), FM_SEL_BOLD | FM_SEL_ITALIC);
    Record r;
    // Mirrored and sheared, so the bitmap name also carries the shear and scaleY fields, its
    // longest suffix.
    FontGS bm{};
    bm.charSize = F(100);
    bm.scaleX = F(1);
    bm.scaleY = F(-1);
    bm.shearX = F(0.25);
    for (FontKind kind : {XL_FONTKIND_TRUETYPE, XL_FONTKIND_BITMAP}) {
        const std::string name = nameOf(r, f, kind, bm);
        const std::string suffix = kind == XL_FONTKIND_TRUETYPE
                                       ? ":OL:B:I"
                                       : ":42C80000:0000:3F800000:3E800000:BF800000:BM";
        ASSERT_GT(name.size(), suffix.size());
        EXPECT_LE(name.size(), XLTEXT_NAME_MAX);
        EXPECT_EQ(name.substr(name.size() - suffix.size()), suffix);
        // Whole characters only, and as many as fit.
        const std::string faceBytes = name.substr(0, name.size() - suffix.size());
        ASSERT_EQ(faceBytes[0], 'A');
        // One byte for 'A' plus two bytes per letter makes the face part odd in length.
        EXPECT_EQ(faceBytes.size() % 2, 1u);
        // Every pair after the 'A' must be one whole two-byte letter, so no letter is split at the
        // cut.
        for (size_t i = 1; i + 1 < faceBytes.size(); i += 2) {
            EXPECT_EQ((BYTE)faceBytes[i], 0x82);
            EXPECT_EQ((BYTE)faceBytes[i + 1], 0xA0);
        }
        // One more two-byte letter would have gone past XLTEXT_NAME_MAX, so the face was cut no
        // shorter than needed.
        EXPECT_GT(name.size() + 2, XLTEXT_NAME_MAX);
    }
}

// Outline names are kept from call to call; whatever the order of faces,
// styles and code pages, each call names its font as the first call did.
TEST(FontNames, KeptOutlineNamesFollowTheFaceStyleAndCodePage) {
    EngineFont f(qt::upright(50, 2048));
    REQUIRE_ENGINE_FONT(f);
    Record r;
    struct Case {
        const char16_t* face;
        USHORT selection;
        UINT cp;
    } cases[] = {{u"Body", 0, 1252},
                 {u"Body", FM_SEL_BOLD, 1252},
                 {u"Bod", 0, 1252},
                 {u"Body Sans", FM_SEL_ITALIC, 1252},
                 {u"\u3042\u3044", 0, 932},
                 {u"\u3042\u3044", 0, 1252},
                 {u"Caf\u00E9", FM_SEL_BOLD | FM_SEL_ITALIC, 1252},
                 {u"Caf\u00E9", FM_SEL_BOLD | FM_SEL_ITALIC, 932}};
    // The names the cases got in round 0, indexed by case.
    std::vector<std::string> first;
    // Ten rounds through more faces than are kept, forwards and backwards.
    for (int round = 0; round < 10; ++round)
        for (size_t k = 0; k < std::size(cases); ++k) {
            // Odd rounds walk the cases backwards, so kept names are looked up in a different
            // order from the one they were made in.
            const Case& c = cases[round % 2 ? std::size(cases) - 1 - k : k];
            SCOPED_TRACE(round);
            // The code page is switched for this case only and restored at the end of the pass.
            AnsiCodePage page(c.cp);
            f.face(c.face, c.selection);
            const std::string name = nameOf(r, f, XL_FONTKIND_TRUETYPE, FontGS{});
            // The case's index in the array, found by pointer difference, whichever way the round
            // walks.
            const size_t at = &c - cases;
            if (round == 0)
                first.push_back(name);
            else
                EXPECT_EQ(name, first[at]) << at;
        }
    EXPECT_EQ(first[0], "Body:OL");
    EXPECT_EQ(first[1], "Body:OL:B");
    // "Bod" is a prefix of "Body" but still gets a name of its own.
    EXPECT_EQ(first[2], "Bod:OL");
    // Under 932 each hiragana letter is two bytes in the name.
    EXPECT_EQ(first[4], "\x82\xA0\x82\xA2:OL");
    // Under 1252 the same letters cannot be written, and each becomes '?'.
    EXPECT_EQ(first[5], "??:OL");
    EXPECT_EQ(first[6], "Caf\xE9:OL:B:I");
    // The same face and style get a different name when only the code page differs.
    EXPECT_NE(first[7], first[6]);
}

TEST(FontGS, BitmapRunStateFromTheFontTransform) {
    const std::string path = qt::dejavu("DejaVuSans.ttf");
    REQUIRE_FONT(path);
    struct Case {
        const char* name;
        STANDIN_FONT_XFORM xf;
        FLONG sims;
        BOOL vertical;
        double charSize, scaleX, scaleY;
        BYTE mode;
    } cases[] = {
        {"upright", qt::upright(100, 2048), 0, FALSE, 100, 1, 1, 0},
        {"wide", {0.1f, 0, 0, 0.05f}, 0, FALSE, 0.05 * 2048, 2, 1, 0},
        // The engine's bitmaps are mirrored already: the name tells the
        // rendering apart, the printer mirrors nothing.
        {"mirrored", {0.05f, 0, 0, -0.05f}, 0, FALSE, 0.05 * 2048, 1, 1, 0},
        // Slant and weight are in the bitmaps; the printer adds none.
        {"simulated", qt::upright(100, 2048), FO_SIM_BOLD | FO_SIM_ITALIC, FALSE, 100, 1, 1, 0},
        {"vertical face", qt::upright(100, 2048), 0, TRUE, 100, 1, 1, 1},
    };
    for (const Case& c : cases) {
        // Each case creates its own font from its transform, simulation flags and vertical flag.
        FONTOBJ* font = qt::createFont(path, c.xf, 0, c.sims, 0, c.vertical);
        ASSERT_NE(font, nullptr) << c.name;
        Record r;
        FontKind kind = XL_FONTKIND_BITMAP;
        FontGS gs{};
        TTTableInfo* info = nullptr;
        // symbol starts TRUE, so the test sees xltext_CreateFontGS clear it.
        BOOL symbol = TRUE;
        const WORD codes[] = {u'A', u'b'};
        ASSERT_EQ(xltext_CreateFontGS(r, font, nullptr, &kind, XL_NO_DEVFONT, &gs, info, &symbol, 2,
                                      codes),
                  0)
            << c.name;
        EXPECT_EQ(kind, XL_FONTKIND_BITMAP) << c.name;
        EXPECT_FALSE(symbol) << c.name;
        // For "wide", 0.1 over 0.05 gives the x scale of 2 that the name holds. charSize is 0.05
        // times 2048, about 102.4. The upright transform gives 100.
        EXPECT_NEAR(D(gs.charSize), c.charSize, 1e-3) << c.name;
        // The name holds the rendering; the printer is handed the bitmaps as they are.
        EXPECT_EQ(D(gs.scaleX), 1) << c.name;
        EXPECT_NEAR(D(gs.scaleY), c.scaleY, 1e-6) << c.name;
        EXPECT_EQ(gs.charAngle, 0) << c.name;
        EXPECT_EQ(D(gs.shearX), 0) << c.name;
        EXPECT_EQ(D(gs.bold), 0) << c.name;
        // Only the vertical face sets subMode and writingMode, both to 1.
        EXPECT_EQ(gs.subMode, c.mode) << c.name;
        EXPECT_EQ(gs.writingMode, c.mode) << c.name;
        char scale[16];
        // The lambda copies the float's bytes into a uint32_t. The expected field is therefore the
        // scale's bit pattern as eight upper-case hex digits, with colons on both sides.
        std::snprintf(scale, sizeof scale, ":%08X:", [&] {
            const float f = (float)c.scaleX;
            uint32_t b;
            std::memcpy(&b, &f, sizeof b);
            return (unsigned)b;
        }());
        EXPECT_NE(std::string(gs.fontName).find(scale), std::string::npos)
            << c.name << ": " << gs.fontName;
        // The mirrored rendering shows as a negative scaleY field just before BM.
        if (std::string(c.name) == "mirrored") {
            EXPECT_NE(std::string(gs.fontName).find(":BF800000:BM"), std::string::npos)
                << gs.fontName;
        }
        Standin_DeleteFont(font);
    }
}

// ---- Show -----------------------------------------------------------------------------

// A run of glyphs at the given positions with codes 1, 2, ...
struct GlyphRun {
    STROBJ str{};
    std::vector<GLYPHPOS> pos;
    std::vector<WORD> codes;
    // Glyph handles and codes both count from 1 in point order. The STROBJ gets only the glyph
    // count, ulCharInc and flAccel, which are what the spacing cases vary.
    GlyphRun(std::vector<POINTL> points, ULONG charInc = 0, FLONG accel = 0) {
        for (const POINTL& p : points) {
            pos.push_back(GLYPHPOS{(HGLYPH)(pos.size() + 1), nullptr, p});
            codes.push_back((WORD)(pos.size()));
        }
        str.cGlyphs = (ULONG)pos.size();
        str.ulCharInc = charInc;
        str.flAccel = accel;
    }
    // Shows the run with no font object and the text "text".
    int show(Record& r, const FontGS& gs) {
        return xltext_Show(r, nullptr, &str, (ULONG)pos.size(), pos.data(), codes.data(), &gs,
                           u"text");
    }
};

// Unit scales, charSize 120, symbol set 590 and the name "Body:OL": the shared state of the Show
// tests.
FontGS plainState() {
    FontGS gs{};
    gs.scaleX = gs.scaleY = F(1);
    gs.charSize = F(120);
    gs.symbolSet = 590;
    std::strcpy(gs.fontName, "Body:OL");
    return gs;
}

TEST(Show, WritersInOrderAndUnchangedStateSkipped) {
    Record r;
    Stream s(r);
    FontGS gs = plainState();
    // Bold and angle are set so that their writers appear in the first run.
    gs.bold = F(0.03);
    gs.charAngle = 90;
    GlyphRun a({{100, 200}, {130, 200}});
    ASSERT_EQ(a.show(r, gs), 0);
    // The same state again: only the cursor and the text are written.
    ASSERT_EQ(a.show(r, gs), 0);
    // Only the scale changes, and SetCharAngle follows SetCharScale, as the expected list shows.
    gs.scaleX = F(0.8);
    ASSERT_EQ(a.show(r, gs), 0);
    const std::vector<std::string> want = {"SetCharBoldValue", "SetCharShear", "SetCharScale",
                                           "SetCharSubMode", "SetCharAttributes", "SetFont",
                                           "SetCursor", "SetCharAngle", "Text",
                                           // the same run again
                                           "SetCursor", "Text",
                                           // a new scale, with the angle after it
                                           "SetCharScale", "SetCharAngle", "SetCursor", "Text"};
    std::vector<xld::Op> ops = s.ops();
    EXPECT_EQ(opNames(ops), want);
    // ops[5] is SetFont in the expected order. It carries the name, size and symbol set from
    // plainState.
    const xld::Op& font = ops[5];
    EXPECT_EQ(font.find(XLA_FontName)->value.text(), "Body:OL");
    EXPECT_EQ(attr(font, XLA_CharSize), Values{120});
    EXPECT_EQ(attr(font, XLA_SymbolSet), Values{590});
    EXPECT_EQ(attr(ops[6], XLA_Point), (Values{100, 200}));
    EXPECT_EQ(attr(ops[8], XLA_TextData), (Values{1, 2}));
}

TEST(Show, SpacingOfEachKindOfRun) {
    struct Case {
        const char* name;
        std::vector<POINTL> points;
        ULONG charInc;
        FLONG accel;
        Values x, y; // empty: no such array
    } cases[] = {
        {"one glyph", {{10, 10}}, 0, 0, {0}, {}},
        {"vertical", {{50, 100}, {50, 140}, {50, 190}}, 0, 0, {}, {40, 50, 0}},
        {"fixed pitch", {{0, 9}, {1, 9}, {2, 9}}, 30, SO_HORIZONTAL, {30, 30, 0}, {}},
        {"fixed pitch reversed",
         {{90, 9}, {60, 9}, {30, 9}},
         30,
         SO_HORIZONTAL | SO_REVERSED,
         {-30, -30, 0},
         {}},
        {"fixed pitch down", {{9, 0}, {9, 25}, {9, 50}}, 25, SO_VERTICAL, {}, {25, 25, 0}},
        {"proportional in x", {{10, 5}, {25, 5}, {47, 5}}, 0, 0, {15, 22, 0}, {}},
        {"proportional in y", {{7, 300}, {7, 280}}, 0, 0, {}, {-20, 0}},
        {"both", {{10, 5}, {20, 9}, {35, 20}}, 0, 0, {10, 15, 0}, {4, 11, 0}},
    };
    // Each spacing entry is the gap to the next glyph, and the last entry is 0. "proportional in
    // x" gives 25-10=15 and 47-25=22. Fixed pitch uses ulCharInc, 30, whatever the points are,
    // negated under SO_REVERSED. An axis without movement gets no array. A single glyph still gets
    // {0} in x.
    for (const Case& c : cases) {
        Record r;
        Stream s(r);
        GlyphRun run(c.points, c.charInc, c.accel);
        ASSERT_EQ(run.show(r, plainState()), 0) << c.name;
        std::vector<xld::Op> ops = s.ops();
        ASSERT_FALSE(ops.empty());
        // The Text operator is the last one written for a run.
        const xld::Op& text = ops.back();
        ASSERT_EQ(text.name(), "Text") << c.name;
        EXPECT_EQ(attr(text, XLA_XSpacingData), c.x) << c.name;
        EXPECT_EQ(attr(text, XLA_YSpacingData), c.y) << c.name;
    }
}

// A gap of 40000 in x or -33000 in y, or an ulCharInc of 40000, lies outside the signed 16-bit
// range. show returns -1, and no Text operator is written.
TEST(Show, SpacingBeyondSixteenBitsFailsTheRun) {
    for (GlyphRun run : {GlyphRun({{0, 0}, {40000, 0}}), GlyphRun({{0, 0}, {0, -33000}}),
                         GlyphRun({{0, 0}, {1, 0}}, 40000, SO_HORIZONTAL)}) {
        Record r;
        Stream s(r);
        EXPECT_EQ(run.show(r, plainState()), -1);
        for (const std::string& n : s.names())
            EXPECT_NE(n, "Text");
    }
}

// ---- String colour -----------------------------------------------------------------------

TEST(StringColor, RopColourAndTransferModes) {
    struct Case {
        bool hp;
        MIX mix;
        double rop;
    } cases[] = {{false, R2_COPYPEN, 0xF0}, {true, R2_COPYPEN, 0xFC}, {true, R2_MERGEPEN, 0xFA}};
    // The expected ROP3 depends on the EXTRA_HP_COMPATIBLE switch and the mix, as the table gives.
    for (const Case& c : cases) {
        Record r;
        Stream s(r);
        // Forgetting the transfer modes makes both SetPaintTxMode and SetSourceTxMode appear.
        forgetTxModes(r);
        r->xl.cgs.rop3 = 0; // a ROP the printer does not hold
        setSwitch(r, EXTRA_HP_COMPATIBLE, c.hp);
        // The teal bytes must reach SetBrushSource, with the colour space set for text.
        BRUSHOBJ* brush = Standin_BrushCreateSolid(kTeal);
        ASSERT_TRUE(xltext_SetStringColor(r, brush, XL_TARGET_BRUSH, c.mix));
        Standin_BrushDelete(brush);
        std::vector<xld::Op> ops = s.ops();
        ASSERT_EQ(opNames(ops),
                  (std::vector<std::string>{"SetROP", "SetColorSpace", "SetBrushSource",
                                            "SetPaintTxMode", "SetSourceTxMode"}));
        EXPECT_EQ(attr(ops[0], XLA_ROP3), Values{c.rop});
        EXPECT_EQ(attr(ops[1], XLA_ObjectType), Values{XL_OBJ_TEXT});
        EXPECT_EQ(attr(ops[2], XLA_RGBColor), bytesOf(kTeal));
    }
    // A pattern brush gives its text black.
    Record r;
    Stream s(r);
    BRUSHOBJ pattern{};
    // An iSolidColor of all ones makes the brush non-solid. No pattern is attached, and the text
    // comes out black.
    pattern.iSolidColor = 0xFFFFFFFF;
    ASSERT_TRUE(xltext_SetStringColor(r, &pattern, XL_TARGET_BRUSH, R2_COPYPEN));
    std::vector<xld::Op> ops = s.ops();
    ASSERT_GE(ops.size(), 3u);
    EXPECT_EQ(attr(ops[2], XLA_RGBColor), bytesOf(0));
}

// ---- Font kind ---------------------------------------------------------------------------

TEST(SelectFont, KindOfEachFontAndString) {
    EngineFont tt(qt::upright(50, 2048));
    REQUIRE_ENGINE_FONT(tt);
    const STANDIN_FONT_XFORM xf = qt::upright(50, 2048);
    // Device fonts with ids 2 and 5. The record registers three device fonts below.
    FONTOBJ* dev2 = Standin_CreateDeviceFont(2, &xf, 0, {600, 600}, nullptr);
    FONTOBJ* dev5 = Standin_CreateDeviceFont(5, &xf, 0, {600, 600}, nullptr);
    ASSERT_TRUE(dev2 && dev5);
    FONTOBJ raster{}; // a font the engine holds no file image of
    raster.flFontType = FO_TYPE_RASTER;
    STROBJ text{}, glyphIndex{};
    // The string is marked as glyph indices, so the index flag is expected to come back TRUE.
    glyphIndex.flAccel = SO_GLYPHINDEX_TEXTOUT;
    struct Case {
        const char* name;
        FONTOBJ* font;
        STROBJ* str;
        bool asBitmap; // DDMID 337
        FontKind kind;
        WORD devFont;
        BOOL index;
    } cases[] = {
        {"TrueType", tt.font, &text, false, XL_FONTKIND_TRUETYPE, XL_NO_DEVFONT, FALSE},
        {"TrueType as bitmap", tt.font, &text, true, XL_FONTKIND_BITMAP, XL_NO_DEVFONT, FALSE},
        {"glyph indices", tt.font, &glyphIndex, false, XL_FONTKIND_TRUETYPE, XL_NO_DEVFONT, TRUE},
        {"glyph indices as bitmap", tt.font, &glyphIndex, true, XL_FONTKIND_BITMAP, XL_NO_DEVFONT,
         TRUE},
        {"registered device font", dev2, &text, false, XL_FONTKIND_DEVICE, 1, FALSE},
        {"unregistered device font", dev5, &text, false, XL_FONTKIND_TRUETYPE, XL_NO_DEVFONT,
         FALSE},
        {"no file image", &raster, &text, false, XL_FONTKIND_BITMAP, XL_NO_DEVFONT, FALSE},
    };
    for (const Case& c : cases) {
        Record r;
        // With three registered, id 2 is selected as device font 1. Id 5 falls back to TrueType.
        r->regDevFontCount = 3;
        // ttAsBitmap turns TrueType into bitmap, with or without glyph indices.
        r->devmode.ttAsBitmap = c.asBitmap ? 1 : 0;
        // The outputs start at values no case expects, so each one must be written by the call.
        FontKind kind = 0xEE;
        WORD devFont = 0xEEEE;
        BOOL index = 7;
        ASSERT_EQ(xltext_SelectFont(r, c.font, c.str, &kind, &devFont, &index), 0) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
        EXPECT_EQ(devFont, c.devFont) << c.name;
        EXPECT_EQ(index, c.index) << c.name;
    }
    Standin_DeleteFont(dev2);
    Standin_DeleteFont(dev5);
}

// ---- DrvTextOut ------------------------------------------------------------------------

TEST(TextOut, MissingArgumentsAndBrokenRecord) {
    EngineFont f(qt::upright(50, 2048));
    REQUIRE_ENGINE_FONT(f);
    Record r;
    STANDIN_STRING_DESC d{};
    d.font = f.font;
    d.text = u"Ab";
    d.count = 2;
    d.origin = {100, 100};
    STROBJ* str = Standin_CreateString(&d);
    BRUSHOBJ* fore = Standin_BrushCreateSolid(kBlue);
    ASSERT_TRUE(str && fore);
    SURFOBJ* so = &r.surface;
    // Each case leaves out exactly one of the surface, string, font or brush.
    struct Case {
        SURFOBJ* so;
        STROBJ* str;
        FONTOBJ* font;
        BRUSHOBJ* fore;
    } cases[] = {{nullptr, str, f.font, fore},
                 {so, nullptr, f.font, fore},
                 {so, str, nullptr, fore},
                 {so, str, f.font, nullptr}};
    for (const Case& c : cases) {
        // The error is cleared first, so the code checked comes from this call.
        EngSetLastError(0);
        EXPECT_FALSE(DrvTextOut(c.so, c.str, c.font, nullptr, nullptr, nullptr, c.fore, nullptr,
                                nullptr, R2_COPYPEN));
        EXPECT_EQ(EngGetLastError(), (ULONG)ERROR_INVALID_PARAMETER);
    }
    // One changed byte of tailMagic makes the record fail its check, and the call fails with
    // ERROR_INVALID_PARAMETER.
    r->tailMagic[0] = 'X';
    EngSetLastError(0);
    EXPECT_FALSE(
        DrvTextOut(so, str, f.font, nullptr, nullptr, nullptr, fore, nullptr, nullptr, R2_COPYPEN));
    EXPECT_EQ(EngGetLastError(), (ULONG)ERROR_INVALID_PARAMETER);
    // 'D' is restored so that the next call sees a well-formed record and fails only because of
    // the output status.
    r->tailMagic[0] = 'D';
    // Nothing is written once the output has failed.
    r->xl.flStatus |= XLPDEV_OUTPUT_FAILED;
    EXPECT_FALSE(
        DrvTextOut(so, str, f.font, nullptr, nullptr, nullptr, fore, nullptr, nullptr, R2_COPYPEN));
    r->xl.flStatus &= ~XLPDEV_OUTPUT_FAILED;
    // None of the failing calls wrote a single byte.
    EXPECT_TRUE(r.bytes().empty());
    Standin_BrushDelete(fore);
    Standin_DeleteString(str);
}

} // namespace
