// Reading every category of record from a compiled model, field by field, in
// short and full form, through the opened file pair.
#include "ddd_read_fixture.h"

#include "common/textconv.h"
#include "standin/kernel32.h"

#include <functional>

namespace {

using fx::text;

const DddITEM& itemOf(const DddCondition& c) {
    return c.item;
}

// Values are read through memcpy, so no alignment of the value pointer is assumed. word takes 2
// bytes and dword takes 4.
WORD word(const void* value) {
    WORD w;
    std::memcpy(&w, value, 2);
    return w;
}
DWORD dword(const void* value) {
    DWORD d;
    std::memcpy(&d, value, 4);
    return d;
}

// The compiled model, opened through ddd_OpenFile from a directory.
class ModelOnDisk : public ::testing::Test {
  protected:
    // The model is compiled and written once for the whole suite. Each test then opens its own
    // file pair from the shared directory.
    static void SetUpTestSuite() {
        dir = new qt::TempDir;
        out = new dddc::Output(fx::compile(fx::model()));
        std::string error;
        ASSERT_TRUE(dddc::writeFiles(*out, dir->path(), error)) << error;
    }
    static void TearDownTestSuite() {
        delete out;
        delete dir;
    }
    // The global live-block count is taken before opening, so TearDown catches any block left by
    // the open, the test's reads or the close.
    void SetUp() override {
        live = Standin_GlobalLiveBlocks();
        ASSERT_EQ(
            ddd_OpenFile((const WCHAR*)qt::W(dir->file("TEST.DDD")).c_str(), 0, &main, &linked),
            DDD_OK);
        ASSERT_NE(linked.image, nullptr);
    }
    void TearDown() override {
        ddd_CloseFile(&main, &linked);
        EXPECT_EQ(Standin_GlobalLiveBlocks(), live) << "blocks leaked";
    }
    // Reads one record in short form (full 0) or full form and checks the status. The output
    // starts non-null so that a failing read is seen to reset it to null. A record that reads is
    // returned for the caller to free.
    void* read(WORD full, WORD category, WORD id, WORD itemIndex = 0, WORD expect = DDD_OK) {
        void* rec = reinterpret_cast<void*>(1);
        WORD st = DFILE_GetDataByIDX(full, &main, &linked, category, id, itemIndex, &rec);
        EXPECT_EQ(st, expect) << "category " << category << " id " << id;
        if (st) {
            EXPECT_EQ(rec, nullptr);
        }
        return rec;
    }
    static qt::TempDir* dir;
    static dddc::Output* out;
    DddFile main{}, linked{};
    long live = 0;
};
qt::TempDir* ModelOnDisk::dir;
dddc::Output* ModelOnDisk::out;

struct Case {
    const char* name;
    WORD category;
    WORD id;
    WORD itemIndex;
    WORD selector; // where the record lies
    // Receives the record and whether it was read in full form.
    std::function<void(void* rec, bool full)> check;
};

// A count mismatch ends only this helper. Otherwise each entry must be an ID entry with the
// expected value, in order.
void checkIds(const DddID* ids, WORD count, std::vector<WORD> want) {
    ASSERT_EQ(count, want.size());
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_EQ(ids[i].kind, DDD_KIND_ID);
        EXPECT_EQ(ids[i].id, want[i]) << "entry " << i;
    }
}

void checkPoint(const DddPOINT& p, WORD x, WORD y) {
    EXPECT_EQ(p.kind, DDD_KIND_POINT);
    EXPECT_EQ(p.x, x);
    EXPECT_EQ(p.y, y);
}

// An expected empty string means the reader gave no string at all: a null pointer and length 0.
// Otherwise the length is in bytes including the terminator, so "Tray 1" gives 6 * 2 + 2 = 14.
void checkString(const WCHAR* s, DWORD length, const std::string& want) {
    if (want.empty()) {
        EXPECT_EQ(s, nullptr);
        EXPECT_EQ(length, 0u);
        return;
    }
    EXPECT_EQ(text(s), want);
    EXPECT_EQ(length, cmn_WcsLen(s) * 2 + 2);
}

const Case kCases[] = {
    {"DeviceOption", 3, 769, 0, 2,
     [](void* p, bool full) {
         // The short form fills only the scalar fields; the item and constraint lists appear only
         // in the full form. The items are numbered 1 and 2 in the order the model lists them.
         auto* r = (DddOption*)p;
         checkString(r->name, r->nameLength, "Duplex unit");
         EXPECT_EQ(r->method, 1);
         EXPECT_EQ(r->defaultIndex, 2);
         EXPECT_EQ(r->sizeId, 3);
         if (full) {
             checkIds(r->items, r->itemCount, {1, 2});
             checkIds(r->devConstraints, r->devConstraintCount, {1, 3});
             checkIds(r->docConstraints, r->docConstraintCount, {5});
         } else {
             EXPECT_EQ(r->itemCount, 0);
             EXPECT_EQ(r->items, nullptr);
             EXPECT_EQ(r->devConstraints, nullptr);
             EXPECT_EQ(r->docConstraints, nullptr);
         }
     }},
    {"DocumentOptionInLinkedFile", 4, 16, 0, 1,
     [](void* p, bool full) {
         auto* r = (DddOption*)p;
         checkString(r->name, r->nameLength, "Title");
         EXPECT_EQ(r->method, 6);
         // The model gives this option no default, yet the record reads 1.
         EXPECT_EQ(r->defaultIndex, 1);
         // The items read as 3 to 6 because document items are numbered across options, after
         // option 8's two items.
         if (full) checkIds(r->items, r->itemCount, {3, 4, 5, 6});
     }},
    {"InputTray", 5, 1, 0, 2,
     [](void* p, bool full) {
         auto* r = (DddTray*)p;
         checkString(r->name, r->nameLength, "Tray 1");
         // Size 4 lies in the linked file, so reading this main-file tray has to fetch that record
         // for its points.
         EXPECT_EQ(r->sizeId, 4);
         EXPECT_EQ(r->argument, 4);
         // Size record 4 lies in the linked file.
         checkPoint(r->lower, 900, 1000);
         checkPoint(r->upper, 3000, 4000);
         if (full)
             checkIds(r->ids, r->idCount, {262, 8});
         else
             EXPECT_EQ(r->ids, nullptr);
     }},
    {"InputTrayInLinkedFile", 5, 7, 0, 1,
     [](void* p, bool) {
         auto* r = (DddTray*)p;
         checkString(r->name, r->nameLength, "Manual");
         checkPoint(r->lower, 2100, 2970);
         // A tray without ids gives count 0 and a null list in both forms.
         EXPECT_EQ(r->idCount, 0);
         EXPECT_EQ(r->ids, nullptr);
     }},
    {"OutputBin", 6, 2, 0, 2,
     [](void* p, bool full) {
         auto* r = (DddTray*)p;
         checkString(r->name, r->nameLength, "Face down");
         EXPECT_EQ(r->argument, 3);
         // These points come from size 5.
         checkPoint(r->lower, 1, 2);
         checkPoint(r->upper, 3, 4);
         if (full) checkIds(r->ids, r->idCount, {9});
     }},
    {"DeviceConstraint", 7, 1, 0, 2,
     [](void* p, bool) {
         auto* r = (DddConstraint*)p;
         EXPECT_EQ(r->item.kind, DDD_KIND_ITEM);
         // The model's "u" value comes back in the reserved field.
         EXPECT_EQ(r->item.reserved, 12);
         EXPECT_EQ(r->item.compare, 1);
         EXPECT_EQ(r->item.ddmid, 769);
         EXPECT_EQ(r->item.type, 1);
         // A type-1 value is stored as a 4-byte DWORD, so the model's 1 reads as TRUE.
         ASSERT_EQ(r->item.length, 4);
         EXPECT_EQ(dword(r->item.value), (DWORD)TRUE);
         EXPECT_EQ(r->action, 2);
         checkString(r->message, r->messageLength, "No duplex with this paper");
         ASSERT_EQ(r->conditionCount, 2);
         EXPECT_EQ(r->conditions[0].item.kind, DDD_KIND_CONDITION);
         EXPECT_EQ(itemOf(r->conditions[0]).ddmid, 8);
         EXPECT_EQ(itemOf(r->conditions[0]).type, 6);
         // The type-6 condition value is a 2-byte WORD.
         EXPECT_EQ(word(itemOf(r->conditions[0]).value), 9);
         EXPECT_EQ(r->conditions[0].connector, 2);
         EXPECT_EQ(itemOf(r->conditions[1]).ddmid, 13);
         EXPECT_EQ(itemOf(r->conditions[1]).compare, 3);
         EXPECT_EQ(r->conditions[1].connector, 3);
         ASSERT_EQ(r->solutionCount, 2);
         EXPECT_EQ(r->solutions[0].kind, DDD_KIND_ITEM);
         // Solution 0 sets the boolean back to FALSE, and solution 1 carries the paper item value
         // 262.
         EXPECT_EQ(dword(r->solutions[0].value), (DWORD)FALSE);
         EXPECT_EQ(word(r->solutions[1].value), 262);
     }},
    {"DeviceConstraintWithoutValueOrLists", 7, 2, 0, 2,
     [](void* p, bool) {
         auto* r = (DddConstraint*)p;
         EXPECT_EQ(r->item.ddmid, 8);
         // A constraint without value, message, conditions or solutions reads with length 0 and a
         // null pointer for each of them.
         EXPECT_EQ(r->item.length, 0);
         EXPECT_EQ(r->item.value, nullptr);
         EXPECT_EQ(r->message, nullptr);
         EXPECT_EQ(r->conditions, nullptr);
         EXPECT_EQ(r->solutions, nullptr);
     }},
    {"DeviceConstraintByPositionInLinkedFile", 7, 3, 0, 1,
     [](void* p, bool) {
         auto* r = (DddConstraint*)p;
         // The model gives device constraints no id. This one is the third entry and reads with 3
         // as its id.
         EXPECT_EQ(r->head.id, 3);
         EXPECT_EQ(r->action, 4);
         checkString(r->message, r->messageLength, "third");
         // A string value is stored as wide text with its terminator, so "Doc" takes 3 * 2 + 2 = 8
         // bytes.
         ASSERT_EQ(r->item.length, 8);
         EXPECT_EQ(text((const WCHAR*)r->item.value), "Doc");
     }},
    {"DocumentConstraint", 8, 5, 0, 2,
     [](void* p, bool) {
         auto* r = (DddConstraint*)p;
         EXPECT_EQ(r->item.compare, 2);
         EXPECT_EQ(r->action, 3);
         checkString(r->message, r->messageLength, "Title fixed");
         // With no conditions in the model the count is 0. The one solution holds a string value.
         EXPECT_EQ(r->conditionCount, 0);
         ASSERT_EQ(r->solutionCount, 1);
         EXPECT_EQ(text((const WCHAR*)r->solutions[0].value), "X");
     }},
    {"ImageCondition", 9, 4, 0, 2,
     [](void* p, bool) {
         auto* r = (DddImCondition*)p;
         ASSERT_EQ(r->conditionCount, 1);
         EXPECT_EQ(r->conditions[0].connector, 3);
         // The image placement is a nested structure that itself holds an ID entry for image 1.
         EXPECT_EQ(r->image.kind, DDD_KIND_IMSTRUCT);
         EXPECT_EQ(r->image.x, 10);
         EXPECT_EQ(r->image.y, 20);
         EXPECT_EQ(r->image.image.kind, DDD_KIND_ID);
         EXPECT_EQ(r->image.image.id, 1);
     }},
    {"PaperNameCutAtLineFeed", 10, 9, 0, 2,
     [](void* p, bool) {
         auto* r = (DddPaper*)p;
         EXPECT_EQ(text(r->name), "A4");
         // The stored name contains a line feed. Only the first piece, "A4", is returned, and its
         // length of 2 * 2 + 2 = 6 counts that piece alone.
         EXPECT_EQ(r->nameLength, 6u);
         EXPECT_EQ(r->flag, 3);
         // Each id resolves its own size record: size 1 for the paper, size 2 for the imageable
         // area and size 3 for the margins.
         EXPECT_EQ(r->sizeId, 1);
         EXPECT_EQ(r->imageableId, 2);
         EXPECT_EQ(r->marginId, 3);
         EXPECT_EQ(r->portraitArgument, 2);
         EXPECT_EQ(r->secondArgument, 77);
         checkPoint(r->paperLower, 2100, 2970);
         checkPoint(r->paperUpper, 2100, 2970);
         checkPoint(r->imageableLower, 2016, 2886);
         checkPoint(r->imageableUpper, 2017, 2887);
         checkPoint(r->marginFirst, 42, 43);
         checkPoint(r->marginSecond, 44, 45);
     }},
    {"PaperInLinkedFile", 10, 262, 0, 1,
     [](void* p, bool) {
         auto* r = (DddPaper*)p;
         EXPECT_EQ(text(r->name), "User 1");
         // The model gives this paper no argument, yet the record reads 81.
         EXPECT_EQ(r->portraitArgument, 81);
         checkPoint(r->paperUpper, 3000, 4000);
         checkPoint(r->marginFirst, 1, 2);
     }},
    {"Font", 11, 3, 0, 2,
     [](void* p, bool full) {
         auto* r = (DddFont*)p;
         checkString(r->name, r->nameLength, "Courier");
         checkString(r->second, r->secondLength, "Courier Bold");
         ASSERT_EQ(r->faceCount, 2);
         checkString(r->faces[0], r->faceLengths[0], "Courier New");
         checkString(r->faces[1], r->faceLengths[1], "Lucida Console");
         ASSERT_EQ(r->face2Count, 1);
         checkString(r->faces2[0], r->face2Lengths[0], "Fixed");
         ASSERT_EQ(r->xlNameLength, 16);
         // The xl name is kept as 16 raw bytes and is not converted to wide text.
         EXPECT_EQ(std::string((const char*)r->xlName, 16), "Courier       Bd");
         EXPECT_EQ(r->value1, 600);
         EXPECT_EQ(r->value2, 14);
         if (full) {
             // The 5 metric bytes come only with the full form.
             ASSERT_EQ(r->metricsSize, 5u);
             EXPECT_EQ(r->metrics[0], 0xA1);
             EXPECT_EQ(r->metrics[4], 0xE5);
         } else {
             EXPECT_EQ(r->metricsSize, 0u);
             EXPECT_EQ(r->metrics, nullptr);
         }
     }},
    {"Image", 12, 1, 0, 2,
     [](void* p, bool full) {
         auto* r = (DddImage*)p;
         EXPECT_EQ(r->kind, 1);
         EXPECT_EQ(r->width, 2);
         EXPECT_EQ(r->height, 3);
         if (full) {
             std::vector<uint8_t> bmp = fx::bmpFile(2, 3, 8);
             // The record's bitmap is bmpFile's output minus its 14-byte file header: 1090 - 14 =
             // 1076 bytes for this 2 by 3 image.
             ASSERT_EQ(r->bitmapSize, bmp.size() - 14);
             EXPECT_EQ(std::memcmp(r->bitmap, bmp.data() + 14, r->bitmapSize), 0);
             EXPECT_TRUE(ddd_CheckBitmap(r->bitmap, r->bitmapSize));
         } else {
             EXPECT_EQ(r->bitmap, nullptr);
             EXPECT_EQ(r->bitmapSize, 0u);
         }
     }},
    {"DeviceItemBooleanIsOneOnly", 13, 2, 0, 2,
     [](void* p, bool full) {
         auto* r = (DddOptionItem*)p;
         checkString(r->name, r->nameLength, "Installed");
         EXPECT_EQ(r->type, 1);
         ASSERT_EQ(r->length, 4);
         // Value 1 of a type-1 item reads as TRUE.
         EXPECT_EQ(dword(r->value), (DWORD)TRUE);
         if (full)
             checkIds(r->devConstraints, r->devConstraintCount, {2});
         else
             EXPECT_EQ(r->devConstraints, nullptr);
     }},
    {"DocumentItemWithReference", 14, 1, 0, 2,
     [](void* p, bool full) {
         auto* r = (DddOptionItem*)p;
         checkString(r->name, r->nameLength, "A4");
         // The model's ref pair becomes the referenced category and id.
         EXPECT_EQ(r->refCategory, 10);
         EXPECT_EQ(r->refId, 9);
         EXPECT_EQ(r->sizeId, 1);
         EXPECT_EQ(r->type, 6);
         ASSERT_EQ(r->length, 2);
         EXPECT_EQ(word(r->value), 9);
         if (full) {
             checkIds(r->devConstraints, r->devConstraintCount, {1, 2});
             checkIds(r->docConstraints, r->docConstraintCount, {5});
         } else {
             EXPECT_EQ(r->devConstraintCount, 0);
             EXPECT_EQ(r->docConstraintCount, 0);
         }
     }},
    {"ItemByPositionInOption", 4, 8, 2, 2,
     [](void* p, bool) {
         auto* r = (DddOptionItem*)p;
         // Asked through option 8 with item index 2, the reader returns that option's second item
         // as a document item record carrying the item's own id.
         EXPECT_EQ(r->head.category, DDD_CAT_DOCITEM);
         EXPECT_EQ(r->head.id, 2);
         EXPECT_EQ(text(r->name), "User 1");
         EXPECT_EQ(word(r->value), 262);
     }},
    {"ItemStringValueFromLinkedFile", 14, 3, 0, 1,
     [](void* p, bool) {
         auto* r = (DddOptionItem*)p;
         EXPECT_EQ(r->type, 20);
         ASSERT_EQ(r->length, 8);
         // This item's string value is read from the linked file.
         EXPECT_EQ(text((const WCHAR*)r->value), "Doc");
     }},
    {"ItemFloatValue", 14, 4, 0, 2,
     [](void* p, bool) {
         auto* r = (DddOptionItem*)p;
         ASSERT_EQ(r->length, 4);
         float f;
         std::memcpy(&f, r->value, 4);
         // Type 30 holds a 4-byte float.
         EXPECT_EQ(f, 1.5f);
     }},
    {"ItemLongValue", 14, 5, 0, 2,
     [](void* p, bool) {
         auto* r = (DddOptionItem*)p;
         ASSERT_EQ(r->length, 4);
         // Type 10 holds a 4-byte signed value, so -2 comes back through the DWORD bits.
         EXPECT_EQ((LONG)dword(r->value), -2);
     }},
    {"ItemBooleanStoredWithLengthZero", 14, 6, 0, 2,
     [](void* p, bool) {
         auto* r = (DddOptionItem*)p;
         // The byte is read although the length says 0; 2 is not TRUE here.
         ASSERT_EQ(r->length, 4);
         EXPECT_EQ(dword(r->value), (DWORD)FALSE);
     }},
    {"JobControlText", 15, 6, 0, 2,
     [](void* p, bool) {
         auto* r = (DddQJCL*)p;
         EXPECT_EQ(r->value, 7);
         ASSERT_EQ(r->conditionCount, 1);
         EXPECT_EQ(r->conditions[0].connector, 4);
         EXPECT_EQ(dword(r->conditions[0].item.value), (DWORD)TRUE);
         checkString(r->text1, r->text1Length, "@PJL SET DUPLEX=ON");
         // An empty text2 in the model reads as no string at all.
         checkString(r->text2, r->text2Length, "");
     }},
    {"VrmData", 16, 2, 0, 2,
     [](void* p, bool) {
         auto* r = (DddVRM*)p;
         ASSERT_EQ(r->conditionCount, 1);
         EXPECT_EQ(r->value1, 1);
         EXPECT_EQ(r->value2, 200);
         ASSERT_EQ(r->dataLength, 4);
         // The data bytes are kept in stored order, so reading them as a little-endian DWORD puts
         // the first byte lowest.
         EXPECT_EQ(dword(r->data), 0xEFBEADDEu);
     }},
    {"SizeInLinkedFile", 17, 4, 0, 1,
     [](void* p, bool) {
         auto* r = (DddSizeData*)p;
         checkPoint(r->lower, 900, 1000);
         checkPoint(r->upper, 3000, 4000);
     }},
    {"BinaryItem", 18, 11, 0, 2,
     [](void* p, bool full) {
         auto* r = (DddBinary*)p;
         if (full) {
             // The 7 data bytes come only in the full form, and the skip bytes are not part of
             // them.
             ASSERT_EQ(r->size, 7u);
             EXPECT_EQ(r->data[0], 0x00);
             EXPECT_EQ(r->data[6], 0x66);
         } else {
             EXPECT_EQ(r->size, 0u);
             EXPECT_EQ(r->data, nullptr);
         }
     }},
    {"Message", 19, 3501, 0, 2,
     [](void* p, bool) {
         auto* r = (DddMessage*)p;
         checkString(r->text, r->textLength, "qovaspl.dll");
     }},
    {"MessageWithoutText", 19, 2, 0, 2,
     [](void* p, bool) {
         auto* r = (DddMessage*)p;
         // An empty message text reads as null, not as an empty string.
         EXPECT_EQ(r->text, nullptr);
         EXPECT_EQ(r->textLength, 0u);
     }},
    {"MessageInLinkedFile", 19, 3, 0, 1,
     [](void* p, bool) {
         auto* r = (DddMessage*)p;
         // The accented character survives the conversion from code page 1252.
         checkString(r->text, r->textLength, "Caf\u00e9 from the linked file");
     }},
};

// Lets gtest print a case by its name.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class RecordTable : public ModelOnDisk,
                    public ::testing::WithParamInterface<std::tuple<Case, bool>> {};

TEST_P(RecordTable, ReadsWhatTheCompilerWrote) {
    const Case& c = std::get<0>(GetParam());
    bool full = std::get<1>(GetParam());
    // A full read passes 1 and a short read passes 0.
    void* rec = read(full ? 1 : 0, c.category, c.id, c.itemIndex);
    ASSERT_NE(rec, nullptr);
    auto* head = (DddRecordHead*)rec;
    // A lookup by item index returns an item record: options of category 3 give category 13 and
    // other options give category 14. The head id is then the item's own number, so it is checked
    // only for direct lookups.
    WORD category = c.itemIndex ? (WORD)(c.category == 3 ? 13 : 14) : c.category;
    EXPECT_EQ(head->category, category);
    if (!c.itemIndex) {
        EXPECT_EQ(head->id, c.id);
    }
    EXPECT_EQ(head->selector, c.selector);
    c.check(rec, full);
    EXPECT_EQ(ddd_Free(&rec, DDD_CAT_ANY), DDD_OK);
    // ddd_Free also resets the caller's pointer to null.
    EXPECT_EQ(rec, nullptr);
}

// Every case runs in both forms, with names such as Font_Full and Font_Short.
INSTANTIATE_TEST_SUITE_P(Categories, RecordTable,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_Full" : "_Short");
                         });

TEST_F(ModelOnDisk, LookupsThatFindNothing) {
    struct {
        WORD category, id, itemIndex, status;
    } rows[] = {
        {19, 9999, 0, DDD_NOTFOUND}, // no such id
        {7, 4, 0, DDD_NOTFOUND},     // position beyond the count
        {19, 0, 0, DDD_ERROR},       // id 0 is refused
        {4, 8, 3, DDD_NOTFOUND},     // item index beyond the item list
        {10, 9, 1, DDD_ERROR},       // item index on a category without items
        {1, 1, 0, DDD_NOTFOUND},     // file information has no table entry
        {20, 1, 0, DDD_NOTFOUND},
    };
    // Each row must read with its given status, and read() also checks that the output comes back
    // null.
    for (auto& r : rows)
        read(1, r.category, r.id, r.itemIndex, r.status);
}

TEST_F(ModelOnDisk, DirectReadRefusesCategoriesWithoutReader) {
    // Categories that have no reader are refused with DDD_ERROR and a null record.
    for (WORD category : {0, 1, 2, 20}) {
        void* rec = reinterpret_cast<void*>(1);
        EXPECT_EQ(DFILE_GetData(1, &main, &main, &linked, category, &rec), DDD_ERROR);
        EXPECT_EQ(rec, nullptr);
    }
}

TEST_F(ModelOnDisk, TrayFromMainWithoutLinkedFileFailsItsSizeLookup) {
    // The size record lies in the linked file; without it the tray cannot be read whole.
    DddFile none{};
    // This file has no image but carries the linked selector, so the pair holds no linked data.
    none.selector = DDD_FILE_LINKED;
    void* rec = reinterpret_cast<void*>(1);
    // Tray 1 needs size 4 from the linked file and fails. Bin 2 uses size 5 from the main file and
    // reads.
    EXPECT_EQ(DFILE_GetDataByIDX(1, &main, &none, 5, 1, 0, &rec), DDD_ERROR);
    EXPECT_EQ(rec, nullptr);
    EXPECT_EQ(DFILE_GetDataByIDX(1, &main, &none, 6, 2, 0, &rec), DDD_OK);
    ddd_Free(&rec, 6);
}

TEST(DddRead, ModelWithoutLinkedFileReadsFromMain) {
    fx::json j = fx::model();
    j.erase("linked");
    // Removes the linked-file entry and every "in" key, both at top level and in option items, so
    // the compiler places every record in the main file.
    for (auto& [key, list] : j.items())
        if (list.is_array())
            for (auto& e : list) {
                e.erase("in");
                if (e.contains("items"))
                    for (auto& it : e["items"])
                        it.erase("in");
            }
    dddc::Output out = fx::compile(j);
    qt::TempDir dir;
    std::string error;
    ASSERT_TRUE(dddc::writeFiles(out, dir.path(), error)) << error;
    DddFile main{}, linked{};
    ASSERT_EQ(ddd_OpenFile((const WCHAR*)qt::W(dir.file("TEST.DDD")).c_str(), 0, &main, &linked),
              DDD_OK);
    // When the model has no linked file, the open still succeeds and leaves the linked image null.
    EXPECT_EQ(linked.image, nullptr);
    void* rec = nullptr;
    ASSERT_EQ(DFILE_GetDataByIDX(1, &main, &linked, 19, 3, 0, &rec), DDD_OK);
    // Message 3 and size 4, which were in the linked file before, now read from the main file.
    EXPECT_EQ(((DddRecordHead*)rec)->selector, DDD_FILE_MAIN);
    ddd_Free(&rec, 19);
    ASSERT_EQ(DFILE_GetDataByIDX(1, &main, &linked, 5, 1, 0, &rec), DDD_OK);
    EXPECT_EQ(((DddTray*)rec)->upper.y, 4000);
    ddd_Free(&rec, 5);
    ddd_CloseFile(&main, &linked);
}

TEST(DddRead, NegativeStringsInTheJapaneseCodePage) {
    // Both Standin_SetAnsiCodePage and the model's code page are set to 932, so the stored bytes
    // are read as Japanese text.
    Standin_SetAnsiCodePage(932);
    fx::json j = fx::model();
    j["codePage"] = 932;
    j["messages"] = fx::json::array({{{"id", 1}, {"text", "\u7528\u7d19\u30b5\u30a4\u30ba A4"}}});
    dddc::Output out = fx::compile(j);
    // The pair is loaded straight from memory; no files are written.
    fx::Pair pair(out);
    void* rec = nullptr;
    ASSERT_EQ(DFILE_GetDataByIDX(1, &pair.main, &pair.linked, 19, 1, 0, &rec), DDD_OK);
    auto* m = (DddMessage*)rec;
    EXPECT_EQ(text(m->text), "\u7528\u7d19\u30b5\u30a4\u30ba A4");
    // Eight characters from thirteen stored bytes.
    EXPECT_EQ(m->textLength, 8u * 2 + 2);
    ddd_Free(&rec, 19);
    // Puts back code page 1252 for the tests that follow.
    Standin_SetAnsiCodePage(1252);
}

TEST(DddRead, PaperNamePieces) {
    // Pieces are split at line feeds, and an empty piece sits between the two consecutive line
    // feeds.
    std::u16string names = u"A4\nISO A4\n\nlast";
    struct {
        WORD piece;
        const char* want;
    } rows[] = {{0, "A4"}, {1, "ISO A4"}, {2, ""}, {3, "last"}, {4, nullptr}};
    for (auto& r : rows) {
        // Starts at 99 so that each call is seen to write the length.
        DWORD len = 99;
        WCHAR* p = LOCAL_GetPaperName((const WCHAR*)names.c_str(), r.piece, &len);
        // A piece past the last one gives null and length 0. An empty piece gives a non-null empty
        // string of length 2, the terminator alone.
        if (!r.want) {
            EXPECT_EQ(p, nullptr);
            EXPECT_EQ(len, 0u);
            continue;
        }
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(text(p), r.want);
        EXPECT_EQ(len, std::strlen(r.want) * 2 + 2);
        cmn_Free(p);
    }
}

TEST(DddRead, AllocAndCopyMultiByteText) {
    long live = Standin_GlobalLiveBlocks();
    int count = -1;
    // Code page 0 converts the single byte 0xE9 into one character, so the count is 4.
    WCHAR* w = allocAndCopyMB2WC(0, "Caf\xe9", &count);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(text(w), "Caf\u00e9");
    cmn_Free(w);
    // In code page 932 the two bytes 0x82 0xA0 form one character, so together with x the count is
    // 2.
    w = allocAndCopyMB2WC(932, "\x82\xa0x", &count);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(w[0], 0x3042);
    cmn_Free(w);
    // Empty input gives a non-null empty string, whereas null input gives null.
    w = allocAndCopyMB2WC(0, "", &count);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(w[0], 0);
    cmn_Free(w);
    EXPECT_EQ(allocAndCopyMB2WC(0, nullptr, &count), nullptr);
    // Out of memory is null, never an empty text.
    Standin_FailGlobalAllocAfter(0);
    EXPECT_EQ(allocAndCopyMB2WC(0, "abc", &count), nullptr);
    Standin_FailGlobalAllocAfter(-1);
    EXPECT_EQ(count, 0);
    // Every converted string has been freed, so the global count is back where it started.
    EXPECT_EQ(Standin_GlobalLiveBlocks(), live);
}

} // namespace

// Every record of the shipped model reads whole and short, found by index.
TEST(DddRead, EveryRecordOfTheDefaultModel) {
    // Opens the model built with the project and reads each record by index, for categories 3 to
    // 19, in both forms.
    long live = Standin_GlobalLiveBlocks();
    DddFile main{}, linked{};
    std::u16string path = qt::W(qt::buildDir() + "/models/QOVAXL.DDD");
    ASSERT_EQ(ddd_OpenFile((const WCHAR*)path.c_str(), 0, &main, &linked), DDD_OK);
    int records = 0;
    for (WORD category = 3; category <= 19; category++) {
        WORD count = 0;
        // Seeks to offset +4 of the category's offset table, where the entry count sits, as
        // entryOffset in the fixture also reads it.
        ASSERT_EQ(DFILE_GotoDataOffsetTable(&main, category, 4), DDD_OK);
        ASSERT_EQ(DFILE_ReadWord(&main, &count), DDD_OK);
        for (WORD index = 1; index <= count; index++)
            for (WORD full : {0, 1}) {
                WORD selector;
                // GotoData finds the record by its index and returns its selector. FileOf maps
                // that selector to the main or linked file, and GetData reads the record from
                // there.
                ASSERT_EQ(
                    DFILE_GotoData(1, &main, &linked, DDD_FILE_MAIN, category, index, &selector),
                    DDD_OK);
                void* rec = nullptr;
                ASSERT_EQ(DFILE_GetData(full, DFILE_FileOf(&main, &linked, selector), &main,
                                        &linked, category, &rec),
                          DDD_OK)
                    << category << " #" << index;
                EXPECT_EQ(((DddRecordHead*)rec)->category, category);
                EXPECT_EQ(ddd_Free(&rec, category), DDD_OK);
                records++;
            }
    }
    // Each record is counted once per form, so this needs more than 20 records in the model.
    EXPECT_GT(records, 40);
    ddd_CloseFile(&main, &linked);
    EXPECT_EQ(Standin_GlobalLiveBlocks(), live);
}

TEST(DddCompiler, AFontsMetricsBlockFromReadableFields) {
    nlohmann::json j = fx::model();
    nlohmann::json x = {{"ascent", 800},
                        {"charset", 128},
                        {"face", "Mincho"},
                        {"family", "Roman"},
                        {"firstChar", 65},
                        {"lastChar", 66},
                        {"widths", {500, 600}},
                        {"kerning", {{65, 66, -40}}},
                        {"exactWidths", {{0x8141, 1000}}}};
    // Replaces the raw metric bytes with readable fields, which the compiler builds into the
    // metrics block.
    j["fonts"][0].erase("metrics");
    j["fonts"][0]["xfm"] = x;
    dddc::Output out = fx::compile(j);
    std::vector<uint8_t> block;
    std::string error;
    // Building the same fields on their own gives the block that the record must end with.
    ASSERT_TRUE(dddc::buildXfm(x.dump(), block, error)) << error;
    // The record ends with the block behind its u32 size.
    const dddc::Location& at = out.records.at({11, 3});
    const uint8_t* end = out.main.data() + at.offset + at.length;
    // The record also holds the font's other fields, so it is longer than the block plus its size.
    ASSERT_GT(at.length, block.size() + 4);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), end - block.size()));
    uint32_t size;
    std::memcpy(&size, end - block.size() - 4, 4);
    EXPECT_EQ(size, block.size());
    // Header fields at their places; the face name where its offset says.
    EXPECT_EQ(block[25], 128);
    // The charset sits at byte 25, and the ascent is a little-endian u16 at bytes 14 and 15.
    EXPECT_EQ(block[14] | block[15] << 8, 800);
    uint32_t face;
    // The face offset at byte 45 counts from byte 6 of the block. The family name follows the
    // face's terminator, 6 + 1 = 7 bytes further on.
    std::memcpy(&face, block.data() + 45, 4);
    EXPECT_EQ(std::string((const char*)block.data() + 6 + face), "Mincho");
    EXPECT_EQ(std::string((const char*)block.data() + 6 + face + 7), "Roman");

    // Each bad input must fail and leave an error text. For example, characters 65 to 66 need two
    // widths but get one, and the kerning entry lacks its amount.
    for (const char* bad :
         {R"({"firstChar": 65, "lastChar": 66, "widths": [1]})", R"({"kerning": [[65, 66]]})",
          R"({"areas": [[10, 9, []]]})", R"({"etm": {"slantt": 1}})", R"({"weight": 70000})"}) {
        EXPECT_FALSE(dddc::buildXfm(bad, block, error)) << bad;
        EXPECT_FALSE(error.empty());
    }
}
