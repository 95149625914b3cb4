/*
 * Builds TrueType font files in memory for tests. tables() turns a TtFont's glyphs, character
 * maps, names and OS/2 settings into table bytes keyed by tag; raw tables then replace built ones
 * and dropped tags are removed. bytes() lays those tables out as one sfnt with its directory,
 * checksums and checkSumAdjustment, or with a directory damaged as a TtBroken asks. ttCollection
 * writes every member's directory one after another and puts all of their tables after the last
 * directory. Everything is written big-endian through BeWriter, whose data vector grows with each
 * call.
 */
#include "tt_builder.h"

#include "tt_tables.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace qt {

// Only the low byte is kept; u16 and u32 build on this with the high part first, so
// u32(0x00010000) writes 00 01 00 00.
BeWriter& BeWriter::u8(uint32_t v) {
    data.push_back((uint8_t)v);
    return *this;
}
BeWriter& BeWriter::u16(uint32_t v) {
    return u8(v >> 8).u8(v);
}
BeWriter& BeWriter::u32(uint32_t v) {
    return u16(v >> 16).u16(v);
}
// Writes exactly four bytes, so t must point at four or more characters, as "OS/2" does.
BeWriter& BeWriter::tag(const char* t) {
    for (int i = 0; i < 4; ++i)
        u8((uint8_t)t[i]);
    return *this;
}
BeWriter& BeWriter::bytes(const std::vector<uint8_t>& b) {
    data.insert(data.end(), b.begin(), b.end());
    return *this;
}
BeWriter& BeWriter::pad(size_t n) {
    // For example, with n = 4 and 10 bytes already written, two zeros are added; data that is
    // already aligned is left as it is.
    while (data.size() % n)
        data.push_back(0);
    return *this;
}

std::vector<TtPoint> ttBox(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
    return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
}

uint32_t ttChecksum(const uint8_t* data, size_t length) {
    uint32_t sum = 0;
    for (size_t i = 0; i < length; i += 4) {
        uint32_t w = 0;
        // A last partial word is zero-filled on the right: bytes 01 02 03 04 05 sum to 0x01020304
        // + 0x05000000 = 0x06020304, wrapping modulo 2^32.
        for (size_t k = 0; k < 4; ++k)
            w = w << 8 | (i + k < length ? data[i + k] : 0);
        sum += w;
    }
    return sum;
}

namespace {

struct Box {
    // A box starts inverted, with min above max, so empty() holds until the first point is added.
    int xMin = INT_MAX, yMin = INT_MAX, xMax = INT_MIN, yMax = INT_MIN;
    bool empty() const { return xMin > xMax; }
    void add(int x, int y) {
        xMin = std::min(xMin, x), xMax = std::max(xMax, x);
        yMin = std::min(yMin, y), yMax = std::max(yMax, y);
    }
    void add(const Box& b, int dx, int dy) {
        // An empty component box is skipped so that empty glyphs do not widen the result.
        if (!b.empty()) add(b.xMin + dx, b.yMin + dy), add(b.xMax + dx, b.yMax + dy);
    }
};

Box boxOf(const std::vector<TtGlyph>& all, size_t i, int depth = 0) {
    Box b;
    const TtGlyph& g = all[i];
    for (const auto& c : g.contours)
        for (const auto& p : c)
            b.add(p.x, p.y);
    // Components are followed at most 8 levels deep, so a component that refers back to its own
    // glyph still ends. Component indices past the glyph list are ignored.
    if (depth < 8)
        for (const auto& c : g.components)
            if (c.glyph < all.size()) b.add(boxOf(all, c.glyph, depth + 1), c.dx, c.dy);
    return b;
}

std::vector<uint8_t> glyphData(const std::vector<TtGlyph>& all, size_t i) {
    const TtGlyph& g = all[i];
    Box b = boxOf(all, i);
    BeWriter w;
    // An empty outline gives no bytes, so loca gives that glyph zero length, as for the default
    // space glyph.
    if (b.empty()) return {};
    if (!g.components.empty()) {
        // A numberOfContours of -1 marks a composite glyph; its box covers its components after
        // they are shifted.
        w.i16(-1).i16(b.xMin).i16(b.yMin).i16(b.xMax).i16(b.yMax);
        for (size_t k = 0; k < g.components.size(); ++k) {
            // ARG_1_AND_2_ARE_WORDS | ARGS_ARE_XY_VALUES, MORE_COMPONENTS but the last.
            uint16_t flags = 0x0003 | (k + 1 < g.components.size() ? 0x0020 : 0);
            w.u16(flags).u16(g.components[k].glyph).i16(g.components[k].dx).i16(g.components[k].dy);
        }
        return w.pad(4).data;
    }
    w.i16((int16_t)g.contours.size()).i16(b.xMin).i16(b.yMin).i16(b.xMax).i16(b.yMax);
    size_t points = 0;
    // endPtsOfContours keeps counting across contours: two contours of 4 points give 3 and 7.
    for (const auto& c : g.contours)
        w.u16((uint16_t)((points += c.size()) - 1));
    w.u16(0); // no instructions
    // Only bit 0 (on curve) is set, with no short or repeat flags, so every coordinate below is a
    // full 16-bit value.
    for (const auto& c : g.contours)
        for (const auto& p : c)
            w.u8(p.onCurve ? 1 : 0);
    // Each coordinate is stored as a difference from the previous point, starting from 0: x values
    // 50, 50, 450 are written as 50, 0, 400.
    int last = 0;
    for (const auto& c : g.contours)
        for (const auto& p : c)
            w.i16(p.x - last), last = p.x;
    last = 0;
    for (const auto& c : g.contours)
        for (const auto& p : c)
            w.i16(p.y - last), last = p.y;
    return w.pad(4).data;
}

std::vector<uint8_t> format4(const std::map<uint16_t, uint16_t>& m) {
    std::vector<TtSegment> segs;
    for (auto [c, g] : m) {
        // 0xFFFF is skipped because ttCmapFormat4 adds the closing segment itself.
        if (c == 0xFFFF) continue;
        int16_t delta = (int16_t)(uint16_t)(g - c);
        // Consecutive characters with the same glyph-minus-character delta share one segment. The
        // default map gives 0x20 with delta -31, and 0x41..0x42 with delta -63.
        if (!segs.empty() && segs.back().end + 1 == c && segs.back().delta == delta)
            segs.back().end = c;
        else
            segs.push_back({c, c, delta, {}});
    }
    return ttCmapFormat4(segs);
}

// The sfnt directory and tables of one font, placed at `base` of a file
// whose tables start at `dataAt`; the table bytes are appended to `tail`.
void writeFont(const std::map<std::string, std::vector<uint8_t>>& tables, const TtBroken& broken,
               BeWriter& dir, size_t dataAt, BeWriter& tail) {
    std::vector<std::string> tags;
    for (const auto& [tag, data] : tables)
        tags.push_back(tag);
    if (!broken.listedTwice.empty() && tables.count(broken.listedTwice))
        tags.insert(std::find(tags.begin(), tags.end(), broken.listedTwice), broken.listedTwice);
    uint16_t n = (uint16_t)tags.size(), pow2 = 1, log2 = 0;
    // The search fields count the duplicate but not extraCount: 10 entries give searchRange 128,
    // entrySelector 3 and rangeShift 32.
    while (pow2 * 2 <= n)
        pow2 *= 2, ++log2;
    dir.u32(0x00010000).u16(n + broken.extraCount).u16(16 * pow2).u16(log2).u16(16 * n - 16 * pow2);
    std::map<std::string, uint32_t> placed;
    // Tables are laid out in map order, each padded to 4. Offsets are absolute: dataAt plus what
    // tail already holds. In a collection, tail is shared, so a later font's tables follow the
    // earlier fonts' tables.
    for (const auto& [tag, data] : tables) {
        placed[tag] = (uint32_t)(dataAt + tail.data.size());
        tail.bytes(data).pad(4);
    }
    for (const auto& tag : tags) {
        const auto& data = tables.at(tag);
        uint32_t off = placed[tag], len = (uint32_t)data.size();
        // The checksum is still taken over the real data; only the offset or length written into
        // the entry is changed.
        if (tag == broken.offsetPastEnd) off = 0x7FFF0000u;
        if (tag == broken.lengthPastEnd) len += 0x10000;
        dir.tag(tag.c_str()).u32(ttChecksum(data.data(), data.size())).u32(off).u32(len);
    }
}

size_t directorySize(const std::map<std::string, std::vector<uint8_t>>& tables,
                     const TtBroken& broken) {
    // This must match what writeFont writes into dir: a 12-byte header plus 16 bytes per entry,
    // counting the duplicate. extraCount entries are claimed but not written, so they are not
    // counted.
    size_t n = tables.size() + (!broken.listedTwice.empty() && tables.count(broken.listedTwice));
    return 12 + 16 * n;
}

} // namespace

TtFont::TtFont() {
    glyphs_.resize(5);
    glyphs_[0].contours = {ttBox(50, 0, 450, 700)};
    glyphs_[0].advance = 500;
    glyphs_[1].advance = 250;
    glyphs_[2].contours = {ttBox(100, 0, 600, 700)};
    glyphs_[2].advance = 700;
    glyphs_[3].contours = {ttBox(100, 0, 500, 500)};
    glyphs_[3].advance = 600;
    // Glyph 4 places glyph 2 at the origin and glyph 3 shifted by 700, so its box runs from x 100
    // to 1200 and y 0 to 700. No character maps to it.
    glyphs_[4].components = {{2, 0, 0}, {3, 700, 0}};
    glyphs_[4].advance = 1300;
    for (auto& g : glyphs_)
        g.advanceHeight = 1000, g.tsb = 100;
    unicode_ = {{0x20, 1}, {0x41, 2}, {0x42, 3}};
    names_ = {{1, u"Qova Test"}, {2, u"Regular"}, {3, u"Qova Test Regular"}, {4, u"Qova Test"}};
}

TtFont& TtFont::unitsPerEm(uint16_t upem) {
    upem_ = upem;
    return *this;
}
TtFont& TtFont::glyphs(const std::vector<TtGlyph>& g) {
    glyphs_ = g;
    return *this;
}
TtFont& TtFont::longLoca(bool on) {
    longLoca_ = on;
    return *this;
}
TtFont& TtFont::hMetrics(uint16_t n) {
    hMetrics_ = n;
    return *this;
}
TtFont& TtFont::unicodeMap(const std::map<uint16_t, uint16_t>& m) {
    unicode_ = m;
    return *this;
}
TtFont& TtFont::symbolMap(const std::map<uint16_t, uint16_t>& m) {
    symbol_ = m;
    return *this;
}
TtFont& TtFont::name(uint16_t id, const std::u16string& text) {
    names_[id] = text;
    return *this;
}
TtFont& TtFont::os2(const TtOs2& o) {
    os2_ = o;
    return *this;
}
TtFont& TtFont::italicAngle(double degrees) {
    italic_ = degrees;
    return *this;
}
TtFont& TtFont::fixedPitch(bool on) {
    fixed_ = on;
    return *this;
}
TtFont& TtFont::verticalMetrics(bool on) {
    vertical_ = on;
    return *this;
}
TtFont& TtFont::table(const std::string& tag, const std::vector<uint8_t>& data) {
    raw_[tag] = data;
    return *this;
}
TtFont& TtFont::drop(const std::string& tag) {
    dropped_.push_back(tag);
    return *this;
}

std::map<std::string, std::vector<uint8_t>> TtFont::tables() const {
    std::map<std::string, std::vector<uint8_t>> t;
    size_t n = glyphs_.size();
    Box all;
    int maxAdvance = 0, minLsb = INT_MAX, minRsb = INT_MAX, maxExtent = INT_MIN;
    uint16_t maxPoints = 0, maxContours = 0, maxComponents = 0;
    std::vector<Box> boxes;
    // Each glyph's box is computed once and reused for the head bounds, the hhea extremes and the
    // hmtx left side bearings. Empty glyphs count only toward maxAdvance.
    for (size_t i = 0; i < n; ++i) {
        boxes.push_back(boxOf(glyphs_, i));
        const Box& b = boxes.back();
        all.add(b, 0, 0);
        maxAdvance = std::max<int>(maxAdvance, glyphs_[i].advance);
        if (!b.empty()) {
            minLsb = std::min(minLsb, b.xMin);
            minRsb = std::min(minRsb, glyphs_[i].advance - b.xMax);
            maxExtent = std::max(maxExtent, b.xMax);
        }
        size_t pts = 0;
        for (const auto& c : glyphs_[i].contours)
            pts += c.size();
        maxPoints = std::max<uint16_t>(maxPoints, (uint16_t)pts);
        maxContours = std::max<uint16_t>(maxContours, (uint16_t)glyphs_[i].contours.size());
        maxComponents = std::max<uint16_t>(maxComponents, (uint16_t)glyphs_[i].components.size());
    }
    // With no outlines at all, the head box and the hhea extremes become 0 instead of the INT_MAX
    // and INT_MIN starting values.
    if (all.empty()) all = Box{0, 0, 0, 0};
    if (minLsb == INT_MAX) minLsb = minRsb = maxExtent = 0;

    BeWriter glyf;
    // loca has n + 1 offsets, the last being the end of glyf. glyphData pads every glyph to 4
    // bytes, so a short loca's halved offsets are exact. Short offsets fit only while glyf stays
    // under 131072 bytes.
    std::vector<uint32_t> loca{0};
    for (size_t i = 0; i < n; ++i) {
        glyf.bytes(glyphData(glyphs_, i));
        loca.push_back((uint32_t)glyf.data.size());
    }
    BeWriter locaW;
    for (uint32_t o : loca)
        longLoca_ ? locaW.u32(o) : locaW.u16(o / 2);
    t["glyf"] = glyf.data;
    t["loca"] = locaW.data;

    BeWriter head;
    // The third u32 is checkSumAdjustment, left at 0 here and filled in by bytes().
    head.u32(0x00010000).u32(0x00010000).u32(0).u32(0x5F0F3CF5).u16(0x000B).u16(upem_);
    head.u32(0).u32(0).u32(0).u32(0); // created, modified
    head.i16(all.xMin).i16(all.yMin).i16(all.xMax).i16(all.yMax);
    // macStyle 0, lowestRecPPEM 8, fontDirectionHint 2, indexToLocFormat set by longLoca_,
    // glyphDataFormat 0.
    head.u16(0).u16(8).i16(2).i16(longLoca_ ? 1 : 0).i16(0);
    t["head"] = head.data;

    // An hMetrics_ of 0, or one not below the glyph count, means every glyph has a long entry.
    // With 5 glyphs and hMetrics(2), hmtx holds 2 advance-and-bearing pairs and then 3 bare
    // bearings.
    uint16_t longMetrics = hMetrics_ && hMetrics_ < n ? hMetrics_ : (uint16_t)n;
    BeWriter hhea;
    hhea.u32(0x00010000).i16(os2_.typoAscender).i16(os2_.typoDescender).i16(os2_.typoLineGap);
    hhea.u16(maxAdvance).i16(minLsb).i16(minRsb).i16(maxExtent);
    // The caret slope is rise 1, run 0 when upright. When italic it is rise 1000 and run
    // 1000·tan(angle), so 12 degrees gives 213.
    hhea.i16(italic_ ? 1000 : 1)
        .i16(italic_ ? (int16_t)std::lround(1000 * std::tan(italic_ * M_PI / 180)) : 0);
    hhea.i16(0).i16(0).i16(0).i16(0).i16(0).i16(0).u16(longMetrics);
    t["hhea"] = hhea.data;
    BeWriter hmtx;
    for (size_t i = 0; i < n; ++i) {
        // An empty glyph has no box, so its left side bearing comes from its own lsb field.
        int16_t lsb = boxes[i].empty() ? glyphs_[i].lsb : (int16_t)boxes[i].xMin;
        if (i < longMetrics) hmtx.u16(glyphs_[i].advance);
        hmtx.i16(lsb);
    }
    t["hmtx"] = hmtx.data;

    BeWriter maxp;
    // maxp version 1.0. The composite maximums are twice the simple ones, maxZones is 2 and the
    // instruction-related fields are 0. maxPoints counts only the points of simple glyphs.
    maxp.u32(0x00010000).u16((uint16_t)n).u16(maxPoints).u16(maxContours).u16(maxPoints * 2);
    maxp.u16(maxContours * 2).u16(2).u16(0).u16(0).u16(0).u16(0).u16(0).u16(0);
    maxp.u16(maxComponents).u16(maxComponents ? 1 : 0);
    t["maxp"] = maxp.data;

    std::vector<std::pair<uint16_t, const std::map<uint16_t, uint16_t>*>> maps;
    // Symbol (3,0) is listed before Unicode (3,1) so that the encoding records ascend. Subtable
    // offsets count from the start of cmap: 4 header bytes plus 8 per record.
    if (!symbol_.empty()) maps.push_back({0, &symbol_});
    if (!unicode_.empty()) maps.push_back({1, &unicode_});
    BeWriter cmap;
    cmap.u16(0).u16((uint16_t)maps.size());
    std::vector<std::vector<uint8_t>> subs;
    uint32_t at = 4 + 8 * (uint32_t)maps.size();
    for (const auto& [enc, m] : maps) {
        subs.push_back(format4(*m));
        cmap.u16(3).u16(enc).u32(at);
        at += (uint32_t)subs.back().size();
    }
    for (const auto& s : subs)
        cmap.bytes(s);
    t["cmap"] = cmap.data;

    BeWriter name, strings;
    // String offsets count from the start of the string area. Each record's offset is the number
    // of string bytes already written, and its length is twice its UTF-16 units. Records come in
    // id order.
    name.u16(0).u16((uint16_t)names_.size()).u16(6 + 12 * (uint16_t)names_.size());
    for (const auto& [id, text] : names_) {
        name.u16(3).u16(1).u16(0x409).u16(id).u16((uint16_t)(text.size() * 2));
        name.u16((uint16_t)strings.data.size());
        for (char16_t c : text)
            strings.u16(c);
    }
    t["name"] = name.bytes(strings.data).data;

    // firstChar and lastChar span both maps; with both maps empty they stay 0xFFFF and 0.
    uint16_t firstChar = 0xFFFF, lastChar = 0;
    for (const auto* m : {&unicode_, &symbol_})
        for (auto [c, g] : *m)
            firstChar = std::min(firstChar, c), lastChar = std::max(lastChar, c);
    BeWriter os2;
    os2.u16(4).i16(os2_.avgWidth).u16(os2_.weight).u16(5).u16(os2_.fsType);
    for (int16_t v : {650, 700, 0, 140, 650, 700, 0, 480})
        os2.i16(v); // subscript and superscript sizes and offsets
    os2.i16(os2_.strikeoutSize).i16(os2_.strikeoutPosition).i16(os2_.familyClass);
    for (uint8_t p : os2_.panose)
        os2.u8(p);
    os2.u32(1).u32(0).u32(0).u32(0).tag(os2_.vendor).u16(os2_.fsSelection);
    os2.u16(firstChar).u16(lastChar);
    os2.i16(os2_.typoAscender).i16(os2_.typoDescender).i16(os2_.typoLineGap);
    // The code page range is the Latin 1 bit when there is no symbol map, and the Symbol bit 31
    // when there is one.
    os2.u16(os2_.winAscent).u16(os2_.winDescent).u32(symbol_.empty() ? 1 : 0x80000000u).u32(0);
    os2.i16(500).i16(700).u16(0).u16(0x20).u16(1);
    t["OS/2"] = os2.data;

    BeWriter post;
    // Format 3 carries no glyph names. italicAngle is 16.16 fixed point, so -12 degrees becomes
    // -786432.
    post.u32(0x00030000).u32((uint32_t)(int32_t)std::lround(italic_ * 65536));
    post.i16(-100).i16(50).u32(fixed_ ? 1 : 0).u32(0).u32(0).u32(0).u32(0);
    t["post"] = post.data;

    if (vertical_) {
        BeWriter vhea, vmtx;
        int maxHeight = 0;
        for (const auto& g : glyphs_) {
            maxHeight = std::max<int>(maxHeight, g.advanceHeight);
            vmtx.u16(g.advanceHeight).i16(g.tsb);
        }
        // Every glyph gets a long vmtx entry, matching numOfLongVerMetrics = n at the end of vhea.
        vhea.u32(0x00011000).i16(500).i16(-500).i16(0).u16(maxHeight).i16(0).i16(0).i16(0);
        vhea.i16(0).i16(1).i16(0).i16(0).i16(0).i16(0).i16(0).i16(0).u16((uint16_t)n);
        t["vhea"] = vhea.data;
        t["vmtx"] = vmtx.data;
    }
    // Raw tables are applied first and drops after, so drop() removes a tag even if table() set
    // it.
    for (const auto& [tag, data] : raw_)
        t[tag] = data;
    for (const auto& tag : dropped_)
        t.erase(tag);
    return t;
}

std::vector<uint8_t> TtFont::bytes(const TtBroken& broken) const {
    auto t = tables();
    BeWriter dir, tail;
    // The directory size is passed as dataAt, so the first table starts right after the directory.
    writeFont(t, broken, dir, directorySize(t, broken), tail);
    std::vector<uint8_t> file = dir.data;
    file.insert(file.end(), tail.data.begin(), tail.data.end());
    // checkSumAdjustment makes the whole file sum to 0xB1B0AFBA.
    auto head = t.find("head");
    if (head != t.end() && head->second.size() >= 12 && broken.offsetPastEnd.empty()) {
        // Finds head's place again the way writeFont laid it out: the directory size, then the
        // tables before "head" in map order, each rounded up to 4 bytes. The adjustment goes into
        // bytes 8 to 11 of head.
        size_t at = directorySize(t, broken);
        for (const auto& [tag, data] : t) {
            if (tag == "head") break;
            at += (data.size() + 3) & ~size_t(3);
        }
        uint32_t adj = 0xB1B0AFBAu - ttChecksum(file.data(), file.size());
        for (int k = 0; k < 4; ++k)
            file[at + 8 + k] = (uint8_t)(adj >> (24 - 8 * k));
    }
    return file;
}

// Each member's tables() is used, so raw and dropped tables apply, but no member is broken and no
// checkSumAdjustment is written.
std::vector<uint8_t> ttCollection(const std::vector<TtFont>& members) {
    std::vector<std::map<std::string, std::vector<uint8_t>>> all;
    size_t dirs = 0;
    for (const auto& m : members) {
        all.push_back(m.tables());
        dirs += directorySize(all.back(), {});
    }
    // For example, two fonts of 10 tables each give a 20-byte header and directories of 172 bytes
    // at 20 and 192. The tables of both fonts then start at 364.
    size_t header = 12 + 4 * members.size();
    BeWriter head, dirW, tail;
    head.tag("ttcf").u32(0x00010000).u32((uint32_t)members.size());
    size_t dirAt = header;
    for (const auto& t : all) {
        head.u32((uint32_t)dirAt);
        dirAt += directorySize(t, {});
    }
    for (const auto& t : all)
        writeFont(t, {}, dirW, header + dirs, tail);
    std::vector<uint8_t> file = head.data;
    file.insert(file.end(), dirW.data.begin(), dirW.data.end());
    file.insert(file.end(), tail.data.begin(), tail.data.end());
    return file;
}

} // namespace qt
