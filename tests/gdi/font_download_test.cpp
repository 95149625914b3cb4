// Font download: the cache of downloaded fonts (fixed and own tables,
// overflow, removal order, a failed RemoveFont), TrueType characters of
// each class with composites, malformed builder fonts that fail their run,
// and bitmap characters with simulated bold.
#include "xl_pdev_record.h"

#include "tt_builder.h"

#include "gdi/xlfont_cache.h"
#include "gdi/xlfont_char.h"
#include "gdi/xlfont_header.h"

#include "standin/win32k.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace xlt;
using Bytes = std::vector<uint8_t>;

// The font header and character records store numbers big-endian.
uint16_t be16(const uint8_t* p) {
    return (uint16_t)(p[0] << 8 | p[1]);
}

// The state starts zeroed and the copy stops one byte short, so the name always ends in NUL; the
// char size is set to 100.
FontGS textState(const char* name, WORD symbolSet = XL_SYMSET_TRUETYPE) {
    FontGS gs{};
    std::strncpy(gs.fontName, name, sizeof gs.fontName - 1);
    gs.symbolSet = symbolSet;
    FLOATOBJ_SetLong(&gs.charSize, 100);
    return gs;
}

// A parse error fails the test, but the ops parsed so far are still returned.
std::vector<xld::Op> opsOf(Record& r) {
    xld::Dump d = xld::parse(r.bytes(), xld::Mode::Fragment);
    EXPECT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
    return d.ops;
}

// ReadChar records by char code, in stream order.
std::vector<std::pair<double, Bytes>> chars(const std::vector<xld::Op>& ops) {
    std::vector<std::pair<double, Bytes>> v;
    for (const xld::Op& op : ops)
        if (op.tag == XLO_ReadChar) v.push_back({attr(op, XLA_CharCode).at(0), op.data});
    return v;
}

size_t count(const std::vector<xld::Op>& ops, BYTE tag) {
    size_t n = 0;
    for (const xld::Op& op : ops)
        n += op.tag == tag;
    return n;
}

// A font of `n` glyphs, each an empty one but the first four of the builder.
qt::TtFont manyGlyphs(size_t n) {
    // Only glyph 1 gets an outline, a 400 x 700 box with advance 500; every other glyph is a
    // default TtGlyph.
    qt::TtFont f;
    std::vector<qt::TtGlyph> g(n);
    g[1].contours = {qt::ttBox(0, 0, 400, 700)};
    g[1].advance = 500;
    g[1].lsb = 0;
    f.glyphs(g);
    return f;
}

struct Font {
    Bytes file;
    TTTableInfo info{};
    Font(const qt::TtFont& f, bool vertical = false, PXLPDEV pdev = nullptr) : file(f.bytes()) {
        const std::u16string face = vertical ? u"@Qova Test" : u"Qova Test";
        EXPECT_EQ(xltext_ReadTableInfo(pdev, file.data(), (ULONG)file.size(), face.c_str(),
                                       (ULONG)face.size(), &info),
                  0);
    }
};

struct Download : ::testing::Test {
    Record r;
    // Captured when the fixture is built; TearDown frees the cache and expects the pool back at
    // this count, so every test must release whatever it allocates beyond the cache.
    long pool = Standin_PoolLiveBlocks();
    FONTOBJ font{};
    void TearDown() override {
        xlfont_FreeCache(r);
        EXPECT_EQ(Standin_PoolLiveBlocks(), pool);
    }
    // One outline run of the glyph ids: header, then glyphs; the codes it got.
    int run(const FontGS& gs, TTTableInfo& info, std::vector<WORD>& ids) {
        std::vector<GLYPHPOS> gp(ids.size());
        for (size_t i = 0; i < ids.size(); ++i)
            gp[i].hg = ids[i];
        if (xltext_SendFontHeader(r, &font, nullptr, (ULONG)ids.size(), XL_FONTKIND_TRUETYPE, &gs,
                                  &info))
            return -1;
        return xltext_SendChar(r, &font, nullptr, (ULONG)ids.size(), gp.data(),
                               XL_FONTKIND_TRUETYPE, &gs, &info, ids.data(), nullptr);
    }
};

// Half-open: range(0, 3) is 0, 1, 2.
std::vector<WORD> range(WORD from, WORD to) {
    std::vector<WORD> v;
    for (WORD i = from; i < to; ++i)
        v.push_back(i);
    return v;
}

// ---- The cache ---------------------------------------------------------------------

TEST_F(Download, SecondRunOfTheSameGlyphsDownloadsNothing) {
    Font f(qt::TtFont{});
    const FontGS gs = textState("Qova Test:OL");
    std::vector<WORD> ids{3, 1, 3, 2};
    ASSERT_EQ(run(gs, f.info, ids), 0);
    // Codes follow first arrival: 3 gets 0, 1 gets 1, the second 3 reuses 0, and 2 gets 2.
    EXPECT_EQ(ids, (std::vector<WORD>{0, 1, 0, 2}));
    std::vector<WORD> again{2, 3, 1};
    ASSERT_EQ(run(gs, f.info, again), 0);
    // No glyph is new, so the second run adds no header and no ReadChar; the op list below holds
    // one header and three characters.
    EXPECT_EQ(again, (std::vector<WORD>{2, 0, 1}));
    const auto ops = opsOf(r);
    EXPECT_EQ(opNames(ops), (std::vector<std::string>{"BeginFontHeader", "ReadFontHeader",
                                                      "EndFontHeader", "BeginChar", "ReadChar",
                                                      "ReadChar", "ReadChar", "EndChar"}));
    EXPECT_EQ(r->dlFontCount, 1);
    // The header declares the fixed table.
    const Bytes& header = ops[1].data;
    // Bytes 6-7 of the header give the table size.
    EXPECT_EQ(be16(&header[6]), 1024);
}

TEST_F(Download, FixedTableThatCannotTakeTheRunIsSentAgainFromCodeZero) {
    Font f(manyGlyphs(1100));
    const FontGS gs = textState("Many:OL");
    std::vector<WORD> first = range(0, 1000);
    ASSERT_EQ(run(gs, f.info, first), 0);
    EXPECT_EQ(first.back(), 999);
    // 1000 + 23 still fits the 1023 a fixed font takes; 1000 + 30 does not.
    EXPECT_FALSE(xlfont_CheckOverflow(r, gs.fontName, 23));
    EXPECT_TRUE(xlfont_CheckOverflow(r, gs.fontName, 30));
    // Collects the output written so far; its length marks where the second run's records begin.
    r.bytes();
    const size_t before = r.sink.out.size();
    // Cleared, so the check below shows that resending the font set it.
    r->xl.cgs.charInvalid = 0;
    std::vector<WORD> next = range(1000, 1030);
    ASSERT_EQ(run(gs, f.info, next), 0);
    // After the resend, codes start again at 0.
    EXPECT_EQ(next, range(0, 30));
    EXPECT_NE(r->xl.cgs.charInvalid, 0u);
    const Bytes all = r.bytes();
    xld::Dump d = xld::parse(Bytes(all.begin() + (long)before, all.end()), xld::Mode::Fragment);
    ASSERT_TRUE(d.ok());
    ASSERT_FALSE(d.ops.empty());
    // The old font is removed first, then one header and the 30 characters follow.
    EXPECT_EQ(opNames(d.ops)[0], "RemoveFont");
    EXPECT_EQ(count(d.ops, XLO_BeginFontHeader), 1u);
    EXPECT_EQ(count(d.ops, XLO_ReadChar), 30u);
}

TEST_F(Download, RunLongerThanTheFixedTableGetsATableOfNumGlyphs) {
    Font f(manyGlyphs(1100));
    const FontGS gs = textState("Many:OL");
    // 1100 glyphs exceed the fixed table, so the font gets its own table sized to the run.
    std::vector<WORD> ids = range(0, 1100);
    ASSERT_EQ(run(gs, f.info, ids), 0);
    EXPECT_EQ(ids, range(0, 1100));
    const auto ops = opsOf(r);
    ASSERT_EQ(ops[1].tag, XLO_ReadFontHeader);
    EXPECT_EQ(be16(&ops[1].data[6]), 1100);
    const XLFONTNODE* node = xlfont_FindFont(r, gs.fontName);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->ownTableFlag, 1u);
    EXPECT_EQ(node->capacity, 1100u);
}

// Bitmap glyphs of 1x1 pixel, told apart by their whole handle.
struct Bits {
    // A 1 x 1 bitmap with its one pixel set; every glyph in the runs below shares this definition.
    GLYPHBITS gb{{0, -1}, {1, 1}, {0x80}};
    GLYPHDEF def{};
    Bits() { def.pgb = &gb; }
};

TEST_F(Download, BitmapOwnTableThatFillsUpIsSentAgainAndHandlesKeepTheirHighBits) {
    Bits b;
    const FontGS gs = textState("Face:BM", XL_SYMSET_BITMAP);
    auto bitmapRun = [&](std::vector<HGLYPH> hg, std::vector<WORD>& codes) {
        std::vector<GLYPHPOS> gp(hg.size());
        for (size_t i = 0; i < hg.size(); ++i)
            gp[i] = {hg[i], &b.def, {0, 0}};
        // Codes are zeroed first, so a code the call does not write reads as 0.
        codes.assign(hg.size(), 0);
        if (xltext_SendFontHeader(r, &font, nullptr, (ULONG)hg.size(), XL_FONTKIND_BITMAP, &gs,
                                  nullptr))
            return -1;
        return xltext_SendChar(r, &font, nullptr, (ULONG)hg.size(), gp.data(), XL_FONTKIND_BITMAP,
                               &gs, nullptr, codes.data(), nullptr);
    };
    std::vector<HGLYPH> many;
    for (ULONG i = 0; i < 1024; ++i)
        many.push_back(0x10000u * (i % 2 + 1) + i / 2);
    std::vector<WORD> codes;
    ASSERT_EQ(bitmapRun(many, codes), 0);
    EXPECT_EQ(codes[0], 0);
    EXPECT_EQ(codes[1], 1); // 0x20000 and 0x10000 share their low half
    EXPECT_EQ(codes[1023], 1023);
    EXPECT_EQ(xlfont_FindFont(r, gs.fontName)->capacity, 1024u);
    // The same glyphs again fit; one more does not: the font is sent again.
    ASSERT_EQ(bitmapRun({0x10000, 0x20001}, codes), 0);
    // 0x20001 is handle 3 from the first run, so it keeps code 3.
    EXPECT_EQ(codes, (std::vector<WORD>{0, 3}));
    ASSERT_EQ(bitmapRun({0x30000, 0x10000}, codes), 0);
    // 0x30000 is new and the table is full, so the font is removed and sent again: 0x30000 gets
    // code 0 and 0x10000, now new again, gets 1.
    EXPECT_EQ(codes, (std::vector<WORD>{0, 1}));
    const auto ops = opsOf(r);
    EXPECT_EQ(count(ops, XLO_RemoveFont), 1u);
    EXPECT_EQ(count(ops, XLO_BeginFontHeader), 2u);
    // 1024 characters from the first run and 2 after the resend; the middle run sent none.
    EXPECT_EQ(count(ops, XLO_ReadChar), 1026u);
    // The resent font holds two glyphs, so it takes the fixed table.
    EXPECT_EQ(xlfont_FindFont(r, gs.fontName)->ownTableFlag, 0u);
}

TEST_F(Download, CacheForgetsOldestFirstAndAnswersForUnknownNames) {
    BOOL downloaded = TRUE;
    WORD code = 7;
    BOOL sent = TRUE;
    // Before any font is added, a glyph lookup by name fails.
    EXPECT_EQ(xlfont_CheckAndAddGlyphID(r, 5, &code, "A", &sent), -1);
    for (const char* name : {"A", "B", "C"}) {
        ASSERT_EQ(xlfont_CheckAndAddFont(r, XL_FONTKIND_TRUETYPE, FALSE, 1024, name, &downloaded),
                  0);
        EXPECT_FALSE(downloaded);
    }
    ASSERT_EQ(xlfont_CheckAndAddFont(r, XL_FONTKIND_TRUETYPE, FALSE, 1024, "A", &downloaded), 0);
    // Adding a name that is already present reports it as downloaded and does not change the
    // count.
    EXPECT_TRUE(downloaded);
    EXPECT_EQ(r->dlFontCount, 3);
    EXPECT_EQ(xlfont_CheckAndAddGlyphID(r, 5, &code, "D", &sent), -1);
    EXPECT_EQ(xlfont_DeleteFont(r, "D"), -1);
    // A handle wider than 16 bits is accepted; the first lookup assigns code 0 and reports it as
    // not yet sent.
    ASSERT_EQ(xlfont_CheckAndAddGlyphID(r, 0x12345, &code, "C", &sent), 0);
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(sent);
    ASSERT_EQ(xlfont_CheckAndAddGlyphID(r, 0x12345, &code, "C", &sent), 0);
    EXPECT_TRUE(sent);
    r->xl.cgs.charInvalid = 0;
    // Looking up A again made it the newest, so B is now the oldest.
    ASSERT_EQ(xlfont_DeleteLastFont(r), 0); // B, the oldest
    // Removing one font leaves charInvalid alone; clearing the whole cache sets it.
    EXPECT_EQ(r->xl.cgs.charInvalid, 0u);
    ASSERT_EQ(xlfont_DeleteCache(r), 0);
    EXPECT_NE(r->xl.cgs.charInvalid, 0u);
    EXPECT_EQ(r->dlFontCount, 0);
    EXPECT_EQ(r->dlFontList, nullptr);
    std::vector<std::string> removed;
    for (const xld::Op& op : opsOf(r))
        if (op.tag == XLO_RemoveFont) removed.push_back(op.find(XLA_FontName)->value.text());
    // The removal order B, C, A confirms that re-adding A moved it to the newest place.
    EXPECT_EQ(removed, (std::vector<std::string>{"B", "C", "A"}));
}

// Codes stay the order glyphs came in, however many the font holds; a code
// given back (a glyph the printer never got) goes to the next new glyph.
TEST_F(Download, GlyphCodesInArrivalOrderAndAGivenBackCodeIsReused) {
    BOOL downloaded = FALSE;
    ASSERT_EQ(xlfont_CheckAndAddFont(r, XL_FONTKIND_BITMAP, TRUE, 3000, "F", &downloaded), 0);
    auto codeOf = [&](ULONG glyph, BOOL& sent) {
        WORD code = 0xFFFF;
        EXPECT_EQ(xlfont_CheckAndAddGlyphID(r, glyph, &code, "F", &sent), 0) << glyph;
        return code;
    };
    BOOL sent = TRUE;
    for (ULONG i = 0; i < 2500; ++i) {
        // Handles 977 apart get codes in the order they arrive, up to 2499.
        ASSERT_EQ(codeOf(0x10000 + i * 977, sent), i);
        EXPECT_FALSE(sent);
    }
    for (ULONG i = 2500; i-- > 0;) {
        // Asking again in reverse order returns the same codes, each reported as already sent.
        ASSERT_EQ(codeOf(0x10000 + i * 977, sent), i);
        EXPECT_TRUE(sent);
    }
    XLFONTNODE* node = xlfont_FindFont(r, "F");
    ASSERT_NE(node, nullptr);
    // Lowering the count stands for a glyph the printer never got, which gives back code 2499.
    --node->count; // the last glyph failed
    EXPECT_EQ(codeOf(7, sent), 2499);
    EXPECT_FALSE(sent);
    // The glyph that had 2499 lost it to glyph 7, so it counts as new and gets 2500.
    EXPECT_EQ(codeOf(0x10000 + 2499 * 977, sent), 2500);
    EXPECT_FALSE(sent);
    EXPECT_EQ(codeOf(7, sent), 2499);
    EXPECT_TRUE(sent);
}

TEST_F(Download, FailedRemoveFontFailsTheCacheAndFreesItsFont) {
    BOOL downloaded = FALSE;
    for (const char* name : {"A", "B"})
        ASSERT_EQ(xlfont_CheckAndAddFont(r, XL_FONTKIND_BITMAP, TRUE, 2000, name, &downloaded), 0);
    // With output failed, the RemoveFont record cannot be written.
    r->xl.flStatus |= XLPDEV_OUTPUT_FAILED;
    EXPECT_EQ(xlfont_DeleteLastFont(r), -1);
    // The oldest font, A, is freed although its removal failed.
    EXPECT_EQ(r->dlFontCount, 1);
    EXPECT_EQ(xlfont_DeleteCache(r), -1);
    // B stays listed after the failed clear; TearDown's xlfont_FreeCache frees it, so the pool
    // check still passes.
    EXPECT_NE(xlfont_FindFont(r, "B"), nullptr);
}

// ---- TrueType characters -----------------------------------------------------------

// The builder's glyphs: .notdef, space, 'A', 'B', and the composite of A and B.
TEST_F(Download, CharacterRecordsOfEachClass) {
    qt::TtFont tf;
    const auto tables = tf.verticalMetrics(true).tables();
    const Bytes& loca = tables.at("loca");
    const Bytes& glyf = tables.at("glyf");
    auto glyphBytes = [&](int g) {
        // Short offsets count words.
        const size_t from = 2u * be16(&loca[2 * g]), to = 2u * be16(&loca[2 * g + 2]);
        return Bytes(glyf.begin() + (long)from, glyf.begin() + (long)to);
    };
    struct Case {
        bool spacing, vertical;
        Bytes head; // format, class, then what comes before the glyph id
    };
    Font hf(tf), vf(tf, true);
    const FontGS gs = textState("Qova Test:OL");
    WORD aw = 0, ah = 0;
    SHORT lsb = 0, tsb = 0;
    ASSERT_EQ(xltext_GetAWandLSB(r, 2, &aw, &lsb, &hf.info), 0);
    ASSERT_EQ(xltext_GetAHandTSB(r, 2, &ah, &tsb, &vf.info), 0);
    const Bytes g2 = glyphBytes(2);
    ASSERT_FALSE(g2.empty());
    // Class 0 when the debug bit puts spacing in the header (no metrics), class 1 with lsb and
    // advance, class 2 adding the top bearing for a vertical face.
    for (const Case& c :
         {Case{true, false, {1, 0}},
          Case{false,
               false,
               {1, 1, (uint8_t)(lsb >> 8), (uint8_t)lsb, (uint8_t)(aw >> 8), (uint8_t)aw}},
          Case{false,
               true,
               {1, 2, (uint8_t)(lsb >> 8), (uint8_t)lsb, (uint8_t)(aw >> 8), (uint8_t)aw,
                (uint8_t)(tsb >> 8), (uint8_t)tsb}}}) {
        SCOPED_TRACE(c.head[1]);
        Record rec;
        if (c.spacing)
            rec->devmode.DebugField |= 1u << (DEBUG_FONT_HEADER_SPACING - DEBUG_EXT_DEVICE_CAPS);
        ASSERT_EQ(xltext_SendChar_TT(rec, 2, 9, &gs, c.vertical ? &vf.info : &hf.info), 0);
        const auto ch = chars(opsOf(rec));
        ASSERT_EQ(ch.size(), 1u);
        EXPECT_EQ(ch[0].first, 9);
        Bytes expect = c.head;
        // The expected record is format and class, a length word, the class data, the big-endian
        // glyph id 2, then the glyph bytes.
        expect.insert(expect.begin() + 2, {0, 0});
        expect.insert(expect.end(), {0, 2});
        expect.insert(expect.end(), g2.begin(), g2.end());
        // The length word holds the record size less 2; for class 0 with G glyph bytes that is 4 +
        // G.
        expect[2] = (uint8_t)((expect.size() - 2) >> 8);
        expect[3] = (uint8_t)(expect.size() - 2);
        EXPECT_EQ(ch[0].second, expect);
    }
    // The composite: itself under its code, then A and B under 0xFFFF.
    Record rec;
    // Glyph 4 under code 3 yields its own record plus one record for each component.
    ASSERT_EQ(xltext_SendChar_TT(rec, 4, 3, &gs, &hf.info), 0);
    const auto ch = chars(opsOf(rec));
    ASSERT_EQ(ch.size(), 3u);
    EXPECT_EQ(ch[0].first, 3);
    EXPECT_EQ(ch[1].first, 0xFFFF);
    EXPECT_EQ(ch[2].first, 0xFFFF);
    // In a class 1 record, bytes 8-9 follow format, class, length, lsb and advance, so they hold
    // the component's glyph id.
    EXPECT_EQ(be16(&ch[1].second[8]), 2);
    EXPECT_EQ(be16(&ch[2].second[8]), 3);
}

TEST_F(Download, LongLocaAndEmptyGlyphs) {
    Font f(qt::TtFont{}.longLoca(true));
    const FontGS gs = textState("Qova Test:OL");
    ULONG length = 1;
    const BYTE* data = nullptr;
    BOOL composite = TRUE;
    ASSERT_EQ(xltext_GetGlyph(r, 1, &length, &data, &composite, &f.info), 0); // space
    // The space has no outline, so its length is 0 and it is not a composite.
    EXPECT_EQ(length, 0u);
    EXPECT_FALSE(composite);
    ASSERT_EQ(xltext_GetGlyph(r, 4, &length, &data, &composite, &f.info), 0);
    EXPECT_TRUE(composite);
    ASSERT_EQ(xltext_SendChar_TT(r, 1, 0, &gs, &f.info), 0);
    const auto ch = chars(opsOf(r));
    ASSERT_EQ(ch.size(), 1u);
    // 2 bytes format and class, 2 length, 2 lsb, 2 advance and 2 glyph id make 10.
    EXPECT_EQ(ch[0].second.size(), 10u); // class 1 header and glyph id, no data
}

// A composite whose component list is given as raw glyph bytes.
Bytes composite(const std::vector<std::pair<uint16_t, uint16_t>>& parts) {
    qt::BeWriter w;
    // -1 contours marks a composite, followed by a 0,0-100,100 box.
    w.i16(-1).i16(0).i16(0).i16(100).i16(100);
    for (const auto& [flags, glyph] : parts)
        w.u16(flags).u16(glyph).u16(0);
    return w.data;
}

// Glyph data as given, in a font with long 'loca' offsets to them; the
// metrics of `tg` (all 0 when not given).
qt::TtFont withGlyphData(const std::vector<Bytes>& glyphs, std::vector<qt::TtGlyph> tg = {}) {
    // Each loca entry is the offset of its glyph in glyf, and the last entry is the end; metrics
    // not given are left at their zero defaults.
    qt::TtFont f;
    qt::BeWriter glyf, loca;
    for (const Bytes& g : glyphs) {
        loca.u32((uint32_t)glyf.data.size());
        glyf.bytes(g);
    }
    loca.u32((uint32_t)glyf.data.size());
    tg.resize(glyphs.size());
    f.glyphs(tg).longLoca(true);
    f.table("glyf", glyf.data).table("loca", loca.data);
    return f;
}

TEST_F(Download, MalformedFontsFailTheGlyph) {
    const FontGS gs = textState("Bad:OL");
    const Bytes box = qt::TtFont{}.tables().at("glyf"); // any simple bytes
    const Bytes simple(box.begin(), box.begin() + 12);
    struct Case {
        const char* what;
        qt::TtFont font;
        WORD glyph;
    };
    qt::TtFont shortHmtx = qt::TtFont{};
    // Two bytes of hmtx leave glyph 3 no metrics to read.
    shortHmtx.table("hmtx", {0, 1});
    qt::TtFont backwards = qt::TtFont{}.longLoca(true);
    {
        qt::BeWriter loca;
        // Glyph 1 runs from 40 back to 20.
        loca.u32(0).u32(40).u32(20).u32(40).u32(40).u32(40);
        backwards.table("loca", loca.data);
    }
    Bytes cutList = composite({{0x20, 1}});
    // The first component's 0x0020 flag promises another one, but only 3 bytes follow.
    cutList.resize(cutList.size() + 3, 0); // a second component cut short
    // Glyph g a composite of g + 1, the last one simple: n levels.
    auto chain = [&](uint16_t n) {
        std::vector<Bytes> v;
        for (uint16_t g = 0; g < n; ++g)
            v.push_back(g + 1 < n ? composite({{0, (uint16_t)(g + 1)}}) : simple);
        return v;
    };
    const Case cases[] = {
        {"glyph id past numGlyphs", qt::TtFont{}, 5},
        {"loca going backwards", backwards, 1},
        {"glyph past glyf", withGlyphData({simple, simple}).table("glyf", simple), 1},
        {"hmtx too short", shortHmtx, 3},
        {"component list past the glyph", withGlyphData({simple, cutList}), 1},
        {"composite of itself", withGlyphData({simple, composite({{0, 1}})}), 1},
        {"cycle of two", withGlyphData({composite({{0, 1}}), composite({{0, 0}})}), 0},
        {"nested too deep", withGlyphData(chain(18)), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Font f(c.font);
        Record rec;
        EXPECT_EQ(xltext_SendChar_TT(rec, c.glyph, 0, &gs, &f.info), -1);
    }
    // Sixteen levels of composites are fine.
    Font ok(withGlyphData(chain(17)));
    Record rec;
    EXPECT_EQ(xltext_SendChar_TT(rec, 0, 0, &gs, &ok.info), 0);
    // Every nested component gets its own record: 16 composites and the simple glyph.
    EXPECT_EQ(chars(opsOf(rec)).size(), 17u);
}

// A composite that takes the metrics of a component (USE_MY_METRICS) whose
// bearing is not the composite's would be placed by the printer at the
// component's bearing: the flag is cleared in the composite's record, where
// the bearings agree it stays, and the components' records are the font's.
TEST_F(Download, UseMyMetricsIsClearedWhereTheComponentsBearingDiffers) {
    const FontGS gs = textState("Composite:OL");
    const Bytes box = qt::TtFont{}.tables().at("glyf");
    const Bytes simple(box.begin(), box.begin() + 12);
    constexpr uint16_t kUseMine = 0x0200, kMore = 0x0020;
    // The first component, glyph 0, carries USE_MY_METRICS and MORE_COMPONENTS; the second, glyph
    // 1, has neither.
    const Bytes parts = composite({{kUseMine | kMore, 0}, {0, 1}});
    Bytes cleared = parts;
    // Byte 10 is the high byte of the first component's flags, right after the 10-byte composite
    // header.
    cleared[10] &= (uint8_t) ~(kUseMine >> 8);
    struct Case {
        const char* what;
        int16_t lsb, tsb; // the composite's; its first component has 300 and 50
        bool vertical, spacing;
        const Bytes& sent;
    };
    const Case cases[] = {
        {"bearings agree", 300, 50, false, false, parts},
        {"left bearings differ", 20, 50, false, false, cleared},
        {"metrics in the header", 20, 50, false, true, cleared},
        {"top bearings differ", 300, 90, true, false, cleared},
        {"top bearing of a horizontal record", 300, 90, false, false, parts},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<qt::TtGlyph> tg(3);
        // Glyph 0 (lsb 300, tsb 50) gives the metrics; glyph 2 is the composite with the case's
        // bearings.
        tg[0].advance = tg[2].advance = 1000;
        tg[0].lsb = 300;
        tg[0].advanceHeight = tg[2].advanceHeight = 1000;
        tg[0].tsb = 50;
        tg[1].advance = 400;
        tg[1].lsb = 10;
        tg[2].lsb = c.lsb;
        tg[2].tsb = c.tsb;
        Font f(withGlyphData({simple, simple, parts}, tg).verticalMetrics(c.vertical), c.vertical);
        Record rec;
        if (c.spacing)
            rec->devmode.DebugField |= 1u << (DEBUG_FONT_HEADER_SPACING - DEBUG_EXT_DEVICE_CAPS);
        ASSERT_EQ(xltext_SendChar_TT(rec, 2, 5, &gs, &f.info), 0);
        const auto ch = chars(opsOf(rec));
        ASSERT_EQ(ch.size(), 3u);
        const Bytes& own = ch[0].second;
        ASSERT_GE(own.size(), c.sent.size());
        // The composite's record ends with its glyph data, which must match the expected flags.
        EXPECT_EQ(Bytes(own.end() - (long)c.sent.size(), own.end()), c.sent);
        for (size_t i = 1; i < 3; ++i) {
            const Bytes& part = ch[i].second;
            ASSERT_GE(part.size(), simple.size());
            // Component records end with the font's own simple bytes, unchanged.
            EXPECT_EQ(Bytes(part.end() - (long)simple.size(), part.end()), simple);
        }
    }
}

TEST_F(Download, FailedGlyphFailsTheRunAndFreesItsCode) {
    // The only glyph is a composite of itself.
    Font f(withGlyphData({composite({{0, 0}})}));
    const FontGS gs = textState("Bad:OL");
    std::vector<WORD> ids{0};
    EXPECT_EQ(run(gs, f.info, ids), -1);
    // The code given to the failed glyph is returned, so the font counts no glyphs.
    EXPECT_EQ(xlfont_FindFont(r, gs.fontName)->count, 0);
}

// ---- Bitmap characters -------------------------------------------------------------

// A GLYPHBITS of the given rows in its own block.
struct Glyph {
    std::vector<uint8_t> block;
    Glyph(LONG w, LONG h, POINTL origin, const std::vector<std::string>& rows)
        : block(offsetof(GLYPHBITS, aj) + std::max<size_t>(h * ((w + 7) / 8), 4)) {
        GLYPHBITS* g = get();
        g->ptlOrigin = origin;
        g->sizlBitmap = {w, h};
        for (LONG y = 0; y < h; ++y)
            for (LONG x = 0; x < w; ++x)
                if (rows[y][x] == '#') g->aj[y * ((w + 7) / 8) + x / 8] |= (uint8_t)(0x80 >> x % 8);
    }
    GLYPHBITS* get() { return reinterpret_cast<GLYPHBITS*>(block.data()); }
};

bool pixel(const uint8_t* bits, LONG stride, LONG x, LONG y) {
    // Bit 7 of each byte is the leftmost pixel.
    return bits[y * stride + x / 8] & (0x80 >> x % 8);
}

TEST_F(Download, SimulatedBoldGrowsByTheCharSize) {
    Glyph g(3, 2, {0, -2}, {"#.#", ".#."});
    struct Case {
        float pixels; // at 600 dpi: p = pixels x 12
        XLBOLDGROWTH growth;
    };
    const Case cases[] = {
        {54.1f, {0, 0, 0, 0}},  {54.2f, {0, 1, 1, 0}},  {124.9f, {0, 1, 1, 0}},
        {125.0f, {1, 1, 1, 1}}, {174.9f, {1, 1, 1, 1}}, {175.0f, {1, 2, 2, 1}},
        {208.3f, {1, 2, 2, 1}}, {208.4f, {2, 2, 2, 2}}, {241.6f, {2, 2, 2, 2}},
        {241.7f, {2, 3, 3, 2}}, {291.7f, {3, 3, 3, 3}}, {341.7f, {3, 4, 4, 3}},
    };
    r->devmode.dm.dmPrintQuality = 600;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixels);
        FontGS gs = textState("B:BM");
        FLOATOBJ_SetFloat(&gs.charSize, c.pixels);
        SIZEL size{};
        // Starting every field at 9 shows the call writes all four.
        XLBOLDGROWTH growth{9, 9, 9, 9};
        BOOL embolden = TRUE;
        ASSERT_EQ(xltext_CalcSimBoldBitmap(r, g.get(), &gs, &size, &growth, &embolden), 0);
        EXPECT_EQ(
            std::vector<LONG>({growth.left, growth.top, growth.right, growth.bottom}),
            std::vector<LONG>({c.growth.left, c.growth.top, c.growth.right, c.growth.bottom}));
        // Emboldening is reported exactly when the top grows.
        EXPECT_EQ(embolden, c.growth.top != 0);
        EXPECT_EQ(size.cx, 3 + c.growth.left + c.growth.right);
        EXPECT_EQ(size.cy, 2 + c.growth.top + c.growth.bottom);
    }
}

TEST_F(Download, EmboldenedBitsAreTheGlyphOredAtEveryOffset) {
    Glyph g(10, 3, {0, 0}, {"#........#", ".##....##.", "....##...."});
    // Bits past the width in the last byte are not the glyph's.
    g.get()->aj[1] |= 0x3F;
    for (const XLBOLDGROWTH& gr :
         {XLBOLDGROWTH{0, 1, 1, 0}, XLBOLDGROWTH{1, 2, 2, 1}, XLBOLDGROWTH{3, 4, 4, 3}}) {
        SCOPED_TRACE(gr.left * 10 + gr.top);
        // S is the output row stride in bytes: 14 pixels give 2.
        const LONG W = 10 + gr.left + gr.right, H = 3 + gr.top + gr.bottom, S = (W + 7) / 8;
        std::vector<uint8_t> out(S * H);
        ASSERT_EQ(xltext_MakeSimBoldBitmap(r, g.get(), &gr, out.data()), 0);
        std::vector<std::pair<LONG, LONG>> offsets;
        // Offsets walk the border of the rectangle from (-left, -top) to (right, bottom), one side
        // at a time, and (0, 0) is added last; interior points are not included.
        for (LONG x = -gr.left; x < gr.right; ++x)
            offsets.push_back({x, -gr.top});
        for (LONG y = -gr.top; y < gr.bottom; ++y)
            offsets.push_back({-gr.left, y});
        for (LONG x = gr.right; x > -gr.left; --x)
            offsets.push_back({x, gr.bottom});
        for (LONG y = gr.bottom; y > -gr.top; --y)
            offsets.push_back({gr.right, y});
        offsets.push_back({0, 0});
        for (LONG y = 0; y < H; ++y)
            for (LONG x = 0; x < W; ++x) {
                bool set = false;
                for (const auto& [dx, dy] : offsets) {
                    // The output pixel maps back into the glyph by the growth margin and then by
                    // the offset.
                    const LONG gx = x - gr.left - dx, gy = y - gr.top - dy;
                    // Source rows are 2 bytes wide, and gx < 10 keeps the stray bits out of the
                    // expectation.
                    set |= gx >= 0 && gx < 10 && gy >= 0 && gy < 3 && pixel(g.get()->aj, 2, gx, gy);
                }
                EXPECT_EQ(pixel(out.data(), S, x, y), set) << x << "," << y;
            }
    }
}

TEST_F(Download, BitmapRecordsPlainAndBold) {
    r->devmode.dm.dmPrintQuality = 600;
    Glyph g(3, 2, {1, -5}, {"#.#", ".#."});
    GLYPHDEF def{};
    def.pgb = g.get();
    FontGS gs = textState("B:BM", XL_SYMSET_BITMAP);
    FLOATOBJ_SetLong(&gs.charSize, 87); // p = 1044: growth 0, 1, 1, 0
    font.flFontType = 0;
    ASSERT_EQ(xltext_SendChar_BM(r, &font, 7, &def, 0, 0, 4, &gs), 0);
    font.flFontType = FO_SIM_BOLD;
    ASSERT_EQ(xltext_SendChar_BM(r, &font, 7, &def, 0, 0, 5, &gs), 0);
    const auto ch = chars(opsOf(r));
    ASSERT_EQ(ch.size(), 2u);
    // Left 1, top 5 (the negated origin y), width 3, height 2, then one byte per row: #.# and .#.
    EXPECT_EQ(ch[0].second, (Bytes{0, 0, 0, 1, 0, 5, 0, 3, 0, 2, 0xA0, 0x40}));
    // One wider and higher, left unchanged, top one larger: rows of the
    // glyph at (0,0), (0,1) and (1,1).
    EXPECT_EQ(ch[1].second, (Bytes{0, 0, 0, 1, 0, 6, 0, 4, 0, 3, 0xA0, 0xF0, 0x60}));
    // A glyph too wide for the record fails.
    Glyph wide(70000, 1, {0, 0}, {std::string(70000, '.')});
    def.pgb = wide.get();
    EXPECT_EQ(xltext_SendChar_BM(r, &font, 8, &def, 0, 0, 6, &gs), -1);
}

} // namespace
