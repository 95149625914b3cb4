// Glyph ids of symbol fonts and vertical faces over table bytes made by the
// TrueType builder: the format-4 lookup and the choice of its subtable, the
// symbol area, the 'mort' pairs and the 'GSUB' 'vert' substitution, and
// every bound on truncated and lying tables.
#include "tt_builder.h"
#include "tt_tables.h"

#include "gdi/xltext.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using qt::TtSegment;

void put16(Bytes& b, size_t at, uint16_t v) {
    b[at] = (uint8_t)(v >> 8);
    b[at + 1] = (uint8_t)v;
}

// 'A'-'C' by delta; the symbol area by a delta that wraps; 'a'-'d' through
// glyphIdArray with an entry 0 (glyph 0, not a missing code); 0x100-0x101 through glyphIdArray plus
// a delta that wraps; 0x200-0x2FF with a single entry, so that most of its codes address past the
// subtable.
Bytes lookupSubtable() {
    return qt::ttCmapFormat4({
        {0x41, 0x43, -0x40, {}},
        {0x61, 0x64, 0, {7, 0, 9, 10}},
        {0x100, 0x101, 3, {0xFFFE, 20}},
        {0x200, 0x2FF, 0, {11}},
        {0xF020, 0xF0FF, (int16_t)(uint16_t)(0x10005 - 0xF020), {}},
    });
}

TEST(GlyphIdCmap, Format4LookupBySegments) {
    const Bytes sub = lookupSubtable();
    struct Case {
        uint16_t code;
        bool found;
        uint16_t glyph;
    } cases[] = {
        {0x41, true, 1},   {0x43, true, 3},      {0x40, false, 0},   {0x44, false, 0},
        {0x61, true, 7},   {0x62, true, 0},      {0x64, true, 10},   {0x100, true, 1},
        {0x101, true, 23}, {0x200, true, 11},    {0x201, false, 0},  {0x2FF, false, 0},
        {0xF020, true, 5}, {0xF041, true, 0x26}, {0xF100, false, 0}, {0xFFFF, true, 0},
    };
    for (const Case& c : cases) {
        WORD g = 0xBEEF;
        EXPECT_EQ(xltext_LookupCmap4(sub.data(), (ULONG)sub.size(), c.code, &g), c.found)
            << std::hex << c.code;
        EXPECT_EQ(g, c.found ? c.glyph : 0) << std::hex << c.code;
    }
}

TEST(GlyphIdCmap, LookupBoundedByTheSubtable) {
    Bytes sub = lookupSubtable();
    WORD g = 0;
    // The glyphIdArray is the subtable's tail: cut off, its entries are missing.
    EXPECT_FALSE(xltext_LookupCmap4(sub.data(), (ULONG)sub.size() - 2, 0x200, &g));
    EXPECT_TRUE(xltext_LookupCmap4(sub.data(), (ULONG)sub.size() - 2, 0x100, &g));
    // An idRangeOffset pointing far behind the subtable.
    const size_t segs = 6, ranges = 16 + 6 * segs;
    put16(sub, ranges + 2 * 1, 0xFFF0);
    EXPECT_FALSE(xltext_LookupCmap4(sub.data(), (ULONG)sub.size(), 0x61, &g));
    // A segCountX2 whose arrays do not fit: no code is found.
    put16(sub, 6, 0xFFFE);
    EXPECT_FALSE(xltext_LookupCmap4(sub.data(), (ULONG)sub.size(), 0x41, &g));
    for (size_t n = 0; n < sub.size(); ++n)
        xltext_LookupCmap4(sub.data(), (ULONG)n, 0x41, &g);
}

TEST(GlyphIdCmap, FirstPlatform3Format4Record) {
    const Bytes f4 = qt::ttCmapFormat4({{0x20, 0x7E, 0, {}}});
    const Bytes f0 = qt::ttCmapFormat0({0, 1, 2});
    struct Case {
        std::vector<qt::TtCmapRecord> records;
        bool found;
        uint16_t encoding;
    } cases[] = {
        {{{1, 0, f0}}, false, 0},                        // only a (1,0) map
        {{{3, 1, f4}, {3, 0, f4}}, true, 1},             // Unicode first
        {{{3, 0, f4}, {3, 1, f4}}, true, 0},             // symbol first
        {{{3, 1, f0}, {3, 0, f4}}, true, 0},             // (3,1) is not format 4
        {{{0, 3, f4}, {1, 0, f0}, {3, 1, f4}}, true, 1}, // other platforms skipped
        {{}, false, 0},
    };
    for (const Case& c : cases) {
        const Bytes cmap = qt::ttCmap(c.records);
        const BYTE* sub = nullptr;
        ULONG len = 0;
        WORD enc = 0xFF;
        EXPECT_EQ(xltext_FindCmapSubtable4(cmap.data(), (ULONG)cmap.size(), &sub, &len, &enc),
                  c.found);
        EXPECT_EQ(enc, c.encoding);
        if (c.found) {
            EXPECT_EQ(len, f4.size());
            EXPECT_EQ(Bytes(sub, sub + len), f4);
        }
    }
}

TEST(GlyphIdCmap, RecordsThatDoNotFitAreSkipped) {
    const Bytes f4 = qt::ttCmapFormat4({{0x20, 0x7E, 0, {}}});
    Bytes cmap = qt::ttCmap({{3, 0, f4}, {3, 1, f4}});
    const BYTE* sub = nullptr;
    ULONG len = 0;
    WORD enc = 0;
    auto find = [&](const Bytes& t) {
        return xltext_FindCmapSubtable4(t.data(), (ULONG)t.size(), &sub, &len, &enc);
    };
    // The first record's subtable offset past the table: the next record.
    Bytes b = cmap;
    b[8] = b[9] = b[10] = b[11] = 0xFF;
    EXPECT_TRUE(find(b));
    EXPECT_EQ(enc, 1);
    // Its length past the table.
    b = cmap;
    put16(b, 20 + 2, 0xFFF0);
    EXPECT_TRUE(find(b));
    EXPECT_EQ(enc, 1);
    // Its segCountX2 larger than its length allows.
    b = cmap;
    put16(b, 20 + 6, 0x0200);
    EXPECT_TRUE(find(b));
    EXPECT_EQ(enc, 1);
    // A record count above what the table holds.
    b = cmap;
    put16(b, 2, 0xFFFF);
    EXPECT_TRUE(find(b));
    EXPECT_EQ(enc, 0);
    // Cut anywhere: never a subtable reaching past the end.
    for (size_t n = 0; n < cmap.size(); ++n) {
        Bytes t(cmap.begin(), cmap.begin() + n);
        if (find(t)) {
            EXPECT_LE(sub + len, t.data() + t.size());
        }
    }
    EXPECT_FALSE(find(Bytes(cmap.begin(), cmap.begin() + 3)));
}

TEST(GlyphIdSymbol, CodesMoveToTheSymbolArea) {
    const Bytes sub = lookupSubtable();
    const ULONG n = (ULONG)sub.size();
    // "A" in a font of U+F020-U+F0FF is U+F041; U+F042 directly as well.
    const std::u16string text = u"A\uF042\u0416\uF0FF";
    WORD glyphs[4] = {};
    ASSERT_EQ(xltext_MapSymbolCodes(sub.data(), n, u' ', 0xF020, 0xF0FF, 4, text.data(), glyphs),
              0);
    EXPECT_EQ(glyphs[0], 0x26);
    EXPECT_EQ(glyphs[1], 0x27);
    EXPECT_EQ(glyphs[2], 5); // outside the range: the default character, moved to U+F020
    EXPECT_EQ(glyphs[3], (WORD)(0xF0FF + 0x10005 - 0xF020));
}

TEST(GlyphIdSymbol, DefaultGlyphForOutsideAndMissingCodes) {
    const Bytes sub = lookupSubtable();
    const ULONG n = (ULONG)sub.size();
    struct Case {
        WCHAR defaultChar, first, last;
        char16_t code;
        WORD glyph;
    } cases[] = {
        {u'a', 0x20, 0x2FF, u'b', 0x46},      // 'b' moves above last; so does the default 'a'
        {0xF041, 0x20, 0x2FF, u'B', 0x26},    // 'B' moves to U+F042, above last
        {0xF041, 0xF000, 0xF0FF, 0x10, 0x26}, // in range, missing in the map
        {0x300, 0xF000, 0xF0FF, 0x10, 0},     // the default character missing too
        {0xF041, 0xF030, 0xF0FF, u'!', 0x26}, // below first
        {0xF041, 0x100, 0x101, 0x101, 23},    // above 0xFF, not moved
    };
    for (const Case& c : cases) {
        WORD g = 0xBEEF;
        ASSERT_EQ(
            xltext_MapSymbolCodes(sub.data(), n, c.defaultChar, c.first, c.last, 1, &c.code, &g),
            0);
        EXPECT_EQ(g, c.glyph) << std::hex << (unsigned)c.code;
    }
    // A glyphIdArray entry of 0 under a delta is glyph 0, not the default glyph.
    const Bytes zero = qt::ttCmapFormat4({{0xF041, 0xF042, 5, {0, 8}}});
    const char16_t a = u'A';
    WORD z = 0xBEEF;
    ASSERT_EQ(
        xltext_MapSymbolCodes(zero.data(), (ULONG)zero.size(), 0xF042, 0xF020, 0xF0FF, 1, &a, &z),
        0);
    EXPECT_EQ(z, 0);

    WORD g = 9;
    EXPECT_EQ(xltext_MapSymbolCodes(sub.data(), n, 0, 0, 0xFFFF, 0, nullptr, &g), 0);
    EXPECT_EQ(g, 9);
}

TEST(GlyphIdMort, PairsUntilTheEndMarkerOrTheTableEnd) {
    using P = std::pair<uint16_t, uint16_t>;
    const std::vector<P> pairs{{3, 30}, {4, 40}, {3, 33}};
    Bytes marked = qt::ttMort(pairs);
    // A pair behind the end marker is not read.
    marked.insert(marked.end(), {0, 5, 0, 50});
    const Bytes open = qt::ttMort(pairs, false);
    ASSERT_EQ(open.size(), 76u + 12);

    auto apply = [](const Bytes& t, size_t len, std::vector<WORD> g) {
        xltext_ApplyMortPairs(t.data(), (ULONG)len, (ULONG)g.size(), g.data());
        return g;
    };
    const std::vector<WORD> run{3, 4, 5, 6};
    EXPECT_EQ(apply(marked, marked.size(), run), (std::vector<WORD>{30, 40, 5, 6}));
    EXPECT_EQ(apply(open, open.size(), run), (std::vector<WORD>{30, 40, 5, 6}));
    // A half pair at the end is not read; the table too short for its list
    // has no pairs.
    EXPECT_EQ(apply(open, 76 + 4 + 3, run), (std::vector<WORD>{30, 4, 5, 6}));
    EXPECT_EQ(apply(open, 76 + 3, run), run);
    EXPECT_EQ(apply(open, 40, run), run);
    EXPECT_EQ(apply(open, open.size(), {}), std::vector<WORD>{});
}

// A 'GSUB' whose 'vert' feature (behind a 'liga') is one single
// substitution subtable.
Bytes vertGsub(const Bytes& subtable) {
    qt::TtLookup liga{4, 0, {Bytes{0, 1, 0, 0}}};
    qt::TtLookup vert{1, 8, {subtable}};
    return qt::ttGsub({{"liga", {0}}, {"vert", {1}}}, {liga, vert});
}

std::vector<WORD> applyGsub(const Bytes& t, std::vector<WORD> g) {
    xltext_ApplyVerticalGSUB(nullptr, t.data(), (ULONG)t.size(), (ULONG)g.size(), g.data());
    return g;
}

TEST(GlyphIdGsub, SingleSubstitutionOverBothCoverageFormats) {
    const qt::TtCoverage list{{7, 3, 0xFFFF}, {}};
    const qt::TtCoverage ranges{{}, {{3, 3, 1}, {7, 7, 0}, {0xFFFF, 0xFFFF, 2}}};
    const std::vector<WORD> run{3, 5, 7, 0xFFFF};
    // Format 1 adds the delta with 16-bit wrap.
    EXPECT_EQ(applyGsub(vertGsub(qt::ttSingleSubst1(list, 2)), run),
              (std::vector<WORD>{5, 5, 9, 1}));
    EXPECT_EQ(applyGsub(vertGsub(qt::ttSingleSubst1(ranges, -3)), run),
              (std::vector<WORD>{0, 5, 4, 0xFFFC}));
    // Format 2 takes substitute[index]; index 2 lies at glyphCount 2 and
    // changes nothing.
    EXPECT_EQ(applyGsub(vertGsub(qt::ttSingleSubst2(list, {70, 30})), run),
              (std::vector<WORD>{30, 5, 70, 0xFFFF}));
    EXPECT_EQ(applyGsub(vertGsub(qt::ttSingleSubst2(ranges, {70, 30})), run),
              (std::vector<WORD>{30, 5, 70, 0xFFFF}));
    EXPECT_EQ(applyGsub(vertGsub(qt::ttSingleSubst2(ranges, {70, 30, 99})), run),
              (std::vector<WORD>{30, 5, 70, 99}));
    // Past glyphCount by far.
    const qt::TtCoverage far{{}, {{3, 3, 500}}};
    EXPECT_EQ(applyGsub(vertGsub(qt::ttSingleSubst2(far, {70})), run), run);
}

TEST(GlyphIdGsub, FeaturesAndLookupsOfAnotherShapeChangeNothing) {
    const Bytes sub = qt::ttSingleSubst1({{3}, {}}, 10);
    const Bytes good = qt::ttSingleSubst1({{3}, {}}, 10);
    const qt::TtLookup single{1, 0, {sub}};
    const std::vector<WORD> run{3, 4};
    struct Case {
        const char* what;
        std::vector<qt::TtFeature> features;
        std::vector<qt::TtLookup> lookups;
    } cases[] = {
        {"no vert feature", {{"liga", {0}}}, {single}},
        {"vert with two lookups", {{"vert", {0, 1}}}, {single, single}},
        {"vert without lookups", {{"vert", {}}}, {single}},
        {"lookup index past the list", {{"vert", {1}}}, {single}},
        {"lookup of type 4", {{"vert", {0}}}, {{4, 0, {sub}}}},
        {"two subtables", {{"vert", {0}}}, {{1, 0, {sub, good}}}},
        {"no subtable", {{"vert", {0}}}, {{1, 0, {}}}},
        {"subtable format 3", {{"vert", {0}}}, {{1, 0, {Bytes{0, 3, 0, 6, 0, 1, 0, 0}}}}},
        {"first vert has two lookups", {{"vert", {0, 0}}, {"vert", {0}}}, {single}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(applyGsub(qt::ttGsub(c.features, c.lookups), run), run) << c.what;
    // The same single lookup under the first 'vert' applies.
    EXPECT_EQ(applyGsub(qt::ttGsub({{"vert", {0}}, {"vert", {0, 0}}}, {single}), run),
              (std::vector<WORD>{13, 4}));
}

TEST(GlyphIdGsub, TruncatedOrLyingTablesChangeNothing) {
    const std::vector<WORD> run{3, 7, 0xFFFF};
    for (const Bytes& t : {vertGsub(qt::ttSingleSubst1({{7, 3}, {}}, 2)),
                           vertGsub(qt::ttSingleSubst2({{}, {{3, 7, 0}}}, {1, 2, 3, 4, 5}))}) {
        ASSERT_NE(applyGsub(t, run), run);
        // The coverage is the table's tail: every cut leaves the glyphs alone.
        for (size_t n = 0; n < t.size(); ++n)
            EXPECT_EQ(applyGsub(Bytes(t.begin(), t.begin() + n), run), run) << n;
        // Every offset and count of the headers set to 0xFFFF.
        for (size_t at = 0; at + 1 < t.size() - 8; at += 2) {
            Bytes b = t;
            put16(b, at, 0xFFFF);
            applyGsub(b, run);
        }
    }
}

TEST(GlyphIdGsub, SubtableAndCoverageBounds) {
    const Bytes f1 = qt::ttSingleSubst1({{3, 4}, {}}, 1);
    const Bytes f2 = qt::ttSingleSubst2({{}, {{3, 4, 0}}}, {8, 9});
    WORD g[2] = {3, 4};
    auto end = [](const Bytes& b, size_t cut = 0) { return b.data() + b.size() - cut; };
    EXPECT_EQ(xltext_ConvertVerticalText_GSUB_1(nullptr, f1.data(), end(f1, 1), 2, g), -1);
    EXPECT_EQ(xltext_ConvertVerticalText_GSUB_2(nullptr, f2.data(), end(f2, 1), 2, g), -1);
    EXPECT_EQ(g[0], 3);
    EXPECT_EQ(g[1], 4);
    // glyphCount lying past the table.
    Bytes b = f2;
    put16(b, 4, 0x4000);
    EXPECT_EQ(xltext_ConvertVerticalText_GSUB_2(nullptr, b.data(), end(b), 2, g), -1);
    // Coverage offset past the table.
    b = f1;
    put16(b, 2, 0x100);
    EXPECT_EQ(xltext_ConvertVerticalText_GSUB_1(nullptr, b.data(), end(b), 2, g), -1);
    EXPECT_EQ(g[0], 3);
    EXPECT_EQ(xltext_ConvertVerticalText_GSUB_2(nullptr, f2.data(), end(f2), 2, g), 0);
    EXPECT_EQ(g[0], 8);
    EXPECT_EQ(g[1], 9);

    const Bytes c1 = qt::ttCoverage({{5, 9, 2}, {}});
    const Bytes c2 = qt::ttCoverage({{}, {{10, 20, 4}, {2, 9, 0}}});
    ULONG index = 99;
    BOOL found = TRUE;
    EXPECT_EQ(xltext_ConvertVerticalGlyph_GSUB_1(nullptr, c1.data(), end(c1), 2, &index, &found),
              0);
    EXPECT_TRUE(found);
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(xltext_ConvertVerticalGlyph_GSUB_1(nullptr, c1.data(), end(c1), 4, &index, &found),
              0);
    EXPECT_FALSE(found);
    EXPECT_EQ(xltext_ConvertVerticalGlyph_GSUB_1(nullptr, c1.data(), end(c1, 1), 2, &index, &found),
              -1);
    EXPECT_EQ(xltext_ConvertVerticalGlyph_GSUB_2(nullptr, c2.data(), end(c2), 9, &index, &found),
              0);
    EXPECT_TRUE(found);
    EXPECT_EQ(index, 7u);
    EXPECT_EQ(xltext_ConvertVerticalGlyph_GSUB_2(nullptr, c2.data(), end(c2), 12, &index, &found),
              0);
    EXPECT_EQ(index, 6u);
    EXPECT_EQ(xltext_ConvertVerticalGlyph_GSUB_2(nullptr, c2.data(), end(c2), 21, &index, &found),
              0);
    EXPECT_FALSE(found);
    EXPECT_EQ(xltext_ConvertVerticalGlyph_GSUB_2(nullptr, c2.data(), end(c2, 1), 9, &index, &found),
              -1);
}

} // namespace
