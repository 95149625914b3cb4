/*
 * Builds the bytes of single OpenType and TrueType tables and subtables for tests to pass to
 * TtFont::table or to nest in each other. It covers cmap subtables in formats 4 and 0 and a cmap
 * around given subtables, coverage tables, single-substitution subtables, a GSUB linking features
 * to lookups under the DFLT script, and a mort table with one vertical-substitution chain. Each
 * offset written counts from the start of the table that holds it, so the results can be nested
 * unchanged.
 */
#include "tt_tables.h"

#include "tt_builder.h"

namespace qt {

namespace {

// searchRange, entrySelector and rangeShift of a binary-search header over
// n units of `unit` bytes.
void searchHeader(BeWriter& w, uint16_t n, uint16_t unit) {
    uint16_t pow2 = 1, log2 = 0;
    // For example, n = 5 and unit = 2 give pow2 4 and log2 2, so searchRange 8, entrySelector 2
    // and rangeShift 2.
    while (pow2 * 2 <= n)
        pow2 *= 2, ++log2;
    w.u16(unit * pow2).u16(log2).u16(unit * n - unit * pow2);
}

} // namespace

std::vector<uint8_t> ttCmapFormat4(const std::vector<TtSegment>& segments) {
    std::vector<TtSegment> segs = segments;
    // The closing 0xFFFF segment gets delta 1, so 0xFFFF wraps round to glyph 0. An existing
    // closing segment is kept as given.
    if (segs.empty() || segs.back().end != 0xFFFF) segs.push_back({0xFFFF, 0xFFFF, 1, {}});
    const uint16_t n = (uint16_t)segs.size();
    // glyphIdArray: each listed segment's entries in order.
    std::vector<uint16_t> array;
    std::vector<uint16_t> rangeOffset(n, 0);
    for (uint16_t i = 0; i < n; ++i) {
        if (segs[i].glyphs.empty()) continue;
        // From the segment's own idRangeOffset word to its first entry.
        rangeOffset[i] = (uint16_t)(2 * (n - i) + 2 * array.size());
        array.insert(array.end(), segs[i].glyphs.begin(), segs[i].glyphs.end());
    }
    BeWriter w;
    // The length is 14 header bytes, the reservedPad, four arrays of n words and the glyph array.
    // The language is 0, and segCountX2 is 2n.
    w.u16(4).u16(16 + 8 * n + 2 * (uint16_t)array.size()).u16(0).u16(2 * n);
    searchHeader(w, n, 2);
    for (const auto& s : segs)
        w.u16(s.end);
    // The reservedPad word between endCode and startCode.
    w.u16(0);
    for (const auto& s : segs)
        w.u16(s.start);
    for (const auto& s : segs)
        w.i16(s.delta);
    for (uint16_t r : rangeOffset)
        w.u16(r);
    for (uint16_t g : array)
        w.u16(g);
    return w.data;
}

std::vector<uint8_t> ttCmapFormat0(const std::vector<uint8_t>& glyphs) {
    BeWriter w;
    // Length 262 is the 6 header bytes plus 256 one-byte glyph ids. Entries past the vector are 0,
    // and entries beyond 256 are dropped.
    w.u16(0).u16(262).u16(0);
    for (size_t i = 0; i < 256; ++i)
        w.u8(i < glyphs.size() ? glyphs[i] : 0);
    return w.data;
}

std::vector<uint8_t> ttCmap(const std::vector<TtCmapRecord>& records) {
    BeWriter head, subs;
    head.u16(0).u16((uint16_t)records.size());
    // Subtable offsets count from the start of cmap, past the 4-byte header and 8 bytes per
    // record. Each subtable is padded to 2 so that the next offset is even.
    const uint32_t base = 4 + 8 * (uint32_t)records.size();
    for (const auto& r : records) {
        head.u16(r.platform).u16(r.encoding).u32(base + (uint32_t)subs.data.size());
        subs.bytes(r.subtable).pad(2);
    }
    return head.bytes(subs.data).data;
}

std::vector<uint8_t> ttCoverage(const TtCoverage& coverage) {
    BeWriter w;
    // Format 1 lists glyphs and is used only when no ranges are given. Otherwise format 2 is
    // written and the glyph list is ignored.
    if (coverage.ranges.empty()) {
        w.u16(1).u16((uint16_t)coverage.glyphs.size());
        for (uint16_t g : coverage.glyphs)
            w.u16(g);
    } else {
        w.u16(2).u16((uint16_t)coverage.ranges.size());
        for (const auto& r : coverage.ranges)
            w.u16(r.start).u16(r.end).u16(r.startIndex);
    }
    return w.data;
}

std::vector<uint8_t> ttSingleSubst1(const TtCoverage& coverage, int16_t delta) {
    BeWriter w;
    // The coverage table follows the three header words, at offset 6.
    w.u16(1).u16(6).i16(delta);
    return w.bytes(ttCoverage(coverage)).data;
}

std::vector<uint8_t> ttSingleSubst2(const TtCoverage& coverage,
                                    const std::vector<uint16_t>& substitutes) {
    BeWriter w;
    // The coverage offset skips the format, offset and count words and the substitutes.
    w.u16(2).u16(6 + 2 * (uint16_t)substitutes.size()).u16((uint16_t)substitutes.size());
    for (uint16_t g : substitutes)
        w.u16(g);
    return w.bytes(ttCoverage(coverage)).data;
}

std::vector<uint8_t> ttGsub(const std::vector<TtFeature>& features,
                            const std::vector<TtLookup>& lookups) {
    const uint16_t nf = (uint16_t)features.size();
    // ScriptList: 'DFLT' with a default LangSys of every feature.
    BeWriter scripts;
    // The one script record points at offset 8, just past the count and the 6-byte record.
    scripts.u16(1).tag("DFLT").u16(8);
    scripts.u16(4).u16(0); // Script: defaultLangSys, no other languages
    // LangSys has no lookupOrder and no required feature (0xFFFF), and it lists every feature by
    // index.
    scripts.u16(0).u16(0xFFFF).u16(nf);
    for (uint16_t i = 0; i < nf; ++i)
        scripts.u16(i);

    BeWriter featureList, featureTables;
    featureList.u16(nf);
    // Feature tables follow the count and the 6-byte records (tag and offset).
    const uint16_t tablesAt = 2 + 6 * nf;
    for (const auto& f : features) {
        featureList.tag(f.tag.c_str()).u16(tablesAt + (uint16_t)featureTables.data.size());
        featureTables.u16(0).u16((uint16_t)f.lookups.size());
        for (uint16_t l : f.lookups)
            featureTables.u16(l);
    }
    featureList.bytes(featureTables.data);

    BeWriter lookupList, lookupTables;
    const uint16_t nl = (uint16_t)lookups.size();
    lookupList.u16(nl);
    const uint16_t lookupsAt = 2 + 2 * nl;
    for (const auto& l : lookups) {
        lookupList.u16(lookupsAt + (uint16_t)lookupTables.data.size());
        BeWriter table, subs;
        const uint16_t ns = (uint16_t)l.subtables.size();
        table.u16(l.type).u16(l.flag).u16(ns);
        for (const auto& s : l.subtables) {
            // Subtable offsets count from the lookup table's start, past its three header words
            // and ns offset words. Each subtable is padded to 2.
            table.u16(6 + 2 * ns + (uint16_t)subs.data.size());
            subs.bytes(s).pad(2);
        }
        lookupTables.bytes(table.bytes(subs.data).data);
    }
    lookupList.bytes(lookupTables.data);

    BeWriter w;
    // The GSUB header is 10 bytes: a u32 version and three u16 offsets, so the script list starts
    // right after it.
    const uint16_t scriptAt = 10;
    const uint16_t featureAt = scriptAt + (uint16_t)scripts.data.size();
    const uint16_t lookupAt = featureAt + (uint16_t)featureList.data.size();
    w.u32(0x00010000).u16(scriptAt).u16(featureAt).u16(lookupAt);
    return w.bytes(scripts.data).bytes(featureList.data).bytes(lookupList.data).data;
}

std::vector<uint8_t> ttMort(const std::vector<std::pair<uint16_t, uint16_t>>& pairs,
                            bool endMarker) {
    const uint16_t units = (uint16_t)(pairs.size() + (endMarker ? 1 : 0));
    // The lookup is a format word, a 10-byte binary-search header and 4 bytes per unit. The chain
    // adds its 12-byte header, three 12-byte feature entries and the subtable with its 8-byte
    // header.
    const uint32_t lookupBytes = 2 + 10 + 4 * (uint32_t)units;
    const uint32_t subtableBytes = 8 + lookupBytes;
    const uint32_t chainBytes = 12 + 3 * 12 + subtableBytes;
    BeWriter w;
    w.u32(0x00010000).u32(1);                          // version, one chain
    w.u32(1).u32(chainBytes).u16(3).u16(1);            // flags, length, features, subtables
    w.u16(4).u16(0).u32(1).u32(0xFFFFFFFEu);           // vertical substitution on
    w.u16(4).u16(1).u32(0).u32(0xFFFFFFFFu);           // its off setting
    w.u16(0).u16(1).u32(0).u32(0xFFFFFFFFu);           // all typographic features
    w.u16((uint16_t)subtableBytes).u16(0x8004).u32(1); // vertical noncontextual
    w.u16(6).u16(4).u16(units);                        // a single-table lookup of pairs
    // The units include the end marker when there is one. For example, 2 pairs plus the marker
    // give searchRange 8, entrySelector 1 and rangeShift 4.
    searchHeader(w, units, 4);
    for (const auto& [glyph, vertical] : pairs)
        w.u16(glyph).u16(vertical);
    if (endMarker) w.u16(0xFFFF).u16(0xFFFF);
    return w.data;
}

} // namespace qt
