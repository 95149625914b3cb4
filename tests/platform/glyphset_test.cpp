// Glyph sets of code pages: the characters of single bytes in Unicode
// order, each handle the byte that prints it.
#include "win/kernel32.h"
#include "standin/kernel32.h"
#include "standin/win32k.h"
#include "win/winddi_text.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Sets the ANSI code page for the guard's scope and sets it back to 1252 on destruction, so later
// tests see 1252 whatever a test chose.
struct CodePage {
    explicit CodePage(UINT cp) { Standin_SetAnsiCodePage(cp); }
    ~CodePage() { Standin_SetAnsiCodePage(1252); }
};

// Checks the layout and that every handle maps back to its character;
// answers the characters by handle.
std::map<BYTE, WCHAR> checkSet(const FD_GLYPHSET* gs, UINT cp) {
    std::map<BYTE, WCHAR> chars;
    // cjThis covers the header and the runs only, so the handle array starts right at cjThis, as
    // the cast below assumes.
    EXPECT_EQ(gs->cjThis, offsetof(FD_GLYPHSET, awcrun) + gs->cRuns * sizeof(WCRUN));
    EXPECT_EQ(gs->flAccel, GS_8BIT_HANDLES);
    const auto* handles =
        reinterpret_cast<const HGLYPH*>(reinterpret_cast<const BYTE*>(gs) + gs->cjThis);
    ULONG total = 0;
    int end = -1;
    for (ULONG r = 0; r < gs->cRuns; ++r) {
        const WCRUN& run = gs->awcrun[r];
        // end starts at -1, so the first run passes with any wcLow; each later run must start past
        // the previous run's last character.
        EXPECT_GT((int)run.wcLow, end) << "runs ascend and are not adjacent";
        if (r) {
            // A run starting right after the previous one should have been merged with it; e.g. a
            // run ending at 0x7E followed by one at 0x7F fails here.
            EXPECT_NE((int)run.wcLow, end + 1);
        }
        EXPECT_GT(run.cGlyphs, 0);
        EXPECT_EQ(run.phg, handles + total); // the handles follow the runs in run order
        for (USHORT k = 0; k < run.cGlyphs; ++k) {
            // Each handle is a byte of the code page: turned back into Unicode, it must give the
            // run's character at that offset.
            char b = (char)run.phg[k];
            WCHAR w = 0;
            EXPECT_LT(run.phg[k], 256u);
            EXPECT_EQ(MultiByteToWideChar(cp, 0, &b, 1, &w, 1), 1);
            EXPECT_EQ(w, run.wcLow + k) << "handle " << run.phg[k];
            // A false second from emplace means two handles share one byte.
            EXPECT_TRUE(chars.emplace((BYTE)b, w).second) << "handle listed twice";
        }
        total += run.cGlyphs;
        // The run's last character, e.g. wcLow 0x20 with 95 glyphs gives 0x7E.
        end = run.wcLow + run.cGlyphs - 1;
    }
    EXPECT_EQ(total, gs->cGlyphsSupported);
    return chars;
}

} // namespace

TEST(GlyphSet, WesternCodePageCoversItsAssignedBytes) {
    // Counting pool blocks first shows that EngFreeMem returns the set's single block.
    long pool = Standin_PoolLiveBlocks();
    FD_GLYPHSET* gs = EngComputeGlyphSet(1252, 0, 256);
    ASSERT_NE(gs, nullptr);
    std::map<BYTE, WCHAR> chars = checkSet(gs, 1252);
    // Every byte but the five that 1252 leaves unassigned.
    EXPECT_EQ(chars.size(), 251u);
    for (BYTE hole : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        EXPECT_EQ(chars.count(hole), 0u);
    EXPECT_EQ(chars[0x80], u'\u20AC');
    EXPECT_EQ(chars[0x41], u'A');
    EXPECT_EQ(chars[0xFF], u'\u00FF');
    EngFreeMem(gs);
    EXPECT_EQ(Standin_PoolLiveBlocks(), pool);
}

TEST(GlyphSet, ShiftJisLeavesLeadBytesOut) {
    FD_GLYPHSET* gs = EngComputeGlyphSet(932, 0, 256);
    ASSERT_NE(gs, nullptr);
    std::map<BYTE, WCHAR> chars = checkSet(gs, 932);
    // Lead bytes start a two-byte character and print nothing alone, so no handle may name one.
    for (int b = 0; b < 256; ++b)
        if (IsDBCSLeadByteEx(932, (BYTE)b)) {
            EXPECT_EQ(chars.count((BYTE)b), 0u) << b;
        }
    for (int b = 0xA1; b <= 0xDF; ++b)
        EXPECT_EQ(chars[(BYTE)b], 0xFF61 + (b - 0xA1)); // half-width katakana
    EXPECT_EQ(chars[0x5C], u'\\');
    EngFreeMem(gs);

    // Code page 0 is the system's.
    CodePage sjis(932);
    // Start 0x20 with count 0xC0 covers bytes 0x20 to 0xDF, since 0x20 + 0xC0 = 0xE0; that is why
    // the last byte checked is 0xDF.
    FD_GLYPHSET* acp = EngComputeGlyphSet(0, 0x20, 0xC0);
    ASSERT_NE(acp, nullptr);
    std::map<BYTE, WCHAR> part = checkSet(acp, 932);
    EXPECT_EQ(part.begin()->first, 0x20);
    EXPECT_EQ(part.rbegin()->first, 0xDF);
    EXPECT_EQ(part[0xB1], u'\uFF71');
    EngFreeMem(acp);
}

TEST(GlyphSet, RangesOutsideTheBytesAreRefused) {
    // 200 + 100 runs past byte 255, so the range is refused; a negative start or a count of zero
    // is refused too.
    EXPECT_EQ(EngComputeGlyphSet(1252, 200, 100), nullptr);
    EXPECT_EQ(EngComputeGlyphSet(1252, -1, 10), nullptr);
    EXPECT_EQ(EngComputeGlyphSet(1252, 0, 0), nullptr);
    EXPECT_EQ(EngComputeGlyphSet(54321, 0, 256), nullptr); // no such code page
    // The last byte alone fits, since 0xFF + 1 = 256.
    FD_GLYPHSET* one = EngComputeGlyphSet(1252, 0xFF, 1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->cRuns, 1u);
    EXPECT_EQ(one->awcrun[0].wcLow, 0xFF);
    EXPECT_EQ(one->awcrun[0].phg[0], 0xFFu);
    EngFreeMem(one);
}
