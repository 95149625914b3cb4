// Document-type presets: the CRC, the file checks, the search and its order,
// and the document-type block they fill.
#include "dtf_writer.h"
#include "test_support.h"

#include "common/dtf_presets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

namespace {

using dtfw::Preset;

// Reads through memcpy because most offsets in these tests, such as 1098, are not aligned for a
// WORD; offsets count bytes from the start of the record.
WORD wordAt(const VrmDevmode& dm, size_t offset) {
    WORD w;
    std::memcpy(&w, (const BYTE*)&dm + offset, 2);
    return w;
}
DWORD dwordAt(const VrmDevmode& dm, size_t offset) {
    DWORD d;
    std::memcpy(&d, (const BYTE*)&dm + offset, 4);
    return d;
}

// The reference parameters match the writer's crcBits: register starts at 0xFFFF, polynomial
// 0x1021, result inverted; "123456789" is the usual check string for that CRC.
TEST(PresetCrc, IsCrc16Genibus) {
    const BYTE check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(CRC(9, check), 0xD64E);
    EXPECT_EQ(CRC(0, check), 0x0000); // ~0xFFFF
    // Every entry of the table agrees with the bitwise computation.
    const WORD* table = MakeCRCTable();
    // Each entry is byte i shifted through eight rounds with no initial value; for i = 1 the
    // register reaches 0x8000 after seven plain shifts, and the eighth gives 0x0000 ^ 0x1021 =
    // 0x1021.
    for (int i = 0; i < 256; ++i) {
        WORD c = (WORD)(i << 8);
        for (int b = 0; b < 8; ++b)
            c = (WORD)((c & 0x8000) ? (c << 1) ^ 0x1021 : c << 1);
        ASSERT_EQ(table[i], c) << i;
    }
    // CalcCRC takes the whole plain record and must give what the writer stored at bytes 6..7, its
    // CRC over the 452 bytes 8..459.
    std::vector<uint8_t> plain = dtfw::plainImage(Preset{});
    WORD stored;
    std::memcpy(&stored, &plain[6], 2);
    EXPECT_EQ(CalcCRC(plain.data()), stored);
}

// The chain sets each stored byte from 6 on to plain XOR the stored byte before it (the seed for
// byte 6), so undoing it XORs each stored byte with its stored predecessor.
TEST(PresetFile, DecryptUndoesTheChain) {
    Preset p;
    std::vector<uint8_t> plain = dtfw::plainImage(p), stored = dtfw::scramble(plain);
    EXPECT_EQ(std::memcmp(stored.data(), plain.data(), 6), 0); // signature and length stay plain
    Decrypt(stored.data());
    EXPECT_EQ(stored, plain);
}

// Every test gets an empty directory of its own; wdir is its UTF-16 path for the list calls, and
// load returns LoadDocTypeFileV3's answer: 1 loaded, 0 refused.
class PresetDir : public ::testing::Test {
  protected:
    qt::TempDir dir;
    std::u16string wdir = qt::W(dir.path());
    std::u16string path(const std::string& name) { return qt::W(dir.file(name)); }
    int load(const std::string& name, DocTypeFileW* out) {
        std::u16string p = path(name);
        return LoadDocTypeFileV3(p.c_str(), out);
    }
};

TEST_F(PresetDir, LoadsTheWideRecord) {
    Preset p;
    // The writer copies 33 bytes into the name field at 8..40, filling it with no terminator; the
    // loader keeps 32 characters and ends the text itself.
    p.name = std::string(40, 'N'); // longer than its field: cut to 32
    p.comment = "Caf\xe9 colours"; // code page 1252
    dtfw::write(dir.file("QPRSET01.dtf"), p);
    DocTypeFileW r;
    ASSERT_EQ(load("QPRSET01.dtf", &r), 1);
    EXPECT_EQ(std::memcmp(r.signature, "JVDT", 4), 0);
    EXPECT_EQ(r.length, 460);
    EXPECT_EQ(qt::U8(r.name), std::string(32, 'N'));
    // Byte 0xE9 read as code page 1252 becomes U+00E9.
    EXPECT_EQ(qt::U8(r.comment), "Caf\u00e9 colours");
    EXPECT_EQ(r.picture, 7u);
    EXPECT_EQ(r.showAll, 1);
    EXPECT_EQ(r.graphicsKind, 2);
    std::vector<uint8_t> plain = dtfw::plainImage(p);
    // The tail: file bytes 178..407, two zero bytes, file bytes 408..459.
    EXPECT_EQ(std::memcmp(r.block, &plain[178], 230), 0);
    EXPECT_EQ(r.block[230], 0);
    EXPECT_EQ(r.block[231], 0);
    EXPECT_EQ(std::memcmp(r.block + 232, &plain[408], 52), 0);
}

TEST_F(PresetDir, RefusesFilesThatAreNotExactlyAGoodPreset) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> good = dtfw::fileImage(Preset{});
    std::vector<Case> cases;
    cases.push_back({"one byte more", good});
    cases.back().bytes.push_back(0);
    cases.push_back({"one byte less", std::vector<uint8_t>(good.begin(), good.end() - 1)});
    cases.push_back({"empty", {}});
    cases.push_back({"longer than the read", std::vector<uint8_t>(700, 0)});
    Preset p;
    // breakCrc flips bit 0 of the stored CRC, leaving everything else good.
    p.breakCrc = true;
    cases.push_back({"wrong CRC", dtfw::fileImage(p)});
    p = Preset{};
    p.signature = "JVDX";
    cases.push_back({"wrong signature", dtfw::fileImage(p)});
    p = Preset{};
    // The file is still 460 bytes; only the word disagrees, so the word must equal 460 exactly.
    p.lengthWord = 461;
    cases.push_back({"wrong length word", dtfw::fileImage(p)});
    for (const Case& c : cases) {
        qt::writeFile(dir.file("X.dtf"), c.bytes);
        DocTypeFileW r;
        // Filling with 0xCC shows that a refusal clears the record rather than leaving it as
        // found.
        std::memset(&r, 0xCC, sizeof r);
        EXPECT_EQ(load("X.dtf", &r), 0) << c.what;
        EXPECT_EQ(r.length, 0) << c.what << ": a refused record is left zero";
    }
    DocTypeFileW r;
    EXPECT_EQ(load("missing.dtf", &r), 0);
    EXPECT_EQ(LoadDocTypeFileV3(nullptr, &r), 0);
}

TEST_F(PresetDir, OneFlippedBitAnywhereInTheScrambledPartIsRefused) {
    std::vector<uint8_t> good = dtfw::fileImage(Preset{});
    DocTypeFileW r;
    qt::writeFile(dir.file("G.dtf"), good);
    ASSERT_EQ(load("G.dtf", &r), 1);
    // Because of the chain, one flipped stored bit changes two plain bytes, i and i + 1 (only one
    // at 459), and each of these changes must fail the CRC; bits 0 and 7 keep the run to 908
    // loads.
    for (size_t i = 6; i < 460; ++i) {
        for (int bit : {0, 7}) {
            std::vector<uint8_t> bad = good;
            bad[i] ^= (uint8_t)(1u << bit);
            qt::writeFile(dir.file("B.dtf"), bad);
            ASSERT_EQ(load("B.dtf", &r), 0) << "byte " << i << " bit " << bit;
        }
    }
}

// A match is the prefix, exactly two digits and .dtf or .dtx in either case: four of the eight
// files qualify.
TEST_F(PresetDir, ListsMatchingNamesInExtensionThenNameOrder) {
    auto put = [&](const std::string& file, const std::string& name) {
        Preset p;
        p.name = name;
        dtfw::write(dir.file(file), p);
    };
    put("QPRSET01.dtx", "one x");
    put("QPRSET02.dtf", "two f");
    put("QPRSET10.DTF", "ten F");
    put("QPRSET03.dtx", "three x");
    // Not presets of this prefix.
    put("QPRSET1A.dtf", "letter in the number");
    put("QPRSET04.dty", "other extension");
    put("OTHERS05.dtf", "other prefix");
    put("QPRSET055.dtf", "three digits");

    // With no slots the call counts matching names without loading.
    EXPECT_EQ(LoadDocTypeListV3(wdir.c_str(), u"QPRSET", nullptr, 0), 4);
    std::vector<DocTypeFileW> r(4);
    ASSERT_EQ(LoadDocTypeListV3(wdir.c_str(), u"QPRSET", r.data(), 4), 4);
    // dtf before dtx whatever the case; within each kind, names ordinally.
    EXPECT_EQ(qt::U8(r[0].name), "two f");
    EXPECT_EQ(qt::U8(r[1].name), "ten F");
    EXPECT_EQ(qt::U8(r[2].name), "one x");
    EXPECT_EQ(qt::U8(r[3].name), "three x");
}

// Three matches for two slots returns -1 before any slot is written, so both lengths stay zero.
TEST_F(PresetDir, TooFewSlotsLoadsNothing) {
    for (const char* n : {"QPRSET01.dtf", "QPRSET02.dtf", "QPRSET03.dtf"})
        dtfw::write(dir.file(n), Preset{});
    std::vector<DocTypeFileW> r(2);
    std::memset(r.data(), 0, r.size() * sizeof r[0]);
    EXPECT_EQ(LoadDocTypeListV3(wdir.c_str(), u"QPRSET", r.data(), 2), -1);
    EXPECT_EQ(r[0].length, 0);
    EXPECT_EQ(r[1].length, 0);
}

TEST_F(PresetDir, BadFilesAreSkippedAndTheRestStayContiguous) {
    Preset p;
    p.name = "first";
    dtfw::write(dir.file("QPRSET01.dtf"), p);
    std::vector<uint8_t> cut = dtfw::fileImage(p);
    cut.pop_back();
    qt::writeFile(dir.file("QPRSET02.dtf"), cut);
    p.name = "third";
    dtfw::write(dir.file("QPRSET03.dtf"), p);
    // The count is 3 although QPRSET02 is cut short: counting looks at names only, while loading
    // returns 2 and packs the good records together.
    EXPECT_EQ(LoadDocTypeListV3(wdir.c_str(), u"QPRSET", nullptr, 0), 3);
    std::vector<DocTypeFileW> r(3);
    ASSERT_EQ(LoadDocTypeListV3(wdir.c_str(), u"QPRSET", r.data(), 3), 2);
    EXPECT_EQ(qt::U8(r[0].name), "first");
    EXPECT_EQ(qt::U8(r[1].name), "third");
}

TEST_F(PresetDir, APrefixMustBeSixPlainCharacters) {
    dtfw::write(dir.file("QPRSET01.dtf"), Preset{});
    // A prefix that could reach into sub would find AB01.dtf there, so a zero result shows it was
    // refused rather than finding nothing.
    std::filesystem::create_directories(dir.file("sub"));
    dtfw::write(dir.file("sub/AB01.dtf"), Preset{}); // what "sub\AB" would find
    for (const char16_t* prefix : {u"QPRSE", u"QPRSETX", u"", u"QPR?ET", u"QPRS*", u"sub\\AB",
                                   u"sub/AB", u"..\\QPR", u"C:QPRS", u"QP.SET"})
        EXPECT_EQ(LoadDocTypeListV3(wdir.c_str(), prefix, nullptr, 0), 0) << qt::U8(prefix);
    EXPECT_EQ(LoadDocTypeListV3(wdir.c_str(), nullptr, nullptr, 0), 0);
    EXPECT_EQ(LoadDocTypeListV3(wdir.c_str(), u"qprset", nullptr, 0), 1); // names ignore case
    std::u16string none = qt::W(dir.file("absent"));
    EXPECT_EQ(LoadDocTypeListV3(none.c_str(), u"QPRSET", nullptr, 0), 0);
}

TEST(PresetNames, CompareByKindThenName) {
    EXPECT_LT(compareFileName(u"QPRSET02.dtf", u"QPRSET01.dtx"), 0);
    EXPECT_LT(compareFileName(u"QPRSET02.DTF", u"QPRSET01.dtx"), 0);
    EXPECT_LT(compareFileName(u"QPRSET01.dtf", u"QPRSET02.dtf"), 0);
    EXPECT_LT(compareFileName(u"QPRSET01.DTF", u"QPRSET01.dtf"), 0); // ordinal: 'D' < 'd'
    EXPECT_EQ(compareFileName(u"QPRSET01.dtf", u"QPRSET01.dtf"), 0);
    // The kind decides before the number: a dtx file sorts after every dtf file.
    EXPECT_GT(compareFileName(u"QPRSET01.dtx", u"QPRSET09.dtf"), 0);
}

TEST(DocTypeBlock, BuiltInDefaults) {
    VrmDevmode dm;
    // Untouched bytes show as 0xEEEE, so every unchecked word proves the defaults leave it alone.
    std::memset(&dm, 0xEE, sizeof dm);
    SetDefaultDTF(&dm, nullptr);
    struct W {
        size_t at;
        WORD value;
    };
    const W words[] = {{1098, 3},   {1100, 600}, {1102, 1},   {1104, 1}, {1106, 1}, {1108, 0},
                       {1110, 0},   {1112, 0},   {1114, 2},   {1116, 0}, {1118, 0}, {1120, 0},
                       {1122, 0},   {1124, 3},   {1126, 1},   {1128, 0}, {1130, 0}, {1132, 0},
                       {1134, 0},   {1136, 0},   {1138, 0},   {1194, 0}, {1324, 0}, {1364, 300},
                       {1366, 300}, {1368, 300}, {1370, 300}, {1372, 0}, {1374, 0}};
    for (const W& w : words)
        EXPECT_EQ(wordAt(dm, w.at), w.value) << w.at;
    // Three object records 18 bytes apart; each sets 16 bytes and leaves the word at +16.
    for (size_t object : {1140u, 1158u, 1176u}) {
        EXPECT_EQ(wordAt(dm, object + 0), 1) << object;   // SCREEN
        EXPECT_EQ(wordAt(dm, object + 2), 1) << object;   // UCR
        EXPECT_EQ(wordAt(dm, object + 4), 100) << object; // PTRC
        EXPECT_EQ(wordAt(dm, object + 6), 1) << object;   // ATRC
        EXPECT_EQ(wordAt(dm, object + 8), object == 1176 ? 2 : 1) << object;
        EXPECT_EQ(wordAt(dm, object + 10), 100) << object;
        EXPECT_EQ(dwordAt(dm, object + 12), 0u) << object;
        EXPECT_EQ(wordAt(dm, object + 16), 0xEEEE) << object << ": the grey method stays";
    }
    // Sixteen 8-byte entries from 1196 to 1323; only the last byte of each is set, to 7.
    for (int e = 0; e < 16; ++e)
        for (int b = 0; b < 8; ++b)
            EXPECT_EQ(((BYTE*)&dm)[1196 + e * 8 + b], b == 7 ? 7 : 0) << e << "/" << b;
    // Nine DWORDs cover 1328..1363, before the words at 1364.
    for (int u = 0; u < 9; ++u)
        EXPECT_EQ(dwordAt(dm, 1328 + 4 * u), 0u);
    EXPECT_EQ(dwordAt(dm, 1376), 0u);
    // Untouched: the preset word, the gap at 1326 and everything around the block.
    EXPECT_EQ(wordAt(dm, 1096), 0xEEEE);
    EXPECT_EQ(wordAt(dm, 1326), 0xEEEE);
    EXPECT_EQ(wordAt(dm, 1094), 0xEEEE);
    EXPECT_EQ(wordAt(dm, 1380), 0xEEEE);
}

TEST_F(PresetDir, APresetFillsTheBlockAroundTheGap) {
    Preset p;
    dtfw::write(dir.file("QPRSET01.dtf"), p);
    DocTypeFileW r;
    ASSERT_EQ(load("QPRSET01.dtf", &r), 1);
    VrmDevmode dm;
    std::memset(&dm, 0xEE, sizeof dm);
    SetDefaultDTF(&dm, &r);
    std::vector<uint8_t> plain = dtfw::plainImage(p);
    const BYTE* raw = (const BYTE*)&dm;
    // Plain bytes 180..407 are the 228 settings for 1098..1325 and 408..459 the 52 values for
    // 1328..1379; the preset word at plain 178 is not copied.
    EXPECT_EQ(std::memcmp(raw + 1098, &plain[180], 228), 0);
    EXPECT_EQ(std::memcmp(raw + 1328, &plain[408], 52), 0);
    EXPECT_EQ(wordAt(dm, 1096), 0xEEEE); // only the user interface's apply writes it
    EXPECT_EQ(wordAt(dm, 1326), 0xEEEE);
    EXPECT_EQ(wordAt(dm, 1380), 0xEEEE);
    SetDefaultDTF(nullptr, &r); // ignored
}

} // namespace
