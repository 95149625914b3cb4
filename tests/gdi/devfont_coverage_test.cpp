// What the printer's resident fonts hold: the generated coverage table (its
// rows, names, ranges and codes at the edges of the lists it was made
// from), the lookup of a row by PCL XL name, and the check that moves a run
// to a download when its printer font cannot print it.
#include "gdi/xltext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct RowSpec {
    const char* name;
    WORD first, last;
};

// Forty rows in table order, each name exactly 16 bytes and padded with blanks. Row i is checked
// against XL_DevfontTable[i], so reordering this list fails the test even when every row is
// present. Arial sits at index 9 and CS Symbol at index 39, which the lookup test relies on.
const RowSpec kRows[] = {
    {"JVRFMincho     H", 0x20, 0xFFE5}, {"JVRFMinchoP    H", 0x20, 0xFFE5},
    {"JVRFMincho     V", 0x20, 0xFFE5}, {"JVRFMinchoP    V", 0x20, 0xFFE5},
    {"JVRFGothic     H", 0x20, 0xFFE5}, {"JVRFGothicP    H", 0x20, 0xFFE5},
    {"JVRFGothic     V", 0x20, 0xFFE5}, {"JVRFGothicP    V", 0x20, 0xFFE5},
    {"Century         ", 0x20, 0xF002}, {"Arial           ", 0x20, 0x2219},
    {"Arial         Bd", 0x20, 0x2219}, {"Arial       BdIt", 0x20, 0x2219},
    {"Arial         It", 0x20, 0x2219}, {"CourierNew      ", 0x20, 0x266B},
    {"CourierNew    Bd", 0x20, 0x2219}, {"CourierNew  BdIt", 0x20, 0x2219},
    {"CourierNew    It", 0x20, 0x2219}, {"TimesNewRmn     ", 0x20, 0x2219},
    {"TimesNewRmn   Bd", 0x20, 0x2219}, {"TimesNewRmn BdIt", 0x20, 0x2219},
    {"TimesNewRmn   It", 0x20, 0x2219}, {"Symbol          ", 0x20, 0xFF},
    {"Wingdings       ", 0x20, 0xFF},   {"JVHFMincho     H", 0x01, 0xFFE5},
    {"JVHFMincho     V", 0x01, 0xFFE5}, {"JVHFGothic     H", 0x01, 0xFFE5},
    {"JVHFGothic     V", 0x01, 0xFFE5}, {"CS Trim         ", 0x20, 0xFB02},
    {"CS Trim       Bd", 0x20, 0xFB02}, {"CS Trim     BdIt", 0x20, 0xFB02},
    {"CS Trim       It", 0x20, 0xFB02}, {"CS Courier      ", 0x20, 0xFB02},
    {"CS Courier    Bd", 0x20, 0xFB02}, {"CS Courier  BdIt", 0x20, 0xFB02},
    {"CS Courier    It", 0x20, 0xFB02}, {"CS Times        ", 0x20, 0xFB02},
    {"CS Times      Bd", 0x20, 0xFB02}, {"CS Times    BdIt", 0x20, 0xFB02},
    {"CS Times      It", 0x20, 0xFB02}, {"CS Symbol       ", 0x20, 0xFF},
};

// Passes strlen as the length, so only a full 16-character name from kRows reaches a row; shorter
// strings give the lookup fewer than 16 bytes.
const XL_DEVFONTROW* row(const char* name) {
    return xltext_FindDevfontRow(name, (ULONG)std::strlen(name));
}

TEST(DevfontTable, RowsNamesAndRangesInOrder) {
    // Pins the row size (40 rows of 8220 bytes) and the offsets of name, first and missing, so any
    // change to XL_DEVFONTROW's layout fails at compile time instead of misreading the generated
    // table.
    static_assert(sizeof(XL_DevfontTable) == 40 * 8220);
    static_assert(offsetof(XL_DEVFONTROW, name) == 4 && offsetof(XL_DEVFONTROW, first) == 22 &&
                  offsetof(XL_DEVFONTROW, missing) == 26);
    // The expected list and the table must have the same count, or the index loop below would read
    // past one of them.
    ASSERT_EQ(std::size(kRows), XL_DEVFONT_ROWS);
    for (ULONG i = 0; i < XL_DEVFONT_ROWS; ++i) {
        const XL_DEVFONTROW& r = XL_DevfontTable[i];
        SCOPED_TRACE(kRows[i].name);
        // The name is compared as 16 raw bytes with no terminator, so blanks in the padding count.
        EXPECT_EQ(std::string(r.name, 16), kRows[i].name);
        // more chains the rows: 1 on every row but the last, 0 on row 39.
        EXPECT_EQ(r.more, i + 1 < XL_DEVFONT_ROWS ? 1u : 0u);
        EXPECT_EQ(r.reserved, 0);
        EXPECT_EQ(r.first, kRows[i].first);
        EXPECT_EQ(r.last, kRows[i].last);
        // Looking each name up must land on that exact row, not just an equal-looking one, so no
        // earlier row may share a name.
        EXPECT_EQ(row(kRows[i].name), &r);
    }
}

// Codes at the edges of each row's lists: the listed ones held, their
// neighbours missing.
TEST(DevfontTable, CodesAtTheEdgesOfTheLists) {
    // held codes must make xltext_DownloadCheck return 0 (the printer font prints them) and
    // missing codes must return 1 (the run needs a download).
    struct Case {
        const char* name;
        std::vector<WORD> held, missing;
    };
    // DownloadCheck answers from the row's code list, not its range. Symbol's range ends at 0xFF,
    // yet 0xF020 and 0xF07E come back held. Arial's 0x2218 lies inside 0x20..0x2219 but is still
    // missing.
    const Case cases[] = {
        {"Arial           ",
         {0x20, 0x7E, 0xA0, 0xFF, 0x152, 0x153, 0x178, 0x2C6, 0x2DC, 0x2122, 0x2219},
         {0x00, 0x1F, 0x7F, 0x9F, 0x100, 0x154, 0x2C7, 0x2DB, 0x2218, 0x221A, 0xFFFF}},
        {"TimesNewRmn BdIt", {0x20, 0x2013, 0x2014, 0x2039, 0x203A}, {0x2012, 0x2015, 0x203B}},
        {"CourierNew    It", {0x20, 0x2219}, {0x0131, 0x2190, 0x266B}},
        {"Century         ",
         {0xA8, 0xAE, 0xB0, 0x131, 0x2C9, 0x2D8, 0x2DD, 0x3C0, 0x2126, 0x25CA, 0xF000, 0xF002},
         {0xAF, 0x2C8, 0x2D7, 0x2DE, 0x25CB, 0xF003, 0xEFFF}},
        {"CourierNew      ",
         {0x131, 0x393, 0x3B4, 0x3B5, 0x2017, 0x207F, 0x20A7, 0x2190, 0x2195, 0x21A8, 0x2550,
          0x256C, 0x2590, 0x2593, 0x263A, 0x263C, 0x266A, 0x266B},
         {0x392, 0x3B6, 0x2016, 0x2196, 0x254F, 0x256D, 0x258F, 0x2594, 0x2639, 0x263D, 0x2669,
          0x266C}},
        {"Symbol          ",
         {0x20, 0x7E, 0xA1, 0xEF, 0xF1, 0xFE, 0xF020, 0xF07E, 0xF0A1, 0xF0FE},
         {0x7F, 0xA0, 0xF0, 0xFF, 0xF01F, 0xF07F, 0xF0A0, 0xF0F0, 0xF0FF}},
        {"CS Symbol       ", {0xEF, 0xF1, 0xF0F1}, {0xF0, 0xFF, 0xF0F0}},
        {"Wingdings       ",
         {0x81, 0x8D, 0x8F, 0x90, 0x9D, 0xA0, 0x17D, 0x17E, 0x20AC, 0xF020, 0xF07E, 0xF080, 0xF0FF},
         {0x80, 0x82, 0x8C, 0x8E, 0x91, 0x9C, 0x9E, 0x9F, 0x17F, 0x20AB, 0xF07F, 0xF100}},
        // The Japanese rows: the Shift-JIS glyph set with their own
        // additions and removals.
        {"JVRFMincho     H",
         {0x20, 0x7E, 0x7F, 0xA7, 0x3000, 0x30FB, 0x4E00, 0xFF61, 0xFF64, 0xFF66, 0xFF9F, 0xFFE5},
         {0x00, 0x1F, 0x80, 0xA0, 0xA2, 0x2014, 0xE000, 0xF8F0, 0xFF65}},
        {"JVRFGothicP    V", {0x7F, 0x30FB, 0x4E00}, {0xFF65, 0xA5}},
        {"JVRFMinchoP    V", {0x7F, 0x30F6, 0x30FC, 0x4E00}, {0x30FB, 0xFF65}},
        {"JVHFGothic     V",
         {0x01,   0x02,   0x20,   0xA2,   0xA3,   0xA5,   0xA6,   0xA7,   0xAC,
          0x2014, 0x2016, 0x2212, 0x250B, 0x301C, 0x30FB, 0x3315, 0x4FE0, 0x9EB4,
          0x9EB5, 0xF500, 0xF5AD, 0xF5AF, 0xF699, 0xF6E0, 0x3000},
         {0x00, 0x03, 0x7F, 0xA4, 0xFF65, 0xF4FF, 0xF5AE, 0xF69A, 0xF6B9, 0xF6E1}},
        {"CS Courier  BdIt",
         {0x20, 0xA1, 0x141, 0x142, 0x3BC, 0x2010, 0x2044, 0x2212, 0x223C, 0xF69A, 0xFB01, 0xFB02},
         {0xA0, 0x140, 0x143, 0x200F, 0x2045, 0x2211, 0xF699, 0xF69B, 0xFB00, 0xFB03}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const XL_DEVFONTROW* r = row(c.name);
        // A null row would make every check below report a download, so a lookup failure stops
        // this case first.
        ASSERT_NE(r, nullptr);
        for (WORD code : c.held)
            EXPECT_EQ(xltext_DownloadCheck(code, r), 0) << std::hex << code;
        for (WORD code : c.missing)
            EXPECT_EQ(xltext_DownloadCheck(code, r), 1) << std::hex << code;
    }
    // With no row at all, every code counts as missing: 0x41 still needs a download.
    EXPECT_EQ(xltext_DownloadCheck(0x41, nullptr), 1);
}

TEST(DevfontTable, ARowIsFoundOnlyByItsWholeName) {
    // Index 9 is Arial in kRows.
    const XL_DEVFONTROW* arial = &XL_DevfontTable[9];
    struct Case {
        std::string bytes; // what the name buffer holds
        // The size is given apart from the bytes, so the buffer can be longer or shorter than the
        // name it holds.
        ULONG size;
        const XL_DEVFONTROW* expect;
    };
    // Only the 16-byte blank-padded name matches, case-sensitively. NULs after the full field are
    // accepted (size 18), but NULs in place of the blanks, an extra character, a size of 15 that
    // cuts the field, and an empty buffer all find nothing.
    const Case cases[] = {
        {std::string("Arial           \0\0", 18), 18, arial}, // terminated in its field
        {"Arial           ", 16, arial},                      // exactly filling it
        {"Arial", 5, nullptr},
        {std::string("Arial\0\0\0\0\0\0\0\0\0\0\0", 16), 16, nullptr}, // not blank-padded
        {"Arial           X", 17, nullptr},
        {"arial           ", 16, nullptr},
        {"Arial           ", 15, nullptr}, // cut by its field
        {"", 0, nullptr},
        {"CS Symbol       ", 16, &XL_DevfontTable[39]},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xltext_FindDevfontRow(c.bytes.data(), c.size), c.expect) << c.bytes;
    // A null buffer finds nothing even with a size of 16.
    EXPECT_EQ(xltext_FindDevfontRow(nullptr, 16), nullptr);
}

// xltext_CheckCoverage(charset, coverage flag, name, name length, count, &kind, codes) returns 0
// and rewrites codes in place. First it maps codes by charset: 128 turns 0xA0 into 0x20, and 2
// turns 0xF000..0xF0FF into their low byte. Then, only when the flag is set, it sets kind to
// XL_FONTKIND_TRUETYPE if the row is missing or any code fails the range or bitmap. Falling back
// never changes the codes: 0x41, 0x100, 0x42 stay as given.
TEST(DevfontCoverage, CharsetCodeChangesThenRangeAndBitmap) {
    struct Case {
        const char* what;
        BYTE charset;
        WORD coverage;
        const char* name;
        std::vector<WORD> in, out;
        FontKind kind;
    };
    const char* arial = "Arial           ";
    const char* symbol = "Symbol          ";
    // Symbol on charset 2 shows the order: 0xF041 becomes 0x41 before the range check, so it fits
    // 0x20..0xFF and stays a device font. On charset 0 it stays 0xF041, falls outside the range
    // and falls back. Charset 128 skips the range, so 0xF041 passes, but 0xF07F still fails on the
    // bitmap.
    const Case cases[] = {
        {"Shift-JIS: no-break space is a space",
         128,
         0,
         "",
         {0x41, 0xA0, 0x3000, 0xA0},
         {0x41, 0x20, 0x3000, 0x20},
         XL_FONTKIND_DEVICE},
        {"symbol: the symbol area as bytes",
         2,
         0,
         "",
         {0xEFFF, 0xF000, 0xF041, 0xF0FF, 0xF100, 0xA0},
         {0xEFFF, 0x00, 0x41, 0xFF, 0xF100, 0xA0},
         XL_FONTKIND_DEVICE},
        {"other charsets keep their codes",
         0,
         0,
         "",
         {0xA0, 0xF041},
         {0xA0, 0xF041},
         XL_FONTKIND_DEVICE},
        {"no coverage flag: every code held", 0, 0, arial, {0x4E00}, {0x4E00}, XL_FONTKIND_DEVICE},
        {"held codes",
         0,
         1,
         arial,
         {0x20, 0x41, 0xE4, 0x2219},
         {0x20, 0x41, 0xE4, 0x2219},
         XL_FONTKIND_DEVICE},
        {"a code the row lacks",
         0,
         1,
         arial,
         {0x41, 0x100, 0x42},
         {0x41, 0x100, 0x42},
         XL_FONTKIND_TRUETYPE},
        {"a code above the range",
         0,
         1,
         arial,
         {0x41, 0x221A},
         {0x41, 0x221A},
         XL_FONTKIND_TRUETYPE},
        {"a code below the range", 0, 1, arial, {0x1F}, {0x1F}, XL_FONTKIND_TRUETYPE},
        // The symbol area is held by the bitmap but outside the range until
        // the symbol charset moves it down.
        {"symbol codes on a font of another charset",
         0,
         1,
         symbol,
         {0xF041},
         {0xF041},
         XL_FONTKIND_TRUETYPE},
        {"symbol codes on a symbol font",
         2,
         1,
         symbol,
         {0xF041, 0x41},
         {0x41, 0x41},
         XL_FONTKIND_DEVICE},
        {"Shift-JIS fonts are not held to the range",
         128,
         1,
         symbol,
         {0xF041},
         {0xF041},
         XL_FONTKIND_DEVICE},
        {"Shift-JIS: the bitmap still counts",
         128,
         1,
         symbol,
         {0xF07F},
         {0xF07F},
         XL_FONTKIND_TRUETYPE},
        {"a coverage flag and no row",
         0,
         1,
         "NoSuchFont      ",
         {0x41},
         {0x41},
         XL_FONTKIND_TRUETYPE},
        {"a name that is not 16 bytes", 0, 1, "Arial", {0x41}, {0x41}, XL_FONTKIND_TRUETYPE},
        {"an empty run", 0, 1, arial, {}, {}, XL_FONTKIND_DEVICE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<WORD> codes = c.in;
        // Kind starts as device every time, so a device result means no code forced the fallback.
        FontKind kind = XL_FONTKIND_DEVICE;
        EXPECT_EQ(xltext_CheckCoverage(c.charset, c.coverage, c.name, (ULONG)std::strlen(c.name),
                                       (ULONG)codes.size(), &kind, codes.data()),
                  0);
        EXPECT_EQ(codes, c.out);
        EXPECT_EQ(kind, c.kind);
    }
    WORD code = 0x41;
    // A null kind or null code buffer returns -1.
    EXPECT_EQ(xltext_CheckCoverage(0, 1, arial, 16, 1, nullptr, &code), -1);
    FontKind kind = XL_FONTKIND_DEVICE;
    EXPECT_EQ(xltext_CheckCoverage(0, 1, arial, 16, 1, &kind, nullptr), -1);
}

} // namespace
