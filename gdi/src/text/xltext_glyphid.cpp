// Glyph ids of symbol fonts and of vertical faces, read from the font's
// 'cmap', 'mort' and 'GSUB' tables. The font comes from the application, so
// every field is read only where it lies inside its table.
#include "gdi/xltext.h"

#include "gdi/xlfont_tt.h"

#include "common/cmn_bytes.h"

#include <cstddef>

namespace {

WORD be16(const BYTE* p) {
    return cmn_GetBE16(p);
}

ULONG be32(const BYTE* p) {
    return cmn_GetBE32(p);
}

// Whether n bytes at `offset` behind p lie before `end`; never forms a
// pointer past the table.
bool fits(const BYTE* p, const BYTE* end, size_t offset, size_t n) {
    if (!p || !end || p > end) return false;
    const size_t avail = (size_t)(end - p);
    return n <= avail && offset <= avail - n;
}

// The mort pair list starts behind its chain and feature headers.
constexpr ULONG kMortPairs = 76;
constexpr WORD kMortEnd = 0xFFFF;
constexpr WORD kLookupSingleSubst = 1;

} // namespace

BOOL xltext_FindCmapSubtable4(const BYTE* cmap, ULONG length, const BYTE** subtable,
                              ULONG* subLength, WORD* encoding) {
    if (subtable) *subtable = nullptr;
    if (subLength) *subLength = 0;
    if (encoding) *encoding = 0;
    if (!cmap || length < 4) return FALSE;
    const BYTE* end = cmap + length;
    const ULONG records = be16(cmap + 2);
    for (ULONG i = 0; i < records && fits(cmap, end, 4 + 8 * (size_t)i, 8); ++i) {
        const BYTE* rec = cmap + 4 + 8 * (size_t)i;
        if (be16(rec) != 3) continue;
        const ULONG at = be32(rec + 4);
        // A subtable that does not fit the table is no format-4 subtable.
        if (!fits(cmap, end, at, 14)) continue;
        const BYTE* sub = cmap + at;
        const ULONG subLen = be16(sub + 2);
        const size_t segs = be16(sub + 6) / 2;
        if (be16(sub) != 4 || subLen < 16 + 8 * segs || !fits(sub, end, 0, subLen)) continue;
        if (subtable) *subtable = sub;
        if (subLength) *subLength = subLen;
        if (encoding) *encoding = be16(rec + 2);
        return TRUE;
    }
    return FALSE;
}

BOOL xltext_LookupCmap4(const BYTE* subtable, ULONG length, WORD code, WORD* glyph) {
    if (glyph) *glyph = 0;
    if (!subtable || length < 16) return FALSE;
    const size_t segs = be16(subtable + 6) / 2;
    if (length < 16 + 8 * segs) return FALSE;
    const BYTE* ends = subtable + 14;
    const BYTE* starts = ends + 2 * segs + 2;
    const BYTE* deltas = starts + 2 * segs;
    const BYTE* ranges = deltas + 2 * segs;
    for (size_t i = 0; i < segs; ++i) {
        if (be16(ends + 2 * i) < code) continue;
        const WORD start = be16(starts + 2 * i);
        if (start > code) return FALSE;
        const WORD delta = be16(deltas + 2 * i);
        const WORD range = be16(ranges + 2 * i);
        if (range == 0) {
            if (glyph) *glyph = (WORD)(code + delta);
            return TRUE;
        }
        // The glyphIdArray entry lies idRangeOffset bytes behind the
        // segment's own idRangeOffset word.
        const size_t at = (size_t)(ranges + 2 * i - subtable) + range + 2 * (size_t)(code - start);
        if (at + 2 > length) return FALSE;
        // An entry of 0 is glyph 0 itself (a symbol font may print its
        // first glyph); only a code below the segment's start is missing.
        const WORD entry = be16(subtable + at);
        if (glyph) *glyph = entry == 0 ? 0 : (WORD)(entry + delta);
        return TRUE;
    }
    return FALSE;
}

int xltext_MapSymbolCodes(const BYTE* subtable, ULONG length, WCHAR defaultChar, WCHAR first,
                          WCHAR last, ULONG count, const WCHAR* text, WORD* glyphs) {
    if (count == 0) return 0;
    if (!text || !glyphs) return -1;
    // Symbol fonts map their 8-bit codes in the area from U+F000.
    auto moved = [](WCHAR c) { return (WCHAR)(c < 0x100 ? 0xF000 + c : c); };
    WORD fallback = 0;
    xltext_LookupCmap4(subtable, length, moved(defaultChar), &fallback);
    for (ULONG i = 0; i < count; ++i) {
        const WCHAR c = moved(text[i]);
        WORD g = 0;
        glyphs[i] =
            (c >= first && c <= last && xltext_LookupCmap4(subtable, length, c, &g)) ? g : fallback;
    }
    return 0;
}

void xltext_ApplyMortPairs(const BYTE* mort, ULONG length, ULONG count, WORD* glyphs) {
    if (!mort || !glyphs) return;
    const BYTE* end = mort + length;
    for (ULONG i = 0; i < count; ++i) {
        for (size_t at = kMortPairs; fits(mort, end, at, 4); at += 4) {
            const WORD from = be16(mort + at);
            if (from == kMortEnd) break;
            if (from == glyphs[i]) {
                glyphs[i] = be16(mort + at + 2);
                break;
            }
        }
    }
}

namespace {

// Clears the outputs and reads the record count of a coverage table;
// false when its records of `size` bytes do not fit the table.
bool coverageRecords(const BYTE* coverage, const BYTE* end, size_t size, ULONG* index, BOOL* found,
                     ULONG* count) {
    if (index) *index = 0;
    if (found) *found = FALSE;
    if (!fits(coverage, end, 0, 4)) return false;
    *count = be16(coverage + 2);
    return fits(coverage, end, 4, size * *count);
}

} // namespace

int xltext_ConvertVerticalGlyph_GSUB_1(PXLPDEV pdev, const BYTE* coverage, const BYTE* end,
                                       WORD glyph, ULONG* index, BOOL* found) {
    (void)pdev;
    ULONG n = 0;
    if (!coverageRecords(coverage, end, 2, index, found, &n)) return -1;
    for (ULONG i = 0; i < n; ++i)
        if (be16(coverage + 4 + 2 * (size_t)i) == glyph) {
            if (index) *index = i;
            if (found) *found = TRUE;
            break;
        }
    return 0;
}

int xltext_ConvertVerticalGlyph_GSUB_2(PXLPDEV pdev, const BYTE* coverage, const BYTE* end,
                                       WORD glyph, ULONG* index, BOOL* found) {
    (void)pdev;
    ULONG n = 0;
    if (!coverageRecords(coverage, end, 6, index, found, &n)) return -1;
    for (ULONG i = 0; i < n; ++i) {
        const BYTE* r = coverage + 4 + 6 * (size_t)i;
        const WORD start = be16(r), last = be16(r + 2);
        if (glyph < start || glyph > last) continue;
        if (index) *index = (ULONG)(glyph - start) + be16(r + 4);
        if (found) *found = TRUE;
        break;
    }
    return 0;
}

namespace {

// The coverage index of a glyph by the table's format; a format of neither
// kind covers nothing.
int coverageIndex(PXLPDEV pdev, const BYTE* coverage, const BYTE* end, WORD glyph, ULONG* index,
                  BOOL* found) {
    *index = 0;
    *found = FALSE;
    if (!fits(coverage, end, 0, 2)) return -1;
    switch (be16(coverage)) {
    case 1:
        return xltext_ConvertVerticalGlyph_GSUB_1(pdev, coverage, end, glyph, index, found);
    case 2:
        return xltext_ConvertVerticalGlyph_GSUB_2(pdev, coverage, end, glyph, index, found);
    default:
        return 0;
    }
}

// The subtable's coverage table once it is known to fit, so that a glyph's
// lookup cannot fail half-way through the run; null when it does not.
const BYTE* checkedCoverage(PXLPDEV pdev, const BYTE* subtable, const BYTE* end) {
    if (!fits(subtable, end, be16(subtable + 2), 0)) return nullptr;
    const BYTE* cov = subtable + be16(subtable + 2);
    ULONG index = 0;
    BOOL found = FALSE;
    return coverageIndex(pdev, cov, end, 0, &index, &found) == 0 ? cov : nullptr;
}

} // namespace

int xltext_ConvertVerticalText_GSUB_1(PXLPDEV pdev, const BYTE* lookup, const BYTE* end,
                                      ULONG count, WORD* glyphs) {
    if (!fits(lookup, end, 0, 6)) return -1;
    const BYTE* cov = checkedCoverage(pdev, lookup, end);
    if (!cov) return -1;
    const WORD delta = be16(lookup + 4);
    for (ULONG i = 0; glyphs && i < count; ++i) {
        ULONG index = 0;
        BOOL found = FALSE;
        if (coverageIndex(pdev, cov, end, glyphs[i], &index, &found) == 0 && found)
            glyphs[i] = (WORD)(glyphs[i] + delta);
    }
    return 0;
}

int xltext_ConvertVerticalText_GSUB_2(PXLPDEV pdev, const BYTE* lookup, const BYTE* end,
                                      ULONG count, WORD* glyphs) {
    if (!fits(lookup, end, 0, 6)) return -1;
    const ULONG n = be16(lookup + 4);
    if (!fits(lookup, end, 6, 2 * (size_t)n)) return -1;
    const BYTE* cov = checkedCoverage(pdev, lookup, end);
    if (!cov) return -1;
    for (ULONG i = 0; glyphs && i < count; ++i) {
        ULONG index = 0;
        BOOL found = FALSE;
        if (coverageIndex(pdev, cov, end, glyphs[i], &index, &found) == 0 && found && index < n)
            glyphs[i] = be16(lookup + 6 + 2 * (size_t)index);
    }
    return 0;
}

void xltext_ApplyVerticalGSUB(PXLPDEV pdev, const BYTE* gsub, ULONG length, ULONG count,
                              WORD* glyphs) {
    if (!gsub || !glyphs || count == 0) return;
    const BYTE* end = gsub + length;
    if (!fits(gsub, end, 0, 10)) return;
    if (!fits(gsub, end, be16(gsub + 6), 2) || !fits(gsub, end, be16(gsub + 8), 2)) return;
    const BYTE* features = gsub + be16(gsub + 6);
    const BYTE* lookups = gsub + be16(gsub + 8);

    const ULONG nFeatures = be16(features);
    const BYTE* feature = nullptr;
    for (ULONG i = 0; i < nFeatures; ++i) {
        const size_t at = 2 + 6 * (size_t)i;
        if (!fits(features, end, at, 6)) return;
        const BYTE* rec = features + at;
        if (be32(rec) != xltext_Tag("vert")) continue;
        if (!fits(features, end, be16(rec + 4), 4)) return;
        feature = features + be16(rec + 4);
        break;
    }
    if (!feature || be16(feature + 2) != 1 || !fits(feature, end, 4, 2)) return;

    const WORD which = be16(feature + 4);
    if (which >= be16(lookups) || !fits(lookups, end, 2 + 2 * (size_t)which, 2)) return;
    const WORD lookupAt = be16(lookups + 2 + 2 * (size_t)which);
    if (!fits(lookups, end, lookupAt, 8)) return;
    const BYTE* lookup = lookups + lookupAt;
    if (be16(lookup) != kLookupSingleSubst || be16(lookup + 4) != 1) return;
    const WORD subAt = be16(lookup + 6);
    if (!fits(lookup, end, subAt, 2)) return;
    const BYTE* sub = lookup + subAt;
    switch (be16(sub)) {
    case 1:
        xltext_ConvertVerticalText_GSUB_1(pdev, sub, end, count, glyphs);
        break;
    case 2:
        xltext_ConvertVerticalText_GSUB_2(pdev, sub, end, count, glyphs);
        break;
    default:
        break;
    }
}

namespace {

// A table of the run's font; false when the font lacks it.
bool tableOf(PXLPDEV pdev, const TTTableInfo* info, ULONG tag, const BYTE** data, ULONG* length) {
    *data = nullptr;
    *length = 0;
    return info && xltext_GetTable(pdev, info, tag, length, data) == 0 && *data;
}

} // namespace

int xltext_CheckCmapSubtable4(PXLPDEV pdev, const TTTableInfo* info, BOOL* format4, BOOL* symbol) {
    if (format4) *format4 = FALSE;
    if (symbol) *symbol = FALSE;
    const BYTE* cmap = nullptr;
    ULONG length = 0;
    if (!tableOf(pdev, info, xltext_Tag("cmap"), &cmap, &length)) return -1;
    WORD encoding = 0;
    if (xltext_FindCmapSubtable4(cmap, length, nullptr, nullptr, &encoding)) {
        if (format4) *format4 = TRUE;
        if (symbol) *symbol = encoding == 0;
    }
    return 0;
}

int xltext_ConvertSymbolGlyph(PXLPDEV pdev, FONTOBJ* font, const TTTableInfo* info, ULONG count,
                              const WCHAR* text, WORD* glyphs) {
    if (count == 0) return 0;
    const IFIMETRICS* ifi = font ? FONTOBJ_pifi(font) : nullptr;
    const BYTE* cmap = nullptr;
    ULONG length = 0;
    if (!ifi || !text || !glyphs || !tableOf(pdev, info, xltext_Tag("cmap"), &cmap, &length))
        return -1;
    // The text state sends symbol fonts without a format-4 map as bitmaps;
    // should one reach here all the same, its glyphs cannot be found.
    const BYTE* sub = nullptr;
    ULONG subLength = 0;
    if (!xltext_FindCmapSubtable4(cmap, length, &sub, &subLength, nullptr)) return -1;
    return xltext_MapSymbolCodes(sub, subLength, ifi->wcDefaultChar, ifi->wcFirstChar,
                                 ifi->wcLastChar, count, text, glyphs);
}

int xltext_ConvertVerticalText_mort(PXLPDEV pdev, const TTTableInfo* info, ULONG count,
                                    WORD* glyphs) {
    if (count == 0 || !glyphs) return 0;
    const BYTE* mort = nullptr;
    ULONG length = 0;
    if (!tableOf(pdev, info, xltext_Tag("mort"), &mort, &length))
        return xltext_ConvertVerticalText_GSUB(pdev, info, count, glyphs);
    xltext_ApplyMortPairs(mort, length, count, glyphs);
    return 0;
}

int xltext_ConvertVerticalText_GSUB(PXLPDEV pdev, const TTTableInfo* info, ULONG count,
                                    WORD* glyphs) {
    if (count == 0 || !glyphs) return 0;
    const BYTE* gsub = nullptr;
    ULONG length = 0;
    if (tableOf(pdev, info, xltext_Tag("GSUB"), &gsub, &length))
        xltext_ApplyVerticalGSUB(pdev, gsub, length, count, glyphs);
    return 0;
}
