// The device-data queries on a compiled model held in memory: printer
// values, records by id and position, settings by DDMID with values of every
// type, defaults, names, messages, pictures and binary items; failures,
// corrupt files and memory exhaustion.
#include "ddd_query_fixture.h"

#include "common/ddd_query.h"
#include "standin/kernel32.h"

#include <algorithm>
#include <functional>

namespace {

using fx::text;
using qx::dword;
using qx::word;

// The model is compiled once per suite. Each test opens a fresh pair of files from that output and
// checks that every global block allocated during the test is released by TearDown.
class Query : public ::testing::Test {
  protected:
    // Tests that cut or patch a file work on a copy of out->main or out->linked, so this shared
    // output stays intact for later tests.
    static void SetUpTestSuite() { out = new dddc::Output(fx::compile(qx::model())); }
    static void TearDownTestSuite() { delete out; }
    void SetUp() override {
        // The count is taken before the pair is opened, so the pair's own blocks must also be gone
        // by TearDown.
        live = Standin_GlobalLiveBlocks();
        files = std::make_unique<fx::Pair>(*out);
    }
    void TearDown() override {
        // The files are closed before counting. Otherwise the blocks the open pair holds would be
        // reported as leaks.
        files.reset();
        EXPECT_EQ(Standin_GlobalLiveBlocks(), live) << "blocks leaked";
    }
    DddFile* m() { return &files->main; }
    DddFile* l() { return &files->linked; }

    // The record of a setting and value, released by the caller.
    void* dataX(WORD ddmid, const void* value, WORD expect, WORD* category = nullptr) {
        // Non-zero sentinels, so the checks below prove that a failing call clears both outputs
        // rather than leaving them untouched.
        WORD cat = 99;
        void* rec = (void*)1;
        WORD st = ddma_GetDataX(1, m(), l(), ddmid, value, &cat, &rec);
        EXPECT_EQ(st, expect) << "DDMID " << ddmid;
        // Any non-zero status is a failure, and a failure must hand out a null record and category
        // 0.
        if (st) {
            EXPECT_EQ(rec, nullptr);
            EXPECT_EQ(cat, 0);
        }
        if (category) *category = cat;
        // The caller releases the result with freeRecord, or with cmn_Free when the result is a
        // name string, as for DDMID 258.
        return rec;
    }

    static dddc::Output* out;
    std::unique_ptr<fx::Pair> files;
    long live = 0;
};
dddc::Output* Query::out;

// Skips null, so a case that expected a failure can call it without checking first.
void freeRecord(void* rec) {
    if (rec) {
        EXPECT_EQ(ddd_Free(&rec, DDD_CAT_ANY), DDD_OK);
    }
}

TEST_F(Query, PrinterValuesLieBehindTheBlocksList) {
    EXPECT_EQ(ddd_GetMaxCopies(m()), 250);
    EXPECT_EQ(ddd_GetPrinterColor(m()), 3);
    BYTE icm = 0;
    EXPECT_EQ(ddd_GetICMVersion(m(), &icm), DDD_OK);
    EXPECT_EQ(icm, 4);
    // Ten bytes fit "PrefixABC" exactly: nine characters plus the terminator.
    char prefix[10];
    // Filling with 'x' means an untouched buffer would have no terminator and would fail both
    // string comparisons below.
    std::memset(prefix, 'x', sizeof prefix);
    EXPECT_EQ(ddd_GetCustomPaperPrefix(m(), prefix), DDD_OK);
    EXPECT_STREQ(prefix, "PrefixABC");

    // Cutting the image inside the block fails each read, never past it.
    std::vector<uint8_t> cut(out->main.begin(), out->main.begin() + DDD_PRINTERINFO + 12 + 6 + 3);
    // Max copies and color still read from the cut image, while the ICM version and the prefix lie
    // beyond its end and fail.
    files->set(cut, out->linked);
    EXPECT_EQ(ddd_GetMaxCopies(m()), 250);
    EXPECT_EQ(ddd_GetPrinterColor(m()), 3);
    EXPECT_EQ(ddd_GetICMVersion(m(), &icm), DDD_ERROR);
    // On failure the outputs are cleared: the version becomes 0 and the prefix an empty string.
    EXPECT_EQ(icm, 0);
    EXPECT_EQ(ddd_GetCustomPaperPrefix(m(), prefix), DDD_ERROR);
    EXPECT_STREQ(prefix, "");

    // Max copies has no status to return, so a zeroed or null file answers 0.
    DddFile empty{};
    EXPECT_EQ(ddd_GetMaxCopies(&empty), 0);
    EXPECT_EQ(ddd_GetMaxCopies(nullptr), 0);
    EXPECT_EQ(ddd_GetICMVersion(m(), nullptr), DDD_ERROR);
}

TEST_F(Query, NumberOfRecordsPerCategory) {
    // The 20 document items are the option item lists added up: 3 + 2 + 3 + 2 + 2 + 2 + 1 + 1 + 1
    // + 3.
    EXPECT_EQ(ddd_GetNumOfData(m(), DDD_CAT_PAPER), 3);
    EXPECT_EQ(ddd_GetNumOfData(m(), DDD_CAT_DOCITEM), 20);
    EXPECT_EQ(ddd_GetNumOfData(m(), DDD_CAT_DEVCONSTRAINT), 0);
    EXPECT_EQ(ddd_GetNumOfData(m(), DDD_CAT_PRINTERINFO), 0); // no table
    // A count whose entries run past the image counts nothing.
    std::vector<uint8_t> bad = out->main;
    // The offset table entry of the paper category is patched in a copy, at 4 bytes in.
    dddc::patchU16(bad, out->offsetTables[0].at(DDD_CAT_PAPER) + 4, 0xFFFF);
    files->set(bad, out->linked);
    EXPECT_EQ(ddd_GetNumOfData(m(), DDD_CAT_PAPER), 0);
}

TEST_F(Query, LogoBitmapIsHandedOverChecked) {
    WORD w = 9, h = 9;
    void* bmp = ddd_GetPrinterLogoBitmap(m(), l(), &w, &h);
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 3);
    std::vector<uint8_t> file = fx::bmpFile(2, 3, 8);
    EXPECT_EQ(std::memcmp(bmp, file.data() + 14, file.size() - 14), 0);
    cmn_Free(bmp);

    // A logo whose rows are cut off is not handed out.
    std::vector<uint8_t> bad = out->main;
    // The patch is made in a copy of the main image, and width and height are reset to 9 so that
    // clearing them on failure can be seen.
    dddc::patchU16(bad, DDD_PRINTERINFO + 4, 2);
    files->set(bad, out->linked);
    w = h = 9;
    EXPECT_EQ(ddd_GetPrinterLogoBitmap(m(), l(), &w, &h), nullptr);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    // A null width pointer also gives null.
    EXPECT_EQ(ddd_GetPrinterLogoBitmap(m(), l(), nullptr, &h), nullptr);
}

TEST_F(Query, PictureOfAnImageCondition) {
    struct Case {
        WORD id;
        WORD status;
    } cases[] = {{4, DDD_OK}, {5, DDD_ERROR}, {6, DDD_NOTFOUND}};
    for (const Case& c : cases) {
        void* rec = nullptr;
        ASSERT_EQ(ddd_GetDataByIDX(1, m(), l(), DDD_CAT_IMCONDITION, c.id, 0, &rec), DDD_OK);
        WORD x = 9, y = 9;
        // Sentinels for the outputs, so the failing cases can show that they cleared the bitmap
        // and x.
        void* bmp = (void*)1;
        EXPECT_EQ(ddd_GetImageFromImageCondition(m(), l(), (DddImCondition*)rec, &x, &y, &bmp),
                  c.status)
            << c.id;
        if (c.status == DDD_OK) {
            EXPECT_EQ(x, 10);
            EXPECT_EQ(y, 20);
            // The size is 40 for the info header, 256 * 4 for the 8-bit palette and 4 * 3 for
            // three rows of 2 pixels, each padded to 4 bytes: 1076 in all.
            EXPECT_TRUE(ddd_CheckBitmap(bmp, 40 + 256 * 4 + 4 * 3));
            cmn_Free(bmp);
        } else {
            EXPECT_EQ(bmp, nullptr);
            EXPECT_EQ(x, 0);
        }
        freeRecord(rec);
    }
    void* paper = nullptr;
    ASSERT_EQ(ddd_GetDataByIDX(0, m(), l(), DDD_CAT_PAPER, 9, 0, &paper), DDD_OK);
    WORD x, y;
    void* bmp;
    // A paper record passed as an image condition is refused.
    EXPECT_EQ(ddd_GetImageFromImageCondition(m(), l(), (DddImCondition*)paper, &x, &y, &bmp),
              DDD_ERROR);
    freeRecord(paper);
}

TEST_F(Query, BinaryItemsAndMessages) {
    void* data = (void*)1;
    DWORD size = 9;
    ASSERT_EQ(ddd_GetBinaryData(m(), l(), 11, &data, &size), DDD_OK);
    ASSERT_EQ(size, 4u);
    EXPECT_EQ(dword(data), 0x33221100u);
    cmn_Free(data);
    // An item with no data is found, but hands out a null pointer and size 0.
    EXPECT_EQ(ddd_GetBinaryData(m(), l(), 12, &data, &size), DDD_OK); // empty, in the linked file
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(ddd_GetBinaryData(m(), l(), 13, &data, &size), DDD_NOTFOUND);
    // A null data pointer is an error rather than a lookup.
    EXPECT_EQ(ddd_GetBinaryData(m(), l(), 11, nullptr, &size), DDD_ERROR);

    struct Case {
        WORD id;
        WORD status;
        const char* text;
    } cases[] = {{3501, DDD_OK, "libqovaspl.so"},
                 {3, DDD_OK, "Caf\u00e9"},
                 {2, DDD_OK, nullptr},
                 {4, DDD_NOTFOUND, nullptr},
                 {0, DDD_ERROR, nullptr}};
    for (const Case& c : cases) {
        WCHAR* msg = (WCHAR*)1;
        EXPECT_EQ(ddd_GetMessage(m(), l(), c.id, &msg), c.status) << c.id;
        if (c.text) {
            EXPECT_EQ(text(msg), c.text);
        } else {
            EXPECT_EQ(msg, nullptr) << c.id;
        }
        cmn_Free(msg);
    }
}

// Rows marked FALSE still set category 0 and an id equal to the DDMID. Some DDMIDs map to another
// id: 283 and 281 map to 284, and 384 maps to 387. For 0x8001 and 0x8003 the id comes from the
// value, 262, and not from the DDMID.
TEST_F(Query, DdmidMap) {
    WORD v = 262;
    struct Case {
        WORD ddmid;
        const void* value;
        BOOL has;
        WORD category;
        WORD id;
    } cases[] = {
        {283, nullptr, TRUE, 4, 284},       {281, nullptr, TRUE, 4, 284},
        {292, nullptr, TRUE, 4, 292},       {384, nullptr, TRUE, 4, 387},
        {395, nullptr, TRUE, 4, 395},       {280, nullptr, FALSE, 0, 280},
        {293, nullptr, FALSE, 0, 293},      {1, nullptr, TRUE, 1, 1},
        {258, nullptr, TRUE, 1, 258},       {2, nullptr, FALSE, 0, 2},
        {8, nullptr, TRUE, 4, 8},           {544, nullptr, TRUE, 4, 544},
        {545, nullptr, FALSE, 0, 545},      {769, nullptr, TRUE, 3, 769},
        {799, nullptr, FALSE, 0, 799},      {801, nullptr, TRUE, 3, 801},
        {1073, nullptr, TRUE, 4, 1073},     {0x8001, &v, TRUE, 10, 262},
        {0x8002, nullptr, TRUE, 5, 0},      {0x8003, &v, TRUE, 6, 262},
        {0x800A, nullptr, TRUE, 4, 0x800A}, {0x800B, nullptr, FALSE, 0, 0x800B},
    };
    for (const Case& c : cases) {
        WORD cat = 99, id = 99;
        EXPECT_EQ(DDMIDtoCategory(c.ddmid, c.value, &cat, &id), c.has) << c.ddmid;
        EXPECT_EQ(cat, c.category) << c.ddmid;
        EXPECT_EQ(id, c.id) << c.ddmid;
    }
}

TEST_F(Query, ChoicesOfASettingInOrder) {
    struct Case {
        WORD ddmid;
        WORD category;
        std::vector<std::string> names;
    } cases[] = {
        {8, DDD_CAT_DOCITEM, {"A4", "Letter", "User size"}},
        {769, DDD_CAT_DEVITEM, {"Not installed", "Installed"}},
        {16, DDD_CAT_DOCITEM, {"Draft", "Final"}},
        {DDMID_PAPER, DDD_CAT_PAPER, {"A4", "Letter", "User size"}},
        {DDMID_TRAY, DDD_CAT_TRAY, {"Tray 1", "Manual"}},
        {DDMID_BIN, DDD_CAT_BIN, {"Face down"}},
        {2, 0, {}},
        {1, 0, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names;
        // Indexes start at 1 and run until the first failure, which must be DDD_NOTFOUND with a
        // null record. DDMIDs 1 and 2 stop at once with no names.
        for (WORD i = 1;; i++) {
            WORD cat = 99;
            void* rec = (void*)1;
            WORD st = ddma_GetItemDataX(0, m(), l(), c.ddmid, i, &cat, &rec);
            if (st) {
                EXPECT_EQ(st, DDD_NOTFOUND) << c.ddmid << " index " << i;
                EXPECT_EQ(rec, nullptr);
                break;
            }
            EXPECT_EQ(cat, c.category);
            names.push_back(text(ddd_GetNameFromData(rec)));
            freeRecord(rec);
        }
        // Choices come in file order, not id order: papers 9, 1, 262 give A4, Letter, User size.
        // The linked tray 7 ("Manual") and the linked item "Final" are included.
        EXPECT_EQ(names, c.names) << c.ddmid;
    }
    WORD cat;
    void* rec;
    // Index 0 is rejected as an error, not reported as not found.
    EXPECT_EQ(ddma_GetItemDataX(0, m(), l(), 8, 0, &cat, &rec), DDD_ERROR);
    // An item list that names an item the file does not have.
    EXPECT_EQ(ddma_GetItemDataX(0, m(), l(), 263, 1, &cat, &rec), DDD_NOTFOUND);
}

TEST_F(Query, ItemMatchingTheValueOfEveryType) {
    SHORT landscape = 2;
    WORD user = 262;
    LONG less = -2;
    DWORD big = 4000000000u;
    float hard = 2.25f;
    BOOL installed = TRUE;
    const char16_t* finalText = u"Final";
    const char16_t* other = u"Finale";
    WORD seven = 1;
    struct Case {
        WORD ddmid;
        const void* value;
        WORD status;
        const char* name;
        WORD category;
    } cases[] = {
        {7, &landscape, DDD_OK, "Landscape", DDD_CAT_DOCITEM},
        {8, &user, DDD_OK, "User size", DDD_CAT_DOCITEM},
        {283, &less, DDD_OK, "Less", DDD_CAT_DOCITEM}, // shares the option of 284
        {18, &big, DDD_OK, "Big", DDD_CAT_DOCITEM},
        {259, &hard, DDD_OK, "Hard", DDD_CAT_DOCITEM},
        {769, &installed, DDD_OK, "Installed", DDD_CAT_DEVITEM},
        {16, finalText, DDD_OK, "Final", DDD_CAT_DOCITEM},
        {16, other, DDD_NOTFOUND, nullptr, 0},
        {12, &seven, DDD_NOTFOUND, nullptr, 0}, // a type the device data does not define
        {8, &landscape, DDD_NOTFOUND, nullptr, 0},
        {DDMID_PAPER, &user, DDD_OK, "User size", DDD_CAT_PAPER},
        {DDMID_BIN, &landscape, DDD_OK, "Face down", DDD_CAT_BIN},
        {DDMID_TRAY, &landscape, DDD_NOTFOUND, nullptr, 0},
        {263, &user, DDD_NOTFOUND, nullptr, 0},
        {2, &user, DDD_ERROR, nullptr, 0},
    };
    for (const Case& c : cases) {
        WORD cat = 0;
        void* rec = dataX(c.ddmid, c.value, c.status, &cat);
        if (c.status == DDD_OK) {
            EXPECT_EQ(text(ddd_GetNameFromData(rec)), c.name) << c.ddmid;
            EXPECT_EQ(cat, c.category) << c.ddmid;
            // The category is also written into the head of the handed-out record.
            EXPECT_EQ(((DddRecordHead*)rec)->category, c.category);
        }
        freeRecord(rec);
    }
}

TEST_F(Query, RecordOfASettingWithoutAValue) {
    WORD cat = 0;
    void* rec = dataX(8, nullptr, DDD_OK, &cat);
    EXPECT_EQ(cat, DDD_CAT_DOCOPTION);
    EXPECT_EQ(text(ddd_GetNameFromData(rec)), "Paper size");
    // With no value the option record itself is handed out, read whole with its item count.
    EXPECT_EQ(((DddOption*)rec)->itemCount, 3);
    freeRecord(rec);

    // The file information hands out the model name alone.
    auto* name = (WCHAR*)dataX(258, nullptr, DDD_OK, &cat);
    EXPECT_EQ(cat, DDD_CAT_FILEINFO);
    EXPECT_EQ(text(name), "Query Model 9");
    cmn_Free(name);

    WORD zero = 0;
    // A paper DDMID needs a value: null is an error, while value 0 is looked up and not found.
    dataX(DDMID_PAPER, nullptr, DDD_ERROR);
    dataX(DDMID_PAPER, &zero, DDD_NOTFOUND);
    dataX(2, nullptr, DDD_ERROR);
    dataX(4, nullptr, DDD_ERROR);
    // An option the file does not have.
    dataX(23, nullptr, DDD_NOTFOUND);
}

TEST_F(Query, DefaultValues) {
    struct Case {
        WORD ddmid;
        WORD status;
        WORD type;
        std::function<void(const void*)> check;
    } cases[] = {
        {7, DDD_OK, 5, [](const void* v) { EXPECT_EQ(word(v), 2); }},
        {8, DDD_OK, 6, [](const void* v) { EXPECT_EQ(word(v), 9); }},
        {283, DDD_OK, 10, [](const void* v) { EXPECT_EQ((LONG)dword(v), 0); }},
        {769, DDD_OK, 1, [](const void* v) { EXPECT_EQ(dword(v), 1u); }},
        // Only the byte 1 is TRUE in an option item.
        {770, DDD_OK, 1, [](const void* v) { EXPECT_EQ(dword(v), 0u); }},
        {16, DDD_OK, 20, [](const void* v) { EXPECT_EQ(text((const WCHAR*)v), "Final"); }},
        {261, DDD_OK, 6, [](const void* v) { EXPECT_EQ(v, nullptr); }},
        {259, DDD_ERROR, 0, nullptr}, // default index 0
        {260, DDD_ERROR, 0, nullptr}, // beyond the items
        {263, DDD_NOTFOUND, 0, nullptr},
        {DDMID_PAPER, DDD_ERROR, 0, nullptr},
        {1, DDD_ERROR, 0, nullptr},
        {2, DDD_ERROR, 0, nullptr},
    };
    for (const Case& c : cases) {
        void* value = (void*)1;
        WORD type = 99;
        EXPECT_EQ(ddma_GetDefaultPDEV(m(), l(), c.ddmid, &value, &type), c.status) << c.ddmid;
        EXPECT_EQ(type, c.type) << c.ddmid;
        if (c.check)
            c.check(value);
        else
            EXPECT_EQ(value, nullptr);
        // Called on every case. Failures leave value null, since the check above requires it.
        cmn_Free(value);
    }
}

TEST_F(Query, NamesAndValuesOfChoices) {
    struct Case {
        WORD ddmid;
        WORD index;
        WORD status;
        const char* name;
        WORD type;
        std::function<void(const void*)> check;
    } cases[] = {
        {8, 3, DDD_OK, "User size", 6, [](const void* v) { EXPECT_EQ(word(v), 262); }},
        {769, 2, DDD_OK, "Installed", 1, [](const void* v) { EXPECT_EQ(dword(v), 1u); }},
        {16, 2, DDD_OK, "Final", 20,
         [](const void* v) { EXPECT_EQ(text((const WCHAR*)v), "Final"); }},
        {261, 1, DDD_OK, "No value", 6, [](const void* v) { EXPECT_EQ(v, nullptr); }},
        {DDMID_TRAY, 2, DDD_OK, "Manual", 6, [](const void* v) { EXPECT_EQ(word(v), 7); }},
        {DDMID_PAPER, 3, DDD_OK, "User size", 6, [](const void* v) { EXPECT_EQ(word(v), 262); }},
        {8, 4, DDD_NOTFOUND, nullptr, 0, nullptr},
        {8, 0, DDD_ERROR, nullptr, 0, nullptr},
        {1, 1, DDD_ERROR, nullptr, 0, nullptr},
        {2, 1, DDD_ERROR, nullptr, 0, nullptr},
    };
    for (const Case& c : cases) {
        WCHAR* name = (WCHAR*)1;
        void* value = (void*)1;
        WORD type = 99;
        EXPECT_EQ(ddma_GetNameAndDEVMODE(m(), l(), c.ddmid, c.index, &name, &value, &type),
                  c.status)
            << c.ddmid << "/" << c.index;
        EXPECT_EQ(type, c.type);
        if (c.name) {
            EXPECT_EQ(text(name), c.name);
            c.check(value);
        } else {
            EXPECT_EQ(name, nullptr);
            EXPECT_EQ(value, nullptr);
        }
        cmn_Free(name);
        cmn_Free(value);
    }
}

TEST_F(Query, DisplayNameOfASetting) {
    WORD a4 = 9, none = 77;
    struct Case {
        WORD ddmid;
        const void* value;
        WORD status;
        const char* name;
    } cases[] = {
        {8, &a4, DDD_OK, "A4"},
        {8, nullptr, DDD_OK, "Paper size"},
        {1, nullptr, DDD_OK, "Query Model 9"},
        {DDMID_BIN, &none, DDD_ERROR, nullptr},
        {8, &none, DDD_ERROR, nullptr},
        {263, nullptr, DDD_ERROR, nullptr}, // option without a name
        {2, nullptr, DDD_ERROR, nullptr},
    };
    for (const Case& c : cases) {
        WCHAR* name = (WCHAR*)1;
        EXPECT_EQ(ddma_GetNameFromDDD(m(), l(), c.ddmid, c.value, &name), c.status) << c.ddmid;
        if (c.name)
            EXPECT_EQ(text(name), c.name);
        else
            EXPECT_EQ(name, nullptr);
        cmn_Free(name);
    }
}

TEST_F(Query, ItemsByPositionAndTheirReferences) {
    void* option = nullptr;
    ASSERT_EQ(ddd_GetDataByIDX(1, m(), l(), DDD_CAT_DOCOPTION, 8, 0, &option), DDD_OK);
    auto* opt = (DddOption*)option;
    WORD cat = 99;
    void* item = nullptr;
    // The default item, then the paper it refers to, read from the linked file.
    ASSERT_EQ(ddd_GetItemDataByIndexX(1, 0, m(), l(), opt, 3, &cat, &item), DDD_OK);
    // Index 3 is "User size", whose reference [10, 262] leads to paper 262 in the linked file.
    EXPECT_EQ(cat, DDD_CAT_DOCITEM);
    void* paper = nullptr;
    ASSERT_EQ(ddma_GetRefDataX(1, m(), l(), (DddOptionItem*)item, &cat, &paper), DDD_OK);
    EXPECT_EQ(cat, DDD_CAT_PAPER);
    EXPECT_EQ(((DddRecordHead*)paper)->selector, DDD_FILE_LINKED);
    // Paper 262 uses size 5 for both its paper and imageable bounds, so lower is (900, 1480) and
    // upper is (3302, 65000).
    EXPECT_EQ(ddd_GetPaperLower(paper)->x, 900);
    EXPECT_EQ(ddd_GetPaperUpper(paper)->y, 65000);
    EXPECT_EQ(ddd_GetImageableSizeLower(paper)->y, 1480);
    EXPECT_EQ(ddd_GetImageableSizeUpper(paper)->x, 3302);
    const DddPOINT *first, *second;
    ASSERT_EQ(ddd_GetMarginDefault(paper, &first, &second), DDD_OK);
    // Margins are size 3, so the first point is (42, 43) and the second is (44, 45).
    EXPECT_EQ(first->x, 42);
    EXPECT_EQ(second->y, 45);
    // Pointers into records of another category are refused.
    EXPECT_EQ(ddd_GetPaperLower(item), nullptr);
    EXPECT_EQ(ddd_GetTrayLowerPaper(paper), nullptr);
    EXPECT_EQ(ddd_GetMarginDefault(item, &first, &second), DDD_ERROR);
    // A failed margin read clears both output pointers.
    EXPECT_EQ(first, nullptr);
    void* none = (void*)1;
    // A paper record passed as an option item is refused, and the output is cleared.
    EXPECT_EQ(ddma_GetRefDataX(1, m(), l(), (DddOptionItem*)paper, &cat, &none), DDD_ERROR);
    EXPECT_EQ(none, nullptr);
    freeRecord(paper);
    freeRecord(item);

    // The default item, whatever index is given.
    ASSERT_EQ(ddd_GetItemDataByIndexX(0, 1, m(), l(), opt, 0, &cat, &item), DDD_OK);
    EXPECT_EQ(text(ddd_GetNameFromData(item)), "A4");
    // The default item A4 refers to paper 9, which is read from the main file.
    ASSERT_EQ(ddma_GetRefDataX(0, m(), l(), (DddOptionItem*)item, &cat, &paper), DDD_OK);
    EXPECT_EQ(((DddRecordHead*)paper)->id, 9);
    EXPECT_EQ(((DddRecordHead*)paper)->selector, DDD_FILE_MAIN);
    freeRecord(paper);
    freeRecord(item);
    // An item without a reference refers to nothing.
    SHORT landscape = 2;
    ASSERT_EQ(ddma_GetDataX(0, m(), l(), 7, &landscape, &cat, &item), DDD_OK);
    // Landscape has no reference, so the reference lookup fails and clears the output.
    EXPECT_EQ(ddma_GetRefDataX(1, m(), l(), (DddOptionItem*)item, &cat, &paper), DDD_ERROR);
    EXPECT_EQ(paper, nullptr);
    freeRecord(item);
    EXPECT_EQ(ddd_GetItemDataByIndexX(0, 0, m(), l(), opt, 4, &cat, &item), DDD_NOTFOUND);
    // With a second argument of 0, index 0 is invalid, while index 4 is past the three items.
    EXPECT_EQ(ddd_GetItemDataByIndexX(0, 0, m(), l(), opt, 0, &cat, &item), DDD_ERROR);
    EXPECT_EQ(item, nullptr);
    freeRecord(option);

    // A short read carries no item list, so it has no items to hand out.
    ASSERT_EQ(ddd_GetDataByIDX(0, m(), l(), DDD_CAT_DOCOPTION, 8, 0, &option), DDD_OK);
    // The first argument 0 reads the option short, without its item list.
    EXPECT_EQ(ddd_GetItemDataByIndexX(0, 1, m(), l(), (DddOption*)option, 0, &cat, &item),
              DDD_NOTFOUND);
    // A null option is an error, not an empty list.
    EXPECT_EQ(ddd_GetItemDataByIndexX(0, 1, m(), l(), nullptr, 0, &cat, &item), DDD_ERROR);
    freeRecord(option);
}

TEST_F(Query, RecordsByPosition) {
    void* rec = nullptr;
    ASSERT_EQ(ddd_GetDataByIndexX(1, m(), l(), DDD_CAT_TRAY, 2, &rec), DDD_OK);
    auto* tray = (DddTray*)rec;
    // Position 2 is tray 7 from the linked file. Its one id is 262, and its size 5 gives a lower x
    // of 900 and an upper x of 3302.
    EXPECT_EQ(tray->head.id, 7);
    EXPECT_EQ(tray->head.selector, DDD_FILE_LINKED);
    EXPECT_EQ(tray->idCount, 1);
    EXPECT_EQ(ddd_GetTrayLowerPaper(tray)->x, 900);
    EXPECT_EQ(ddd_GetTrayUpperPaper(tray)->x, 3302);
    freeRecord(rec);
    // Two trays exist, so position 3 is not found and position 0 is an error.
    EXPECT_EQ(ddd_GetDataByIndexX(1, m(), l(), DDD_CAT_TRAY, 3, &rec), DDD_NOTFOUND);
    EXPECT_EQ(ddd_GetDataByIndexX(1, m(), l(), DDD_CAT_TRAY, 0, &rec), DDD_ERROR);
    EXPECT_EQ(ddd_GetDataByIndexX(1, m(), l(), DDD_CAT_TRAY, 1, nullptr), DDD_ERROR);
    // The failing calls above have cleared rec.
    EXPECT_EQ(rec, nullptr);
}

TEST_F(Query, SubstitutedFaceNames) {
    void* font = nullptr;
    ASSERT_EQ(ddd_GetDataByIDX(0, m(), l(), DDD_CAT_FONT, 3, 0, &font), DDD_OK);
    EXPECT_EQ(text(ddd_GetNameFromData(font)), "Courier");
    const WCHAR* face = (const WCHAR*)1;
    // Face names are counted from 1 in the order listed, so 2 is the second face.
    EXPECT_EQ(ddd_GetSubstFontName(font, 2, &face), DDD_OK);
    EXPECT_EQ(text(face), "Lucida Console");
    EXPECT_EQ(ddd_GetSubstFontName(font, 0, &face), DDD_ERROR);
    EXPECT_EQ(face, nullptr);
    // Courier lists two faces, so index 3 is not found.
    EXPECT_EQ(ddd_GetSubstFontName(font, 3, &face), DDD_NOTFOUND);
    void* message = nullptr;
    ASSERT_EQ(ddd_GetDataByIDX(0, m(), l(), DDD_CAT_MESSAGE, 3501, 0, &message), DDD_OK);
    // A message record is not a font and has no name.
    EXPECT_EQ(ddd_GetSubstFontName(message, 1, &face), DDD_ERROR);
    EXPECT_EQ(ddd_GetNameFromData(message), nullptr);
    freeRecord(message);
    freeRecord(font);
}

// A marker outside the reader's statuses, because the logo query returns only a pointer and
// nothing to record.
constexpr WORD kNoLogo = 0xFFFF;

// Every query, run against a file cut at every length and against every
// allocation failing in turn: a status, never a crash, nothing left behind.
void runEveryQuery(DddFile* m, DddFile* l, std::vector<WORD>* statuses) {
    // Records each status in call order. With a null list the queries only run, so that leaks and
    // crashes can still show.
    auto note = [&](WORD st) {
        if (statuses) statuses->push_back(st);
    };
    WORD cat, type, w, h;
    void *rec, *value;
    WCHAR* name;
    WORD user = 262;
    const char16_t* finalText = u"Final";
    for (WORD ddmid : {WORD(8), WORD(16), WORD(769), DDMID_TRAY}) {
        for (WORD i = 1; i <= 2; i++) {
            note(ddma_GetItemDataX(1, m, l, ddmid, i, &cat, &rec));
            freeRecord(rec);
            note(ddma_GetNameAndDEVMODE(m, l, ddmid, i, &name, &value, &type));
            cmn_Free(name);
            cmn_Free(value);
        }
    }
    for (WORD ddmid : {WORD(7), WORD(8), WORD(16), WORD(769)}) {
        note(ddma_GetDefaultPDEV(m, l, ddmid, &value, &type));
        cmn_Free(value);
    }
    note(ddma_GetDataX(1, m, l, 8, &user, &cat, &rec));
    // The reference is followed only when the item was read, so how many statuses a run records
    // depends on earlier results.
    if (rec) {
        void* paper;
        note(ddma_GetRefDataX(1, m, l, (DddOptionItem*)rec, &cat, &paper));
        freeRecord(paper);
    }
    freeRecord(rec);
    note(ddma_GetDataX(1, m, l, 16, finalText, &cat, &rec));
    freeRecord(rec);
    note(ddma_GetNameFromDDD(m, l, 1, nullptr, &name));
    cmn_Free(name);
    note(ddma_GetNameFromDDD(m, l, 8, &user, &name));
    cmn_Free(name);
    note(ddd_GetMessage(m, l, 3, &name));
    cmn_Free(name);
    DWORD size;
    note(ddd_GetBinaryData(m, l, 11, &value, &size));
    cmn_Free(value);
    // The logo answers null alone, without a status.
    value = ddd_GetPrinterLogoBitmap(m, l, &w, &h);
    // The logo outcome is recorded as either DDD_OK or kNoLogo.
    note(value ? DDD_OK : kNoLogo);
    cmn_Free(value);
    note(ddd_GetDataByIDX(1, m, l, DDD_CAT_IMCONDITION, 4, 0, &rec));
    if (rec) note(ddd_GetImageFromImageCondition(m, l, (DddImCondition*)rec, &w, &h, &value));
    // value belongs to the picture call only if the condition was read. Otherwise it still holds
    // the logo block, which was already released above.
    cmn_Free(rec ? value : nullptr);
    freeRecord(rec);
}

// A cut file answers every query with a status of the reader's, never out
// of memory (nothing failed to allocate); a file cut inside its header
// answers none of them.
TEST_F(Query, TruncatedFilesGiveStatusesOnly) {
    std::vector<WORD> good;
    runEveryQuery(m(), l(), &good);
    // Every status must be one the reader defines. For a main file cut before DDD_PRINTERINFO, no
    // query may succeed.
    auto check = [&](const char* file, size_t n, bool insideHeader) {
        std::vector<WORD> got;
        runEveryQuery(m(), l(), &got);
        ASSERT_FALSE(got.empty());
        for (WORD st : got) {
            EXPECT_TRUE(st == DDD_OK || st == DDD_ERROR || st == DDD_NOTFOUND ||
                        st == DDD_BADVERSION || st == kNoLogo)
                << st << ": " << file << " cut at " << n;
            if (insideHeader) {
                EXPECT_NE(st, DDD_OK) << file << " cut at " << n;
            }
        }
    };
    // Every 7th length of the main file is tried, starting from an empty file, against the whole
    // linked file.
    for (size_t n = 0; n < out->main.size(); n += 7) {
        std::vector<uint8_t> cut(out->main.begin(), out->main.begin() + (long)n);
        files->set(cut, out->linked);
        check("main", n, n < DDD_PRINTERINFO);
    }
    for (size_t n = 0; n < out->linked.size(); n += 5) {
        std::vector<uint8_t> cut(out->linked.begin(), out->linked.begin() + (long)n);
        files->set(out->main, cut);
        // The linked file is cut at every 5th length. The main header is then always whole, so
        // cuts here never count as inside the header.
        check("linked", n, false);
    }
}

TEST_F(Query, RunningOutOfMemoryGivesStatusFourAndLeaksNothing) {
    std::vector<WORD> good;
    runEveryQuery(m(), l(), &good);
    // The baseline must be all DDD_OK, so any other status in a later run comes from the failed
    // allocation.
    for (size_t i = 0; i < good.size(); i++)
        ASSERT_EQ(good[i], DDD_OK) << "query " << i;
    for (long n = 0;; n++) {
        std::vector<WORD> got;
        // Every allocation after the first n fails, for n = 0, 1, 2 and so on.
        Standin_FailGlobalAllocAfter(n);
        runEveryQuery(m(), l(), &got);
        // Failures are switched off before the checks, so only the queries ran under them.
        Standin_FailGlobalAllocAfter(-1);
        // A run counts as whole only if it records as many statuses as the baseline and all are
        // DDD_OK. That means n has passed every allocation the queries make, which ends the loop.
        bool allOk = got.size() == good.size();
        for (WORD st : got) {
            EXPECT_TRUE(st == DDD_OK || st == DDD_NOMEMORY || st == kNoLogo)
                << st << " after " << n << " allocations";
            allOk = allOk && st == DDD_OK;
        }
        // The two extra blocks are those live while the pair is open, so every query released what
        // it allocated, even when it failed partway.
        EXPECT_EQ(Standin_GlobalLiveBlocks(), live + 2) << "after " << n << " allocations";
        if (allOk) break;
    }
}

} // namespace
