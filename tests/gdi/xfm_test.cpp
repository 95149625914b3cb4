// Device-font metrics: NTFM blocks built from compiled XFM blocks, the width
// lookup, and broken blocks from the compiler's raw form.
#include "gdi/xfm.h"
#include "gdi/xlpdev.h"

#include "standin/win32k.h"

#include "dddc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// EXPECT is used rather than ASSERT because an ASSERT can't return from a function with a value.
// After a failed build, the test goes on with whatever the output holds.
std::vector<BYTE> xfm(const std::string& json) {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(dddc::buildXfm(json, out, error)) << error;
    return std::vector<BYTE>(out.begin(), out.end());
}

// memcpy reads and writes at any byte offset, in host byte order. put32 and put16 patch blocks in
// place.
DWORD u32at(const std::vector<BYTE>& b, size_t at) {
    DWORD v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
void put32(std::vector<BYTE>& b, size_t at, DWORD v) {
    std::memcpy(b.data() + at, &v, 4);
}
void put16(std::vector<BYTE>& b, size_t at, WORD v) {
    std::memcpy(b.data() + at, &v, 2);
}

// Gives conversions an XLPDEV with its own heap, which is destroyed with the Device. The tests
// never free a returned NTFM.
struct Device {
    std::unique_ptr<XLPDEV> p{new XLPDEV{}};
    Device() { p->heap = HEAPCREATE(); }
    ~Device() { HEAPDESTROY(p->heap); }
    // The explicit size lets a test pass less than the vector holds, down to 0.
    NTFM* convert(const std::vector<BYTE>& block, ULONG size) {
        return pntfmConvertXfmToNtm(p.get(), block.data(), size);
    }
    NTFM* convert(const std::vector<BYTE>& block) { return convert(block, (ULONG)block.size()); }
};

const IFIMETRICS& ifiOf(const NTFM* n) {
    return *(const IFIMETRICS*)((const BYTE*)n + n->loIFIMetrics);
}
// The dpwsz offsets count from the start of the IFIMETRICS, and each name is a zero-terminated
// UTF-16 string.
std::u16string nameAt(const IFIMETRICS& ifi, PTRDIFF32 off) {
    return std::u16string((const char16_t*)((const BYTE*)&ifi + off));
}
// FONTSIM begins with three offsets, counted from its own start, to the bold, italic and
// bold-italic FONTDIFFs in that order; which picks one.
const FONTDIFF& diffOf(const IFIMETRICS& ifi, int which) {
    const BYTE* sim = (const BYTE*)&ifi + ifi.dpFontSim;
    PTRDIFF32 off[3];
    std::memcpy(off, sim, sizeof off);
    return *(const FONTDIFF*)(sim + off[which]);
}

// Variable pitch, with four widths for codes 65 to 68 (33468 has bit 15 set) and two kerning
// pairs, one whose first byte is above 127.
const char* kProportional = R"({
  "vertRes": 600, "horzRes": 300, "ascent": 800, "internalLeading": 50,
  "externalLeading": 120, "underline": 1, "weight": 0, "charset": 0,
  "pitchAndFamily": 33, "avgWidth": 0, "maxWidth": 900,
  "firstChar": 65, "lastChar": 68, "defaultChar": 1, "breakChar": 0,
  "face": "Abc", "family": "Fam01",
  "etm": {"minScale": 4, "capHeight": 700, "xHeight": 500, "lowerCaseAscent": 900,
          "superScript": -300, "subScript": 150, "superScriptSize": 400,
          "subScriptSize": 350, "underlineWidth": 51, "strikeOutWidth": 45},
  "widths": [500, 600, 33468, 401],
  "kerning": [[65, 86, -80], [128, 65, -20]]
})";

} // namespace

TEST(Xfm, ProportionalFontGivesTheWholeNtfm) {
    Device d;
    std::vector<BYTE> block = xfm(kProportional);
    ULONG size = (ULONG)block.size();
    NTFM* n = d.convert(block);
    ASSERT_NE(n, nullptr);

    // Names: "Abc" takes 8 bytes, "Fam01" 12; IFIMETRICS and FONTSIM 256.
    EXPECT_EQ(n->ulVersion, 0x10000u);
    EXPECT_EQ(n->loIFIMetrics, 676u);
    EXPECT_EQ(n->cKernPairs, 2u);
    // The IFIMETRICS at 676 takes 276 bytes, so the kerning pairs start at 952.
    EXPECT_EQ(n->loKernPairs, 676u + 276u);
    // The 18 bytes are three 6-byte FD_KERNINGPAIRs: the two pairs and a zeroed terminator.
    EXPECT_EQ(n->loXfm, 676u + 276u + 18u);
    EXPECT_EQ(n->cjXfm, size);
    // The whole XFM block is copied to the end, so cjThis is 970 plus the block's size.
    EXPECT_EQ(n->cjThis, 676u + 276u + 18u + size);
    EXPECT_EQ(n->bVrmReady, 1u);
    EXPECT_EQ(0, std::memcmp((const BYTE*)n + n->loXfm, block.data(), size));
    // The width reader's base is byte 6 of the copied block, where the block's offsets count from.
    EXPECT_EQ(n->vrm.base, (const BYTE*)n + n->loXfm + 6);

    // Widths: the default character (index 1) everywhere, bit 15 reads as 0.
    EXPECT_EQ(n->awWidth[0], 600);
    EXPECT_EQ(n->awWidth[255], 600);
    EXPECT_EQ(n->awWidth[65], 500);
    EXPECT_EQ(n->awWidth[66], 600);
    // 33468 (0x82BC) has bit 15 set, so the array holds 0 here, while xfm_getCharWidth returns the
    // stored value.
    EXPECT_EQ(n->awWidth[67], 0);
    EXPECT_EQ(n->awWidth[68], 401);

    const IFIMETRICS& ifi = ifiOf(n);
    EXPECT_EQ(ifi.cjThis, 276u);
    // The IFIMETRICS itself takes 184 bytes. Face "Abc" with its terminator takes 8 bytes, up to
    // 192, and family "Fam01" takes 12, up to 204.
    EXPECT_EQ(ifi.dpwszFaceName, 184);
    EXPECT_EQ(ifi.dpwszFamilyName, 192);
    // Both names point at 202, the terminator of "Fam01", so they read as empty without bytes of
    // their own.
    EXPECT_EQ(ifi.dpwszStyleName, 202);
    EXPECT_EQ(ifi.dpwszUniqueName, 202);
    // FONTSIM runs from 204 to 276, 72 bytes: 12 bytes of offsets plus three 20-byte FONTDIFFs.
    EXPECT_EQ(ifi.dpFontSim, 204);
    EXPECT_EQ(nameAt(ifi, ifi.dpwszFaceName), u"Abc");
    EXPECT_EQ(nameAt(ifi, ifi.dpwszFamilyName), u"Fam01");
    EXPECT_EQ(nameAt(ifi, ifi.dpwszStyleName), u"");
    EXPECT_EQ(ifi.flInfo, 0x82010u);
    EXPECT_EQ(ifi.jWinCharSet, 0);
    // Header 33 (0x21) becomes 0x22: the family nibble stays and the pitch nibble is rewritten.
    EXPECT_EQ(ifi.jWinPitchAndFamily, 0x22);
    // A header weight of 0 becomes 400.
    EXPECT_EQ(ifi.usWinWeight, 400);
    EXPECT_EQ(ifi.fsSelection, FM_SEL_UNDERSCORE);
    EXPECT_EQ(ifi.fsType, 2);
    EXPECT_EQ(ifi.fwdUnitsPerEm, 1000);
    EXPECT_EQ(ifi.fwdLowestPPEm, 4);
    EXPECT_EQ(ifi.fwdWinAscender, 800);
    EXPECT_EQ(ifi.fwdMacAscender, 800);
    EXPECT_EQ(ifi.fwdTypoAscender, 800);
    // The descender is units per em minus ascent, 1000 - 800 = 250; the Mac and typo fields carry
    // it negative.
    EXPECT_EQ(ifi.fwdWinDescender, 250);
    EXPECT_EQ(ifi.fwdMacDescender, -250);
    EXPECT_EQ(ifi.fwdTypoDescender, -250);
    // The line gap is external minus internal leading: 120 - 50 = 70.
    EXPECT_EQ(ifi.fwdMacLineGap, 70);
    EXPECT_EQ(ifi.fwdTypoLineGap, 70);
    // The mean of 500, 600, 0 and 401, rounded: (1501 + 2) / 4.
    EXPECT_EQ(ifi.fwdAveCharWidth, 375);
    EXPECT_EQ(ifi.fwdMaxCharInc, 900);
    EXPECT_EQ(ifi.fwdCapHeight, 700);
    EXPECT_EQ(ifi.fwdXHeight, 500);
    EXPECT_EQ(ifi.fwdSubscriptYSize, 350);
    EXPECT_EQ(ifi.fwdSubscriptYOffset, 150);
    EXPECT_EQ(ifi.fwdSuperscriptYSize, 400);
    EXPECT_EQ(ifi.fwdSuperscriptYOffset, -300);
    EXPECT_EQ(ifi.fwdUnderscoreSize, 51);
    EXPECT_EQ(ifi.fwdUnderscorePosition, -25);
    EXPECT_EQ(ifi.fwdStrikeoutSize, 45);
    EXPECT_EQ(ifi.fwdStrikeoutPosition, 225); // 900 is above 880: a quarter
    EXPECT_EQ(ifi.chFirstChar, 65);
    EXPECT_EQ(ifi.chLastChar, 68);
    // Default and break characters are offsets from the first character: 65 + 1 = 66 and 65 + 0 =
    // 65.
    EXPECT_EQ(ifi.chDefaultChar, 66);
    EXPECT_EQ(ifi.chBreakChar, 65);
    EXPECT_EQ(ifi.wcDefaultChar, 0x42);
    EXPECT_EQ(ifi.wcBreakChar, 0x41);
    EXPECT_EQ(ifi.wcFirstChar, 0);
    EXPECT_EQ(ifi.wcLastChar, 0x2122); // the trade mark sign at 0x99
    EXPECT_EQ(ifi.ptlBaseline.x, 1);
    EXPECT_EQ(ifi.ptlBaseline.y, 0);
    // horzRes gives x and vertRes gives y.
    EXPECT_EQ(ifi.ptlAspect.x, 300);
    EXPECT_EQ(ifi.ptlAspect.y, 600);
    EXPECT_EQ(ifi.lItalicAngle, 0);
    EXPECT_EQ(ifi.ptlCaret.x, 0);
    EXPECT_EQ(ifi.ptlCaret.y, 1);
    // The box spans the ascent 800 at the top, maxWidth 900 on the right and the descender at the
    // bottom.
    EXPECT_EQ(ifi.rclFontBox.left, 0);
    EXPECT_EQ(ifi.rclFontBox.top, 800);
    EXPECT_EQ(ifi.rclFontBox.right, 900);
    EXPECT_EQ(ifi.rclFontBox.bottom, -250);
    EXPECT_EQ(0, std::memcmp(ifi.achVendId, "Unkn", 4));
    EXPECT_EQ(ifi.cKerningPairs, 2u);
    EXPECT_EQ(ifi.panose.bFamilyType, 0);
    EXPECT_EQ(ifi.panose.bSerifStyle, 11);
    EXPECT_EQ(ifi.panose.bWeight, 5);
    EXPECT_EQ(ifi.panose.bProportion, 0);

    // Emboldened entries (0 and 2) get weight 700 and one unit more mean and maximum width (376
    // and 901). Italic entries (1 and 2) slant the caret to (1, 3).
    struct {
        int which;
        BYTE weight;
        USHORT winWeight, sel;
        FWORD ave, max;
        LONG cx, cy;
    } diffs[] = {
        {0, 6, 700, 0x22, 376, 901, 0, 1},
        {1, 5, 400, 0x03, 375, 900, 1, 3},
        {2, 6, 700, 0x23, 376, 901, 1, 3},
    };
    for (const auto& c : diffs) {
        SCOPED_TRACE(c.which);
        const FONTDIFF& fd = diffOf(ifi, c.which);
        EXPECT_EQ(fd.jReserved1 | fd.jReserved2 | fd.jReserved3, 0);
        EXPECT_EQ(fd.bWeight, c.weight);
        EXPECT_EQ(fd.usWinWeight, c.winWeight);
        EXPECT_EQ(fd.fsSelection, c.sel);
        EXPECT_EQ(fd.fwdAveCharWidth, c.ave);
        EXPECT_EQ(fd.fwdMaxCharInc, c.max);
        EXPECT_EQ(fd.ptlCaret.x, c.cx);
        EXPECT_EQ(fd.ptlCaret.y, c.cy);
    }
    PTRDIFF32 simOffsets[3];
    std::memcpy(simOffsets, (const BYTE*)&ifi + ifi.dpFontSim, sizeof simOffsets);
    // Three 4-byte offsets take 12 bytes, then each FONTDIFF takes 20.
    EXPECT_EQ(simOffsets[0], 12);
    EXPECT_EQ(simOffsets[1], 32);
    EXPECT_EQ(simOffsets[2], 52);

    // Three pairs are read so that the zero terminator after the two real ones is checked too.
    FD_KERNINGPAIR kp[3];
    std::memcpy(kp, (const BYTE*)n + n->loKernPairs, sizeof kp);
    EXPECT_EQ(kp[0].wcFirst, u'A');
    EXPECT_EQ(kp[0].wcSecond, u'V');
    EXPECT_EQ(kp[0].fwdKern, -80);
    EXPECT_EQ(kp[1].wcFirst, 0x20AC); // 0x80 in 1252
    EXPECT_EQ(kp[1].wcSecond, u'A');
    EXPECT_EQ(kp[1].fwdKern, -20);
    EXPECT_EQ(kp[2].wcFirst | kp[2].wcSecond | kp[2].fwdKern, 0);
}

TEST(Xfm, FixedPitchDoubleByteFontGivesTheWholeNtfm) {
    Device d;
    // Pitch nibble 8: fixed by bit 0, yet not FIXED_PITCH for the engine.
    std::vector<BYTE> block = xfm(R"({
      "vertRes": 600, "horzRes": 600, "ascent": 880, "internalLeading": 0,
      "externalLeading": 0, "strikeOut": 1, "weight": 1200, "charset": 128,
      "pitchAndFamily": 56, "avgWidth": 500, "maxWidth": 1000,
      "firstChar": 32, "lastChar": 223, "defaultChar": 0, "breakChar": 0,
      "etm": {"slant": 120, "lowerCaseAscent": 601}
    })");
    NTFM* n = d.convert(block);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->cKernPairs, 0u);
    EXPECT_EQ(n->loKernPairs, 0u);
    EXPECT_EQ(n->loXfm, 676u + 264u); // two empty names of 4 bytes
    EXPECT_EQ(n->cjThis, 676u + 264u + block.size());
    for (int c : {0, 32, 100, 255})
        EXPECT_EQ(n->awWidth[c], 500) << c; // half the maximum width

    const IFIMETRICS& ifi = ifiOf(n);
    EXPECT_EQ(ifi.cjThis, 264u);
    EXPECT_EQ(ifi.dpwszFamilyName, 188);
    // 184 + 4 + 4: FONTSIM follows the two empty names.
    EXPECT_EQ(ifi.dpFontSim, 192);
    EXPECT_EQ(nameAt(ifi, ifi.dpwszFaceName), u"");
    EXPECT_EQ(ifi.flInfo, 0x10482010u);
    EXPECT_EQ(ifi.jWinPitchAndFamily, 0x32);
    // A weight of 1200, above 1000, becomes 400, as 0 does.
    EXPECT_EQ(ifi.usWinWeight, 400);
    EXPECT_EQ(ifi.fsSelection, FM_SEL_STRIKEOUT);
    // 1000 - 880 = 120. With no leading on either side, the line gap is 0.
    EXPECT_EQ(ifi.fwdWinDescender, 120);
    EXPECT_EQ(ifi.fwdMacLineGap, 0);
    EXPECT_EQ(ifi.fwdAveCharWidth, 500);
    EXPECT_EQ(ifi.fwdMaxCharInc, 1000);
    // A lower-case ascent of 601 is not above 880, so the position is half of it: 601 / 2 = 300.
    EXPECT_EQ(ifi.fwdStrikeoutPosition, 300);
    EXPECT_EQ(ifi.chDefaultChar, 0xA5);
    EXPECT_EQ(ifi.wcDefaultChar, 0xFF65);
    // 32 + 0 = 32.
    EXPECT_EQ(ifi.chBreakChar, 0x20);
    EXPECT_EQ(ifi.wcBreakChar, 0x20);
    EXPECT_EQ(ifi.wcFirstChar, 0);
    EXPECT_EQ(ifi.wcLastChar, 0xFFE5);
    // The italic angle is taken from the slant in the extended metrics.
    EXPECT_EQ(ifi.lItalicAngle, 120);
    EXPECT_EQ(ifi.ptlCaret.x, 1);
    EXPECT_EQ(ifi.ptlCaret.y, 2);
    EXPECT_EQ(ifi.rclFontBox.right, 1000);
    EXPECT_EQ(ifi.rclFontBox.bottom, -120);
    EXPECT_EQ(ifi.panose.bProportion, 3); // FF_MODERN sets it before fixed pitch could
    EXPECT_EQ(ifi.panose.bWeight, 5);
    EXPECT_EQ(diffOf(ifi, 2).ptlCaret.y, 3);
    // The width reader treats the font as fixed pitch with width 500, which here is both avgWidth
    // and half of maxWidth.
    EXPECT_EQ(n->vrm.variablePitch, 0);
    EXPECT_EQ(n->vrm.fixedWidth, 500);
}

TEST(Xfm, FlagsWeightsAndPanoseFollowTheHeader) {
    Device d;
    struct {
        int pitchFamily, charset, weight;
        ULONG flInfo;
        BYTE winPitch, family, serif, weightByte, proportion;
        USHORT winWeight;
    } cases[] = {
        {0x30, 0, 400, 0x483010, 0x31, 0, 0, 5, 3, 400},      // fixed, nibble 0
        {0x00, 0, 1000, 0x483010, 0x01, 0, 0, 11, 9, 1000},   // fixed, don't care
        {0x11, 0, 1001, 0x82010, 0x12, 0, 0, 5, 0, 400},      // roman
        {0x41, 0, 700, 0x82010, 0x42, 3, 0, 8, 0, 700},       // script
        {0x51, 0, 0, 0x82010, 0x52, 4, 0, 5, 0, 400},         // decorative
        {0x60, 0, 100, 0x483010, 0x61, 1, 1, 2, 9, 100},      // unknown family
        {0x20, 129, 400, 0x10482010, 0x21, 0, 11, 5, 9, 400}, // fixed Hangul
        {0x20, 134, 400, 0x10482010, 0x21, 0, 11, 5, 9, 400},
        {0x20, 136, 400, 0x10482010, 0x21, 0, 11, 5, 9, 400},
        {0x21, 136, 400, 0x82010, 0x22, 0, 11, 5, 0, 400}, // variable Big5
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitchFamily << " charset " << c.charset
                                        << " weight " << c.weight);
        // No width table, with avgWidth 300 and maxWidth 600, so only the three header fields
        // vary.
        NTFM* n =
            d.convert(xfm(R"({"pitchAndFamily": )" + std::to_string(c.pitchFamily) +
                          R"(, "charset": )" + std::to_string(c.charset) + R"(, "weight": )" +
                          std::to_string(c.weight) + R"(, "avgWidth": 300, "maxWidth": 600})"));
        ASSERT_NE(n, nullptr);
        const IFIMETRICS& ifi = ifiOf(n);
        // Weights up to 1000 are kept; 0 and 1001 both become 400.
        EXPECT_EQ(ifi.flInfo, c.flInfo);
        EXPECT_EQ(ifi.jWinPitchAndFamily, c.winPitch);
        EXPECT_EQ(ifi.usWinWeight, c.winWeight);
        EXPECT_EQ(ifi.panose.bFamilyType, c.family);
        EXPECT_EQ(ifi.panose.bSerifStyle, c.serif);
        EXPECT_EQ(ifi.panose.bWeight, c.weightByte);
        EXPECT_EQ(ifi.panose.bProportion, c.proportion);
        // Without a width table: the maximum, halved for double-byte charsets.
        EXPECT_EQ(n->awWidth[65], c.charset ? 300 : 600);
    }
}

TEST(Xfm, WidthArrayEdges) {
    Device d;
    // A default character past the table takes the maximum width.
    NTFM* n = d.convert(xfm(R"({"firstChar": 48, "lastChar": 49, "defaultChar": 5,
                                "maxWidth": 777, "widths": [10, 20]})"));
    ASSERT_NE(n, nullptr);
    // 48 + 5 = 53 lies past lastChar 49.
    EXPECT_EQ(n->awWidth[0], 777);
    EXPECT_EQ(n->awWidth[48], 10);
    EXPECT_EQ(n->awWidth[49], 20);
    // The mean of 10 and 20, rounded: (30 + 1) / 2 = 15.
    EXPECT_EQ(ifiOf(n).fwdAveCharWidth, 15);

    // A last character below the first: no widths and no mean.
    std::vector<BYTE> block = xfm(R"({"firstChar": 48, "lastChar": 49, "maxWidth": 640,
                                      "widths": [10, 20]})");
    block[XFM_LASTCHAR] = 40;
    n = d.convert(block);
    ASSERT_NE(n, nullptr);
    // With no widths, every slot, 48 included, takes maxWidth 640.
    EXPECT_EQ(n->awWidth[48], 640);
    EXPECT_EQ(ifiOf(n).fwdAveCharWidth, 0);
    EXPECT_EQ(ifiOf(n).fwdMaxCharInc, 640);

    // A maximum width below the computed mean is raised to it.
    n = d.convert(xfm(R"({"firstChar": 48, "lastChar": 49, "maxWidth": 5,
                          "widths": [100, 201]})"));
    ASSERT_NE(n, nullptr);
    // (100 + 201 + 1) / 2 = 151, above maxWidth 5, so the maximum and the box's right edge both
    // become 151.
    EXPECT_EQ(ifiOf(n).fwdAveCharWidth, 151);
    EXPECT_EQ(ifiOf(n).fwdMaxCharInc, 151);
    EXPECT_EQ(ifiOf(n).rclFontBox.right, 151);
}

TEST(Xfm, KerningBytesConvertOneByOneInTheCharsetsCodePage) {
    Device d;
    struct {
        int charset;
        WCHAR first, second;
    } cases[] = {
        {0, 0x201A, 0x2019},   // 0x82 0x92 in 1252
        {2, 0x201A, 0x2019},   // symbol counts as 0
        {204, 0x201A, 0x2019}, // 1251 has the same two
        {128, 0xFF82, 0xFF92}, // half-width katakana: not one double-byte character
        {77, 0x201A, 0x2019},  // not in the charset table: 1252
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charset);
        // Bytes 130 and 146 are 0x82 and 0x92, each mapped on its own.
        std::string j = std::string(R"({"charset": )") + std::to_string(c.charset) +
                        R"(, "kerning": [[130, 146, 7]]})";
        // For charset 128 the pair uses bytes 194 and 210 instead.
        if (c.charset == 128) j = R"({"charset": 128, "kerning": [[194, 210, 7]]})";
        NTFM* n = d.convert(xfm(j));
        ASSERT_NE(n, nullptr);
        // kp[1] is the zeroed terminator after the single pair.
        FD_KERNINGPAIR kp[2];
        std::memcpy(kp, (const BYTE*)n + n->loKernPairs, sizeof kp);
        EXPECT_EQ(kp[0].wcFirst, c.first);
        EXPECT_EQ(kp[0].wcSecond, c.second);
        EXPECT_EQ(kp[0].fwdKern, 7);
        EXPECT_EQ(kp[1].wcFirst | kp[1].wcSecond | kp[1].fwdKern, 0);
    }
}

namespace {

// Every extended table is filled. The exact widths are listed out of code order, there are two
// areas of 3 and 2 codes, and two overlapping default ranges both start at 36864.
const char* kLookup = R"({
  "pitchAndFamily": 1, "firstChar": 65, "lastChar": 68, "avgWidth": 555,
  "widths": [500, 600, 33468, 401],
  "exactWidths": [[1024, 23], [512, 21], [768, 22], [1280, 24], [65520, 25]],
  "areas": [[33088, 33090, [31, 32, 33]], [33100, 33101, [41, 42]]],
  "defaultRanges": [[36864, 40959, 44], [36864, 65535, 45]]
})";

struct Lookup {
    std::vector<BYTE> block;
    VrmFontInfo info{};
    explicit Lookup(const std::string& j) : block(xfm(j)) { init((ULONG)block.size()); }
    // An ASSERT here returns only from init, so a failed setup leaves info zeroed and the test
    // runs on. The +6 and -6 start the reader at byte 6.
    void init(ULONG size) { ASSERT_EQ(setVrmFontInfo(block.data() + 6, &info, size - 6), 0); }
};

} // namespace

// The cases cover the in-range table, the exact list, the areas and the default ranges; a code
// that none of them holds gives -1.
TEST(XfmWidth, CodesInRangeInTheListsAndNowhere) {
    Lookup l(kLookup);
    struct {
        WORD code;
        int width;
    } cases[] = {
        {65, 500},   {68, 401},   {67, 33468}, // in range: as stored, bit 15 kept
        {1280, 24},  {512, 21},   {768, 22},   {1024, 23},  {65520, 25}, // exact list
        {33088, 31}, {33090, 33}, {33101, 42},                           // areas
        {36864, 44}, {40959, 44}, {40960, 45}, // first default range that holds it
        {64, -1},    {69, -1},    {600, -1},   {33091, -1},
    };
    // 600 lies in no list and 33091 is one past the first area's last code, so both miss.
    for (const auto& c : cases)
        EXPECT_EQ(xfm_getCharWidth(&l.info, c.code), c.width) << c.code;
    // The lookups leave the reader's current offset at 0.
    EXPECT_EQ(l.info.current, 0u);
    EXPECT_EQ(xfm_getCharWidth(nullptr, 65), -1);
    EXPECT_EQ(xfmSearchCharWidth(nullptr, 65), -1);

    Lookup one(R"({"pitchAndFamily": 1, "firstChar": 65, "lastChar": 65, "widths": [9],
                   "exactWidths": [[300, 77]]})");
    EXPECT_EQ(xfm_getCharWidth(&one.info, 300), 77);
    // With a one-entry exact list, the neighbours 299 and 301 must both miss.
    EXPECT_EQ(xfm_getCharWidth(&one.info, 299), -1);
    EXPECT_EQ(xfm_getCharWidth(&one.info, 301), -1);

    Lookup fixed(R"({"pitchAndFamily": 0, "firstChar": 65, "lastChar": 90, "avgWidth": 612})");
    // Pitch 0 is fixed: every code from 65 to 90 gets avgWidth 612.
    EXPECT_EQ(xfm_getCharWidth(&fixed.info, 70), 612);
    EXPECT_EQ(xfm_getCharWidth(&fixed.info, 91), -1); // no extended tables

    Lookup noTable(R"({"pitchAndFamily": 1, "firstChar": 65, "lastChar": 90})");
    // A variable-pitch font without a width table has no width even for a code in range.
    EXPECT_EQ(xfm_getCharWidth(&noTable.info, 70), -1);
    EXPECT_EQ(setVrmFontInfo(nullptr, &noTable.info, 10), -1);
    EXPECT_EQ(setVrmFontInfo(noTable.block.data(), nullptr, 10), -1);
}

TEST(XfmWidth, ReadsStayInsideTheBound) {
    // 16 bytes, but bound 10: any read touching byte 10 or beyond must fail, giving 0 or null.
    BYTE bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    VrmFontInfo info{};
    info.base = bytes;
    info.bound = 10;
    // Offset 8 reads bytes 9 and 10 low byte first. A word at offset 9 would need the eleventh
    // byte.
    EXPECT_EQ(xfmGetWord(&info, 8), 0x0A09);
    EXPECT_EQ(xfmGetWord(&info, 9), 0);
    // Offsets 6 to 9 hold 7, 8, 9, 10. A read from 7 would end past the bound.
    EXPECT_EQ(xfmGetDWORD(&info, 6), 0x0A090807u);
    EXPECT_EQ(xfmGetDWORD(&info, 7), 0u);
    EXPECT_NE(xfmGetPtr(&info, 9, 1), nullptr);
    EXPECT_EQ(xfmGetPtr(&info, 10, 1), nullptr);
    // 0xFFFFFFFF plus 2 wraps in 32 bits, and the read is still refused.
    EXPECT_EQ(xfmGetPtr(&info, 0xFFFFFFFFu, 2), nullptr);
    // Offsets count from current: offset 4 reads bytes 8 and 9, and offset 5 runs past the bound
    // again.
    info.current = 4;
    EXPECT_EQ(xfmGetWord(&info, 4), 0x0A09);
    EXPECT_EQ(xfmGetWord(&info, 5), 0);
    info.current = 0;
    info.bound = 0; // a block of 6 bytes or less: nothing
    EXPECT_EQ(xfmGetPtr(&info, 0, 1), nullptr);
    // A failed word read gives 0, the same as a stored 0.
    EXPECT_EQ(xfmGetWord(&info, 0), 0);
}

// An XFM block laid out by hand, byte by byte, with two areas of 8-byte
// entries; the compiler's own areas must use the same layout.
TEST(XfmWidth, AreaEntriesAreEightBytes) {
    // All 150 bytes start at zero, so every count not written below stays 0.
    std::vector<BYTE> b(150, 0);
    b[XFM_PITCHANDFAMILY] = 1; // variable pitch
    b[XFM_FIRSTCHAR] = 65;
    b[XFM_LASTCHAR] = 65;
    // Offsets count from byte 6 of the block.
    const WORD ext = 90, d = 108, c = 110, a = 112, w1 = 134, w2 = 140;
    put16(b, XFM_EXTWIDTHS, ext);
    put32(b, 6 + ext + XFMX_DEFAULTRANGES, d); // count 0
    put32(b, 6 + ext + XFMX_EXACTWIDTHS, c);   // count 0
    put32(b, 6 + ext + XFMX_AREAS, a);
    // The area count is the word at byte 4 of the area table. Entries start at byte 6, each with a
    // low code, a high code and a 4-byte offset to its widths.
    put16(b, 6 + a + 4, 2);
    const struct { WORD low, high, array; } areas[] = {{0x100, 0x102, w1}, {0x200, 0x201, w2}};
    for (int i = 0; i < 2; i++) {
        put16(b, 6 + a + 6 + 8 * i, areas[i].low);
        put16(b, 6 + a + 6 + 8 * i + 2, areas[i].high);
        put32(b, 6 + a + 6 + 8 * i + 4, areas[i].array);
    }
    // The first area takes 11, 12 and 13. w2 = 134 + 3 * 2 = 140, so the second area starts at 21,
    // and the last width ends exactly at byte 150.
    const WORD widths[] = {11, 12, 13, 21, 22};
    for (int i = 0; i < 5; i++)
        put16(b, 6 + w1 + 2 * i, widths[i]);

    VrmFontInfo info{};
    ASSERT_EQ(setVrmFontInfo(b.data() + 6, &info, (ULONG)b.size() - 6), 0);
    EXPECT_EQ(info.areaCount, 2);
    const struct {
        WORD code;
        int width;
    } cases[] = {{0x100, 11}, {0x102, 13}, {0x200, 21}, {0x201, 22}, {0x103, -1}, {0x202, -1}};
    for (const auto& k : cases)
        EXPECT_EQ(xfm_getCharWidth(&info, k.code), k.width) << k.code;

    // The compiler writes the second area's entry 8 bytes behind the first.
    std::vector<BYTE> compiled = xfm(kLookup);
    // The extended-table offset, assembled low byte first.
    const WORD e = (WORD)(compiled[XFM_EXTWIDTHS] | compiled[XFM_EXTWIDTHS + 1] << 8);
    const DWORD ca = u32at(compiled, 6 + e + XFMX_AREAS);
    WORD second;
    // The second entry starts 8 bytes after the first, at byte 6 of the area table plus 8.
    std::memcpy(&second, compiled.data() + 6 + ca + 6 + 8, 2);
    EXPECT_EQ(second, 33100);
}

TEST(XfmBroken, EveryTruncationOfASmallBlock) {
    std::vector<BYTE> full = xfm(kProportional);
    // A 2-byte count plus two 4-byte pairs, counted from byte 6.
    const ULONG kernEnd = 6 + u32at(full, XFM_KERNTABLE) + 2 + 4 * 2;
    // Four 2-byte widths for codes 65 to 68.
    const ULONG widthEnd = 6 + u32at(full, XFM_EXTENTTABLE) + 2 * 4;
    Device d;
    for (ULONG len = 0; len <= full.size(); len++) {
        SCOPED_TRACE(len);
        // An exact-size copy so that any read past it is a sanitizer report.
        std::vector<BYTE> cut(full.begin(), full.begin() + len);
        NTFM* n = d.convert(cut, len);
        // Below the header there is no NTFM. From 6 bytes on, the reader can still be set up with
        // no tables, and a lookup must not read past the cut.
        if (len < XFM_HEADER_SIZE) {
            EXPECT_EQ(n, nullptr);
            if (len >= 6) {
                VrmFontInfo info;
                ASSERT_EQ(setVrmFontInfo(cut.data() + 6, &info, len - 6), 0);
                EXPECT_EQ(info.widthTable, 0);
                EXPECT_EQ(info.extTables, 0);
                xfm_getCharWidth(&info, 66);
            }
            continue;
        }
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->cjXfm, len);
        // Kerning is all or nothing: a table cut anywhere gives no pairs.
        EXPECT_EQ(n->cKernPairs, len >= kernEnd ? 2u : 0u);
        // Without the whole width table, every slot falls back to maxWidth 900 and the lookup
        // finds nothing.
        EXPECT_EQ(n->awWidth[65], len >= widthEnd ? 500 : 900);
        EXPECT_EQ(xfm_getCharWidth(&n->vrm, 65), len >= widthEnd ? 500 : -1);
        // The face name ends at byte 90; cut before that, both names are empty.
        std::u16string face = nameAt(ifiOf(n), ifiOf(n).dpwszFaceName);
        // "Abc" needs its 3 bytes and a terminator: 4 bytes from the face offset.
        EXPECT_EQ(face, len >= 6 + u32at(full, XFM_FACE) + 4 ? u"Abc" : u"");
    }
}

TEST(XfmBroken, OffsetsOutsideTheBlockAndUnterminatedNames) {
    Device d;
    std::vector<BYTE> base = xfm(kLookup);
    ULONG size = (ULONG)base.size();
    const WORD ext = (WORD)(base[XFM_EXTWIDTHS] | base[XFM_EXTWIDTHS + 1] << 8);

    struct Case {
        const char* what;
        void (*patch)(std::vector<BYTE>&, WORD ext);
        int code, width;
    } cases[] = {
        {"width table past the end",
         [](std::vector<BYTE>& b, WORD) { put32(b, XFM_EXTENTTABLE, (DWORD)b.size() - 10); }, 65,
         -1},
        {"width table far away",
         [](std::vector<BYTE>& b, WORD) { put32(b, XFM_EXTENTTABLE, 0xFFFFFFF0u); }, 65, -1},
        {"extended tables past the end",
         [](std::vector<BYTE>& b, WORD) { put16(b, XFM_EXTWIDTHS, (WORD)(b.size() - 10)); }, 1024,
         -1},
        {"exact list count too large",
         [](std::vector<BYTE>& b, WORD e) {
             DWORD c = u32at(b, 6 + e + XFMX_EXACTWIDTHS);
             put16(b, 6 + c, 0xFFFF);
         },
         1024, -1},
        {"area count too large",
         [](std::vector<BYTE>& b, WORD e) {
             DWORD a = u32at(b, 6 + e + XFMX_AREAS);
             // 0x4000 entries of 8 bytes would take 128 KiB.
             put16(b, 6 + a + 4, 0x4000);
         },
         33088, -1},
        {"area array outside",
         [](std::vector<BYTE>& b, WORD e) {
             DWORD a = u32at(b, 6 + e + XFMX_AREAS);
             // The first area's widths would start at size - 8 + 6 = size - 2, so 33089, its
             // second code, lies at the block's end.
             put32(b, 6 + a + 6 + 4, (DWORD)b.size() - 8);
         },
         33089, -1},
        {"default ranges outside",
         [](std::vector<BYTE>& b, WORD e) { put32(b, 6 + e + XFMX_DEFAULTRANGES, 0x7FFFFFFF); },
         36864, -1},
    };
    // Each patch breaks one table. The conversion still succeeds and only that lookup misses.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> b = base;
        c.patch(b, ext);
        NTFM* n = d.convert(b);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(xfm_getCharWidth(&n->vrm, (WORD)c.code), c.width);
    }

    // The face name runs to the block's end without a terminator: both
    // names empty. A terminated face at the very end: an empty family.
    std::vector<BYTE> b = base;
    b.push_back('X');
    b.push_back('Y');
    // Counted from byte 6, the offset points at 'X'. With no terminator before the end, the name
    // is dropped rather than read past the block.
    put32(b, XFM_FACE, (DWORD)b.size() - 2 - 6);
    NTFM* n = d.convert(b);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(nameAt(ifiOf(n), ifiOf(n).dpwszFaceName), u"");
    EXPECT_EQ(nameAt(ifiOf(n), ifiOf(n).dpwszFamilyName), u"");
    // 256 plus two empty 4-byte names.
    EXPECT_EQ(ifiOf(n).cjThis, 264u);
    b.back() = 0;
    n = d.convert(b);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(nameAt(ifiOf(n), ifiOf(n).dpwszFaceName), u"X");
    EXPECT_EQ(nameAt(ifiOf(n), ifiOf(n).dpwszFamilyName), u"");
    // An offset past the block also gives an empty face.
    put32(b, XFM_FACE, 0xFFFFFFFFu);
    n = d.convert(b);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(nameAt(ifiOf(n), ifiOf(n).dpwszFaceName), u"");
    (void)size;

    // The kerning count claims more pairs than the block holds.
    std::vector<BYTE> k = xfm(kProportional);
    // The count word at the start of the kerning table.
    put16(k, 6 + u32at(k, XFM_KERNTABLE), 0x7FFF);
    n = d.convert(k);
    ASSERT_NE(n, nullptr);
    // No pairs are kept and no room is left for them: the XFM copy follows the IFIMETRICS directly
    // at 952.
    EXPECT_EQ(n->cKernPairs, 0u);
    EXPECT_EQ(ifiOf(n).cKerningPairs, 0u);
    EXPECT_EQ(n->loXfm, 676u + 276u);

    // A null device or a size of 0 gives no NTFM.
    EXPECT_EQ(pntfmConvertXfmToNtm(nullptr, k.data(), (ULONG)k.size()), nullptr);
    EXPECT_EQ(d.convert(k, 0), nullptr);
}

TEST(XfmBroken, MemoryFailureGivesNoNtfmAndLeaksNothing) {
    std::vector<BYTE> block = xfm(kProportional);
    Device d;
    bool built = false;
    // n rises until a conversion succeeds. Each failed conversion must free everything it took,
    // and the first success leaves exactly one more live block.
    for (long n = 0; n < 50 && !built; n++) {
        long before = Standin_PoolLiveBlocks();
        Standin_FailPoolAllocAfter(n);
        NTFM* ntfm = d.convert(block);
        // -1 turns the injected failure off before the counts are compared.
        Standin_FailPoolAllocAfter(-1);
        if (ntfm) {
            built = true;
            EXPECT_EQ(ifiOf(ntfm).cjThis, 276u);
            EXPECT_EQ(Standin_PoolLiveBlocks(), before + 1);
        } else {
            EXPECT_EQ(Standin_PoolLiveBlocks(), before) << n;
        }
    }
    // Within 50 tries, the conversion must get through with every allocation it makes.
    EXPECT_TRUE(built);
}
