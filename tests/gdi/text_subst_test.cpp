// Printer fonts for TrueType faces: the substitution table's choice among
// the device fonts, the switches that allow it, the printer font's name and
// symbol set, and the coverage check of a run on the chosen font.
#include "../platform/font_fixture.h"
#include "printer_fixture.h"
#include "xl_pdev_record.h"

#include "gdi/devfont.h"
#include "gdi/xltext.h"

#include "common/ttsb_subst.h"

#include "standin/win32k.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

using namespace xlt;

using qt::substTable;

// Device-font records as the device-font tables hold them.
struct DevFonts {
    // Face strings live in a deque because emplace_back never moves existing elements, so each
    // faceName pointer taken in add stays valid as more fonts are added.
    std::deque<std::u16string> faces;
    // table stores the addresses of these records, and push_back on a deque leaves earlier
    // elements in place.
    std::deque<DEVFONTINFO> infos;
    std::vector<DEVFONTINFO*> table;
    // The value-initialized record, plus a copy of at most sizeof xlName - 1 bytes, keeps xlName
    // zero-terminated even for a name longer than the field.
    void add(const char16_t* face, const char* xlName, WORD symbolSet, WORD coverage,
             BYTE charset) {
        faces.emplace_back(face);
        DEVFONTINFO f{};
        f.faceName = faces.back().data();
        std::strncpy(f.xlName, xlName, sizeof f.xlName - 1);
        f.symbolSet = symbolSet;
        f.coverage = coverage;
        f.charset = charset;
        infos.push_back(f);
        table.push_back(&infos.back());
    }
    // Call only after the last add: a later push_back may reallocate the vector and leave the
    // record's pointer dangling.
    void into(Record& r) {
        r->devFonts = table.data();
        r->devFontCount = (ULONG)table.size();
    }
};

// The tests rely on this order. Index 0 is the first Arial of charset 0. Index 2 is the first
// Arial of charset 238, with index 3 after it. Index 4 carries the lowercase face name arial.
DevFonts sampleFonts() {
    DevFonts d;
    d.add(u"Arial", "Arial           ", 629, 1, 0);
    d.add(u"Symbol", "Symbol          ", 621, 1, SYMBOL_CHARSET);
    d.add(u"Arial", "Arial         Bd", 9, 1, 238);
    d.add(u"Arial", "Arial         It", 10, 1, 238);
    d.add(u"arial", "Arial       BdIt", 11, 1, 0);
    return d;
}

// Owns a DejaVu Sans font created with the given charset. font stays null when the font file is
// absent, which REQUIRE_DEJAVU turns into a skip. Copying is deleted so that two objects can't
// delete the same font.
struct Font {
    FONTOBJ* font = nullptr;
    explicit Font(BYTE charset) {
        const std::string path = qt::dejavu("DejaVuSans.ttf");
        if (qt::exists(path)) font = qt::createFont(path, qt::upright(50, 2048), 0, 0, charset);
    }
    ~Font() {
        if (font) Standin_DeleteFont(font);
    }
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
};

// GTEST_SKIP returns from the enclosing function, so the macro belongs in the test body itself.
// Inside a loop it ends the whole test at the first case.
#define REQUIRE_DEJAVU(f)                                                                          \
    do {                                                                                           \
        if (!(f).font) GTEST_SKIP() << "DejaVu Sans missing";                                      \
    } while (0)

// The table pairs each TrueType face with a device face name. A match needs both the device face
// and the font's charset. For example, DejaVu Sans with charset 238 skips index 0 (charset 0) and
// takes index 2, not index 3.
TEST(SelectSubstFont, FirstDeviceFontOfTheTablesNameAndTheFontsCharset) {
    DevFonts d = sampleFonts();
    std::u16string t = substTable({u"DejaVu Sans", u"Arial", u"Sym Face", u"Symbol", u"Lower",
                                   u"arial", u"Nobody", u"Missing"});
    struct Case {
        const char16_t* face;
        BYTE charset;
        int answer;
        WORD index;
    } cases[] = {
        {u"DejaVu Sans", 0, XL_SUBST_FOUND, 0},
        {u"DejaVu Sans", 238, XL_SUBST_FOUND, 2}, // the first of that charset
        {u"DejaVu Sans", SHIFTJIS_CHARSET, XL_SUBST_NOT_FOUND, XL_NO_DEVFONT},
        {u"Sym Face", SYMBOL_CHARSET, XL_SUBST_FOUND, 1},
        {u"Sym Face", 0, XL_SUBST_NOT_FOUND, XL_NO_DEVFONT},
        {u"Lower", 0, XL_SUBST_FOUND, 4}, // face names compare with case
        {u"Nobody", 0, XL_SUBST_NOT_FOUND, XL_NO_DEVFONT},
        {u"dejavu sans", 0, XL_SUBST_NOT_FOUND, XL_NO_DEVFONT},
        {u"", 0, XL_SUBST_NOT_FOUND, XL_NO_DEVFONT},
    };
    for (const Case& c : cases) {
        // A new font per case, since the charset is fixed when the font is created.
        Font f(c.charset);
        REQUIRE_DEJAVU(f);
        // The slot already holds a table, so no printer or device is needed, and the call must
        // leave the pointer unchanged.
        WCHAR* slot = t.data();
        // A sentinel no answer uses: a not-found answer must still write XL_NO_DEVFONT.
        WORD index = 0xEEEE;
        EXPECT_EQ(xltext_SelectSubstFont(&slot, f.font, c.face, nullptr, nullptr,
                                         (ULONG)d.table.size(), d.table.data(), &index),
                  c.answer)
            << (int)c.charset;
        EXPECT_EQ(index, c.index) << (int)c.charset;
        EXPECT_EQ(slot, t.data());
    }
}

// Missing pointers and a font without metrics are bad arguments. An empty or absent device-font
// list is a normal not-found answer.
TEST(SelectSubstFont, ArgumentsAndPrintersWithoutFontsOrTable) {
    Font f(0);
    REQUIRE_DEJAVU(f);
    DevFonts d = sampleFonts();
    std::u16string t = substTable({u"DejaVu Sans", u"Arial"});
    WCHAR* slot = t.data();
    const ULONG n = (ULONG)d.table.size();
    WORD index = 0;
    EXPECT_EQ(xltext_SelectSubstFont(nullptr, f.font, u"DejaVu Sans", nullptr, nullptr, n,
                                     d.table.data(), &index),
              XL_SUBST_BAD_ARGUMENTS);
    EXPECT_EQ(xltext_SelectSubstFont(&slot, nullptr, u"DejaVu Sans", nullptr, nullptr, n,
                                     d.table.data(), &index),
              XL_SUBST_BAD_ARGUMENTS);
    EXPECT_EQ(
        xltext_SelectSubstFont(&slot, f.font, nullptr, nullptr, nullptr, n, d.table.data(), &index),
        XL_SUBST_BAD_ARGUMENTS);
    EXPECT_EQ(xltext_SelectSubstFont(&slot, f.font, u"DejaVu Sans", nullptr, nullptr, n,
                                     d.table.data(), nullptr),
              XL_SUBST_BAD_ARGUMENTS);
    FONTOBJ bare{}; // no IFIMETRICS
    EXPECT_EQ(xltext_SelectSubstFont(&slot, &bare, u"DejaVu Sans", nullptr, nullptr, n,
                                     d.table.data(), &index),
              XL_SUBST_BAD_ARGUMENTS);
    EXPECT_EQ(xltext_SelectSubstFont(&slot, f.font, u"DejaVu Sans", nullptr, nullptr, 0,
                                     d.table.data(), &index),
              XL_SUBST_NOT_FOUND);
    EXPECT_EQ(
        xltext_SelectSubstFont(&slot, f.font, u"DejaVu Sans", nullptr, nullptr, n, nullptr, &index),
        XL_SUBST_NOT_FOUND);
    // No table kept and none to be had: nothing is substituted.
    WCHAR* none = nullptr;
    // A null slot with null printer and device leaves no table to read, and the slot must stay
    // null.
    EXPECT_EQ(xltext_SelectSubstFont(&none, f.font, u"DejaVu Sans", nullptr, nullptr, n,
                                     d.table.data(), &index),
              XL_SUBST_NOT_FOUND);
    EXPECT_EQ(none, nullptr);
}

// A record without a table reads the printer's once and keeps it.
TEST(SelectSubstFont, ReadsThePrintersTableOnceWhenTheRecordHasNone) {
    Font f(0);
    REQUIRE_DEJAVU(f);
    // The font-substitution option in this device data names the Symbol font for DejaVu Sans, so
    // the table read from this printer maps the face to the Symbol entry of sampleFonts.
    qt::PrinterFixture machine(
        R"({"main":{"file":"SUBST.DDD","version":"QOVA DEVICE DATA:1.0.7","model":"S"},
 "printer":{"maxCopies":9,"color":2,"customPaperPrefix":"S"},
 "fonts":[{"id":3,"name":"Symbol","faces":["DejaVu Sans"]}],
 "documentOptions":[{"id":32772,"name":"Font substitution","method":2,"default":1,
   "items":[{"name":"Symbol","ref":[11,3],"type":6,"value":1}]}]})");
    HANDLE printer = machine.open();
    ASSERT_NE(printer, nullptr);
    HDEV device = Standin_CreateDevice(printer);
    ASSERT_NE(device, nullptr);
    // The Symbol record at index 1 carries SYMBOL_CHARSET, so a charset-0 font would find no
    // match.
    Font symbolic(SYMBOL_CHARSET);
    DevFonts d = sampleFonts();
    // A null slot makes the call read the table from the printer and store it here.
    WCHAR* slot = nullptr;
    WORD index = 0;
    EXPECT_EQ(xltext_SelectSubstFont(&slot, symbolic.font, u"DejaVu Sans", printer, device,
                                     (ULONG)d.table.size(), d.table.data(), &index),
              XL_SUBST_FOUND);
    EXPECT_EQ(index, 1);
    ASSERT_NE(slot, nullptr);
    WCHAR* kept = slot;
    // The second call finds the slot filled and must reuse it; a fresh read would replace the
    // pointer.
    EXPECT_EQ(xltext_SelectSubstFont(&slot, symbolic.font, u"DejaVu Sans", printer, device,
                                     (ULONG)d.table.size(), d.table.data(), &index),
              XL_SUBST_FOUND);
    EXPECT_EQ(slot, kept);
    // The table read into the slot belongs to the caller. It is freed here, before the device and
    // printer it came from are closed.
    ttsb_FreeTrueTypeSubstTable(slot);
    Standin_DeleteDevice(device);
    ClosePrinter(printer);
}

// Substitution needs all four conditions: DMTT_SUBDEV, a font-substitution value of exactly 1 (0
// and 255 both refuse), a TrueType font, and a device-font list.
TEST(SubstituteIFace, OnlyTrueTypeFacesWithBothSwitchesOnAPrinterWithFonts) {
    Font f(0);
    REQUIRE_DEJAVU(f);
    struct Case {
        const char* what;
        SHORT ttOption;
        WORD subst; // DDMID 329
        bool trueType, fonts;
        WORD index;
    } cases[] = {
        {"substituted", DMTT_SUBDEV, 1, true, true, 0},
        {"private font type off", DMTT_SUBDEV, 0, true, true, XL_NO_DEVFONT},
        {"private font type 255", DMTT_SUBDEV, 255, true, true, XL_NO_DEVFONT},
        {"download asked for", DMTT_DOWNLOAD, 1, true, true, XL_NO_DEVFONT},
        {"not a TrueType font", DMTT_SUBDEV, 1, false, true, XL_NO_DEVFONT},
        {"no device fonts", DMTT_SUBDEV, 1, true, false, XL_NO_DEVFONT},
    };
    DevFonts d = sampleFonts();
    std::u16string t = substTable({u"DejaVu Sans", u"Arial"});
    // Saved because the non-TrueType case clears the bit on the shared font; it is restored after
    // the loop.
    const FLONG type = f.font->flFontType;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Record r;
        if (c.fonts) d.into(r);
        r->ttSubstTable = t.data();
        r->devmode.dm.dmTTOption = c.ttOption;
        r->devmode.fontSubstitution = c.subst;
        f.font->flFontType = c.trueType ? type : type & ~(FLONG)FO_TYPE_TRUETYPE;
        WORD index = 0xEEEE;
        // The return is 0 in every case; a refusal shows only as XL_NO_DEVFONT in the index.
        EXPECT_EQ(xltext_SubstituteIFace(r, f.font, &index), 0);
        EXPECT_EQ(index, c.index);
        // The run's kind follows.
        FontKind kind = 0xEE;
        BOOL glyphIndex = FALSE;
        STROBJ text{};
        // SelectFont must reach the same decision. It gives the device kind when index 0 was
        // picked, otherwise TrueType or bitmap by the font's type bit.
        ASSERT_EQ(xltext_SelectFont(r, f.font, &text, &kind, &index, &glyphIndex), 0);
        EXPECT_EQ(kind, c.index == 0 ? XL_FONTKIND_DEVICE
                        : c.trueType ? XL_FONTKIND_TRUETYPE
                                     : XL_FONTKIND_BITMAP);
        EXPECT_EQ(index, c.index);
        // Cleared before the record is destroyed, since t belongs to the test.
        r->ttSubstTable = nullptr;
    }
    f.font->flFontType = type;
    Record r;
    d.into(r);
    FONTOBJ bare{};
    // The TrueType bit is set so that the -1 comes from the missing metrics, not from the font
    // type.
    bare.flFontType = FO_TYPE_TRUETYPE;
    WORD index = 0;
    EXPECT_EQ(xltext_SubstituteIFace(r, &bare, &index), -1);
    EXPECT_EQ(xltext_SubstituteIFace(r, f.font, nullptr), -1);
    EXPECT_EQ(xltext_SubstituteIFace(nullptr, f.font, &index), -1);
}

// SetXLFontName copies the chosen device font's printer name and symbol set into the graphics
// state.
TEST(SubstituteIFace, PrinterFontsNameSymbolSetAndCoverage) {
    Font f(0);
    REQUIRE_DEJAVU(f);
    DevFonts d = sampleFonts();
    d.add(u"Long", "ABCDEFGHIJKLMNOPQRS", 0, 0, 0); // kept cut to 17 bytes
    Record r;
    d.into(r);
    const IFIMETRICS* ifi = FONTOBJ_pifi(f.font);
    STROBJ text{};
    struct Case {
        WORD index;
        const char* name;
        WORD symbolSet;
    } cases[] = {
        {0, "Arial           ", 629}, {1, "Symbol          ", 621}, {5, "ABCDEFGHIJKLMNOPQ", 0}};
    for (const Case& c : cases) {
        FontGS gs{};
        // Filled with 'x' so that a name copied without its terminator fails the string
        // comparison.
        std::memset(gs.fontName, 'x', sizeof gs.fontName);
        ASSERT_EQ(xltext_SetXLFontName(r, f.font, &text, XL_FONTKIND_DEVICE, c.index, ifi, &gs), 0);
        EXPECT_STREQ(gs.fontName, c.name);
        EXPECT_EQ(gs.symbolSet, c.symbolSet);
    }
    FontGS gs{};
    // Index 6 is one past the six device fonts.
    EXPECT_EQ(xltext_SetXLFontName(r, f.font, &text, XL_FONTKIND_DEVICE, 6, ifi, &gs), -1);

    // The coverage of the chosen printer font: the symbol font takes the
    // symbol area as bytes and holds them; Arial lacks U+0100.
    std::vector<WORD> codes = {0xF041, 0x41};
    FontKind kind = XL_FONTKIND_DEVICE;
    // Device font 1 (Symbol) is chosen, and the run keeps the device kind.
    EXPECT_EQ(xltext_ChangeUnicode(r, 2, &kind, codes.data(), 1), 0);
    EXPECT_EQ(codes, (std::vector<WORD>{0x41, 0x41}));
    EXPECT_EQ(kind, XL_FONTKIND_DEVICE);
    codes = {0x41, 0x100};
    // Device font 0 (Arial): one uncovered code among the two moves the whole run to TrueType.
    EXPECT_EQ(xltext_ChangeUnicode(r, 2, &kind, codes.data(), 0), 0);
    EXPECT_EQ(kind, XL_FONTKIND_TRUETYPE);
    // Reset, since the previous call left it at TrueType.
    kind = XL_FONTKIND_DEVICE;
    // An index past the list and a record with no device fonts both give -1.
    EXPECT_EQ(xltext_ChangeUnicode(r, 2, &kind, codes.data(), 6), -1);
    Record empty;
    EXPECT_EQ(xltext_ChangeUnicode(empty, 2, &kind, codes.data(), 0), -1);
}

} // namespace
