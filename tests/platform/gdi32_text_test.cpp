// GDI's fonts and text: the font table over the system's font folder and the
// host's fonts (a damaged file left out), the mapping of logical fonts with
// simulations, metrics and extents of DejaVu Sans against FreeType's own
// figures, enumeration in the table's order on every kind of DC, and text
// printed through a printer DC reaching the driver with its glyphs,
// positions, alignment, rotation, rectangles and clip.
#include "font_fixture.h"
#include "gdi32_fixture.h"

#include "standin/gdi32.h"
#include "win/gdi32.h"
#include "win/user32.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Path of DejaVu Sans under the host's DejaVu folder; tests that open it check it first with
// REQUIRE_FONT.
const std::string kSans = qt::dejavu("DejaVuSans.ttf");

// Builds a zeroed LOGFONTW, so width, escapement, orientation and the rest stay 0. A negative
// height asks for the em in logical units and a positive one for the whole cell, as the height
// test below shows. A null face leaves the name empty, which the mapping cases treat as no face
// named.
LOGFONTW logFont(const char16_t* face, LONG height, LONG weight = FW_NORMAL, BYTE italic = 0,
                 BYTE charSet = DEFAULT_CHARSET, BYTE pitchAndFamily = 0) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfCharSet = charSet;
    lf.lfPitchAndFamily = pitchAndFamily;
    // Copies at most LF_FACESIZE - 1 characters, so the last slot always keeps the zero that ends
    // the name. A 40-character face keeps only its first 31.
    for (size_t i = 0; face && face[i] && i + 1 < LF_FACESIZE; ++i)
        lf.lfFaceName[i] = face[i];
    return lf;
}

// A font selected into a DC for as long as the object lives.
struct Selected {
    // The DC stays owned by the caller; the destructor neither releases nor deletes it.
    HDC dc;
    HFONT font;
    // The object this font displaced, on a fresh DC the stock SYSTEM_FONT, put back before the
    // font is deleted.
    HGDIOBJ old;
    // Creation and selection are only EXPECTed, so a failed font still lets the test go on and
    // report its other checks.
    Selected(HDC d, const LOGFONTW& lf) : dc(d), font(CreateFontIndirectW(&lf)) {
        EXPECT_NE(font, nullptr);
        old = SelectObject(dc, font);
        EXPECT_NE(old, nullptr);
    }
    // Putting the old font back before DeleteObject makes the font unselected when it is deleted.
    // A font deleted while still selected lives on until it leaves the DC, and the fixtures'
    // live-font counts at teardown would then differ.
    ~Selected() {
        SelectObject(dc, old);
        DeleteObject(font);
    }
};

// GetTextFaceW returns the characters it copied, terminator included, so 0 means failure; the
// buffer holds the longest face name plus its terminator.
std::u16string faceOf(HDC dc) {
    WCHAR name[LF_FACESIZE] = {};
    EXPECT_GT(GetTextFaceW(dc, LF_FACESIZE, name), 0);
    return name;
}

// Asks for the size first with a null buffer, then fills a buffer of that size. The name strings
// are stored after the record, so the size must exceed sizeof(OUTLINETEXTMETRICW). otmpStyleName
// holds an offset from the start of the buffer, not a pointer, so it is added to buf.data().
std::u16string styleOf(HDC dc) {
    UINT need = GetOutlineTextMetricsW(dc, 0, nullptr);
    EXPECT_GT(need, sizeof(OUTLINETEXTMETRICW));
    std::vector<BYTE> buf(need);
    auto* otm = reinterpret_cast<OUTLINETEXTMETRICW*>(buf.data());
    EXPECT_EQ(GetOutlineTextMetricsW(dc, need, otm), need);
    return reinterpret_cast<const char16_t*>(buf.data() + (uintptr_t)otm->otmpStyleName);
}

// A copy of one enumeration callback's record, so the strings outlive the callback's buffers; type
// is the callback's font type, TRUETYPE_FONTTYPE for every face the table check below accepts.
struct Listed {
    std::u16string face, full, style, script;
    BYTE charSet;
    LONG height;
    DWORD type;
};

// Enumeration callback that appends to the vector passed as the LPARAM. The full name, style and
// script are read from the fields that follow the LOGFONTW in an ENUMLOGFONTEXW. Returning 1 lets
// the enumeration continue; the stopping test below shows that a 0 ends it and becomes the
// enumeration's result.
int collect(const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD type, LPARAM p) {
    auto* v = reinterpret_cast<std::vector<Listed>*>(p);
    auto* elf = reinterpret_cast<const ENUMLOGFONTEXW*>(lf);
    v->push_back({lf->lfFaceName, elf->elfFullName, elf->elfStyle, elf->elfScript, lf->lfCharSet,
                  tm->tmHeight, type});
    return 1;
}

// A null face lists one entry per family. The enumeration returns the last callback's value, so 1
// means it ran to the end, or found nothing.
std::vector<Listed> families(HDC dc) {
    std::vector<Listed> v;
    EXPECT_EQ(EnumFontFamiliesW(dc, nullptr, collect, (LPARAM)&v), 1);
    return v;
}

// Weight 0 and height 0 leave style and size open, so only the face and character set filter. An
// empty face with DEFAULT_CHARSET lists every family in every set. The return value is not
// checked; callers look at the vector, which stays empty when nothing matches.
std::vector<Listed> listEx(HDC dc, const char16_t* face, BYTE charSet) {
    std::vector<Listed> v;
    LOGFONTW lf = logFont(face, 0, 0, 0, charSet);
    EnumFontFamiliesExW(dc, &lf, collect, (LPARAM)&v, 0);
    return v;
}

// A font of the test builder named `family`, with `weight` and `italic`.
std::vector<uint8_t> builtFont(const std::u16string& family, uint16_t weight = 400,
                               bool italic = false) {
    qt::TtOs2 os2;
    os2.weight = weight;
    // OS/2 fsSelection bits: 0x01 italic, 0x20 bold, 0x40 regular. Italic wins over weight, so
    // builtFont(f, 700, true) is marked italic only and named "Italic".
    os2.fsSelection = italic ? 0x01 : weight >= 600 ? 0x20 : 0x40;
    // Weights from 600 up count as bold, so 600 and 700 give "Bold" and 500 gives "Regular".
    std::u16string style = italic ? u"Italic" : weight >= 600 ? u"Bold" : u"Regular";
    // Name IDs 1 family, 2 subfamily, 4 full name and 6 PostScript name: builtFont(u"Qova Alpha",
    // 700) has the full name "Qova Alpha Bold".
    return qt::TtFont()
        .os2(os2)
        .name(1, family)
        .name(2, style)
        .name(4, family + u" " + style)
        .name(6, u"QovaTest")
        .bytes();
}

// FreeType's own figures of a face at `ppem` pixels per em, hinted as the
// engine hints for its monochrome glyphs.
struct FreeTypeFace {
    // Both handles are owned here; the destructor frees the face before the library that made it.
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    explicit FreeTypeFace(const std::string& path) {
        EXPECT_EQ(FT_Init_FreeType(&lib), 0);
        EXPECT_EQ(FT_New_Face(lib, path.c_str(), 0, &face), 0);
    }
    ~FreeTypeFace() {
        FT_Done_Face(face);
        FT_Done_FreeType(lib);
    }
    // Sets the same pixel size across and down, so one em is exactly `ppem` pixels for the figures
    // below.
    void size(int ppem) { EXPECT_EQ(FT_Set_Pixel_Sizes(face, (FT_UInt)ppem, (FT_UInt)ppem), 0); }
    LONG advance(char16_t c) {
        // FT_LOAD_NO_BITMAP keeps embedded bitmaps out, so the advance always comes from the
        // hinted outline.
        EXPECT_EQ(FT_Load_Char(face, c, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP), 0);
        // The advance is in 26.6 fixed point: 640 is 10 pixels, and 650 (10.16) rounds to 10.
        return (LONG)std::lround(face->glyph->advance.x / 64.0);
    }
    // A font-unit length scaled to `ppem`, rounded to pixels.
    LONG scaled(long units, int ppem) {
        // Scales by ppem over the face's units per em and rounds: 1000 units at 50 ppem on a
        // 2048-unit em is 24.41, so 24.
        return (LONG)std::lround((double)units * ppem / face->units_per_EM);
    }
    // Null when the file has no OS/2 table; callers assert on it before reading fields.
    TT_OS2* os2() { return static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); }
    // FreeType gives glyph 0 for a character the face does not map.
    FT_UInt glyph(char16_t c) { return FT_Get_Char_Index(face, c); }
    // The box of a character's hinted outline, 26.6 from its origin, y up.
    FT_BBox outlineBox(char16_t c) {
        FT_BBox box{};
        EXPECT_EQ(FT_Load_Char(face, c, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP), 0);
        // FT_Outline_Get_CBox takes the box of all outline points, control points included, in
        // 26.6 with y up from the glyph origin.
        FT_Outline_Get_CBox(&face->glyph->outline, &box);
        return box;
    }
};

// A fresh system root and a recording DC of an A4 page at 600 dpi on it.
struct GdiFonts : ::testing::Test {
    qt::FreshMachine machine;
    // Live engine fonts before the test; TearDown compares against it, so every font a test
    // creates must be gone by then. Selected objects are locals of the test body and are destroyed
    // before TearDown runs.
    long engineFonts = Standin_EngLiveFonts();
    HDC dc = nullptr;

    void SetUp() override {
        // 4960 by 7016 pixels at 600 dpi is 210 by 297 mm: 210 / 25.4 * 600 = 4960.6.
        dc = Standin_GdiCreateRecordingDC(4960, 7016, 600, 600);
        ASSERT_NE(dc, nullptr);
    }
    void TearDown() override {
        DeleteDC(dc);
        EXPECT_EQ(Standin_EngLiveFonts(), engineFonts);
    }
    std::string fontFolder() {
        // mkdir on each call; an existing folder makes it fail harmlessly, and the result is not
        // checked.
        std::string dir = machine.root().file("Fonts");
        ::mkdir(dir.c_str(), 0755);
        return dir;
    }
    void install(const std::string& name, const std::vector<uint8_t>& bytes) {
        qt::writeFile(fontFolder() + "/" + name, bytes);
    }
};

} // namespace

// ---- the font table -------------------------------------------------------------

TEST_F(GdiFonts, TheSystemFontFolderComesFirstAndADamagedFileIsLeftOut) {
    std::vector<uint8_t> good = builtFont(u"Qova Alpha");
    // A third of a valid file, cut inside its tables.
    std::vector<uint8_t> truncated(good.begin(), good.begin() + (long)good.size() / 3);
    qt::TtBroken broken;
    // A font whose glyf table claims a length running past the end of the file.
    broken.lengthPastEnd = "glyf";
    install("alpha.ttf", good);
    install("broken.ttf", qt::TtFont().bytes(broken));
    install("cut.ttf", truncated);
    // Twelve bytes given a collection's extension.
    install("junk.ttc", {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 9});
    // An upper-case extension is still taken as a font.
    install("beta.TTF", builtFont(u"Qova Beta"));
    install("notes.txt", {'h', 'i'});

    // Alpha sorts before beta by file name, and the damaged files between them are skipped, so the
    // two built families take the first two places.
    std::vector<Listed> v = families(dc);
    ASSERT_GE(v.size(), 2u);
    // The folder's files by name, before the host's.
    EXPECT_EQ(v[0].face, u"Qova Alpha");
    EXPECT_EQ(v[1].face, u"Qova Beta");
    for (const Listed& l : v) {
        EXPECT_NE(l.face, u"Qova Test") << "a damaged file was listed";
        EXPECT_EQ(l.type, (DWORD)TRUETYPE_FONTTYPE);
    }
    // A file added to the folder later is found by the next call.
    install("gamma.ttf", builtFont(u"Qova Gamma"));
    v = families(dc);
    ASSERT_GE(v.size(), 3u);
    EXPECT_EQ(v[2].face, u"Qova Gamma");
}

TEST_F(GdiFonts, EveryKindOfDcListsTheSameFonts) {
    install("alpha.ttf", builtFont(u"Qova Alpha"));
    // Besides the recording DC, both a display DC and the screen DC are compared entry by entry,
    // face and character set.
    HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    HDC screen = GetDC(nullptr);
    ASSERT_TRUE(display && screen);
    std::vector<Listed> a = families(dc);
    for (HDC other : {display, screen}) {
        std::vector<Listed> b = families(other);
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].face, b[i].face);
            EXPECT_EQ(a[i].charSet, b[i].charSet);
        }
    }
    // Measured there, not drawn.
    SIZE ext{};
    EXPECT_TRUE(GetTextExtentPoint32W(screen, u"ab", 2, &ext));
    EXPECT_GT(ext.cx, 0);
    // The screen DC measures text but refuses to draw it, failing with ERROR_NOT_SUPPORTED as the
    // last error.
    EXPECT_FALSE(TextOutW(screen, 0, 0, u"ab", 2));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_SUPPORTED);
    DeleteDC(display);
    ReleaseDC(nullptr, screen);
}

TEST_F(GdiFonts, FontsAreObjectsOfTheDcAndItsSavedStates) {
    install("alpha.ttf", builtFont(u"Qova Alpha"));
    install("beta.ttf", builtFont(u"Qova Beta"));
    HGDIOBJ system = GetStockObject(SYSTEM_FONT);
    ASSERT_NE(system, nullptr);
    // A fresh DC starts with the stock system font, which is what the first SelectObject below
    // hands back.
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), system);
    EXPECT_EQ(CreateFontIndirectW(nullptr), nullptr);
    HFONT alpha =
        CreateFontW(-40, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Qova Alpha");
    HFONT beta =
        CreateFontW(-40, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Qova Beta");
    ASSERT_TRUE(alpha && beta);
    EXPECT_EQ(GetObjectType(alpha), (DWORD)OBJ_FONT);
    EXPECT_EQ(SelectObject(dc, alpha), system);
    EXPECT_EQ(faceOf(dc), u"Qova Alpha");
    WCHAR cut[5];
    // A five-character buffer gets four characters and the terminator, and the count is 5.
    EXPECT_EQ(GetTextFaceW(dc, 5, cut), 5);
    EXPECT_EQ(std::u16string(cut), u"Qova");
    // With no buffer the call returns the size needed: "Qova Alpha" is 10 characters plus the
    // terminator.
    EXPECT_EQ(GetTextFaceW(dc, 0, nullptr), 11);
    // The saved state holds alpha; RestoreDC below brings it back and drops beta from the DC.
    int saved = SaveDC(dc);
    EXPECT_EQ(SelectObject(dc, beta), (HGDIOBJ)alpha);
    EXPECT_EQ(faceOf(dc), u"Qova Beta");
    // A deleted font serves while it is selected.
    EXPECT_TRUE(DeleteObject(beta));
    EXPECT_EQ(faceOf(dc), u"Qova Beta");
    ASSERT_TRUE(RestoreDC(dc, saved));
    EXPECT_EQ(faceOf(dc), u"Qova Alpha");
    // Once RestoreDC has unselected it, the deleted beta is finally freed, so its handle is no
    // longer an object.
    EXPECT_EQ(GetObjectType(beta), 0u);
    // Alpha is unselected first so that DeleteObject frees it now.
    SelectObject(dc, system);
    EXPECT_TRUE(DeleteObject(alpha));
}

TEST_F(GdiFonts, StylesOfAFamilyInTableOrderAndACallbackThatStops) {
    // Files sort as a-bold, a-italic, a-regular, which gives the style order checked below, not
    // the order of weight.
    install("a-bold.ttf", builtFont(u"Qova Alpha", 700));
    install("a-italic.ttf", builtFont(u"Qova Alpha", 400, true));
    install("a-regular.ttf", builtFont(u"Qova Alpha"));
    std::vector<Listed> v;
    // The family name is matched without regard to case.
    EXPECT_EQ(EnumFontFamiliesW(dc, u"qova alpha", collect, (LPARAM)&v), 1);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].style, u"Bold");
    EXPECT_EQ(v[1].style, u"Italic");
    EXPECT_EQ(v[2].style, u"Regular");
    // One face stands for the family: the regular one.
    std::vector<Listed> all = families(dc);
    ASSERT_FALSE(all.empty());
    // With a null face each family is listed once, by its regular face, although that file comes
    // last in the table.
    EXPECT_EQ(all[0].full, u"Qova Alpha Regular");

    int calls = 0;
    // Returns 0 on its first call, so the enumeration stops after one face and returns 0.
    auto stop = [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM p) {
        ++*reinterpret_cast<int*>(p);
        return 0;
    };
    EXPECT_EQ(EnumFontFamiliesW(dc, u"Qova Alpha", stop, (LPARAM)&calls), 0);
    EXPECT_EQ(calls, 1);
    // An unknown family calls nothing and returns 1, leaving v with its three entries.
    EXPECT_EQ(EnumFontFamiliesW(dc, u"No Such Family", collect, (LPARAM)&v), 1);
    EXPECT_EQ(v.size(), 3u);
}

TEST_F(GdiFonts, AddFontResourceTakesAFileOfTheRootAndRefusesADamagedOne) {
    install("late.ttf", builtFont(u"Qova Late"));
    std::vector<uint8_t> good = builtFont(u"Qova Late");
    // Written at the root, which the C:\WINDOWS paths below name.
    qt::writeFile(machine.root().file("elsewhere.ttf"), builtFont(u"Qova Elsewhere"));
    qt::writeFile(machine.root().file("cut.ttf"),
                  std::vector<uint8_t>(good.begin(), good.begin() + 40));

    // The result counts the fonts added; adding the same file a second time again returns 1 but
    // does not list it twice.
    EXPECT_EQ(AddFontResourceW(u"C:\\WINDOWS\\elsewhere.ttf"), 1);
    EXPECT_EQ(AddFontResourceW(u"C:\\WINDOWS\\elsewhere.ttf"), 1); // listed once
    // A bare name is looked up in the font folder.
    EXPECT_EQ(AddFontResourceW(u"late.ttf"), 1);                   // already in the folder
    // Forty bytes hold no complete table, so the file is refused.
    EXPECT_EQ(AddFontResourceW(u"C:\\WINDOWS\\cut.ttf"), 0);
    EXPECT_EQ(AddFontResourceW(u"C:\\WINDOWS\\missing.ttf"), 0);
    EXPECT_EQ(AddFontResourceW(nullptr), 0);

    std::vector<Listed> v = families(dc);
    ASSERT_GE(v.size(), 2u);
    EXPECT_EQ(v.front().face, u"Qova Late");
    // Added files follow the folder's files in the table.
    EXPECT_EQ(v.back().face, u"Qova Elsewhere"); // added ones come last
    size_t count = 0;
    for (const Listed& l : v)
        count += l.face == u"Qova Elsewhere";
    EXPECT_EQ(count, 1u);

    EXPECT_TRUE(RemoveFontResourceW(u"C:\\WINDOWS\\elsewhere.ttf"));
    // After its first removal the file is no longer held, so a second removal fails.
    EXPECT_FALSE(RemoveFontResourceW(u"C:\\WINDOWS\\elsewhere.ttf"));
    EXPECT_NE(families(dc).back().face, u"Qova Elsewhere");
}

// The folder is looked at when a document starts and when fonts are
// listed; text calls in between use the table as it is.
TEST_F(GdiFonts, AFontInstalledIntoTheFolderServesFromTheNextDocument) {
    install("alpha.ttf", builtFont(u"Qova Alpha"));
    DOCINFOW doc{sizeof doc, u"first", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &doc), 0);
    // The font is created from a face not yet installed, so it maps elsewhere. Selected keeps the
    // same logical font in the DC, and it is mapped again once the table changes.
    Selected sel(dc, logFont(u"Qova Late", -40));
    EXPECT_NE(faceOf(dc), u"Qova Late");
    install("late.ttf", builtFont(u"Qova Late"));
    EXPECT_NE(faceOf(dc), u"Qova Late"); // not within the document
    ASSERT_GT(EndDoc(dc), 0);
    // A new document reads the folder again, and the selected font now maps onto the late face.
    ASSERT_GT(StartDocW(dc, &doc), 0);
    EXPECT_EQ(faceOf(dc), u"Qova Late");
    ASSERT_GT(EndDoc(dc), 0);
    // A file taken away goes with the next listing.
    ASSERT_EQ(::unlink((fontFolder() + "/late.ttf").c_str()), 0);
    std::vector<Listed> v = families(dc);
    for (const Listed& l : v)
        EXPECT_NE(l.face, u"Qova Late");
    EXPECT_NE(faceOf(dc), u"Qova Late");
}

TEST_F(GdiFonts, DejaVuSansIsListedOncePerCharacterSetInWindowsOrder) {
    REQUIRE_FONT(kSans);
    FreeTypeFace ft(kSans);
    ASSERT_NE(ft.os2(), nullptr);
    // The character sets of the code-page bits, in bit order.
    const std::pair<int, BYTE> bits[] = {
        {0, ANSI_CHARSET},   {1, EASTEUROPE_CHARSET}, {2, RUSSIAN_CHARSET},
        {3, GREEK_CHARSET},  {4, TURKISH_CHARSET},    {5, HEBREW_CHARSET},
        {6, ARABIC_CHARSET}, {7, BALTIC_CHARSET},     {8, VIETNAMESE_CHARSET}};
    std::vector<BYTE> expected;
    for (auto b : bits)
        if (ft.os2()->ulCodePageRange1 >> b.first & 1) expected.push_back(b.second);
    // Two sets or more, so the check below also tests their order and not only their presence.
    ASSERT_GE(expected.size(), 2u);

    std::vector<BYTE> got;
    for (const Listed& l : listEx(dc, u"DejaVu Sans", DEFAULT_CHARSET))
        if (l.full == u"DejaVu Sans") got.push_back(l.charSet);
    EXPECT_EQ(got, expected);

    // One character set: only that set, every style of the family.
    std::vector<Listed> greek = listEx(dc, u"DejaVu Sans", GREEK_CHARSET);
    ASSERT_FALSE(greek.empty());
    for (const Listed& l : greek) {
        EXPECT_EQ(l.charSet, GREEK_CHARSET);
        EXPECT_EQ(l.script, u"Greek");
        EXPECT_EQ(l.face, u"DejaVu Sans");
    }
    // No face named: each family once per set.
    std::vector<Listed> any = listEx(dc, u"", DEFAULT_CHARSET);
    size_t sansWestern = 0;
    for (const Listed& l : any)
        sansWestern += l.face == u"DejaVu Sans" && l.charSet == ANSI_CHARSET;
    EXPECT_EQ(sansWestern, 1u);
}

// ---- font mapping ---------------------------------------------------------------

TEST_F(GdiFonts, LogicalFontsMapOntoInstalledFacesWithSimulations) {
    REQUIRE_FONT(kSans);
    REQUIRE_FONT(qt::dejavu("DejaVuSansMono.ttf"));
    REQUIRE_FONT(qt::dejavu("DejaVuSerif.ttf"));
    install("plain.ttf", builtFont(u"Qova Plain"));
    // face and style are the names the DC reports; weight and italic are what GetTextMetricsW
    // reports, simulations included.
    struct Case {
        LOGFONTW lf;
        const char16_t* face;
        const char16_t* style;
        LONG weight; // tmWeight
        bool italic;
    };
    const Case cases[] = {
        // An exact face, each style it has.
        {logFont(u"DejaVu Sans", -50), u"DejaVu Sans", u"Book", 400, false},
        {logFont(u"dejavu sans", -50, FW_BOLD), u"DejaVu Sans", u"Bold", 700, false},
        {logFont(u"DejaVu Sans", -50, FW_NORMAL, 1), u"DejaVu Sans", u"Oblique", 400, true},
        {logFont(u"DejaVu Sans Mono", -50, FW_BOLD, 1), u"DejaVu Sans Mono", u"Bold Oblique", 700,
         true},
        // A full face name picks that face.
        {logFont(u"DejaVu Serif Bold", -50), u"DejaVu Serif", u"Bold", 700, false},
        // A missing face: by pitch and family.
        {logFont(u"No Such Face", -50, FW_NORMAL, 0, DEFAULT_CHARSET, FIXED_PITCH | FF_MODERN),
         u"DejaVu Sans Mono", u"Book", 400, false},
        {logFont(u"No Such Face", -50, FW_NORMAL, 0, DEFAULT_CHARSET, VARIABLE_PITCH | FF_ROMAN),
         u"DejaVu Serif", u"Book", 400, false},
        {logFont(nullptr, -50), u"DejaVu Sans", u"Book", 400, false},
        // A face without the character set asked for gives way to one with it.
        {logFont(u"Qova Plain", -50, FW_NORMAL, 0, GREEK_CHARSET), u"DejaVu Sans", u"Book", 400,
         false},
        {logFont(u"Qova Plain", -50, FW_NORMAL, 0, ANSI_CHARSET), u"Qova Plain", u"Regular", 400,
         false},
        // Styles the family lacks are simulated.
        {logFont(u"Qova Plain", -50, FW_BOLD), u"Qova Plain", u"Regular", 700, false},
        {logFont(u"Qova Plain", -50, FW_NORMAL, 1), u"Qova Plain", u"Regular", 400, true},
    };
    for (const Case& c : cases) {
        // Each case is labelled with its face and weight, so a failure names the case it came
        // from.
        SCOPED_TRACE(qt::U8(c.lf.lfFaceName) + " weight " + std::to_string(c.lf.lfWeight));
        Selected s(dc, c.lf);
        EXPECT_EQ(faceOf(dc), c.face);
        EXPECT_EQ(styleOf(dc), c.style);
        TEXTMETRICW tm;
        ASSERT_TRUE(GetTextMetricsW(dc, &tm));
        EXPECT_EQ(tm.tmWeight, c.weight);
        EXPECT_EQ(tm.tmItalic != 0, c.italic);
        EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_TRUETYPE);
        // With DEFAULT_CHARSET any set may come back, so the set is checked only when one was
        // asked for.
        if (c.lf.lfCharSet != DEFAULT_CHARSET) {
            EXPECT_EQ(tm.tmCharSet, c.lf.lfCharSet);
        }
    }
}

// Faces that are not installed map onto the closest installed one, through
// the host's font configuration, and that face is what the DC reports.
TEST_F(GdiFonts, AFaceThatIsNotInstalledMapsOntoTheClosestInstalledFace) {
    // Liberation's path on the host; each test case needs its regular file there, and DejaVu Sans
    // must be present as well.
    const std::string liberation = "/usr/share/fonts/truetype/liberation/";
    REQUIRE_FONT(liberation + "LiberationSans-Regular.ttf");
    REQUIRE_FONT(liberation + "LiberationSerif-Regular.ttf");
    REQUIRE_FONT(liberation + "LiberationMono-Regular.ttf");
    REQUIRE_FONT(kSans);
    struct Case {
        LOGFONTW lf;
        const char16_t* face;
        const char16_t* style;
        bool fixedPitch;
    };
    const Case cases[] = {
        {logFont(u"Arial", -50), u"Liberation Sans", u"Regular", false},
        {logFont(u"Arial", -50, FW_BOLD, 1), u"Liberation Sans", u"Bold Italic", false},
        {logFont(u"Times New Roman", -50), u"Liberation Serif", u"Regular", false},
        {logFont(u"Times New Roman", -50, FW_BOLD), u"Liberation Serif", u"Bold", false},
        {logFont(u"Courier New", -50, FW_NORMAL, 1), u"Liberation Mono", u"Italic", true},
        // The character set still comes first: a face with the letters asked for.
        {logFont(u"Arial", -50, FW_NORMAL, 0, GREEK_CHARSET), u"Liberation Sans", u"Regular",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qt::U8(c.lf.lfFaceName) + " weight " + std::to_string(c.lf.lfWeight));
        Selected s(dc, c.lf);
        EXPECT_EQ(faceOf(dc), c.face);
        EXPECT_EQ(styleOf(dc), c.style);
        TEXTMETRICW tm;
        ASSERT_TRUE(GetTextMetricsW(dc, &tm));
        // TMPF_FIXED_PITCH set means a variable pitch.
        EXPECT_EQ((tm.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0, c.fixedPitch);
        // The requested weight comes back unchanged, 400 or 700, whether the face has it or
        // simulates it.
        EXPECT_EQ(tm.tmWeight, c.lf.lfWeight);
        // A -50 em must give a cell taller than 40; together with the nonzero extent below this
        // shows the chosen face is used for measuring.
        EXPECT_GT(tm.tmHeight, 40);
        SIZE size{};
        ASSERT_TRUE(GetTextExtentPoint32W(dc, u"Hello", 5, &size));
        EXPECT_GT(size.cx, 0);
    }
    // A name no configuration knows maps onto a face too, never onto nothing.
    Selected s(dc, logFont(u"Qova Unheard Of", -50));
    EXPECT_FALSE(faceOf(dc).empty());

    // The substitute is listed under the name asked for, as a font substitute
    // is; an unknown name lists nothing.
    std::vector<Listed> arial = listEx(dc, u"Arial", DEFAULT_CHARSET);
    ASSERT_FALSE(arial.empty());
    for (const Listed& l : arial) {
        EXPECT_EQ(l.face, u"Arial");
        // rfind(x, 0) == 0 tests that the full name starts with x, so styles such as "Liberation
        // Sans Bold" also pass.
        EXPECT_EQ(l.full.rfind(u"Liberation Sans", 0), 0u) << qt::U8(l.full);
    }
    EXPECT_TRUE(listEx(dc, u"Qova Unheard Of", DEFAULT_CHARSET).empty());
}

// ---- metrics --------------------------------------------------------------------

TEST_F(GdiFonts, MetricsAndExtentsOfDejaVuSansMatchFreeType) {
    REQUIRE_FONT(kSans);
    FreeTypeFace ft(kSans);
    TT_OS2* os2 = ft.os2();
    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(ft.face, FT_SFNT_HHEA));
    ASSERT_TRUE(os2 && hhea);
    const std::u16string text = u"Hello, World! 0123456789 fijl";
    // Runs from small to large sizes, where hinting and rounding differ most.
    for (int ppem : {9, 12, 33, 50, 100, 240}) {
        SCOPED_TRACE("ppem " + std::to_string(ppem));
        Selected s(dc, logFont(u"DejaVu Sans", -ppem));
        ft.size(ppem);
        TEXTMETRICW tm;
        ASSERT_TRUE(GetTextMetricsW(dc, &tm));
        EXPECT_EQ(tm.tmAscent, ft.scaled(os2->usWinAscent, ppem));
        EXPECT_EQ(tm.tmDescent, ft.scaled(os2->usWinDescent, ppem));
        // The cell is ascent plus descent, and the internal leading is the cell minus the em,
        // which is ppem because the height is negative.
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
        EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - ppem);
        EXPECT_EQ(tm.tmAveCharWidth, ft.scaled(os2->xAvgCharWidth, ppem));
        EXPECT_EQ(tm.tmMaxCharWidth, ft.scaled(hhea->advance_Width_Max, ppem));
        // The aspect reports the DC's 600 dpi.
        EXPECT_EQ(tm.tmDigitizedAspectY, 600);

        LONG sum = 0;
        for (char16_t c : text)
            sum += ft.advance(c);
        SIZE ext{};
        ASSERT_TRUE(GetTextExtentPoint32W(dc, text.c_str(), (int)text.size(), &ext));
        // The extent is the plain sum of hinted advances, so no kerning or other adjustment is
        // applied between pairs.
        EXPECT_EQ(ext.cx, sum);
        EXPECT_EQ(ext.cy, tm.tmHeight);

        // Characters 32 to 126 inclusive make 126 - 32 + 1 = 95 widths.
        INT widths[95];
        ASSERT_TRUE(GetCharWidth32W(dc, 32, 126, widths));
        for (char16_t c = 32; c <= 126; ++c)
            ASSERT_EQ(widths[c - 32], ft.advance(c)) << (char)c;

        ABC abc[2];
        ASSERT_TRUE(GetCharABCWidthsW(dc, 'W', 'X', abc));
        // abcB is unsigned, so it is cast to add with the signed A and C; the three parts must add
        // up to the hinted advance.
        EXPECT_EQ(abc[0].abcA + (int)abc[0].abcB + abc[0].abcC, ft.advance('W'));
        EXPECT_GT(abc[0].abcB, 0u);
    }
}

TEST_F(GdiFonts, HeightsCountTheCellOrTheEmInLogicalUnits) {
    REQUIRE_FONT(kSans);
    FreeTypeFace ft(kSans);
    TT_OS2* os2 = ft.os2();
    ASSERT_NE(os2, nullptr);
    // The cell in font units, the figure a positive height is measured against.
    const long cell = os2->usWinAscent + os2->usWinDescent;
    {
        // A positive height is the cell's.
        Selected s(dc, logFont(u"DejaVu Sans", 120));
        TEXTMETRICW tm;
        ASSERT_TRUE(GetTextMetricsW(dc, &tm));
        // The em is the requested cell scaled by em over cell: with a 2048 em and a 2400 cell, 120
        // * 2048 / 2400 = 102.4, so 102.
        int em = (int)std::lround(120.0 * ft.face->units_per_EM / cell);
        EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, em);
        // Within 1, since the rounded em scaled back to a cell need not land exactly on 120.
        EXPECT_NEAR(tm.tmHeight, 120, 1);
    }
    {
        // 10 mm in MM_LOMETRIC: 236 pixels per em at 600 dpi, metrics in
        // tenths of a millimetre.
        SetMapMode(dc, MM_LOMETRIC);
        Selected s(dc, logFont(u"DejaVu Sans", -100));
        TEXTMETRICW tm;
        ASSERT_TRUE(GetTextMetricsW(dc, &tm));
        LONG ascent = ft.scaled(os2->usWinAscent, 236);
        // Device pixels go back to tenths of a millimetre by 254 / 600, since 254 tenths make the
        // 600 pixels of one inch.
        EXPECT_EQ(tm.tmAscent, std::lround(ascent * 254.0 / 600.0));
        // The pixel size set here matches the one used for the text, so the advance below is the
        // one the DC measures.
        ft.size(236);
        SIZE ext{};
        ASSERT_TRUE(GetTextExtentPoint32W(dc, u"MMMM", 4, &ext));
        EXPECT_EQ(ext.cx, std::lround(4 * ft.advance('M') * 254.0 / 600.0));
        // Returned to MM_TEXT so the default-size block below measures in pixels.
        SetMapMode(dc, MM_TEXT);
    }
    {
        // The default size: 12 points.
        TEXTMETRICW tm;
        ASSERT_TRUE(GetTextMetricsW(dc, &tm));
        // With no font selected, 12 points at 600 dpi is 12 * 600 / 72 = 100 pixels per em.
        EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 100);
    }
}

TEST_F(GdiFonts, OutlineMetricsCarryTheNamesAfterTheRecord) {
    REQUIRE_FONT(kSans);
    // -2048 makes the pixel size equal to the 2048-unit em checked below, so one pixel is one font
    // unit and no scaling or rounding enters.
    Selected s(dc, logFont(u"DejaVu Sans", -2048, FW_BOLD));
    UINT need = GetOutlineTextMetricsW(dc, 0, nullptr);
    std::vector<BYTE> buf(need);
    auto* otm = reinterpret_cast<OUTLINETEXTMETRICW*>(buf.data());
    // A buffer one byte short is refused with 0; the call after it must then fill the full size.
    EXPECT_EQ(GetOutlineTextMetricsW(dc, need - 1, otm), 0u);
    ASSERT_EQ(GetOutlineTextMetricsW(dc, need, otm), need);
    // Turns an offset in the record into the string stored at that position in the buffer.
    auto text = [&](char* off) {
        return std::u16string(reinterpret_cast<const char16_t*>(buf.data() + (uintptr_t)off));
    };
    EXPECT_EQ(text(otm->otmpFamilyName), u"DejaVu Sans");
    EXPECT_EQ(text(otm->otmpFaceName), u"DejaVu Sans Bold");
    EXPECT_EQ(text(otm->otmpStyleName), u"Bold");
    EXPECT_EQ(otm->otmEMSquare, 2048u);
    // At one pixel a unit the figures are the font's own.
    FreeTypeFace ft(qt::dejavu("DejaVuSans-Bold.ttf"));
    EXPECT_EQ(otm->otmAscent, ft.os2()->sTypoAscender);
    EXPECT_EQ(otm->otmsXHeight, (UINT)ft.os2()->sxHeight);
    EXPECT_EQ(otm->otmTextMetrics.tmWeight, 700);
}

TEST_F(GdiFonts, DrawTextMeasuresLinesAndWordBreaks) {
    REQUIRE_FONT(kSans);
    Selected s(dc, logFont(u"DejaVu Sans", -50));
    TEXTMETRICW tm;
    ASSERT_TRUE(GetTextMetricsW(dc, &tm));
    SIZE one{}, two{}, word{};
    ASSERT_TRUE(GetTextExtentPoint32W(dc, u"one two three", 13, &one));
    ASSERT_TRUE(GetTextExtentPoint32W(dc, u"one two", 7, &two));
    ASSERT_TRUE(GetTextExtentPoint32W(dc, u"three", 5, &word));

    // A box 10 pixels wider than the text shrinks to the text's width; the return value is the
    // height of the text.
    RECT r{100, 100, 100 + one.cx + 10, 1000};
    EXPECT_EQ(DrawTextW(dc, u"one two three", -1, &r, DT_CALCRECT | DT_SINGLELINE), tm.tmHeight);
    EXPECT_EQ(r.right, 100 + one.cx);
    EXPECT_EQ(r.bottom, 100 + tm.tmHeight);

    // "one two three" does not fit in two.cx + 5 but "one two" does, so "three" wraps and the
    // widest line, "one two", sets the right edge.
    r = {100, 100, 100 + two.cx + 5, 1000};
    EXPECT_EQ(DrawTextW(dc, u"one two three", -1, &r, DT_CALCRECT | DT_WORDBREAK), 2 * tm.tmHeight);
    EXPECT_EQ(r.right, 100 + two.cx);
    // A word wider than the line keeps a line of its own.
    r = {100, 100, 100 + word.cx / 2, 1000};
    EXPECT_EQ(DrawTextW(dc, u"three one", -1, &r, DT_CALCRECT | DT_WORDBREAK), 2 * tm.tmHeight);
    EXPECT_EQ(r.right, 100 + word.cx);
    r = {100, 100, 100 + word.cx + 5, 1000};
    // CR LF and a lone LF each end a line, giving three lines with "three" the widest.
    EXPECT_EQ(DrawTextW(dc, u"one\r\ntwo\nthree", -1, &r, DT_CALCRECT), 3 * tm.tmHeight);
    EXPECT_EQ(r.right, 100 + word.cx);
    // Drawn centred in the rectangle: the answer counts down to the text's foot.
    r = {0, 0, 1000, 1000};
    // The text's top is (1000 - h) / 2, so with a 58-pixel cell the result is 471 + 58 = 529.
    EXPECT_EQ(DrawTextW(dc, u"x", 1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER),
              (1000 - tm.tmHeight) / 2 + tm.tmHeight);
}

// ---- text through a printer DC --------------------------------------------------

namespace {

// GdiPrinter supplies printerDC(), received() and reset(); the DC is held here for every test of
// this fixture.
struct GdiText : qt::GdiPrinter {
    HDC dc = nullptr;
    // Live engine fonts and strings before the test; TearDown checks both come back to these
    // values.
    long engineFonts = Standin_EngLiveFonts(), strings = Standin_EngLiveStrings();
    void SetUp() override {
        qt::GdiPrinter::SetUp();
        dc = printerDC();
        ASSERT_NE(dc, nullptr);
        DOCINFOW di{sizeof(DOCINFOW), u"text", nullptr, nullptr, 0};
        ASSERT_GT(StartDocW(dc, &di), 0);
        ASSERT_GT(StartPage(dc), 0);
        // Drops the calls recorded while starting the document and page, so each test sees only
        // its own.
        reset();
    }
    void TearDown() override {
        // SetUp can stop on a failed assertion before dc is set, so only a created DC is closed.
        if (dc) {
            EndPage(dc);
            EndDoc(dc);
            DeleteDC(dc);
        }
        EXPECT_EQ(Standin_EngLiveStrings(), strings);
        EXPECT_EQ(Standin_EngLiveFonts(), engineFonts);
        qt::GdiPrinter::TearDown();
    }
    // Keeps only DrvTextOut calls; the record is not cleared, so successive calls accumulate until
    // reset.
    std::vector<FakeDrawCall> texts() {
        std::vector<FakeDrawCall> v;
        for (const FakeDrawCall& c : received())
            if (c.index == INDEX_DrvTextOut) v.push_back(c);
        return v;
    }
    // Expects exactly one text call since the last reset, clears the record for the next step, and
    // returns a default record when there was none so the caller never reads from an empty vector.
    FakeDrawCall only() {
        std::vector<FakeDrawCall> v = texts();
        EXPECT_EQ(v.size(), 1u);
        reset();
        return v.empty() ? FakeDrawCall{} : v[0];
    }
    TEXTMETRICW metrics() {
        TEXTMETRICW tm{};
        EXPECT_TRUE(GetTextMetricsW(dc, &tm));
        return tm;
    }
};

} // namespace

TEST_F(GdiText, TextReachesTheDriverWithItsGlyphsAndPositions) {
    REQUIRE_FONT(kSans);
    FreeTypeFace ft(kSans);
    ft.size(100);
    Selected s(dc, logFont(u"DejaVu Sans", -100));
    SetTextAlign(dc, TA_BASELINE);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 0, 0));
    ASSERT_TRUE(TextOutW(dc, 300, 500, u"AVo", 3));
    FakeDrawCall c = only();
    ASSERT_EQ(c.points, 3u);
    LONG x = 300;
    const char16_t text[] = u"AVo";
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(c.glyphs[i].hg, ft.glyph(text[i]));
        EXPECT_EQ(c.glyphs[i].ptl.x, x);
        EXPECT_EQ(c.glyphs[i].ptl.y, 500);
        EXPECT_EQ(c.chars[i], text[i]);
        // Each origin is the previous one plus the hinted advance, so the pair "AV" is not kerned.
        x += ft.advance(text[i]);
    }
    EXPECT_TRUE(c.strAccel & SO_HORIZONTAL);
    EXPECT_TRUE(c.strAccel & SO_FLAG_DEFAULT_PLACEMENT);
    EXPECT_FALSE(c.strAccel & SO_GLYPHINDEX_TEXTOUT);
    EXPECT_TRUE(c.fontType & FO_TYPE_TRUETYPE);
    EXPECT_EQ(c.fontType & (FO_SIM_BOLD | FO_SIM_ITALIC), 0u);
    EXPECT_NE(c.clip, nullptr);
    EXPECT_NE(c.brush, nullptr);
    EXPECT_EQ(c.fill, nullptr); // transparent: no opaque rectangle
    // The low byte is the foreground mix, the high byte the background one; transparent mode
    // leaves the background alone with R2_NOP.
    EXPECT_EQ(c.mix, (ULONG)(R2_COPYPEN | R2_NOP << 8));
}

TEST_F(GdiText, SimulationsReachTheDriverAsTheEngineReportsThem) {
    REQUIRE_FONT(qt::dejavu("DejaVuMathTeXGyre.ttf"));
    Selected s(dc, logFont(u"DejaVu Math TeX Gyre", -60, FW_BOLD, 1));
    EXPECT_EQ(faceOf(dc), u"DejaVu Math TeX Gyre");
    ASSERT_TRUE(TextOutW(dc, 10, 10, u"x", 1));
    FakeDrawCall c = only();
    // Bold italic asked of this face reaches the driver with both simulation flags set.
    EXPECT_EQ(c.fontType & (FO_SIM_BOLD | FO_SIM_ITALIC), FO_SIM_BOLD | FO_SIM_ITALIC);
}

TEST_F(GdiText, AlignmentMovesTheReferencePointAlongAndAcrossTheBaseline) {
    REQUIRE_FONT(kSans);
    SetBkMode(dc, TRANSPARENT);
    struct Case {
        LONG escapement;
        UINT align;
        // Where the first glyph's origin lies from the reference point, in
        // widths (w) of the text, ascents (a) and descents (d).
        int wx, wy, ax, ay, dx, dy;
    };
    const Case cases[] = {
        {0, TA_LEFT | TA_BASELINE, 0, 0, 0, 0, 0, 0},
        {0, TA_LEFT | TA_TOP, 0, 0, 0, 1, 0, 0},
        {0, TA_RIGHT | TA_BOTTOM, -1, 0, 0, 0, 0, -1},
        {0, TA_CENTER | TA_BASELINE, -1, 0, 0, 0, 0, 0}, // half a width
        // Turned a quarter: the baseline runs up the page, "down" is right.
        {900, TA_LEFT | TA_TOP, 0, 0, 1, 0, 0, 0},
        {900, TA_RIGHT | TA_BASELINE, 0, 1, 0, 0, 0, 0},
        {900, TA_LEFT | TA_BOTTOM, 0, 0, 0, 0, -1, 0},
        {1800, TA_LEFT | TA_TOP, 0, 0, 0, -1, 0, 0},
    };
    const POINT ref{2000, 3000};
    for (const Case& k : cases) {
        SCOPED_TRACE("escapement " + std::to_string(k.escapement) + " align " +
                     std::to_string(k.align));
        LOGFONTW lf = logFont(u"DejaVu Sans", -80);
        lf.lfEscapement = k.escapement;
        // Each case makes its own font, and the extent and metrics are read from it before
        // aligning.
        Selected s(dc, lf);
        TEXTMETRICW tm = metrics();
        SIZE ext{};
        ASSERT_TRUE(GetTextExtentPoint32W(dc, u"Text", 4, &ext));
        // Set after measuring, so the alignment plays no part in the extent.
        SetTextAlign(dc, k.align);
        ASSERT_TRUE(TextOutW(dc, ref.x, ref.y, u"Text", 4));
        FakeDrawCall c = only();
        ASSERT_EQ(c.points, 4u);
        bool centre = (k.align & TA_CENTER) == TA_CENTER;
        double w = centre ? ext.cx / 2.0 : ext.cx;
        // Each row gives the origin as the reference point plus multiples of width, ascent and
        // descent, rounded as the engine rounds.
        LONG x = std::lround(ref.x + k.wx * w + k.ax * tm.tmAscent + k.dx * tm.tmDescent);
        LONG y = std::lround(ref.y + k.wy * w + k.ay * tm.tmAscent + k.dy * tm.tmDescent);
        EXPECT_EQ(c.glyphs[0].ptl.x, x);
        EXPECT_EQ(c.glyphs[0].ptl.y, y);
        // The glyphs follow the baseline.
        if (k.escapement == 900) {
            EXPECT_EQ(c.glyphs[3].ptl.x, x);
            EXPECT_LT(c.glyphs[3].ptl.y, y);
            EXPECT_TRUE(c.strAccel & SO_VERTICAL);
        } else if (k.escapement == 0) {
            EXPECT_EQ(c.glyphs[3].ptl.y, y);
            EXPECT_GT(c.glyphs[3].ptl.x, x);
        }
    }
}

TEST_F(GdiText, RotatedTextFollowsItsEscapement) {
    REQUIRE_FONT(kSans);
    LOGFONTW lf = logFont(u"DejaVu Sans", -100);
    // Escapement is in tenths of a degree.
    lf.lfEscapement = 300; // 30 degrees up from the x axis
    Selected s(dc, lf);
    SetTextAlign(dc, TA_BASELINE);
    ASSERT_TRUE(TextOutW(dc, 1000, 2000, u"MMMMM", 5));
    FakeDrawCall c = only();
    ASSERT_EQ(c.points, 5u);
    EXPECT_EQ(c.glyphs[0].ptl.x, 1000);
    EXPECT_EQ(c.glyphs[0].ptl.y, 2000);
    double dx = c.glyphs[4].ptl.x - 1000, dy = c.glyphs[4].ptl.y - 2000;
    // The page's y grows downward, so dy is negated to get the angle up from the x axis; half a
    // degree allows for rounded glyph positions.
    EXPECT_NEAR(std::atan2(-dy, dx) * 180 / M_PI, 30.0, 0.5);
    // At an angle that is neither horizontal nor vertical, both orientation flags are clear.
    EXPECT_FALSE(c.strAccel & (SO_HORIZONTAL | SO_VERTICAL));
}

TEST_F(GdiText, UpdatedCurrentPositionCarriesOnFromTheLastText) {
    REQUIRE_FONT(kSans);
    Selected s(dc, logFont(u"DejaVu Sans", -90));
    SIZE ab{};
    ASSERT_TRUE(GetTextExtentPoint32W(dc, u"ab", 2, &ab));
    SetTextAlign(dc, TA_UPDATECP | TA_BASELINE);
    // With TA_UPDATECP the coordinates are ignored and the text starts at the current position,
    // (0, 0) on this DC.
    ASSERT_TRUE(TextOutW(dc, 9999, 9999, u"ab", 2)); // the position, not these
    ASSERT_TRUE(TextOutW(dc, 0, 0, u"cd", 2));
    std::vector<FakeDrawCall> v = texts();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].glyphs[0].ptl.x, 0);
    // The first string moved the current position along by its own extent.
    EXPECT_EQ(v[1].glyphs[0].ptl.x, ab.cx);
    EXPECT_EQ(v[1].glyphs[0].ptl.y, 0);
}

TEST_F(GdiText, SpacingExtraAndJustificationMoveTheGlyphs) {
    REQUIRE_FONT(kSans);
    Selected s(dc, logFont(u"DejaVu Sans", -100));
    SetTextAlign(dc, TA_BASELINE);
    SIZE plain{};
    ASSERT_TRUE(GetTextExtentPoint32W(dc, u"a b c", 5, &plain));

    const INT dx[] = {100, 150, 200, 250, 300};
    ASSERT_TRUE(ExtTextOutW(dc, 50, 400, 0, nullptr, u"a b c", 5, dx));
    FakeDrawCall c = only();
    // Each dx is the step to the next glyph: 50, +100 = 150, +150 = 300, +200 = 500, +250 = 750;
    // the last dx moves no glyph.
    LONG expect[] = {50, 150, 300, 500, 750};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(c.glyphs[i].ptl.x, expect[i]);
    // Positions from the caller are not the default placement, so the flag is clear.
    EXPECT_FALSE(c.strAccel & SO_FLAG_DEFAULT_PLACEMENT);

    SetTextCharacterExtra(dc, 7);
    SIZE extra{};
    ASSERT_TRUE(GetTextExtentPoint32W(dc, u"a b c", 5, &extra));
    // The extra spacing is added after each of the five characters: 5 * 7 = 35.
    EXPECT_EQ(extra.cx, plain.cx + 5 * 7);
    // Cleared so the justification steps below start from the plain extent.
    SetTextCharacterExtra(dc, 0);

    // 11 units over two breaks: 6 to the first, 5 to the second.
    ASSERT_TRUE(SetTextJustification(dc, 11, 2));
    SIZE just{};
    ASSERT_TRUE(GetTextExtentPoint32W(dc, u"a b c", 5, &just));
    EXPECT_EQ(just.cx, plain.cx + 11);
    ASSERT_TRUE(TextOutW(dc, 0, 400, u"a b c", 5));
    FakeDrawCall j = only();
    ASSERT_TRUE(SetTextJustification(dc, 0, 0));
    ASSERT_TRUE(TextOutW(dc, 0, 400, u"a b c", 5));
    FakeDrawCall p = only();
    // Glyph 2, "b", follows the first break and gains 6; glyph 4, "c", follows both and gains 6 +
    // 5 = 11.
    EXPECT_EQ(j.glyphs[2].ptl.x - p.glyphs[2].ptl.x, 6);
    EXPECT_EQ(j.glyphs[4].ptl.x - p.glyphs[4].ptl.x, 11);
    // Breaks past the count take nothing.
    ASSERT_TRUE(SetTextJustification(dc, 10, 1));
    ASSERT_TRUE(GetTextExtentPoint32W(dc, u"a b c", 5, &just));
    EXPECT_EQ(just.cx, plain.cx + 10);
    // Cleared so later text in the same page is not justified.
    ASSERT_TRUE(SetTextJustification(dc, 0, 0));
}

TEST_F(GdiText, RectanglesBrushesAndTheClipOfExtTextOut) {
    REQUIRE_FONT(kSans);
    FreeTypeFace ft(kSans);
    LOGFONTW lf = logFont(u"DejaVu Sans", -100);
    lf.lfUnderline = 1;
    lf.lfStrikeOut = 1;
    Selected s(dc, lf);
    SetTextAlign(dc, TA_BASELINE);
    SetBkMode(dc, OPAQUE);

    // An opaque background without a rectangle: the string's own box.
    ASSERT_TRUE(TextOutW(dc, 100, 300, u"Ab", 2));
    FakeDrawCall c = only();
    EXPECT_NE(c.fill, nullptr);
    // The background box shares the text box's left and bottom edges.
    EXPECT_EQ(c.dstRect.left, c.bkGround.left);
    EXPECT_EQ(c.dstRect.bottom, c.bkGround.bottom);
    // Opaque mode copies for both foreground and background.
    EXPECT_EQ(c.mix, (ULONG)(R2_COPYPEN | R2_COPYPEN << 8));
    // Underline below the baseline, strike-out above it, as wide as the text.
    ASSERT_EQ(c.extraCount, 2u);
    // y grows down, so the underline's top lies below the baseline at 300 and the strike-out's
    // bottom above it.
    EXPECT_GT(c.extras[0].top, 300);
    EXPECT_LT(c.extras[1].bottom, 300);
    ft.size(100);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(c.extras[i].left, 100);
        // Both lines run from the text's start across the two hinted advances of "A" and "b".
        EXPECT_EQ(c.extras[i].right, 100 + ft.advance('A') + ft.advance('b'));
        EXPECT_GT(c.extras[i].bottom, c.extras[i].top);
    }

    // ETO_OPAQUE and ETO_CLIPPED take the caller's rectangle.
    RECT r{90, 200, 400, 350};
    ASSERT_TRUE(ExtTextOutW(dc, 100, 300, ETO_OPAQUE | ETO_CLIPPED, &r, u"Ab", 2, nullptr));
    c = only();
    EXPECT_EQ(c.dstRect.left, 90);
    EXPECT_EQ(c.dstRect.top, 200);
    EXPECT_EQ(c.dstRect.right, 400);
    EXPECT_EQ(c.dstRect.bottom, 350);
    ASSERT_NE(c.clip, nullptr);
    EXPECT_EQ(c.clipComplexity, (BYTE)DC_RECT);
    EXPECT_EQ(c.clipBounds.left, 90);
    EXPECT_EQ(c.clipBounds.bottom, 350);

    // Only a rectangle: the background brush fills it.
    ASSERT_TRUE(ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, u"", 0, nullptr));
    std::vector<FakeDrawCall> blits = received();
    reset();
    ASSERT_EQ(blits.size(), 1u);
    EXPECT_EQ(blits[0].index, (ULONG)INDEX_DrvBitBlt);
    EXPECT_EQ(blits[0].dstRect.right, 400);
    EXPECT_EQ(blits[0].rop4, 0xF0F0u);
    // With no rectangle and no text there is nothing to draw, and no call reaches the driver.
    ASSERT_TRUE(ExtTextOutW(dc, 0, 0, ETO_OPAQUE, nullptr, u"", 0, nullptr));
    EXPECT_TRUE(received().empty());

    // Glyph indices go on as indices.
    WORD glyphs[] = {(WORD)ft.glyph('A'), (WORD)ft.glyph('b')};
    ASSERT_TRUE(ExtTextOutW(dc, 100, 300, ETO_GLYPH_INDEX, nullptr,
                            reinterpret_cast<LPCWSTR>(glyphs), 2, nullptr));
    c = only();
    EXPECT_TRUE(c.strAccel & SO_GLYPHINDEX_TEXTOUT);
    EXPECT_EQ(c.glyphs[1].hg, ft.glyph('b'));
}

TEST_F(GdiText, PolyTextOutDrawsEachString) {
    REQUIRE_FONT(kSans);
    Selected s(dc, logFont(u"DejaVu Sans", -60));
    SetTextAlign(dc, TA_BASELINE);
    // Two separate strings with their own positions, each without its own rectangle or spacing
    // array.
    POLYTEXTW t[2] = {{100, 200, 2, u"ab", 0, {}, nullptr}, {100, 400, 3, u"cde", 0, {}, nullptr}};
    ASSERT_TRUE(PolyTextOutW(dc, t, 2));
    // Outside a page nothing is drawn.
    ASSERT_GT(EndPage(dc), 0);
    EXPECT_FALSE(TextOutW(dc, 0, 0, u"x", 1));
    ASSERT_GT(StartPage(dc), 0);
    // The record was not reset, so it still holds the two PolyTextOut strings and nothing from the
    // refused call.
    std::vector<FakeDrawCall> v = texts();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].points, 2u);
    EXPECT_EQ(v[1].points, 3u);
    EXPECT_EQ(v[1].glyphs[0].ptl.y, 400);
    // A null array is refused.
    EXPECT_FALSE(PolyTextOutW(dc, nullptr, 1));
}

// ---- text in a path -------------------------------------------------------------

TEST_F(GdiFonts, TextInAPathAddsTheGlyphOutlines) {
    REQUIRE_FONT(kSans);
    FreeTypeFace ft(kSans);
    ft.size(400);
    // Taken at the same 400-pixel size as the font below, so the boxes compare directly.
    FT_BBox box = ft.outlineBox('O');

    Selected s(dc, logFont(u"DejaVu Sans", -400));
    SetTextAlign(dc, TA_BASELINE);
    ASSERT_TRUE(BeginPath(dc));
    ASSERT_TRUE(TextOutW(dc, 100, 500, u"O", 1));
    ASSERT_TRUE(EndPath(dc));
    // The path's outlines as a clip: the ring of the O, not its hole.
    ASSERT_TRUE(SelectClipPath(dc, RGN_COPY));
    RECT clip{};
    ASSERT_EQ(GetClipBox(dc, &clip), COMPLEXREGION);
    // FreeType's y runs up and the page's runs down, so the top edge is the baseline minus yMax;
    // each edge may differ by one pixel of rounding.
    EXPECT_NEAR(clip.left, 100 + box.xMin / 64.0, 1.0);
    EXPECT_NEAR(clip.right, 100 + box.xMax / 64.0, 1.0);
    EXPECT_NEAR(clip.top, 500 - box.yMax / 64.0, 1.0);
    EXPECT_NEAR(clip.bottom, 500 - box.yMin / 64.0, 1.0);
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    ASSERT_EQ(GetClipRgn(dc, rgn), 1);
    // The size comes from the first call; the region data is a header followed by head.nCount
    // rectangles.
    std::vector<BYTE> buf(GetRegionData(rgn, 0, nullptr));
    ASSERT_EQ(GetRegionData(rgn, (DWORD)buf.size(), (RGNDATA*)buf.data()), buf.size());
    RGNDATAHEADER head;
    // Copied out rather than cast, so the header and rectangles are read without depending on the
    // buffer's alignment.
    std::memcpy(&head, buf.data(), sizeof head);
    std::vector<RECT> rects(head.nCount);
    std::memcpy(rects.data(), buf.data() + sizeof head, rects.size() * sizeof(RECT));
    auto covered = [&](LONG x, LONG y) {
        for (const RECT& r : rects)
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
        return false;
    };
    LONG midY = (clip.top + clip.bottom) / 2;
    // The middle of the box falls in the O's hole, so a path filled by winding the counters would
    // fail here.
    EXPECT_FALSE(covered((clip.left + clip.right) / 2, midY)); // the hole
    // Ten pixels in from the left edge lies in the stroke at this size, while two pixels outside
    // lies in nothing.
    EXPECT_TRUE(covered(clip.left + 10, midY));                // the left stroke
    EXPECT_FALSE(covered(clip.left - 2, midY));
    DeleteObject(rgn);
}

TEST_F(GdiText, TextInAPathDrawsNothing) {
    REQUIRE_FONT(kSans);
    Selected s(dc, logFont(u"DejaVu Sans", -100));
    ASSERT_TRUE(BeginPath(dc));
    ASSERT_TRUE(TextOutW(dc, 100, 100, u"path", 4));
    ASSERT_TRUE(EndPath(dc));
    // Text inside a path only adds outlines, so the driver gets no text call; after EndPath, text
    // draws as usual.
    EXPECT_TRUE(texts().empty());
    ASSERT_TRUE(TextOutW(dc, 100, 100, u"drawn", 5));
    EXPECT_EQ(texts().size(), 1u);
}

TEST_F(GdiText, TextInAMetricModeHangsFromItsReferencePointOnThePage) {
    REQUIRE_FONT(kSans);
    SetMapMode(dc, MM_LOMETRIC); // tenths of a millimetre, y up the page
    Selected s(dc, logFont(u"DejaVu Sans", -50));
    SetTextAlign(dc, TA_TOP | TA_LEFT);
    // 254 tenths of a millimetre is an inch, 600 pixels; with y up, -508 lies two inches down the
    // page.
    ASSERT_TRUE(TextOutW(dc, 254, -508, u"Hi", 2));
    FakeDrawCall c = only();
    ASSERT_EQ(c.points, 2u);
    POINT ref{254, -508};
    // Converted while MM_LOMETRIC is still set, then the mode goes back to pixels.
    ASSERT_TRUE(LPtoDP(dc, &ref, 1));
    SetMapMode(dc, MM_TEXT);
    // 5 mm is 118 pixels an em at 600 dpi: the ascent below the reference
    // point, the text upright and running right.
    FreeTypeFace ft(kSans);
    EXPECT_EQ(c.glyphs[0].ptl.x, ref.x);
    // -50 is 5 mm: 5 / 25.4 * 600 = 118.1, so 118 pixels per em; TA_TOP puts the origin an ascent
    // below the reference point.
    EXPECT_EQ(c.glyphs[0].ptl.y, ref.y + ft.scaled(ft.os2()->usWinAscent, 118));
    EXPECT_GT(c.glyphs[1].ptl.x, ref.x);
    EXPECT_EQ(c.glyphs[1].ptl.y, c.glyphs[0].ptl.y);
    EXPECT_TRUE(c.strAccel & SO_FLAG_DEFAULT_PLACEMENT);
}

TEST_F(GdiText, FillPathFillsTheTextsOutlinesAsCurves) {
    REQUIRE_FONT(kSans);
    FreeTypeFace ft(kSans);
    ft.size(300);
    FT_BBox box = ft.outlineBox('o');
    Selected s(dc, logFont(u"DejaVu Sans", -300));
    SetTextAlign(dc, TA_BASELINE);
    ASSERT_TRUE(BeginPath(dc));
    ASSERT_TRUE(TextOutW(dc, 1000, 1500, u"o", 1));
    ASSERT_TRUE(EndPath(dc));
    ASSERT_TRUE(FillPath(dc));
    std::vector<FakeDrawCall> fills;
    for (const FakeDrawCall& c : received())
        if (c.index == INDEX_DrvFillPath) fills.push_back(c);
    ASSERT_EQ(fills.size(), 1u);
    const FakeDrawCall& c = fills[0];
    // Every point of the engine's outline, curves kept as curves.
    FONTOBJ* fo = qt::createFont(kSans, qt::upright(300, ft.face->units_per_EM));
    ASSERT_NE(fo, nullptr);
    // A null buffer only asks for the point count. The font is deleted before the check so it is
    // freed even if the assertion stops the test, keeping the live-font count at teardown.
    ULONG n = Standin_FontGlyphOutline(fo, ft.glyph('o'), nullptr, nullptr, 0);
    Standin_DeleteFont(fo);
    ASSERT_NE(n, FD_ERROR);
    // The fill has exactly the outline's points, so its curves were not flattened into extra line
    // points.
    EXPECT_EQ(c.points, n);
    // The outline's box, in 28.4 from the glyph's origin on the baseline.
    EXPECT_NEAR(c.bounds.xLeft, 1000 * 16 + box.xMin / 4, 16);
    EXPECT_NEAR(c.bounds.xRight, 1000 * 16 + box.xMax / 4, 16);
    EXPECT_NEAR(c.bounds.yTop, 1500 * 16 - box.yMax / 4, 16);
    EXPECT_NEAR(c.bounds.yBottom, 1500 * 16 - box.yMin / 4, 16);
    // The path drew no text; only the fill reached the driver.
    EXPECT_TRUE(texts().empty());
}
