// The device-data file layer: opening and version checks, the category and
// offset tables, locating records, and damaged files.
#include "ddd_fixture.h"

#include "common/ddd.h"
#include "standin/kernel32.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

// Closes both files when the Pair goes out of scope, so that a test stopped by a failed ASSERT
// still releases the images.
struct Pair {
    DddFile main{};
    DddFile linked{};
    ~Pair() { ddd_CloseFile(&main, &linked); }
    WORD open(const std::u16string& path) {
        return ddd_OpenFile((const WCHAR*)path.c_str(), 0, &main, &linked);
    }
};

// A model with records in every category the tests locate, some of them in
// a linked file.
std::string locatingModel(bool withLinked = true) {
    // With withLinked, the header names TEST2.DDD as the linked file, and paper 1 and message 10
    // are placed in it.
    std::string linked =
        withLinked
            ? R"(,"linked":{"file":"TEST2.DDD","version":"QOVA DEVICE DATA:1.0.3","model":"Test"})"
            : "";
    return R"({"main":{"file":"TEST.DDD","version":"QOVA DEVICE DATA:1.0.7","model":"Test Model"})" +
           linked + R"(,
      "sizes":[{"id":1,"lower":[2100,2970],"upper":[2100,2970]},{"id":2,"lower":[42,42],"upper":[42,42]}],
      "papers":[{"id":9,"name":"A4","size":1,"imageable":1,"margins":2,"arg":2},
                {"id":1,"name":"Letter","size":1,"imageable":1,"margins":2,"arg":0)" +
           std::string(withLinked ? R"(,"in":"linked")" : "") + R"(}],
      "documentOptions":[{"id":7,"name":"Orientation","items":[{"name":"Portrait","type":5,"value":1},{"name":"Landscape","type":5,"value":2}]},
                         {"id":8,"name":"Paper","items":[{"name":"A4","value":9,"ref":[10,9]},{"name":"Letter","value":1,"ref":[10,1]},{"name":"A3","value":8}]}],
      "deviceConstraints":[{"item":{"ddmid":8,"value":9}},{"item":{"ddmid":8,"value":1}},{"item":{"ddmid":7,"type":5,"value":2}}],
      "messages":[{"id":3501,"text":"libqovaspl.so"},{"id":10,"text":"linked text")" +
           std::string(withLinked ? R"(,"in":"linked")" : "") + R"(}]})";
}

} // namespace

// The reader takes the text after the first colon as three decimal numbers, each separated by a
// single non-digit. In "QOVA: 1.0.7" the blank is the first separator, so major is 0 (no digits),
// minor is 1 and build is 0, and the trailing ".7" is ignored like the "junk" in another case.
// Major 300, minor 256 or build 65536 are refused.
TEST(VersionText, ParsesAsTheReaderDoes) {
    struct Case {
        const char* text;
        WORD status, major, minor, build;
    } cases[] = {
        {"QOVA:1.0.7", 0, 1, 0, 7},
        {"QOVA: 1.0.7", 0, 0, 1, 0}, // the blank is the first separator
        {"X:1-2_65535", 0, 1, 2, 65535},
        {"X:1.0.255junk", 0, 1, 0, 255},
        {"X:.0.1", 0, 0, 0, 1}, // no major digits: 0
        {"no colon 1.0.7", 1, 0, 0, 0},
        {"X:", 1, 0, 0, 0},
        {"X:1", 1, 0, 0, 0},
        {"X:1.0", 1, 0, 0, 0},  // only major and minor
        {"X:1.0.", 1, 0, 0, 0}, // ends right after the second separator
        {"X:300.0.0", 1, 0, 0, 0},
        {"X:1.256.0", 1, 0, 0, 0},
        {"X:1.0.65536", 1, 0, 0, 0},
        {"X:99999999999999999999999.0.0", 1, 0, 0, 0}, // saturates, never overflows
    };
    for (const Case& c : cases) {
        // The outputs start at 9 and are checked only on success.
        WORD ma = 9, mi = 9, bu = 9;
        EXPECT_EQ(DFILE_strToVersion(c.text, &ma, &mi, &bu), c.status) << c.text;
        if (c.status == 0) {
            EXPECT_EQ(ma, c.major) << c.text;
            EXPECT_EQ(mi, c.minor) << c.text;
            EXPECT_EQ(bu, c.build) << c.text;
        }
    }
    // Packing puts major 1 in the top byte and build 7 in the low bits.
    EXPECT_EQ(DFILE_PackVersion(1, 0, 7), 0x01000007u);
}

// Versions that parse but fall outside 1.0.0 to 1.0.255 give 8, the status that the linked-file
// test below calls DDD_BADVERSION. Texts that do not parse give 1. Either failure leaves the main
// image null with size 0.
TEST(OpenFile, AcceptsOnlyVersionsFrom1_0_0To1_0_255) {
    struct Case {
        const char* version;
        WORD status;
    } cases[] = {{"V:1.0.0", 0}, {"V:1.0.255", 0}, {"V:1.0.256", 8}, {"V:1.1.0", 8},
                 {"V:0.9.9", 8}, {"V:1.0", 1},     {"V:300.0.0", 1}, {"no version", 1}};
    for (const Case& c : cases) {
        qt::TempDir dir;
        Pair p;
        EXPECT_EQ(p.open(qt::compileInto(dir, qt::minimalModel(c.version))), c.status) << c.version;
        if (c.status == 0) {
            EXPECT_NE(p.main.image, nullptr);
            EXPECT_EQ(p.main.selector, DDD_FILE_MAIN);
            // Without a linked file the linked image stays null, but its selector is still set.
            EXPECT_EQ(p.linked.image, nullptr); // no linked file named
            EXPECT_EQ(p.linked.selector, DDD_FILE_LINKED);
        } else {
            EXPECT_EQ(p.main.image, nullptr) << c.version;
            EXPECT_EQ(p.main.size, 0u);
        }
    }
}

// Copies with the same bytes but a lower-case extension, no extension, or a trailing ".bak" are
// all refused, so only the name decides. After a refusal, reads from the main file fail as well.
TEST(OpenFile, RefusesPathsWithoutTheUpperCaseExtension) {
    qt::TempDir dir;
    std::u16string good = qt::compileInto(dir, qt::minimalModel());
    qt::writeFile(dir.file("test.ddd"), qt::readFile(dir.file("TEST.DDD")));
    qt::writeFile(dir.file("TEST"), qt::readFile(dir.file("TEST.DDD")));
    for (const char* name : {"test.ddd", "TEST", "TEST.DDD.bak"}) {
        Pair p;
        EXPECT_EQ(p.open(qt::W(dir.file(name))), DDD_ERROR) << name;
        EXPECT_EQ(p.main.image, nullptr);
        EXPECT_EQ(DFILE_GotoCategoryOffset(&p.main), DDD_ERROR); // reads from it fail
    }
    Pair p;
    EXPECT_EQ(p.open(good), DDD_OK);
    EXPECT_EQ(ddd_OpenFile(nullptr, 0, &p.main, &p.linked), DDD_ERROR);
}

TEST(OpenFile, ReadsTheHeaderIntoTheFileInformation) {
    qt::TempDir dir;
    Pair p;
    ASSERT_EQ(p.open(qt::compileInto(dir, locatingModel())), DDD_OK);
    DddFileInfo* info = nullptr;
    ASSERT_EQ(ddd_GetFileInfo(&p.main, &info), DDD_OK);
    EXPECT_EQ(info->head.category, DDD_CAT_FILEINFO);
    EXPECT_EQ(qt::U8(info->modelName), "Test Model");
    EXPECT_EQ(qt::U8(info->linkedName), "TEST2.DDD");
    EXPECT_EQ(info->build, 7);
    EXPECT_EQ(p.main.version, 0x01000007u);
    EXPECT_EQ(p.linked.version, 0x01000003u);
    void* rec = info;
    // Freeing under the wrong category is refused, and the pointer is kept so that it can still be
    // freed under DDD_CAT_ANY, which also sets it to null.
    EXPECT_EQ(ddd_Free(&rec, DDD_CAT_MESSAGE), DDD_ERROR); // wrong category: kept
    EXPECT_EQ(ddd_Free(&rec, DDD_CAT_ANY), DDD_OK);
    EXPECT_EQ(rec, nullptr);
}

TEST(OpenFile, HeaderTextsAreBoundedToTheirFields) {
    qt::TempDir dir;
    dddc::Output out;
    qt::compileInto(dir, qt::minimalModel(), &out);
    // Fill every header text to its last byte: no terminator in the file.
    std::vector<uint8_t> full(64, 'M');
    // Both 64-byte ranges are filled with 'M' and no terminator. The model name must still come
    // back as exactly 64 characters, so reading stops at the field's end.
    dddc::patchBytes(out.main, 96, full);
    dddc::patchBytes(out.main, 0, full);
    qt::writeFile(dir.file("TEST.DDD"), out.main);
    Pair p;
    ASSERT_EQ(p.open(qt::W(dir.file("TEST.DDD"))), DDD_OK);
    DddFileInfo* info = nullptr;
    ASSERT_EQ(ddd_GetFileInfo(&p.main, &info), DDD_OK);
    EXPECT_EQ(qt::U8(info->modelName), std::string(64, 'M'));
    void* rec = info;
    ddd_Free(&rec, DDD_CAT_FILEINFO);
}

TEST(CategoryTable, EntriesFollowTheFixedOrder) {
    // Category 17 sits between 6 and 7, so the position is not the category number. Categories 1,
    // 2 and 20 have no position.
    const WORD order[17] = {3, 4, 5, 6, 17, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 19};
    for (int i = 0; i < 17; i++)
        EXPECT_EQ(DFILE_CategoryPosition(order[i]), i);
    EXPECT_EQ(DFILE_CategoryPosition(1), -1);
    EXPECT_EQ(DFILE_CategoryPosition(2), -1);
    EXPECT_EQ(DFILE_CategoryPosition(20), -1);

    qt::TempDir dir;
    dddc::Output out;
    Pair p;
    ASSERT_EQ(p.open(qt::compileInto(dir, locatingModel(false), &out)), DDD_OK);
    for (WORD cat : order) {
        ASSERT_EQ(DFILE_GotoDataOffsetTable(&p.main, cat, 4), DDD_OK) << cat;
        // With 4 as the last argument, the cursor ends 4 bytes past the start of the category's
        // offset table.
        EXPECT_EQ(p.main.cursor, out.offsetTables[0][cat] + 4) << cat;
    }
    // The file-information category has no offset table.
    EXPECT_EQ(DFILE_GotoDataOffsetTable(&p.main, DDD_CAT_FILEINFO, 4), DDD_NOTFOUND);
}

TEST(Locate, ByIdByIndexAndDeviceConstraintsByPosition) {
    qt::TempDir dir;
    dddc::Output out;
    Pair p;
    ASSERT_EQ(p.open(qt::compileInto(dir, locatingModel(false), &out)), DDD_OK);
    WORD sel = 0;
    // A mode of 0 looks a record up by its id. The selector reports which file the cursor was
    // moved in.
    ASSERT_EQ(DFILE_GotoData(0, &p.main, &p.linked, DDD_FILE_MAIN, DDD_CAT_MESSAGE, 3501, &sel),
              DDD_OK);
    EXPECT_EQ(sel, DDD_FILE_MAIN);
    EXPECT_EQ(p.main.cursor, (out.records[{19, 3501}].offset));
    EXPECT_EQ(DFILE_GotoData(0, &p.main, &p.linked, DDD_FILE_MAIN, DDD_CAT_MESSAGE, 3502, &sel),
              DDD_NOTFOUND);
    EXPECT_EQ(DFILE_GotoData(0, &p.main, &p.linked, DDD_FILE_MAIN, DDD_CAT_FONT, 1, &sel),
              DDD_NOTFOUND);

    // By index: 1-based positions of the offset table.
    ASSERT_EQ(DFILE_GotoData(1, &p.main, &p.linked, DDD_FILE_MAIN, DDD_CAT_PAPER, 2, &sel), DDD_OK);
    EXPECT_EQ(p.main.cursor, (out.records[{10, 1}].offset));
    EXPECT_EQ(DFILE_GotoData(1, &p.main, &p.linked, DDD_FILE_MAIN, DDD_CAT_PAPER, 0, &sel),
              DDD_NOTFOUND);
    EXPECT_EQ(DFILE_GotoData(1, &p.main, &p.linked, DDD_FILE_MAIN, DDD_CAT_PAPER, 3, &sel),
              DDD_NOTFOUND);

    // Device constraint 3 is the third entry, whatever ids the table holds.
    dddc::patchU16(out.main, out.offsetTables[0][7] + 6 + 2 * 7 + 1, 77);
    qt::writeFile(dir.file("TEST.DDD"), out.main);
    Pair q;
    ASSERT_EQ(q.open(qt::W(dir.file("TEST.DDD"))), DDD_OK);
    // Device constraints are found by position rather than by the id stored in the entry, so 3
    // still lands on the rewritten third entry and 4 is past the end.
    ASSERT_EQ(DFILE_GotoDataOffsetByID(&q.main, DDD_CAT_DEVCONSTRAINT, 3), DDD_OK);
    EXPECT_EQ(q.main.cursor, out.offsetTables[0][7] + 6 + 2 * 7);
    EXPECT_EQ(DFILE_GotoDataOffsetByID(&q.main, DDD_CAT_DEVCONSTRAINT, 4), DDD_NOTFOUND);
}

TEST(Locate, ByItemIndexOfAnOption) {
    qt::TempDir dir;
    dddc::Output out;
    Pair p;
    ASSERT_EQ(p.open(qt::compileInto(dir, locatingModel(false), &out)), DDD_OK);
    WORD sel = 0;
    // Option 8's items are document items 3, 4, 5 (option 7 holds 1 and 2).
    ASSERT_EQ(DFILE_GotoDataByID(&p.main, &p.linked, DDD_FILE_MAIN, DDD_CAT_DOCOPTION, 8, 2, &sel),
              DDD_OK);
    EXPECT_EQ(p.main.cursor, (out.records[{14, 4}].offset));
    ASSERT_EQ(DFILE_GotoDataByID(&p.main, &p.linked, DDD_FILE_MAIN, DDD_CAT_DOCOPTION, 8, 0, &sel),
              DDD_OK);
    EXPECT_EQ(p.main.cursor, (out.records[{4, 8}].offset)); // no item: the option itself
    EXPECT_EQ(DFILE_GotoDataByID(&p.main, &p.linked, DDD_FILE_MAIN, DDD_CAT_DOCOPTION, 8, 4, &sel),
              DDD_NOTFOUND);
    // Paper records take no item index, so the call is refused with DDD_ERROR.
    EXPECT_EQ(DFILE_GotoDataByID(&p.main, &p.linked, DDD_FILE_MAIN, DDD_CAT_PAPER, 9, 1, &sel),
              DDD_ERROR);
}

TEST(Locate, RecordsInTheLinkedFile) {
    qt::TempDir dir;
    dddc::Output out;
    Pair p;
    ASSERT_EQ(p.open(qt::compileInto(dir, locatingModel(true), &out)), DDD_OK);
    ASSERT_NE(p.linked.image, nullptr);
    WORD sel = 0;
    ASSERT_EQ(DFILE_GotoData(0, &p.main, &p.linked, DDD_FILE_MAIN, DDD_CAT_MESSAGE, 10, &sel),
              DDD_OK);
    EXPECT_EQ(sel, DDD_FILE_LINKED);
    // Selector 1 in the compiler's map is the linked file, and 2 is the main file.
    EXPECT_EQ((out.records[{19, 10}].selector), 1);
    EXPECT_EQ(p.linked.cursor, (out.records[{19, 10}].offset));
    // The linked file's own table finds main-file records too.
    ASSERT_EQ(DFILE_GotoData(0, &p.main, &p.linked, DDD_FILE_LINKED, DDD_CAT_MESSAGE, 3501, &sel),
              DDD_OK);
    EXPECT_EQ(sel, DDD_FILE_MAIN);
    EXPECT_EQ(p.main.cursor, (out.records[{19, 3501}].offset));
}

TEST(Locate, LinkedRecordWithoutALinkedFileFails) {
    qt::TempDir dir;
    dddc::Output out;
    qt::compileInto(dir, locatingModel(true), &out);
    // The header names no linked file, yet the table points into one.
    dddc::patchBytes(out.main, 160, std::vector<uint8_t>(64, 0));
    qt::writeFile(dir.file("TEST.DDD"), out.main);
    Pair p;
    ASSERT_EQ(p.open(qt::W(dir.file("TEST.DDD"))), DDD_OK);
    EXPECT_EQ(p.linked.image, nullptr);
    WORD sel = 0;
    EXPECT_EQ(DFILE_GotoData(0, &p.main, &p.linked, DDD_FILE_MAIN, DDD_CAT_MESSAGE, 10, &sel),
              DDD_ERROR);
    EXPECT_EQ(DFILE_GotoData(0, &p.main, &p.linked, DDD_FILE_MAIN, DDD_CAT_MESSAGE, 3501, &sel),
              DDD_OK);
}

// Every failure of the linked file, whether it is missing, has a bad version, or is named with a
// directory, a backslash, a drive prefix or "..", must fail the whole open. Both images are left
// null and no global block is left behind.
TEST(OpenFile, LinkedFileFailuresCloseBothFiles) {
    struct Case {
        const char* what;
        std::string linkedName; // written into the main header
        bool writeLinked;
        std::string linkedVersion;
        WORD status;
    } cases[] = {
        {"missing linked file", "TEST2.DDD", false, "V:1.0.1", DDD_ERROR},
        {"linked version too new", "TEST2.DDD", true, "V:1.1.0", DDD_BADVERSION},
        {"bad linked version text", "TEST2.DDD", true, "V:1.0", DDD_ERROR},
        {"name with a directory", "../TEST2.DDD", true, "V:1.0.1", DDD_ERROR},
        {"name with a backslash", "sub\\TEST2.DDD", true, "V:1.0.1", DDD_ERROR},
        {"drive-relative name", "C:TEST2.DDD", true, "V:1.0.1", DDD_ERROR},
        {"dot-dot", "..", true, "V:1.0.1", DDD_ERROR},
    };
    for (const Case& c : cases) {
        qt::TempDir dir;
        dddc::Output out;
        nlohmann::json model = {
            {"main",
             {{"file", "TEST.DDD"}, {"version", "V:1.0.1"}, {"linkedNameOverride", c.linkedName}}},
            {"linked", {{"file", "TEST2.DDD"}, {"version", c.linkedVersion}}}};
        std::string json = model.dump();
        qt::compileInto(dir, json, &out);
        // The missing-file case deletes the linked file that the compiler wrote.
        if (!c.writeLinked) std::remove(dir.file("TEST2.DDD").c_str());
        long before = Standin_GlobalLiveBlocks();
        Pair p;
        EXPECT_EQ(p.open(qt::W(dir.file("TEST.DDD"))), c.status) << c.what;
        EXPECT_EQ(p.main.image, nullptr) << c.what;
        EXPECT_EQ(p.linked.image, nullptr) << c.what;
        EXPECT_EQ(Standin_GlobalLiveBlocks(), before) << c.what;
    }
}

TEST(DamagedFiles, TruncationAtEveryLengthFailsCleanly) {
    qt::TempDir dir;
    dddc::Output out;
    qt::compileInto(dir, locatingModel(false), &out);
    long before = Standin_GlobalLiveBlocks();
    // Every length below 300 is tried, and every seventh length after that.
    for (size_t len = 0; len < out.main.size(); len += (len < 300 ? 1 : 7)) {
        std::vector<uint8_t> cut(out.main.begin(), out.main.begin() + (long)len);
        qt::writeFile(dir.file("TEST.DDD"), cut);
        Pair p;
        WORD st = p.open(qt::W(dir.file("TEST.DDD")));
        // Opening needs 224 header bytes, so any shorter image is refused.
        if (len < 224) {
            EXPECT_EQ(st, DDD_ERROR) << len; // the header is not whole
        }
        if (st != DDD_OK) continue;
        WORD sel;
        for (auto& [key, loc] : out.records) {
            WORD r = DFILE_GotoData(0, &p.main, &p.linked, DDD_FILE_MAIN, (WORD)key.first,
                                    (WORD)key.second, &sel);
            EXPECT_TRUE(r == DDD_OK || r == DDD_ERROR || r == DDD_NOTFOUND) << len;
            if (r == DDD_OK) {
                // Every successful locate must leave at least 6 bytes between the cursor and the
                // end of the image.
                EXPECT_LE(p.main.cursor + 6, p.main.size);
            }
        }
    }
    EXPECT_EQ(Standin_GlobalLiveBlocks(), before);
}

TEST(DamagedFiles, OffsetsAndCountsPastTheEndAreRefused) {
    qt::TempDir dir;
    dddc::Output out;
    qt::compileInto(dir, locatingModel(false), &out);
    // Offsets patched below: the category table's offset is stored at 224. The message category is
    // at position 16 of the fixed order, so its entry in the category table is at +6+16*7, and its
    // offset field is 3 bytes further on. The entry count of the message table is at +4, and
    // message 3501's entry starts at +6.
    uint32_t msgTable = out.offsetTables[0][19];
    uint32_t msgEntry = msgTable + 6;
    struct Case {
        const char* what;
        uint32_t offset;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"category table offset", 224, {0xFF, 0xFF, 0xFF, 0x7F}},
        {"category table offset wraps", 224, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"offset-table offset", out.categoryTable[0] + 6 + 16 * 7 + 3, {0xF0, 0xFF, 0xFF, 0xFF}},
        {"entry count", msgTable + 4, {0xFF, 0xFF}},
        {"record offset", msgEntry + 3, {0xFF, 0xFF, 0xFF, 0x00}},
        {"record offset at the very end",
         msgEntry + 3,
         {(uint8_t)(out.main.size() - 2), (uint8_t)((out.main.size() - 2) >> 8), 0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = out.main;
        dddc::patchBytes(bad, c.offset, c.bytes);
        qt::writeFile(dir.file("TEST.DDD"), bad);
        Pair p;
        // The header is untouched, so the file still opens, and only locating message 3501 may
        // fail.
        ASSERT_EQ(p.open(qt::W(dir.file("TEST.DDD"))), DDD_OK) << c.what;
        WORD sel;
        EXPECT_EQ(DFILE_GotoData(0, &p.main, &p.linked, DDD_FILE_MAIN, DDD_CAT_MESSAGE, 3501, &sel),
                  DDD_ERROR)
            << c.what;
    }
}

TEST(FileLayer, SeeksAndReadsStayInsideTheImage) {
    BYTE bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    DddFile f{bytes, 8, 0, DDD_FILE_MAIN, 0};
    BYTE b[8];
    // Both a zero-length read and a read longer than the image are refused, and neither moves the
    // cursor.
    EXPECT_EQ(DFILE_ReadFile(&f, b, 0), DDD_ERROR); // a read of nothing is refused
    EXPECT_EQ(DFILE_ReadFile(&f, b, 9), DDD_ERROR);
    EXPECT_EQ(f.cursor, 0u);
    EXPECT_EQ(DFILE_Seek(&f, 0, 8), DDD_OK);
    // Seeking with 0 sets the cursor to 8, which is the image's end. Seeking with 1 moves from the
    // cursor, so +1 (to 9) and -9 (to -1) are both refused.
    EXPECT_EQ(DFILE_Seek(&f, 1, 1), DDD_ERROR);
    EXPECT_EQ(DFILE_Seek(&f, 1, -9), DDD_ERROR);
    EXPECT_EQ(DFILE_SeekBack(&f, 9), DDD_ERROR);
    EXPECT_EQ(DFILE_SeekBack(&f, 4), DDD_OK);
    DWORD v = 0;
    EXPECT_EQ(DFILE_ReadDword(&f, &v), DDD_OK);
    // After SeekBack(4) the cursor is at 4, so the read takes bytes 5, 6, 7 and 8 in little-endian
    // order, leaves the cursor at the end, and the word read after it fails.
    EXPECT_EQ(v, 0x08070605u);
    WORD w;
    EXPECT_EQ(DFILE_ReadWord(&f, &w), DDD_ERROR);
    DddFile empty{};
    // A zeroed DddFile has no image, so seeking on it fails.
    EXPECT_EQ(DFILE_Seek(&empty, 0, 0), DDD_ERROR);
    EXPECT_EQ(DFILE_CloseFileX(&empty), DDD_OK); // closing an empty record is harmless
}

TEST(OpenFile, RunningOutOfMemoryGivesStatus4AndLeaksNothing) {
    qt::TempDir dir;
    std::u16string path = qt::compileInto(dir, locatingModel(true));
    long before = Standin_GlobalLiveBlocks();
    bool sawNoMemory = false, sawSuccess = false;
    // Allocation fails after n = 0, 1, 2, and so on, until an open succeeds. Every earlier attempt
    // must report DDD_NOMEMORY with a null main image. Each Pair closes its files as the loop goes
    // round, so the block count must end where it began.
    for (long n = 0; n < 40 && !sawSuccess; n++) {
        Standin_FailGlobalAllocAfter(n);
        Pair p;
        WORD st = p.open(path);
        Standin_FailGlobalAllocAfter(-1);
        EXPECT_TRUE(st == DDD_OK || st == DDD_NOMEMORY) << n << " gave " << st;
        sawNoMemory |= st == DDD_NOMEMORY;
        sawSuccess |= st == DDD_OK;
        if (st != DDD_OK) {
            EXPECT_EQ(p.main.image, nullptr);
        }
    }
    EXPECT_TRUE(sawNoMemory);
    EXPECT_TRUE(sawSuccess);
    EXPECT_EQ(Standin_GlobalLiveBlocks(), before);
}

TEST(DefaultModel, OpensAndNamesItself) {
    Pair p;
    ASSERT_EQ(p.open(qt::defaultModelPath()), DDD_OK);
    DddFileInfo* info = nullptr;
    ASSERT_EQ(ddd_GetFileInfo(&p.main, &info), DDD_OK);
    // The default model's header names it, and message 3501 and paper 266 can be found in it.
    EXPECT_EQ(qt::U8(info->modelName), "Qova Color XL 2000");
    void* rec = info;
    ddd_Free(&rec, DDD_CAT_ANY);
    WORD sel;
    EXPECT_EQ(DFILE_GotoData(0, &p.main, &p.linked, DDD_FILE_MAIN, DDD_CAT_MESSAGE, 3501, &sel),
              DDD_OK);
    EXPECT_EQ(DFILE_GotoData(0, &p.main, &p.linked, DDD_FILE_MAIN, DDD_CAT_PAPER, 266, &sel),
              DDD_OK);
}
