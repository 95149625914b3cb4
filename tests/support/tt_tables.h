// Table bodies for the TrueType builder that the font's glyph-id tables
// need: 'cmap' with any encoding records and format-4 segments written as
// given, 'GSUB' with a 'vert' feature and single substitutions, and 'mort'
// with its vertical pair list. Each goes into a font by TtFont::table.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qt {

// A format-4 segment. Without `glyphs` the codes map by idDelta (idRangeOffset
// 0); with them, one glyphIdArray entry per code of the segment, to which
// idDelta is added as TrueType does.
struct TtSegment {
    uint16_t start, end;
    int16_t delta = 0;
    std::vector<uint16_t> glyphs;
};

// A format-4 subtable of the segments, in their order; the 0xFFFF end
// segment is added unless the last segment ends there.
std::vector<uint8_t> ttCmapFormat4(const std::vector<TtSegment>& segments);
// A format-0 subtable (bytes to glyphs), for records that are not format 4.
std::vector<uint8_t> ttCmapFormat0(const std::vector<uint8_t>& glyphs);

struct TtCmapRecord {
    uint16_t platform, encoding;
    std::vector<uint8_t> subtable;
};
// A 'cmap' of the records in their order, each with its own subtable.
std::vector<uint8_t> ttCmap(const std::vector<TtCmapRecord>& records);

// A Coverage table: format 1 of `glyphs`, or format 2 when `ranges` is given.
struct TtRange {
    uint16_t start, end, startIndex;
};
struct TtCoverage {
    std::vector<uint16_t> glyphs;
    std::vector<TtRange> ranges;
};
std::vector<uint8_t> ttCoverage(const TtCoverage& coverage);

// Single-substitution subtables: format 1 adds `delta`, format 2 takes the
// substitute at the coverage index. The coverage follows the subtable.
std::vector<uint8_t> ttSingleSubst1(const TtCoverage& coverage, int16_t delta);
std::vector<uint8_t> ttSingleSubst2(const TtCoverage& coverage,
                                    const std::vector<uint16_t>& substitutes);

struct TtLookup {
    uint16_t type = 1;
    uint16_t flag = 0;
    std::vector<std::vector<uint8_t>> subtables;
};
struct TtFeature {
    std::string tag; // four characters
    std::vector<uint16_t> lookups;
};
// A 'GSUB' of one default script whose language system lists every feature,
// the FeatureList in the given order and the LookupList.
std::vector<uint8_t> ttGsub(const std::vector<TtFeature>& features,
                            const std::vector<TtLookup>& lookups);

// A 'mort' of one chain with a vertical noncontextual substitution, its
// {glyph, vertical glyph} pairs at byte 76, ended by the 0xFFFF pair when
// `endMarker` is set.
std::vector<uint8_t> ttMort(const std::vector<std::pair<uint16_t, uint16_t>>& pairs,
                            bool endMarker = true);

} // namespace qt
