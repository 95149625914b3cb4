// Entry readers, typed values, lists, record allocation and release, and the
// bitmap check, on small images held in memory.
#include "ddd_read_fixture.h"

#include "standin/kernel32.h"

namespace {

// A file image of just these bytes, cursor at 0.
struct Mem {
    DddFile f{};
    explicit Mem(const std::vector<uint8_t>& bytes) { fx::load(f, bytes, DDD_FILE_MAIN); }
    ~Mem() { DFILE_CloseFileX(&f); }
};

// Builds one ITEM entry as it sits in a file: an 8-byte header, then the value bytes. The
// ItemValue checks read the header back as reserved 0x1234 (little-endian 0x34, 0x12), compare 5
// and ddmid 0x108 (0x08, 0x01), then type and length, both little-endian. The length is written as
// given, not taken from value.size(), so rows can claim more or fewer bytes than they supply.
std::vector<uint8_t> itemBytes(BYTE type, WORD length, std::vector<uint8_t> value) {
    std::vector<uint8_t> b = {
        0x34, 0x12, 5, 0x08, 0x01, type, (uint8_t)length, (uint8_t)(length >> 8)};
    b.insert(b.end(), value.begin(), value.end());
    return b;
}

// One ItemValue row: what the file holds after the header and what DFILE_ReadITEM should leave in
// memory.
struct ValueCase {
    const char* name;
    BYTE type;
    WORD length;
    std::vector<uint8_t> bytes; // what follows the length in the file
    // Expected status, compared as a raw number; rows use 0 for a read that succeeds and 1 for one
    // that fails.
    WORD status;
    WORD memLength;              // in memory
    std::vector<uint8_t> memory; // value bytes in memory
    // On success the cursor must end at 8 + consumed, 8 being the header itemBytes writes;
    // trailing bytes such as 0x77 must be left unread.
    DWORD consumed;              // bytes of the value read from the file
};

// Boolean (type 1) reads one byte whatever the stored length and widens it to four, non-zero
// becoming 1, but a length of 0 reads nothing. Fixed-size types fail when the stored length is
// below their size and keep any extra bytes. Type 20 text must have an even length and gains a
// two-byte NUL when it does not already end in one ('A',0,'B',0 becomes six bytes). A length past
// the image's end fails.
const ValueCase kItemValues[] = {
    {"NoValue", 6, 0, {0x77}, 0, 0, {}, 0},
    {"BooleanOneByteWhateverTheLength", 1, 9, {0x05, 0x77}, 0, 4, {1, 0, 0, 0}, 1},
    {"BooleanZero", 1, 1, {0x00}, 0, 4, {0, 0, 0, 0}, 1},
    {"BooleanLengthZeroHasNoValue", 1, 0, {0x01}, 0, 0, {}, 0},
    {"Short", 5, 2, {0xFE, 0xFF}, 0, 2, {0xFE, 0xFF}, 2},
    {"WordTooShort", 6, 1, {0x01}, 1, 0, {}, 0},
    {"LongKeptWhole", 10, 4, {1, 2, 3, 4}, 0, 4, {1, 2, 3, 4}, 4},
    {"LongTooShort", 10, 3, {1, 2, 3}, 1, 0, {}, 0},
    {"DwordTooShort", 11, 2, {1, 2}, 1, 0, {}, 0},
    {"FloatTooShort", 30, 1, {1}, 1, 0, {}, 0},
    {"LongerThanItsTypeIsKept", 6, 4, {1, 2, 3, 4}, 0, 4, {1, 2, 3, 4}, 4},
    {"StringWithNul", 20, 4, {'A', 0, 0, 0}, 0, 4, {'A', 0, 0, 0}, 4},
    {"StringWithoutNulIsTerminated", 20, 4, {'A', 0, 'B', 0}, 0, 6, {'A', 0, 'B', 0, 0, 0}, 4},
    {"StringOfOddLength", 20, 3, {'A', 0, 0}, 1, 0, {}, 0},
    {"UnknownTypeKeptAsStored", 7, 3, {9, 8, 7}, 0, 3, {9, 8, 7}, 3},
    {"ValueBeyondImage", 6, 200, {1, 2}, 1, 0, {}, 0},
};

// Lets gtest print a failing parameter by its name instead of dumping its byte vectors.
void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << c.name;
}

class ItemValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ItemValue, ReadAsItsTypeSays) {
    const ValueCase& c = GetParam();
    // Comparing live blocks after the inner scope shows that both the item's value and the Mem
    // image are released, on the failure path as well.
    long live = Standin_GlobalLiveBlocks();
    {
        Mem m(itemBytes(c.type, c.length, c.bytes));
        DddITEM item;
        // item is left uninitialised here, so the failure branch also proves that DFILE_ReadITEM
        // sets value to null when it fails.
        WORD st = DFILE_ReadITEM(&m.f, &item);
        ASSERT_EQ(st, c.status);
        if (st == DDD_OK) {
            EXPECT_EQ(item.kind, DDD_KIND_ITEM);
            EXPECT_EQ(item.reserved, 0x1234);
            EXPECT_EQ(item.compare, 5);
            EXPECT_EQ(item.ddmid, 0x108);
            EXPECT_EQ(item.type, c.type);
            // ASSERT rather than EXPECT, because the comparison below reads item.length bytes from
            // value.
            ASSERT_EQ(item.length, c.memLength);
            if (c.memLength) {
                EXPECT_EQ(std::vector<uint8_t>((BYTE*)item.value, (BYTE*)item.value + item.length),
                          c.memory);
            } else {
                EXPECT_EQ(item.value, nullptr);
            }
            EXPECT_EQ(m.f.cursor, 8 + c.consumed);
        } else {
            EXPECT_EQ(item.value, nullptr);
        }
        cmn_Free(item.value);
    }
    EXPECT_EQ(Standin_GlobalLiveBlocks(), live);
}

// Names each instance after its row, e.g. Types/ItemValue.ReadAsItsTypeSays/Short.
INSTANTIATE_TEST_SUITE_P(Types, ItemValue, ::testing::ValuesIn(kItemValues),
                         [](const auto& info) { return std::string(info.param.name); });

// The option item's Boolean differs from the ITEM's: only 1 is TRUE, and one
// byte is read even when the stored length is 0.
TEST(DddRecords, OptionItemValues) {
    // raw is the hex text stored as rawValue; length is the stored length, which can differ from
    // the number of hex bytes (e.g. "01" with length 7 still reads one byte and gives 1).
    struct {
        const char* raw;
        long length;
        int type;
        WORD status;
        std::vector<uint8_t> memory;
    } rows[] = {
        {"01", 0, 1, 0, {1, 0, 0, 0}},
        {"02", 0, 1, 0, {0, 0, 0, 0}},
        {"05", 1, 1, 0, {0, 0, 0, 0}},
        {"01", 7, 1, 0, {1, 0, 0, 0}},
        {"0900", 2, 6, 0, {9, 0}},
        {"09", 1, 5, 1, {}},
        {"010203", 3, 11, 1, {}},
        {"41004200", 4, 20, 0, {'A', 0, 'B', 0, 0, 0}},
        {"", 0, 6, 0, {}},
    };
    // Each row compiles a fresh model with one extra option, 900, holding one item, so no row sees
    // another's data.
    for (auto& r : rows) {
        fx::json j = fx::model();
        fx::json it = {{"name", "V"}, {"type", r.type}, {"length", r.length}};
        it["rawValue"] = r.raw;
        j["documentOptions"].push_back({{"id", 900}, {"name", "Values"}, {"items", {it}}});
        fx::Pair pair(fx::compile(j));
        // Taken after compiling, so only blocks made by DFILE_GetDataByIDX and not released by
        // ddd_Free count against the row.
        long live = Standin_GlobalLiveBlocks();
        // A non-null sentinel: a failed lookup must overwrite it with nullptr, as the else branch
        // checks.
        void* rec = reinterpret_cast<void*>(1);
        // The new item is the last of category 14: the first item of option 900.
        WORD st = DFILE_GetDataByIDX(1, &pair.main, &pair.linked, 4, 900, 1, &rec);
        ASSERT_EQ(st, r.status) << r.raw << " type " << r.type;
        if (st == DDD_OK) {
            auto* item = (DddOptionItem*)rec;
            ASSERT_EQ(item->length, r.memory.size()) << r.raw;
            if (item->length) {
                EXPECT_EQ(
                    std::vector<uint8_t>((BYTE*)item->value, (BYTE*)item->value + item->length),
                    r.memory);
            } else {
                EXPECT_EQ(item->value, nullptr);
            }
            // Released as category 14, the category the comment above names for option items,
            // together with its value.
            ddd_Free(&rec, 14);
        } else {
            EXPECT_EQ(rec, nullptr);
        }
        EXPECT_EQ(Standin_GlobalLiveBlocks(), live);
    }
}

TEST(DddRecords, EntryReaders) {
    // Seven little-endian WORDs read in order: the ID takes 1, the POINT 2 and 3, the ImStruct 4
    // and 5 plus an embedded ID of 6, leaving only 7.
    Mem m({1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0});
    DddID id;
    ASSERT_EQ(DFILE_ReadID(&m.f, &id), DDD_OK);
    EXPECT_EQ(id.kind, DDD_KIND_ID);
    EXPECT_EQ(id.id, 1);
    DddPOINT p;
    ASSERT_EQ(DFILE_ReadPOINT(&m.f, &p), DDD_OK);
    EXPECT_EQ(p.kind, DDD_KIND_POINT);
    EXPECT_EQ(p.x, 2);
    EXPECT_EQ(p.y, 3);
    DddImStruct s;
    ASSERT_EQ(DFILE_ReadImStruct(&m.f, &s), DDD_OK);
    EXPECT_EQ(s.kind, DDD_KIND_IMSTRUCT);
    EXPECT_EQ(s.x, 4);
    EXPECT_EQ(s.y, 5);
    EXPECT_EQ(s.image.kind, DDD_KIND_ID);
    EXPECT_EQ(s.image.id, 6);
    // Two bytes left: not enough for a POINT.
    EXPECT_EQ(DFILE_ReadPOINT(&m.f, &p), DDD_ERROR);
    // After the failed read the cursor stands at the end of the image, 14, not at 12 where the
    // read began.
    EXPECT_EQ(m.f.cursor, m.f.size);
}

TEST(DddRecords, NegativeStrings) {
    // "Hi" complemented, then a complemented NUL byte in the middle of a text.
    Mem m({(uint8_t) ~'H', (uint8_t) ~'i', (uint8_t) ~'a', 0xFF, (uint8_t) ~'b'});
    long live = Standin_GlobalLiveBlocks();
    // len goes in as the byte count to read and comes back as the byte size of the WCHAR result,
    // terminator included: two bytes give "Hi" plus NUL, three WCHARs, 6 bytes.
    DWORD len = 2;
    WCHAR* t = nullptr;
    ASSERT_EQ(DFILE_ReadNegativeString(&m.f, &len, &t), DDD_OK);
    EXPECT_EQ(fx::text(t), "Hi");
    EXPECT_EQ(len, 6u);
    cmn_Free(t);
    len = 3;
    ASSERT_EQ(DFILE_ReadNegativeString(&m.f, &len, &t), DDD_OK);
    EXPECT_EQ(fx::text(t), "a"); // the text ends at its NUL
    // Three bytes were read, but the text stops at the NUL: "a" and its terminator make two
    // WCHARs, 4 bytes.
    EXPECT_EQ(len, 4u);
    cmn_Free(t);
    len = 0;
    // A zero length reads nothing and yields no string.
    ASSERT_EQ(DFILE_ReadNegativeString(&m.f, &len, &t), DDD_OK);
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(len, 0u);
    len = 1;
    // At cursor 5 the five-byte image is used up, so reading one byte fails and returns no string.
    m.f.cursor = 5;
    EXPECT_EQ(DFILE_ReadNegativeString(&m.f, &len, &t), DDD_ERROR);
    EXPECT_EQ(t, nullptr);

    // The raw font name keeps its bytes, embedded NUL included, unterminated.
    m.f.cursor = 2;
    BYTE* raw = nullptr;
    ASSERT_EQ(DFILE_ReadNegativeXLFontName(&m.f, 3, &raw), DDD_OK);
    EXPECT_EQ(std::vector<uint8_t>(raw, raw + 3), (std::vector<uint8_t>{'a', 0, 'b'}));
    cmn_Free(raw);
    // The three-byte read left the cursor at 5, so one more byte lies past the end.
    EXPECT_EQ(DFILE_ReadNegativeXLFontName(&m.f, 1, &raw), DDD_ERROR);
    EXPECT_EQ(raw, nullptr);
    EXPECT_EQ(Standin_GlobalLiveBlocks(), live);
}

TEST(DddRecords, ListsOfEveryKind) {
    long live = Standin_GlobalLiveBlocks();
    {
        // ImStruct list of two.
        Mem m({14, 0, 0, 0, 2, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0});
        WORD count;
        void* arr;
        ASSERT_EQ(LOCAL_ReadList(DDD_KIND_IMSTRUCT, &m.f, &count, &arr), DDD_OK);
        ASSERT_EQ(count, 2);
        auto* s = (DddImStruct*)arr;
        EXPECT_EQ(s[1].x, 4);
        EXPECT_EQ(s[1].image.id, 6);
        EXPECT_EQ(m.f.cursor, 18u);
        cmn_Free(arr);
    }
    {
        // ITEM list: the values belong to the entries.
        std::vector<uint8_t> a = itemBytes(6, 2, {1, 0}), b = itemBytes(20, 2, {'A', 0});
        // Same layout for ITEMs: the DWORD covers the WORD count and both 10-byte entries, 22 in
        // all; only the low byte is set, which is enough below 256.
        std::vector<uint8_t> bytes = {(uint8_t)(2 + a.size() + b.size()), 0, 0, 0, 2, 0};
        bytes.insert(bytes.end(), a.begin(), a.end());
        bytes.insert(bytes.end(), b.begin(), b.end());
        Mem m(bytes);
        WORD count;
        void* arr;
        ASSERT_EQ(LOCAL_ReadList(DDD_KIND_ITEM, &m.f, &count, &arr), DDD_OK);
        ASSERT_EQ(count, 2);
        EXPECT_EQ(((DddITEM*)arr)[1].kind, DDD_KIND_ITEM);
        EXPECT_EQ(fx::text((const WCHAR*)((DddITEM*)arr)[1].value), "A");
        // Freed entry by entry, because each ITEM's value is a separate block the array owns.
        DFREE_FreeItemArray((DddITEM*)arr, count);
    }
    {
        // A kind that lists do not hold.
        Mem m({2, 0, 0, 0, 0, 0});
        // Sentinels, so the test can see that the rejected kind clears both outputs.
        WORD count = 9;
        void* arr = reinterpret_cast<void*>(1);
        EXPECT_EQ(LOCAL_ReadList(DDD_KIND_POINT, &m.f, &count, &arr), DDD_ERROR);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(arr, nullptr);
        // An ID list over the same bytes succeeds and, with no entries, gives no array.
        EXPECT_EQ(LOCAL_ReadList(DDD_KIND_ID, &m.f, &count, &arr), DDD_OK);
        EXPECT_EQ(arr, nullptr);
    }
    EXPECT_EQ(Standin_GlobalLiveBlocks(), live);
}

TEST(DddRecords, AllocateEveryCategory) {
    // Categories outside 1 to 19, and DDD_CAT_ANY, give no record.
    EXPECT_EQ(DALLOC_AllocData(0), nullptr);
    EXPECT_EQ(DALLOC_AllocData(20), nullptr);
    EXPECT_EQ(DALLOC_AllocData(DDD_CAT_ANY), nullptr);
    // Every category from 1 to 19 yields a head stamped with that category and id 0, and freeing
    // it by the same category nulls the caller's pointer.
    for (WORD c = 1; c <= 19; c++) {
        void* r = DALLOC_AllocData(c);
        ASSERT_NE(r, nullptr) << c;
        EXPECT_EQ(((DddRecordHead*)r)->category, c);
        EXPECT_EQ(((DddRecordHead*)r)->id, 0);
        EXPECT_EQ(ddd_Free(&r, c), DDD_OK) << c;
        EXPECT_EQ(r, nullptr);
    }
    // With allocation set to fail, DALLOC_AllocData must return null; -1 restores normal
    // allocation for later tests.
    Standin_FailGlobalAllocAfter(0);
    EXPECT_EQ(DALLOC_AllocData(3), nullptr);
    Standin_FailGlobalAllocAfter(-1);
}

TEST(DddRecords, FreeChecksTheCategory) {
    long live = Standin_GlobalLiveBlocks();
    void* r = DALLOC_AllocData(DDD_CAT_DOCOPTION);
    // A category mismatch is refused and the pointer is left intact, so the record can still be
    // freed below.
    EXPECT_EQ(ddd_Free(&r, DDD_CAT_DEVOPTION), DDD_ERROR);
    EXPECT_NE(r, nullptr);
    // These typed frees return 0 on a document-option record; it must survive them, since the
    // DDD_CAT_ANY free below still succeeds.
    EXPECT_EQ(DFREE_FreeTray((DddTray*)r), 0);
    EXPECT_EQ(DFREE_FreeMessage((DddMessage*)r), 0);
    EXPECT_EQ(ddd_Free(&r, DDD_CAT_ANY), DDD_OK);
    EXPECT_EQ(r, nullptr);
    // A pointer already nulled is an error, and so is a null pointer-to-pointer.
    EXPECT_EQ(ddd_Free(&r, DDD_CAT_ANY), DDD_ERROR);
    EXPECT_EQ(ddd_Free(nullptr, DDD_CAT_ANY), DDD_ERROR);

    // A block of no device-data category is released as it is.
    auto* plain = (DddRecordHead*)cmn_AllocZero(16);
    plain->category = 42;
    void* p = plain;
    EXPECT_EQ(ddd_Free(&p, 42), DDD_OK);
    EXPECT_EQ(p, nullptr);

    // A lone ITEM with its value.
    auto* item = (DddITEM*)cmn_AllocZero(sizeof(DddITEM));
    item->kind = DDD_KIND_ITEM;
    item->value = cmn_AllocZero(4);
    void* i = item;
    // A kind, DDD_KIND_ITEM, is passed where a category goes; the live count at the end shows that
    // the value went with the item.
    EXPECT_EQ(ddd_Free(&i, DDD_KIND_ITEM), DDD_OK);
    EXPECT_EQ(i, nullptr);
    EXPECT_EQ(Standin_GlobalLiveBlocks(), live);
}

TEST(DddRecords, FreeReleasesEverythingARecordOwns) {
    long live = Standin_GlobalLiveBlocks();
    // The font owns its name, the faces array and each non-null face, faceLengths, xlName and
    // metrics; the live count at the end shows that all were released and the null first face was
    // skipped.
    auto* font = (DddFont*)DALLOC_AllocData(DDD_CAT_FONT);
    font->name = (WCHAR*)cmn_AllocZero(4);
    font->faceCount = 2;
    font->faces = (WCHAR**)cmn_AllocZero(2 * sizeof(WCHAR*));
    font->faces[1] = (WCHAR*)cmn_AllocZero(4); // the first left null
    font->faceLengths = (DWORD*)cmn_AllocZero(8);
    font->xlName = (BYTE*)cmn_AllocZero(3);
    font->metrics = (BYTE*)cmn_AllocZero(3);
    void* f = font;
    EXPECT_EQ(ddd_Free(&f, DDD_CAT_FONT), DDD_OK);

    // The constraint owns its item's value, the conditions array with each condition's value, and
    // the solutions array with each solution's value; the DDD_CAT_ANY free must reach every one of
    // them.
    auto* c = (DddConstraint*)DALLOC_AllocData(DDD_CAT_DOCCONSTRAINT);
    c->item.value = cmn_AllocZero(4);
    c->conditionCount = 1;
    c->conditions = (DddCondition*)cmn_AllocZero(sizeof(DddCondition));
    c->conditions[0].item.value = cmn_AllocZero(2);
    c->solutionCount = 2;
    c->solutions = (DddITEM*)cmn_AllocZero(2 * sizeof(DddITEM));
    c->solutions[0].value = cmn_AllocZero(2);
    c->solutions[1].value = cmn_AllocZero(2);
    void* cp = c;
    EXPECT_EQ(ddd_Free(&cp, DDD_CAT_ANY), DDD_OK);
    EXPECT_EQ(Standin_GlobalLiveBlocks(), live);
}

// Drops the 14-byte BITMAPFILEHEADER so the block starts with the BITMAPINFOHEADER, then writes
// the signed height at offset 8 (negative means top-down) and the colours-used count at offset 32.
std::vector<uint8_t> dib(int width, int height, int bits, DWORD used = 0) {
    std::vector<uint8_t> b = fx::bmpFile(width, height < 0 ? -height : height, bits);
    b.erase(b.begin(), b.begin() + 14);
    dddc::patchU32(b, 8, (uint32_t)height);
    dddc::patchU32(b, 32, used);
    return b;
}

// A small bitmap whose header claims another size.
std::vector<uint8_t> claiming(int width, int height) {
    // The pixel data stays that of a 2x2 24-bit image, so any larger claimed size overruns the
    // block, while the zero claims test the lower bound.
    std::vector<uint8_t> b = dib(2, 2, 24);
    dddc::patchU32(b, 4, (uint32_t)width);
    dddc::patchU32(b, 8, (uint32_t)height);
    return b;
}

TEST(DddRecords, BitmapCheck) {
    struct {
        const char* name;
        std::vector<uint8_t> bytes;
        long cut; // bytes taken off the end
        BOOL ok;
    } rows[] = {
        {"8-bit", dib(3, 2, 8), 0, TRUE},
        {"1-bit", dib(17, 3, 1), 0, TRUE},
        {"24-bit top-down", dib(5, -4, 24), 0, TRUE},
        {"32-bit", dib(2, 2, 32), 0, TRUE},
        {"bits cut short", dib(3, 2, 8), 1, FALSE},
        {"colour table larger than the depth allows", dib(3, 2, 4, 17), 0, FALSE},
        {"fewer colours used", dib(3, 2, 8, 2), 0, TRUE},
        {"header only", dib(3, 2, 8), (long)dib(3, 2, 8).size() - 40, FALSE},
        {"shorter than a header", std::vector<uint8_t>(20, 0), 0, FALSE},
        {"huge width", claiming(0x7FFFFFFF, 1), 0, FALSE},
        {"huge height", claiming(1, 0x7FFFFFFF), 0, FALSE},
        {"zero width", claiming(0, 1), 0, FALSE},
        {"zero height", claiming(1, 0), 0, FALSE},
    };
    for (auto& r : rows) {
        std::vector<uint8_t> b = r.bytes;
        b.resize(b.size() - (size_t)r.cut);
        EXPECT_EQ(ddd_CheckBitmap(b.data(), (DWORD)b.size()), r.ok) << r.name;
    }
    std::vector<uint8_t> odd = dib(3, 2, 8);
    // Offset 14 is the bit-count field.
    dddc::patchU16(odd, 14, 7); // no such depth
    EXPECT_FALSE(ddd_CheckBitmap(odd.data(), (DWORD)odd.size()));
    std::vector<uint8_t> bigHeader = dib(3, 2, 8);
    dddc::patchU32(bigHeader, 0, 5000); // info header larger than the block
    EXPECT_FALSE(ddd_CheckBitmap(bigHeader.data(), (DWORD)bigHeader.size()));
    std::vector<uint8_t> rle = dib(3, 2, 8);
    // Offset 16 is the compression field; a value of 1 (BI_RLE8) is rejected even though the sizes
    // fit.
    dddc::patchU32(rle, 16, 1);
    EXPECT_FALSE(ddd_CheckBitmap(rle.data(), (DWORD)rle.size()));
    // A null block must fail even when a non-zero size is given.
    EXPECT_FALSE(ddd_CheckBitmap(nullptr, 100));
}

} // namespace
