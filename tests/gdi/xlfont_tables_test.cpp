// The table reader of downloaded TrueType fonts: the tables it keeps of the
// system's DejaVu faces and of built fonts, the member of a collection it
// picks by full name, checksums, and the malformed files it refuses without
// reading past them.
#include "../platform/font_fixture.h"

#include "gdi/xlfont_tt.h"
#include "gdi/xltext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t be32(const uint8_t* p) {
    return (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3];
}
uint16_t be16(const uint8_t* p) {
    return (uint16_t)(p[0] << 8 | p[1]);
}
std::string tagName(uint32_t t) {
    return {(char)(t >> 24), (char)(t >> 16), (char)(t >> 8), (char)t};
}

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A copy in a block of exactly its size, so that a read past the image is a
// sanitizer report.
struct Image {
    std::unique_ptr<BYTE[]> p;
    ULONG size;
    explicit Image(const Bytes& b) : p(new BYTE[b.size() ? b.size() : 1]), size((ULONG)b.size()) {
        if (!b.empty()) std::memcpy(p.get(), b.data(), b.size());
    }
};

int readInfo(const Image& img, const std::u16string& face, TTTableInfo* info) {
    return xltext_ReadTableInfo(nullptr, img.p.get(), img.size, (const WCHAR*)face.data(),
                                (ULONG)face.size(), info);
}

// The directory entries of the offset table at `at`, as the file lists them.
struct Entry {
    std::string tag;
    uint32_t checksum, offset, length;
};
std::vector<Entry> directory(const Bytes& f, size_t at = 0) {
    std::vector<Entry> e;
    for (size_t i = 0, n = be16(&f[at + 4]); i < n; ++i) {
        const uint8_t* d = &f[at + 12 + 16 * i];
        e.push_back({tagName(be32(d)), be32(d + 4), be32(d + 8), be32(d + 12)});
    }
    return e;
}

bool kept(const std::string& tag) {
    for (ULONG t : TableInfoNames)
        if (tagName(t) == tag) return true;
    return false;
}

// The info holds exactly the kept tables of the directory, in its order, each
// pointing at its bytes in the image.
void expectTablesOf(const TTTableInfo& info, const BYTE* image, const std::vector<Entry>& dir) {
    size_t k = 0;
    for (const Entry& e : dir) {
        if (!kept(e.tag)) continue;
        ASSERT_LT(k, XL_TT_TABLES_MAX);
        EXPECT_EQ(tagName(info.tables[k].tag), e.tag);
        EXPECT_EQ(info.tables[k].data, image + e.offset) << e.tag;
        EXPECT_EQ(info.tables[k].length, e.length) << e.tag;
        ++k;
    }
    EXPECT_EQ(info.tables[k].tag, XL_TT_TABLE_END);
}

// A font file from entries written in the given order (a tag may repeat),
// each with its own data.
Bytes sfnt(const std::vector<std::pair<std::string, Bytes>>& tables, uint16_t claimed = 0) {
    qt::BeWriter dir, data;
    const size_t n = tables.size();
    dir.u32(0x00010000).u16(claimed ? claimed : (uint16_t)n).u16(0).u16(0).u16(0);
    const size_t start = 12 + 16 * n;
    for (const auto& [tag, bytes] : tables) {
        dir.tag(tag.c_str()).u32(qt::ttChecksum(bytes.data(), bytes.size()));
        dir.u32((uint32_t)(start + data.data.size())).u32((uint32_t)bytes.size());
        data.bytes(bytes).pad(4);
    }
    dir.bytes(data.data);
    return dir.data;
}

// 'maxp' of n glyphs, and the tables every font needs besides.
Bytes maxp(uint16_t glyphs) {
    qt::BeWriter w;
    w.u32(0x00005000).u16(glyphs);
    return w.data;
}
std::vector<std::pair<std::string, Bytes>> basics(uint16_t glyphs) {
    const auto t = qt::TtFont().tables();
    return {{"head", t.at("head")}, {"hhea", t.at("hhea")}, {"maxp", maxp(glyphs)}};
}

struct SystemFace {
    const char* file;
    SHORT locFormat;
    std::vector<std::string> lacks;
};

class TableInfoSystem : public qt::EngineTextTest,
                        public ::testing::WithParamInterface<SystemFace> {};

TEST_P(TableInfoSystem, KeepsTheDirectoryTablesOfTheEnginesFile) {
    const std::string path = qt::dejavu(GetParam().file);
    REQUIRE_FONT(path);
    const Bytes file = readFile(path);
    FONTOBJ* font = qt::createFont(path, qt::upright(50, 2048));
    ASSERT_NE(font, nullptr);
    ULONG size = 0;
    const auto* image = (const BYTE*)FONTOBJ_pvTrueTypeFontFile(font, &size);
    ASSERT_EQ(size, file.size());

    TTTableInfo info;
    ULONG units = 0;
    const WCHAR* face = xltext_FaceName(FONTOBJ_pifi(font), &units);
    ASSERT_EQ(xltext_CreateTableInfo(nullptr, font, face, &info), 0);
    EXPECT_EQ(info.sfntVersion, be32(file.data()));
    EXPECT_EQ(info.font, image);
    expectTablesOf(info, image, directory(file));

    // The counts, read here from the file's own tables.
    auto at = [&](const char* tag) {
        for (const Entry& e : directory(file))
            if (e.tag == tag) return &file[e.offset];
        return (const uint8_t*)nullptr;
    };
    EXPECT_EQ(info.numGlyphs, be16(at("maxp") + 4));
    EXPECT_EQ(info.numberOfHMetrics, be16(at("hhea") + 34));
    EXPECT_EQ(info.indexToLocFormat, GetParam().locFormat);
    EXPECT_EQ(info.verticalMetrics, 0u);
    for (const std::string& tag : GetParam().lacks) {
        ULONG length = 1;
        const BYTE* data = image;
        EXPECT_EQ(xltext_GetTable(nullptr, &info, be32((const uint8_t*)tag.data()), &length, &data),
                  -1)
            << tag;
        EXPECT_EQ(length, 0u);
        EXPECT_EQ(data, nullptr);
    }

    // Every kept table's checksum as the file's directory gives it ('head'
    // holds checkSumAdjustment, which the directory's sum leaves out).
    for (const Entry& e : directory(file)) {
        if (!kept(e.tag) || e.tag == "head") continue;
        ULONG length = 0, sum = 0;
        const BYTE* data = nullptr;
        ASSERT_EQ(
            xltext_GetTable(nullptr, &info, be32((const uint8_t*)e.tag.data()), &length, &data), 0);
        EXPECT_EQ(xltext_CalcCheckSum(nullptr, length, data, &sum), 0);
        EXPECT_EQ(sum, e.checksum) << e.tag;
    }
    Standin_DeleteFont(font);
}

INSTANTIATE_TEST_SUITE_P(
    DejaVu, TableInfoSystem,
    ::testing::Values(SystemFace{"DejaVuSans.ttf", 1, {"PCLT", "mort", "vhea"}},
                      SystemFace{"DejaVuSans-ExtraLight.ttf", 0, {}},
                      SystemFace{"DejaVuMathTeXGyre.ttf", 1, {"fpgm", "prep"}}),
    [](const auto& p) {
        std::string n = p.param.file;
        for (char& c : n)
            if (!isalnum((unsigned char)c)) c = '_';
        return n;
    });

TEST(TableInfo, BuiltFontWithoutCvtAndFpgm) {
    const Bytes file = qt::TtFont().longLoca(true).hMetrics(3).drop("cvt ").drop("fpgm").bytes();
    Image img(file);
    TTTableInfo info;
    ASSERT_EQ(readInfo(img, u"Qova Test", &info), 0);
    expectTablesOf(info, img.p.get(), directory(file));
    EXPECT_EQ(info.sfntVersion, 0x00010000u);
    EXPECT_EQ(info.numGlyphs, 5);
    EXPECT_EQ(info.numberOfHMetrics, 3);
    EXPECT_EQ(info.indexToLocFormat, 1);

    // Lengths rounded to 4 for the room a table takes; absent tables count 0.
    ULONG real = 0;
    ULONGLONG padded = 0, total = 0;
    ASSERT_EQ(xltext_GetTable(nullptr, &info, xltext_Tag("head"), &real, nullptr), 0);
    ASSERT_EQ(xltext_GetTable_4B(nullptr, &info, xltext_Tag("head"), &padded, nullptr), 0);
    EXPECT_EQ(real, 54u);
    EXPECT_EQ(padded, 56u);
    const ULONG tags[] = {xltext_Tag("cvt "), xltext_Tag("head"), xltext_Tag("gdir"),
                          xltext_Tag("name")};
    ULONG nameLength = 0;
    xltext_GetTable(nullptr, &info, xltext_Tag("name"), &nameLength, nullptr);
    EXPECT_EQ(xltext_GetAllTableSize(nullptr, &info, &total, tags, 4), 0);
    EXPECT_EQ(total, 56u + ((nameLength + 3) & ~3u));
}

TEST(TableInfo, VerticalMetricsOnlyForAVerticalFaceWithBothTables) {
    struct Case {
        bool tables;
        const char16_t* face;
        const char* drop;
        ULONG flag;
        WORD count;
    } cases[] = {
        {true, u"@Qova Test", nullptr, 1, 5},  {true, u"Qova Test", nullptr, 0, 0},
        {false, u"@Qova Test", nullptr, 0, 0}, {true, u"@Qova Test", "vmtx", 0, 0},
        {true, u"@Qova Test", "vhea", 0, 0},
    };
    for (const Case& c : cases) {
        qt::TtFont f;
        f.verticalMetrics(c.tables);
        if (c.drop) f.drop(c.drop);
        Image img(f.bytes());
        TTTableInfo info;
        ASSERT_EQ(readInfo(img, c.face, &info), 0);
        EXPECT_EQ(info.verticalMetrics, c.flag) << (c.drop ? c.drop : "");
        EXPECT_EQ(info.numOfLongVerMetrics, c.count);
    }
}

TEST(TableInfo, FontWithoutAFixedTableGivesNone) {
    const char* needed[] = {"maxp", "hhea", "head"};
    for (const char* tag : needed) {
        Image img(qt::TtFont().drop(tag).bytes());
        TTTableInfo info;
        info.numGlyphs = 9;
        EXPECT_EQ(readInfo(img, u"Qova Test", &info), -1) << tag;
        EXPECT_EQ(info.numGlyphs, 0);
        EXPECT_EQ(info.tables[0].tag, XL_TT_TABLE_END);
        // Too short for its fixed fields counts as missing.
        const size_t shortOf = tag[1] == 'a' ? 5 : tag[1] == 'h' ? 35 : 51;
        Image shortTable(qt::TtFont().table(tag, Bytes(shortOf, 0)).bytes());
        EXPECT_EQ(readInfo(shortTable, u"Qova Test", &info), -1) << tag;
    }
    TTTableInfo empty{};
    empty.tables[0].tag = XL_TT_TABLE_END;
    empty.numGlyphs = 3;
    EXPECT_EQ(xltext_GetNumGlyphs(nullptr, &empty), -1);
    EXPECT_EQ(empty.numGlyphs, 0);
}

TEST(TableInfo, MalformedFilesAreRefusedWithinTheImage) {
    qt::TtFont f;
    const Bytes whole = f.bytes();
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"offset past the end", f.bytes({"loca", "", "", 0})},
        {"length past the end", f.bytes({"", "glyf", "", 0})},
        {"count beyond the directory", sfnt(basics(4), 40)},
        {"offset table cut", Bytes(whole.begin(), whole.begin() + 10)},
        {"directory cut", Bytes(whole.begin(), whole.begin() + 40)},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        Image img(c.file);
        TTTableInfo info;
        EXPECT_EQ(readInfo(img, u"Qova Test", &info), -1) << c.what;
        EXPECT_EQ(info.tables[0].tag, XL_TT_TABLE_END) << c.what;
        EXPECT_EQ(info.font, nullptr) << c.what;
    }
}

TEST(TableInfo, TagListedTwiceKeepsItsFirstEntry) {
    // The builder's own duplicate points at the same table.
    Image same(qt::TtFont().bytes({"", "", "maxp", 0}));
    TTTableInfo info;
    ASSERT_EQ(readInfo(same, u"Qova Test", &info), 0);
    EXPECT_EQ(info.numGlyphs, 5);

    // Every kept tag twice, the second copies saying otherwise: 18 records
    // and the end, the first of each.
    std::vector<std::pair<std::string, Bytes>> tables = basics(7);
    for (ULONG t : TableInfoNames)
        if (tagName(t) != "head" && tagName(t) != "hhea" && tagName(t) != "maxp")
            tables.push_back({tagName(t), Bytes(8, 1)});
    const size_t n = tables.size();
    for (size_t i = 0; i < n; ++i)
        tables.push_back({tables[i].first, tables[i].first == "maxp" ? maxp(9) : Bytes(4, 2)});
    Image twice(sfnt(tables));
    ASSERT_EQ(readInfo(twice, u"Qova Test", &info), 0);
    EXPECT_EQ(info.numGlyphs, 7);
    for (ULONG k = 0; k < XL_TT_TABLES_MAX; ++k)
        EXPECT_EQ(tagName(info.tables[k].tag), tables[k].first);
    EXPECT_EQ(info.tables[XL_TT_TABLES_MAX].tag, XL_TT_TABLE_END);
}

qt::TtFont named(const std::u16string& full, uint16_t upem) {
    qt::TtFont f;
    f.unitsPerEm(upem).name(1, full).name(4, full);
    return f;
}

TEST(TableInfo, CollectionMemberChosenByItsFullName) {
    const std::u16string longName(70, u'x');
    const Bytes file = qt::ttCollection(
        {named(u"Qova One", 1000), named(u"Qova Two", 2048), named(longName + u"y", 1024)});
    Image img(file);
    struct Case {
        std::u16string face;
        int member; // -1: none
    } cases[] = {
        {u"Qova One", 0},
        {u"Qova Two", 1},
        {u"@Qova Two", 1},
        {longName + u"y", 2},
        {longName, -1}, // a name cut short is not the member's
        {longName.substr(0, 63), -1},
        {u"Qova", -1},
        {u"qova two", -1},
        {u"", -1},
    };
    for (const Case& c : cases) {
        TTTableInfo info;
        const int rc = readInfo(img, c.face, &info);
        if (c.member < 0) {
            EXPECT_EQ(rc, -1);
            EXPECT_EQ(info.font, nullptr);
            continue;
        }
        ASSERT_EQ(rc, 0);
        const size_t at = be32(&file[12 + 4 * c.member]);
        EXPECT_EQ(info.font, img.p.get() + at);
        EXPECT_EQ(info.sfntVersion, 0x74746366u);
        // Offsets count from the start of the file, also in a collection.
        expectTablesOf(info, img.p.get(), directory(file, at));
        const BYTE* head = nullptr;
        ULONG length = 0;
        ASSERT_EQ(xltext_GetTable(nullptr, &info, xltext_Tag("head"), &length, &head), 0);
        const uint16_t upem[] = {1000, 2048, 1024};
        EXPECT_EQ(be16(head + 18), upem[c.member]);
    }
}

struct EngineTables : qt::EngineTextTest {};

// The engine's font of a collection member hands over the whole collection;
// the face name of its metrics picks the member again, upright or vertical.
TEST_F(EngineTables, CollectionMemberOfTheEnginesFont) {
    const std::string path =
        write("two.ttc", qt::ttCollection({named(u"Qova One", 1000), named(u"Qova Two", 2048)}));
    for (BOOL vertical : {FALSE, TRUE}) {
        FONTOBJ* font = qt::createFont(path, qt::upright(50, 2048), 1, 0, 0, vertical);
        ASSERT_NE(font, nullptr);
        ULONG size = 0, units = 0;
        const auto* image = (const BYTE*)FONTOBJ_pvTrueTypeFontFile(font, &size);
        const WCHAR* face = xltext_FaceName(FONTOBJ_pifi(font), &units);
        TTTableInfo info;
        ASSERT_EQ(xltext_CreateTableInfo(nullptr, font, face, &info), 0);
        EXPECT_EQ(info.font, image + be32(image + 16));
        EXPECT_EQ(info.sfntVersion, 0x74746366u);
        // A face the collection does not hold gives no info.
        STANDIN_IFI_OVERRIDE other{};
        other.fields = STANDIN_IFI_FACENAME;
        other.faceName = (LPCWSTR)u"Qova Three";
        ASSERT_TRUE(Standin_OverrideFontMetrics(font, &other));
        face = xltext_FaceName(FONTOBJ_pifi(font), &units);
        EXPECT_EQ(xltext_CreateTableInfo(nullptr, font, face, &info), -1);
        Standin_DeleteFont(font);
    }
    TTTableInfo info;
    EXPECT_EQ(xltext_CreateTableInfo(nullptr, nullptr, nullptr, &info), -1);
}

// A collection whose header or members are broken: nothing is read past
// the image, and a member that cannot be read is no match.
TEST(TableInfo, MalformedCollections) {
    const Bytes good = qt::ttCollection({named(u"Qova One", 1000), named(u"Qova Two", 2048)});
    auto patched = [&](size_t at, uint32_t v) {
        Bytes b = good;
        for (int k = 0; k < 4; ++k)
            b[at + k] = (uint8_t)(v >> (24 - 8 * k));
        return b;
    };
    const size_t second = be32(&good[16]);
    uint32_t nameEntry = 0;
    for (const Entry& e : directory(good, second))
        if (e.tag == "name")
            break;
        else
            ++nameEntry;
    const size_t nameLengthAt = second + 12 + 16 * nameEntry + 12;
    const size_t nameOffset = be32(&good[second + 12 + 16 * nameEntry + 8]);

    Bytes moreRecords = good; // a count beyond the table: the records that fit
    moreRecords[nameOffset + 2] = 0x40;
    Bytes strings = good; // the strings start past the table
    strings[nameOffset + 4] = 0xFF;
    struct Case {
        const char* what;
        Bytes file;
        int rc;
    } cases[] = {
        {"member count past the end", patched(8, 0x40000000), -1},
        {"member offset past the end", patched(16, 0x7FFFFFF0), -1},
        {"name length past the end", patched(nameLengthAt, 0x00FFFFFF), -1},
        {"name offset past the end", patched(nameLengthAt - 4, 0xFFFFFF00), -1},
        // Records 1 to 3 and a part of the full name's record.
        {"truncated name", patched(nameLengthAt, 6 + 3 * 12 + 8), -1},
        {"name records beyond the table", moreRecords, 0},
        {"name strings past the table", strings, -1},
        {"header only", Bytes(good.begin(), good.begin() + 12), -1},
    };
    for (const Case& c : cases) {
        Image img(c.file);
        TTTableInfo info;
        EXPECT_EQ(readInfo(img, u"Qova Two", &info), c.rc) << c.what;
        // The first member is still found where the break does not reach it.
        if (std::string(c.what).find("name") != std::string::npos) {
            EXPECT_EQ(readInfo(img, u"Qova One", &info), 0) << c.what;
        }
    }
}

TEST(TableInfo, ChecksumOfARealLengthPadsWithZeros) {
    // A table that ends the image: its last word is summed as if padded.
    const Bytes tail = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
    Image img(tail);
    ULONG sum = 0;
    EXPECT_EQ(xltext_CalcCheckSum(nullptr, img.size, img.p.get(), &sum), 0);
    EXPECT_EQ(sum, 0x01020304u + 0x05060700u);
    EXPECT_EQ(sum, qt::ttChecksum(tail.data(), tail.size()));
    EXPECT_EQ(xltext_CalcCheckSum(nullptr, 0, img.p.get(), &sum), 0);
    EXPECT_EQ(sum, 0u);
    // Modulo 2^32.
    const Bytes big(4000, 0xFF);
    EXPECT_EQ(xltext_CalcCheckSum(nullptr, (ULONG)big.size(), big.data(), &sum), 0);
    EXPECT_EQ(sum, (uint32_t)(1000ull * 0xFFFFFFFFu));
}

} // namespace
