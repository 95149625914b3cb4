// Truncated, corrupt and out-of-memory reads of every category: each gives
// its status, hands out nothing and leaves no block behind.
#include "ddd_read_fixture.h"

#include "standin/kernel32.h"

#include <set>

namespace {

// One record's category and id, together with the file and byte range the compiler placed it in.
struct Rec {
    int category;
    int id;
    dddc::Location where;
};

// Flattens the compiler's record map, which is keyed by (category, id), into a list that the tests
// can loop over.
std::vector<Rec> allRecords(const dddc::Output& out) {
    std::vector<Rec> v;
    for (auto& [key, loc] : out.records)
        v.push_back({key.first, key.second, loc});
    return v;
}

// Reads one record by category and id across both images, with full choosing the full or the short
// read. On success rec points at a record that must be released with ddd_Free.
WORD readRecord(fx::Pair& pair, WORD full, int category, int id, void** rec) {
    return DFILE_GetDataByIDX(full, &pair.main, &pair.linked, (WORD)category, (WORD)id, 0, rec);
}

// Each record is cut at every length from 0 bytes up to its full length. Only the full length may
// read; every shorter length must fail with DDD_ERROR, hand out nothing and leave no block behind.
TEST(DddCorrupt, EveryRecordCutShortFailsWithoutLeaking) {
    dddc::Output out = fx::compile(fx::model());
    std::vector<Rec> recs = allRecords(out);
    ASSERT_GE(recs.size(), 30u);
    std::set<int> categories;
    for (const Rec& r : recs) {
        categories.insert(r.category);
        // Selector 2 marks the main image, and any other selector marks the linked one.
        const std::vector<uint8_t>& whole = r.where.selector == 2 ? out.main : out.linked;
        // This check keeps the slice below inside the image.
        ASSERT_LE(r.where.offset + r.where.length, whole.size());
        for (uint32_t cut = 0; cut <= r.where.length; cut++) {
            // The image ends at the cut, so no bytes that follow the record can make up for the
            // missing ones.
            std::vector<uint8_t> image(whole.begin(), whole.begin() + r.where.offset + cut);
            fx::Pair pair;
            if (r.where.selector == 2)
                pair.set(image, out.linked);
            else
                pair.set(out.main, image);
            long live = Standin_GlobalLiveBlocks();
            // The output starts as the non-null value 1, so a failed read has to write null over
            // it for the check below to pass.
            void* rec = reinterpret_cast<void*>(1);
            WORD st = readRecord(pair, 1, r.category, r.id, &rec);
            if (cut == r.where.length) {
                // The whole record still reads: the cuts above really cut it.
                ASSERT_EQ(st, DDD_OK) << r.category << "/" << r.id;
                ddd_Free(&rec, DDD_CAT_ANY);
            } else {
                ASSERT_EQ(st, DDD_ERROR) << r.category << "/" << r.id << " cut at " << cut;
                EXPECT_EQ(rec, nullptr);
            }
            EXPECT_EQ(Standin_GlobalLiveBlocks(), live) << r.category << "/" << r.id;
        }
    }
    // The model must hold records of 17 categories, matching the 17 positions of the category
    // table's fixed order.
    EXPECT_EQ(categories.size(), 17u);
}

// For every record, in both the full read (1) and the short read (0), allocation fails after n =
// 0, 1, 2, and so on, until a read succeeds. Every earlier attempt must report DDD_NOMEMORY, hand
// out nothing and leave the block count unchanged.
TEST(DddCorrupt, OutOfMemoryAtEveryAllocationOfEveryRecord) {
    dddc::Output out = fx::compile(fx::model());
    fx::Pair pair(out);
    for (const Rec& r : allRecords(out)) {
        for (WORD full : {0, 1}) {
            int failures = 0;
            for (long n = 0;; n++) {
                long live = Standin_GlobalLiveBlocks();
                void* rec = reinterpret_cast<void*>(1);
                Standin_FailGlobalAllocAfter(n);
                WORD st = readRecord(pair, full, r.category, r.id, &rec);
                Standin_FailGlobalAllocAfter(-1);
                if (st == DDD_OK) {
                    ddd_Free(&rec, DDD_CAT_ANY);
                    break;
                }
                ASSERT_EQ(st, DDD_NOMEMORY) << r.category << "/" << r.id << " after " << n;
                EXPECT_EQ(rec, nullptr);
                EXPECT_EQ(Standin_GlobalLiveBlocks(), live) << r.category << "/" << r.id;
                failures++;
                // This bound stops the loop if a read never succeeds.
                ASSERT_LT(n, 1000);
            }
            // At least one failure means the record's read allocates at least once.
            EXPECT_GE(failures, 1) << r.category << "/" << r.id;
        }
    }
}

// The offset field of message 3501's table entry is rewritten to point at the image's end, into
// its last 5 bytes, past its end, and near the top of the 32-bit range. Each of these reads must
// fail.
TEST(DddCorrupt, RecordOffsetsOutsideTheImage) {
    dddc::Output out = fx::compile(fx::model());
    uint32_t entry = fx::entryOffset(out, 19, 3501);
    uint32_t size = (uint32_t)out.main.size();
    for (uint32_t offset : {size, size - 5, size + 100, 0xFFFFFFF0u}) {
        std::vector<uint8_t> image = out.main;
        // Three bytes into the entry is the record's 32-bit offset, the same field that the other
        // tests patch.
        dddc::patchU32(image, entry + 3, offset);
        fx::Pair pair;
        pair.set(image, out.linked);
        void* rec = reinterpret_cast<void*>(1);
        EXPECT_EQ(readRecord(pair, 1, 19, 3501, &rec), DDD_ERROR) << offset;
        EXPECT_EQ(rec, nullptr);
    }
}

TEST(DddCorrupt, OffsetTableCountBeyondItsEntries) {
    fx::json j = fx::model();
    // The compiler writes 4000 as the entry count of the message table even though the table holds
    // far fewer entries, so the count runs past the entries the table really has.
    j["tableCounts"] = {{"19", 4000}};
    fx::Pair pair(fx::compile(j));
    void* rec = reinterpret_cast<void*>(1);
    EXPECT_EQ(readRecord(pair, 1, 19, 3501, &rec), DDD_ERROR);
    EXPECT_EQ(rec, nullptr);
}

// A record body written byte by byte (after the leading u32).
struct Body {
    std::vector<uint8_t> b;
    // The builder writes every multi-byte value little-endian, low byte first, and returns itself
    // so that calls can be chained.
    Body& u8(unsigned v) {
        b.push_back((uint8_t)v);
        return *this;
    }
    Body& u16(unsigned v) { return u8(v & 0xFF).u8(v >> 8); }
    Body& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    // neg() writes a text as a 16-bit length followed by each character with every bit inverted.
    // For example, 'A' (0x41) becomes 0xBE.
    Body& neg(const std::string& s) {
        u16((unsigned)s.size());
        for (char c : s)
            u8((uint8_t)~c);
        return *this;
    }
    // ids() writes a list as a 32-bit byte length, a 16-bit count and then the ids. By default the
    // length is 2 plus 2 per id, which covers the count word and the ids. The tests can override
    // the count or the length to make them disagree with the ids actually stored.
    Body& ids(std::vector<unsigned> v, long count = -1, long length = -1) {
        u32(length >= 0 ? (uint32_t)length : (uint32_t)(2 + 2 * v.size()));
        u16(count >= 0 ? (unsigned)count : (unsigned)v.size());
        for (unsigned x : v)
            u16(x);
        return *this;
    }
    // An empty list: byte length 2 (just the count word) and count 0.
    Body& emptyList() { return u32(2).u16(0); }
    // An ITEM, with the value bytes as given.
    Body& item(unsigned ddmid, unsigned type, unsigned length, std::vector<uint8_t> value) {
        // An item is a 0 word, the byte 1, the ddmid, the type and the value length. The value
        // bytes written after it need not match that length, so the tests can build mismatched
        // items.
        u16(0).u8(1).u16(ddmid).u8(type).u16(length);
        for (uint8_t v : value)
            u8(v);
        return *this;
    }
    std::string hex() const { return fx::hex(b); }
};

// One damaged record: the model key and (category, id) it is compiled under, the raw body, and the
// status expected from the full read and from the short read. A shortStatus of 0 means the short
// read of the same bytes is expected to succeed.
struct Corrupt {
    const char* name;
    const char* key; // where the record goes in the model
    int category;
    int id;
    Body body;
    WORD fullStatus;
    WORD shortStatus;
};

// In each body, the first u16 repeats the record's id, which matches the case's id.
std::vector<Corrupt> corruptCases() {
    return {
        {"OptionNameBeyondImage", "deviceOptions", 3, 800, Body().u16(800).u16(500).u8(0x41), 1, 1},
        {"OptionListLengthBeyondImage", "deviceOptions", 3, 800,
         Body().u16(800).neg("A").u8(2).u16(1).u16(0).ids({1}, -1, 0xFFFFFF), 1, 1},
        {"OptionListTooShortForItsCount", "deviceOptions", 3, 800,
         Body().u16(800).neg("A").u8(2).u16(1).u16(0).ids({}, -1, 1).emptyList().emptyList(), 1, 1},
        {"TrayListLengthBeyondImage", "trays", 5, 30,
         Body().u16(30).neg("T").u16(1).u16(0).ids({1, 2}, -1, 100), 1, 1},
        {"ConstraintItemValueBeyondImage", "documentConstraints", 8, 30,
         Body().u16(30).item(8, 6, 40, {9, 0}), 1, 1},
        // The list's bytes end one byte into the condition's value. Read on
        // past them, the value and connector would take the first bytes of
        // the solution list, which would then still parse from the list's end.
        {"ConditionCrossesTheEndOfItsList", "documentConstraints", 8, 30,
         Body()
             .u16(30)
             .item(8, 6, 0, {})
             .u16(1)
             .neg("")
             .u32(2 + 9)
             .u16(1)
             .item(8, 6, 2, {})
             .u8(9)
             .emptyList(),
         1, 1},
        {"ShortValueForItsType", "documentConstraints", 8, 30,
         Body().u16(30).item(8, 10, 2, {1, 2}).u16(1).neg("").emptyList().emptyList(), 1, 1},
        {"OddStringValue", "documentConstraints", 8, 30,
         Body().u16(30).item(16, 20, 3, {'A', 0, 0}).u16(1).neg("").emptyList().emptyList(), 1, 1},
        {"ImConditionWithoutImStruct", "imageConditions", 9, 30,
         Body().u16(30).emptyList().u16(1).u16(2), 1, 1},
        {"FontFaceCountBeyondImage", "fonts", 11, 30,
         Body().u16(30).neg("F").neg("").u16(0xFFFF).u16(1), 1, 1},
        {"FontFaceLengthBeyondImage", "fonts", 11, 30,
         Body().u16(30).neg("F").neg("").u16(1).u16(300).u8(0x41), 1, 1},
        {"FontXlNameBeyondImage", "fonts", 11, 30,
         Body().u16(30).neg("F").neg("").u16(0).u16(0).u16(50).u8(1), 1, 1},
        {"FontMetricsBeyondImage", "fonts", 11, 30,
         Body().u16(30).neg("F").neg("").u16(0).u16(0).u16(0).u16(1).u16(2).u16(0).u32(1000).u8(1),
         1, 0},
        {"ImageOfUnknownKind", "images", 12, 30,
         [] {
             Body b;
             // Kind 3 is followed by a well-formed bitmap whose byte size is written before it.
             // That leaves the kind byte as the only thing that can make the full read fail.
             b.u16(30).u8(3).u16(2).u16(3).u16(0);
             std::vector<uint8_t> bmp = fx::bmpFile(2, 3, 8);
             b.u32((uint32_t)bmp.size());
             for (uint8_t c : bmp)
                 b.u8(c);
             return b;
         }(),
         1, 0},
        {"ImageShorterThanItsHeaders", "images", 12, 30,
         Body().u16(30).u8(1).u16(2).u16(3).u16(0).u32(20).u32(0).u32(0).u32(0).u32(0).u32(0), 1,
         0},
        {"ImageSizeBeyondImage", "images", 12, 30,
         Body().u16(30).u8(2).u16(2).u16(3).u16(0).u32(0x7FFFFFFF).u32(0), 1, 0},
        {"BinaryDataBeyondImage", "binaries", 18, 30, Body().u16(30).u16(0).u32(64).u8(1), 1, 0},
        {"BinarySkipBeyondImage", "binaries", 18, 30, Body().u16(30).u16(90), 1, 1},
        {"VrmDataBeyondImage", "vrm", 16, 30, Body().u16(30).emptyList().u8(1).u8(2).u16(100).u8(0),
         1, 1},
        {"JclSecondTextBeyondImage", "jcl", 15, 30,
         Body().u16(30).u16(1).emptyList().neg("x").u16(9), 1, 1},
        {"MessageBeyondImage", "messages", 19, 30, Body().u16(30).u16(0x8000).u8(0xBE), 1, 1},
        {"SizeMissingItsUpperPoint", "sizes", 17, 30, Body().u16(30).u16(1).u16(2).u16(3), 1, 1},
    };
}

// gtest prints a parameter with this function, so a failing case is reported by its name rather
// than as raw bytes.
void PrintTo(const Corrupt& c, std::ostream* os) {
    *os << c.name;
}

class CorruptRecord : public ::testing::TestWithParam<Corrupt> {};

// The raw body is appended to the model and compiled. Its bytes are then copied to the very end of
// the main image, and the offset-table entry is redirected to that copy. Both the full and the
// short read must then give the case's status, and neither may leave a block behind.
TEST_P(CorruptRecord, GivesItsStatus) {
    const Corrupt& c = GetParam();
    fx::json j = fx::model();
    // The damaged record is the last one of the file, so that nothing after
    // it can stand in for the bytes it lacks.
    j[c.key].push_back({{"id", c.id}, {"raw", c.body.hex()}});
    dddc::Output out = fx::compile(j);
    std::vector<uint8_t> main = out.main;
    dddc::Location loc = out.records.at({c.category, c.id});
    // Only the main image is rewritten below, so the record must have been placed there.
    ASSERT_EQ(loc.selector, 2);
    // Move the record to the end of the image.
    std::vector<uint8_t> rec(main.begin() + loc.offset, main.begin() + loc.offset + loc.length);
    // The copy starts at the image's old size, which is exactly where the image used to end.
    uint32_t moved = (uint32_t)main.size();
    main.insert(main.end(), rec.begin(), rec.end());
    dddc::patchU32(main, fx::entryOffset(out, c.category, c.id) + 3, moved);
    fx::Pair pair;
    pair.set(main, out.linked);
    for (WORD full : {1, 0}) {
        long live = Standin_GlobalLiveBlocks();
        void* r = reinterpret_cast<void*>(1);
        WORD st = readRecord(pair, full, c.category, c.id, &r);
        EXPECT_EQ(st, full ? c.fullStatus : c.shortStatus) << (full ? "full" : "short");
        // A failing read must leave the output null. A successful read's record is freed so that
        // the block count can be compared.
        if (st) {
            EXPECT_EQ(r, nullptr);
        } else {
            ddd_Free(&r, DDD_CAT_ANY);
        }
        EXPECT_EQ(Standin_GlobalLiveBlocks(), live);
    }
}

// Each instance is named after its case, so a failure names the damaged record.
INSTANTIATE_TEST_SUITE_P(Records, CorruptRecord, ::testing::ValuesIn(corruptCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// allowDanglingSizes lets the compiler emit a tray whose size record, or a paper whose margins
// record, is the missing id 99. Reading tray 40 (category 5) or paper 40 (category 10) must then
// report DDD_NOTFOUND, hand out nothing and leave no block behind.
TEST(DddCorrupt, TrayOrPaperWithoutItsSizeRecord) {
    for (const char* key : {"trays", "papers"}) {
        fx::json j = fx::model();
        j["allowDanglingSizes"] = true;
        if (std::string(key) == "trays")
            j["trays"].push_back({{"id", 40}, {"name", "T"}, {"size", 99}});
        else
            j["papers"].push_back(
                {{"id", 40}, {"name", "P"}, {"size", 1}, {"imageable", 2}, {"margins", 99}});
        fx::Pair pair(fx::compile(j));
        long live = Standin_GlobalLiveBlocks();
        void* rec = reinterpret_cast<void*>(1);
        EXPECT_EQ(readRecord(pair, 1, std::string(key) == "trays" ? 5 : 10, 40, &rec),
                  DDD_NOTFOUND);
        EXPECT_EQ(rec, nullptr);
        EXPECT_EQ(Standin_GlobalLiveBlocks(), live);
    }
}

TEST(DddCorrupt, ListCountThatDisagreesWithItsLength) {
    // Count 5 with two ids stored, then count 1 with two ids stored: both
    // read within the list's bytes, and the lists after them stay in step.
    struct {
        long count;
        std::vector<WORD> want;
    } rows[] = {{5, {3, 4}}, {1, {3}}, {0, {}}};
    for (auto& row : rows) {
        fx::json j = fx::model();
        Body b;
        // The item list always stores two ids with its default byte length of 6, and only its
        // count changes. The constraint lists that follow parse the same way in every row, so
        // where they are found does not depend on the count.
        b.u16(800).neg("Opt").u8(2).u16(1).u16(0).ids({3, 4}, row.count).ids({7}).ids({8, 9});
        j["deviceOptions"].push_back({{"id", 800}, {"raw", b.hex()}});
        fx::Pair pair(fx::compile(j));
        void* rec = nullptr;
        ASSERT_EQ(readRecord(pair, 1, 3, 800, &rec), DDD_OK) << row.count;
        auto* o = (DddOption*)rec;
        ASSERT_EQ(o->itemCount, row.want.size());
        for (size_t i = 0; i < row.want.size(); i++)
            EXPECT_EQ(o->items[i].id, row.want[i]);
        // A count of 0 gives no item array at all rather than an empty one.
        if (row.want.empty()) {
            EXPECT_EQ(o->items, nullptr);
        }
        ASSERT_EQ(o->devConstraintCount, 1);
        EXPECT_EQ(o->devConstraints[0].id, 7);
        ASSERT_EQ(o->docConstraintCount, 2);
        EXPECT_EQ(o->docConstraints[1].id, 9);
        // The record is freed under its own category, 3, the device options.
        ddd_Free(&rec, 3);
    }
}

// The compiler writes an item count of 9 into the first device option (id 769), but that option
// stores only two items. The reader still reports 2 items and its two device constraints.
TEST(DddCorrupt, OptionItemCountOverrideOfTheCompiler) {
    fx::json j = fx::model();
    j["deviceOptions"][0]["itemCount"] = 9;
    fx::Pair pair(fx::compile(j));
    void* rec = nullptr;
    ASSERT_EQ(readRecord(pair, 1, 3, 769, &rec), DDD_OK);
    EXPECT_EQ(((DddOption*)rec)->itemCount, 2);
    EXPECT_EQ(((DddOption*)rec)->devConstraintCount, 2);
    ddd_Free(&rec, 3);
}

} // namespace
