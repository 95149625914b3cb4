// Font headers of downloaded fonts as they reach the stream: the bitmap
// header byte for byte, the TrueType header of each table list read back
// the way a printer reads its "GT" segment, headers too large for one
// ReadFontHeader, and sizes a hostile file could overflow.
#include "xl_pdev_record.h"

#include "interpreter.h"
#include "tt_builder.h"

#include "gdi/xlfont_header.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace xlt;
using Bytes = std::vector<uint8_t>;

// TrueType fields and the font header's segment fields are big-endian, so these readers build the
// value from the highest byte first.
uint32_t be32(const uint8_t* p) {
    return (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3];
}
uint16_t be16(const uint8_t* p) {
    return (uint16_t)(p[0] << 8 | p[1]);
}

// `gs{}` zeroes the name, and copying at most size-1 bytes keeps the last byte zero, so a long
// name is cut short but still terminated.
FontGS textState(const char* name, WORD symbolSet) {
    FontGS gs{};
    std::strncpy(gs.fontName, name, sizeof gs.fontName - 1);
    gs.symbolSet = symbolSet;
    return gs;
}

// The operators a header call wrote, and its ReadFontHeader pieces joined.
struct Written {
    std::vector<xld::Op> ops;
    // The data of every ReadFontHeader, joined in stream order.
    Bytes header;
    // The data size of each ReadFontHeader, so tests can check how the header was split.
    std::vector<size_t> pieces;
};
// `r.bytes()` flushes the encoder first, so the parse sees everything the call wrote.
Written written(Record& r) {
    Written w;
    xld::Dump d = xld::parse(r.bytes(), xld::Mode::Fragment);
    EXPECT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
    w.ops = d.ops;
    for (const xld::Op& op : d.ops)
        if (op.tag == XLO_ReadFontHeader) {
            w.header.insert(w.header.end(), op.data.begin(), op.data.end());
            w.pieces.push_back(op.data.size());
        }
    return w;
}

TEST(FontHeader, BitmapHeaderBytes) {
    Record r;
    r->devmode.dm.dmPrintQuality = 600;
    r->devmode.dm.dmYResolution = 300;
    const FontGS gs = textState("Face:BM", XL_SYMSET_BITMAP);
    ASSERT_EQ(xltext_SendFontHeader_BM(r, 1024, &gs), 0);
    Written w = written(r);
    ASSERT_EQ(opNames(w.ops),
              (std::vector<std::string>{"BeginFontHeader", "ReadFontHeader", "EndFontHeader"}));
    EXPECT_EQ(w.ops[0].find(XLA_FontName)->value.text(), "Face:BM");
    EXPECT_EQ(attr(w.ops[0], XLA_FontFormat), Values{0});
    EXPECT_EQ(attr(w.ops[1], XLA_FontHeaderLength), Values{24});
    // 1024 characters go at offset 6 as 0x04 0x00. A "BR" segment has a four-byte size of 4,
    // carrying 600 (0x0258) and 300 (0x012C) from the print quality and Y resolution. A 0xFFFF
    // segment of size zero closes the header.
    const Bytes expect = {0, 0, 0x01, 0x35, 254,  0,    0x04, 0x00, 'B', 'R', 0, 0,
                          0, 4, 0x02, 0x58, 0x01, 0x2C, 0xFF, 0xFF, 0,   0,   0, 0};
    EXPECT_EQ(w.header, expect);
}

// The "GT" segment of a header, read as a printer reads it.
struct Gt {
    uint32_t version = 0;
    uint16_t numTables = 0, searchRange = 0, entrySelector = 0, rangeShift = 0;
    struct Entry {
        std::string tag;
        uint32_t checksum, offset, length;
    };
    // Slots with an all-zero tag are read as an empty tag.
    std::vector<Entry> entries; // every slot, zero ones included
    Bytes data;                 // the segment's data from the offset table on
};
// Expected layout: 8 header bytes, then "GT" with a four-byte size, that many bytes, and a 6-byte
// closing segment. The minimum length allows for a 12-byte offset table. Entries are 16 bytes
// each, starting at byte 12 of the segment data.
Gt readGt(const Bytes& header) {
    Gt g;
    EXPECT_GE(header.size(), 8u + 6 + 12 + 6);
    EXPECT_EQ(header[0], 0);
    EXPECT_EQ(header[4], XL_FONTTECH_TRUETYPE);
    EXPECT_EQ(std::string(header.begin() + 8, header.begin() + 10), "GT");
    const uint32_t size = be32(&header[10]);
    EXPECT_EQ(header.size(), 8 + 6 + (size_t)size + 6);
    g.data.assign(header.begin() + 14, header.begin() + 14 + size);
    const Bytes end(header.end() - 6, header.end());
    EXPECT_EQ(end, (Bytes{0xFF, 0xFF, 0, 0, 0, 0}));
    const uint8_t* s = g.data.data();
    g.version = be32(s);
    g.numTables = be16(s + 4);
    g.searchRange = be16(s + 6);
    g.entrySelector = be16(s + 8);
    g.rangeShift = be16(s + 10);
    for (size_t i = 0; i < g.numTables; ++i) {
        const uint8_t* e = s + 12 + 16 * i;
        std::string tag = be32(e) ? std::string((const char*)e, 4) : "";
        g.entries.push_back({tag, be32(e + 4), be32(e + 8), be32(e + 12)});
    }
    return g;
}

// The tables of a font file as its directory at `at` lists them.
std::map<std::string, Bytes> fileTables(const Bytes& f, size_t at = 0) {
    // Entry offsets count from the start of the file, not from `at`. So a collection member's
    // tables are read where they lie in the whole file.
    std::map<std::string, Bytes> t;
    for (size_t i = 0, n = be16(&f[at + 4]); i < n; ++i) {
        const uint8_t* e = &f[at + 12 + 16 * i];
        t[std::string((const char*)e, 4)] = Bytes(&f[be32(e + 8)], &f[be32(e + 8)] + be32(e + 12));
    }
    return t;
}

// Every filled entry holds its table's bytes at its offset, padded with
// zeros to 4, with the checksum the builder computes; the tables follow each
// other from the end of the directory.
void expectTablesCopied(const Gt& g, const std::map<std::string, Bytes>& tables) {
    // The first table starts right after the directory: 12 + 16 × 6 = 108 for six slots.
    size_t next = 12 + 16 * (size_t)g.numTables;
    for (const Gt::Entry& e : g.entries) {
        // Empty slots and "gdir" must carry zero checksum, offset and length.
        if (e.tag.empty() || e.tag == "gdir") {
            EXPECT_EQ(e.checksum | e.offset | e.length, 0u) << e.tag;
            continue;
        }
        const Bytes& t = tables.at(e.tag);
        EXPECT_EQ(e.offset, next) << e.tag;
        EXPECT_EQ(e.length, t.size()) << e.tag;
        EXPECT_EQ(e.checksum, qt::ttChecksum(t.data(), t.size())) << e.tag;
        // The length is rounded up to four, so 54 occupies 56 bytes.
        ASSERT_LE(e.offset + ((e.length + 3) & ~3u), g.data.size());
        EXPECT_TRUE(std::equal(t.begin(), t.end(), g.data.begin() + e.offset)) << e.tag;
        for (size_t k = e.length; k % 4; ++k)
            EXPECT_EQ(g.data[e.offset + k], 0) << e.tag;
        next = e.offset + ((e.length + 3) & ~3u);
    }
    // The segment must end exactly after the last padded table.
    EXPECT_EQ(next, g.data.size());
}

// `file` keeps the bytes that were sent, so copies can be compared against them. `info` is what
// ReadTableInfo found in them.
struct TtHeader : ::testing::Test {
    Record r;
    TTTableInfo info{};
    Bytes file;

    Written send(const qt::TtFont& font, const std::u16string& face = u"Qova Test",
                 bool spacing = false, WORD chars = 1024) {
        // Stored before `sendFile`, which reads `file` rather than the font.
        file = font.bytes();
        return sendFile(face, spacing, chars);
    }
    Written sendFile(const std::u16string& face, bool spacing, WORD chars = 1024) {
        EXPECT_EQ(xltext_ReadTableInfo(r, file.data(), (ULONG)file.size(),
                                       (const WCHAR*)face.data(), (ULONG)face.size(), &info),
                  0);
        // With this debug bit set, the header lists "hhea" and "hmtx" as well, as the EachTagList
        // cases show.
        const DWORD bit = 1u << (DEBUG_FONT_HEADER_SPACING - DEBUG_EXT_DEVICE_CAPS);
        r->devmode.DebugField =
            spacing ? r->devmode.DebugField | bit : r->devmode.DebugField & ~bit;
        const FontGS gs = textState("Qova Test:OL", XL_SYMSET_TRUETYPE);
        EXPECT_EQ(xltext_SendFontHeader_TT(r, chars, &gs, &info), 0);
        return written(r);
    }
};

// A font without 'cvt ' and 'fpgm' and without spacing metrics: six tables
// listed, four filled, two zero slots at the end, data from 12 + 96.
TEST_F(TtHeader, FontWithoutCvtAndFpgm) {
    qt::TtFont font;
    font.table("prep", {0xB0, 0x01, 0x2C});
    Written w = send(font, u"Qova Test", false, 1024);
    ASSERT_EQ(opNames(w.ops),
              (std::vector<std::string>{"BeginFontHeader", "ReadFontHeader", "EndFontHeader"}));
    EXPECT_EQ(w.ops[0].find(XLA_FontName)->value.text(), "Qova Test:OL");
    EXPECT_EQ(Bytes(w.header.begin(), w.header.begin() + 8),
              (Bytes{0, 0, 0x02, 0x4E, 1, 0, 0x04, 0x00}));
    Gt g = readGt(w.header);
    EXPECT_EQ(g.version, 0x00010000u);
    // These follow the TrueType rule for six tables: the largest power of two not above 6 is 4, so
    // searchRange = 4 × 16 = 64, entrySelector = log2 4 = 2, and rangeShift = 6 × 16 - 64 = 32.
    EXPECT_EQ(g.numTables, 6);
    EXPECT_EQ(g.searchRange, 64);
    EXPECT_EQ(g.entrySelector, 2);
    EXPECT_EQ(g.rangeShift, 32);
    // "head" at 108, the end of the directory. Its 54 bytes pad to 56, putting "maxp" at 164. Its
    // 32 bytes put "prep" at 196. The 3 bytes of "prep" pad to 4, so the data ends at 200.
    const uint32_t head = 108, maxp = head + 56, prep = maxp + 32;
    const std::vector<std::pair<std::string, uint32_t>> expect = {
        {"gdir", 0}, {"head", head}, {"maxp", maxp}, {"prep", prep}, {"", 0}, {"", 0}};
    ASSERT_EQ(g.entries.size(), expect.size());
    for (size_t i = 0; i < expect.size(); ++i) {
        EXPECT_EQ(g.entries[i].tag, expect[i].first);
        EXPECT_EQ(g.entries[i].offset, expect[i].second);
    }
    EXPECT_EQ(g.entries[1].length, 54u);
    EXPECT_EQ(g.entries[2].length, 32u);
    EXPECT_EQ(g.entries[3].length, 3u);
    EXPECT_EQ(g.data.size(), prep + 4);
    expectTablesCopied(g, fileTables(file));
}

// A face name starting with '@' asks for vertical metrics. With the spacing bit also set, "vhea"
// and "vmtx" are added. The expected lists are in ascending tag order.
TEST_F(TtHeader, EachTagList) {
    struct Case {
        bool spacing, vertical;
        std::vector<std::string> tags;
    } cases[] = {
        {false, true, {"cvt ", "fpgm", "gdir", "head", "maxp", "prep"}},
        {true, false, {"cvt ", "fpgm", "gdir", "head", "hhea", "hmtx", "maxp", "prep"}},
        {true,
         true,
         {"cvt ", "fpgm", "gdir", "head", "hhea", "hmtx", "maxp", "prep", "vhea", "vmtx"}},
    };
    for (const Case& c : cases) {
        // The Record is shared across cases, so its output is cleared to read only this case's
        // header.
        r.sink.out.clear();
        qt::TtFont font;
        font.verticalMetrics(true)
            .table("cvt ", {0, 1, 0, 2, 0, 3})
            .table("fpgm", {0xB0, 0})
            .table("prep", {0xB0, 0x01, 0x2C, 0x4B, 0x01});
        Written w = send(font, c.vertical ? u"@Qova Test" : u"Qova Test", c.spacing);
        Gt g = readGt(w.header);
        ASSERT_EQ(g.numTables, c.tags.size());
        for (size_t i = 0; i < c.tags.size(); ++i)
            EXPECT_EQ(g.entries[i].tag, c.tags[i]);
        expectTablesCopied(g, fileTables(file));
    }
}

TEST_F(TtHeader, CollectionMemberCarriesTheCollectionsVersion) {
    qt::TtFont one, two;
    one.name(4, u"Qova One");
    // A different unitsPerEm makes the two members' "head" tables differ, so a copy of the wrong
    // member would show.
    two.name(4, u"Qova Two").unitsPerEm(2048);
    file = qt::ttCollection({one, two});
    Written w = sendFile(u"Qova Two", false);
    Gt g = readGt(w.header);
    // The version field carries the collection header's first four bytes instead of the member's
    // 0x00010000.
    EXPECT_EQ(g.version, 0x74746366u);
    // Byte 16 of the collection holds the second entry of its offset list, which is where the
    // second member's directory starts.
    expectTablesCopied(g, fileTables(file, be32(&file[16])));
}

// A header over 65535 bytes goes in pieces of at most 65535, which the
// dumper joins into one font.
TEST_F(TtHeader, LargeHeaderInPieces) {
    // 140000 bytes is more than 2 × 65535 = 131070, so three pieces are needed. The i × 7 pattern
    // shows any piece out of order.
    Bytes prep(140000);
    for (size_t i = 0; i < prep.size(); ++i)
        prep[i] = (uint8_t)(i * 7);
    qt::TtFont font;
    font.table("prep", prep);
    Written w = send(font);
    ASSERT_EQ(w.pieces.size(), 3u);
    EXPECT_EQ(w.pieces[0], 65535u);
    EXPECT_EQ(w.pieces[1], 65535u);
    EXPECT_EQ(w.pieces[0] + w.pieces[1] + w.pieces[2], w.header.size());
    EXPECT_EQ(w.ops.back().tag, XLO_EndFontHeader);
    expectTablesCopied(readGt(w.header), fileTables(file));

    // `sink.out` already holds the flushed stream from `written`, and the dumper must join the
    // pieces into one font.
    xld::Dump d = xld::parse(r.sink.out, xld::Mode::Fragment);
    ASSERT_EQ(d.fonts.size(), 1u);
    EXPECT_EQ(d.fonts[0].name, "Qova Test:OL");
    EXPECT_EQ(d.fonts[0].headerBytes, w.header.size());
    EXPECT_EQ(d.fonts[0].segments, (std::vector<std::string>{"GT", "NULL"}));
}

// Tables that overlap in a hostile file can add up to more than the
// segment's 32-bit size: the run fails before anything is written.
TEST_F(TtHeader, SegmentLargerThanItsSizeFieldFails) {
    static const BYTE bytes[64] = {};
    const char* tags[] = {"cvt ", "fpgm", "head", "maxp", "prep"};
    ULONG k = 0;
    for (const char* t : tags)
        info.tables[k++] = {be32((const uint8_t*)t), 0, bytes, 0x40000000u};
    info.tables[k].tag = XL_TT_TABLE_END;
    const FontGS gs = textState("Big:OL", XL_SYMSET_TRUETYPE);
    EXPECT_EQ(xltext_SendFontHeader_TT(r, 1024, &gs, &info), -1);
    EXPECT_TRUE(r.bytes().empty());

    // A segment size too small for what the list holds is refused too.
    BYTE out[6 + 12 + 16 * 6] = {};
    EXPECT_EQ(xltext_Create_GTSegment(r, &info, sizeof out - 6, out, FontHeaderNames_woM, 6), -1);
    EXPECT_EQ(xltext_Create_GTSegment(r, &info, 20, out, FontHeaderNames_woM, 6), -1);
}

// The independent interpreter takes a TrueType header of each list, with a
// glyph downloaded under it by hand, and prints the glyph.
TEST_F(TtHeader, InterpreterPrintsWithTheHeader) {
    // Skipped when no interpreter is available beside the project.
    if (qt::interpreter().empty()) GTEST_SKIP() << "no PCL XL interpreter beside the project";
    qt::TempDir dir;
    for (bool spacing : {false, true}) {
        // A fresh record for each pass keeps encoder and debug state from carrying over.
        Record fresh;
        qt::TtFont font;
        font.table("prep", {0xB0, 0x01, 0x2C});
        file = font.bytes();
        const std::u16string face = u"Qova Test";
        ASSERT_EQ(xltext_ReadTableInfo(fresh, file.data(), (ULONG)file.size(),
                                       (const WCHAR*)face.data(), (ULONG)face.size(), &info),
                  0);
        const DWORD bit = 1u << (DEBUG_FONT_HEADER_SPACING - DEBUG_EXT_DEVICE_CAPS);
        fresh->devmode.DebugField = spacing ? bit : 0;
        PXLENC xl = &fresh->xl;
        // A whole session with a page, so the interpreter accepts the job.
        xl_beginsession(xl, 600, 600, XL_MEASURE_INCH, 0);
        xl_opendatasource(xl, XL_SOURCETYPE_DEFAULT, XL_DATAORG_BINARY_LOW_FIRST);
        xl_beginpage(xl, 0, -1, 2, nullptr, nullptr, 0, nullptr, -1, -1, -1, -1);
        const FontGS gs = textState("Qova Test:OL", XL_SYMSET_TRUETYPE);
        ASSERT_EQ(xltext_SendFontHeader_TT(fresh, 1024, &gs, &info), 0);
        // Glyph 2 ('A', a box 100..600 x 0..700, advance 700) as class 0 or 1.
        const auto t = font.tables();
        const Bytes& loca = t.at("loca");
        // In the short "loca" form, offsets are stored halved, so entries 2 and 3, at bytes 4 and
        // 6, doubled, bound glyph 2.
        const size_t from = 2 * be16(&loca[4]), to = 2 * be16(&loca[6]);
        const Bytes glyph(t.at("glyf").begin() + from, t.at("glyf").begin() + to);
        qt::BeWriter rec;
        // A class 1 record carries the left side bearing 100 and the advance 700 itself; class 0
        // relies on the header's spacing tables. The size at bytes 2..3 is a placeholder, patched
        // below to the length after the first two bytes.
        rec.u8(1).u8(spacing ? 0 : 1).u16(0);
        if (!spacing) rec.i16(100).u16(700);
        rec.u16(2).bytes(glyph);
        rec.data[2] = (uint8_t)((rec.data.size() - 2) >> 8);
        rec.data[3] = (uint8_t)(rec.data.size() - 2);
        const BYTE* name = (const BYTE*)gs.fontName;
        ASSERT_EQ(xl_BeginChar(xl, (ULONG)std::strlen(gs.fontName), name), 0);
        ASSERT_EQ(xl_ReadChar(xl, 65, (DWORD)rec.data.size(), rec.data.data()), 0);
        ASSERT_EQ(xl_EndChar(xl), 0);
        FLOATOBJ size;
        FLOATOBJ_SetLong(&size, 600);
        ASSERT_EQ(xl_SetFont(xl, (ULONG)std::strlen(gs.fontName), name, &size, 590), 0);
        ASSERT_EQ(xl_setcursor(xl, 600, 1200), 0);
        const WORD codes[] = {65, 65};
        // Each pixel spans 20 units, so the cursor at 600 lands in column 30 and the 420-unit step
        // gives the 21 pixels between boxes.
        const SHORT dx[] = {420, 0};
        ASSERT_EQ(xl_Text(xl, 2, codes, TRUE, FALSE, dx, nullptr), 0);
        xl_endpage(xl, 1);
        xl_closedatasource(xl);
        xl_endsession(xl);
        // The PJL switch into PCL XL and the stream's ASCII header line go before the binary
        // stream, and a universal exit closes the job.
        const std::string head =
            std::string("\x1b%-12345X@PJL ENTER LANGUAGE=PCLXL\n") + ") HP-PCL XL;2;0;Comment\n";
        Bytes job(head.begin(), head.end());
        const Bytes body = fresh.bytes();
        job.insert(job.end(), body.begin(), body.end());
        const std::string uel = "\x1b%-12345X";
        job.insert(job.end(), uel.begin(), uel.end());
        const std::string in = dir.file("font.prn");
        qt::writeFile(in, job);
        const qt::Printout out = qt::printWithInterpreter(in, dir.file("page"), 30);
        const std::string& said = out.said;
        EXPECT_TRUE(out.clean()) << said;
        // The two boxes of 15 x 21 pixels, 21 pixels apart: ink in columns
        // 33-47 and 54-68 (the cursor at 30, the outline from 0.1 inch).
        const qt::Picture page = qt::readPpm(qt::readFile(dir.file("page1.ppm")));
        ASSERT_FALSE(page.rgb.empty()) << said;
        const size_t width = (size_t)page.width, height = (size_t)page.height;
        std::vector<bool> inked(width, false);
        // A pixel counts as ink when its red channel is below 128. A column is inked if any of its
        // pixels is.
        for (size_t i = 0; i < width * height; ++i)
            if (page.rgb[3 * i] < 128) inked[i % width] = true;
        std::vector<size_t> cols;
        for (size_t x = 0; x < width; ++x)
            if (inked[x]) cols.push_back(x);
        ASSERT_FALSE(cols.empty()) << said;
        // Neighbouring inked columns merge into runs, one run per printed glyph.
        std::vector<std::pair<size_t, size_t>> runs;
        for (size_t x : cols)
            if (runs.empty() || runs.back().second + 1 != x)
                runs.push_back({x, x});
            else
                runs.back().second = x;
        ASSERT_EQ(runs.size(), 2u) << "spacing " << spacing;
        EXPECT_NEAR((double)runs[0].first, 33, 1);
        EXPECT_NEAR((double)runs[1].first, 54, 1);
        // 15 inked columns span a difference of 14.
        EXPECT_NEAR((double)(runs[0].second - runs[0].first), 14, 1);
    }
}

} // namespace
