// The selectable-value cache: lists built from field callbacks and from the
// device data, their locking, their constraint states and the check of the
// current values after the Default button. The cache is process-wide, so
// every case starts and ends by freeing and forgetting every list.
#include "cnst_fixture.h"

#include "common/cdm_select.h"
#include "common/ddmid.h"
#include "common/movemem.h"
#include "standin/user32.h"
#include "win/user32.h"

#include <optional>

namespace {

using cf::json;

// Path of a shared library in the build tree: for example, "qovares" gives buildDir +
// "/lib/libqovares.so".
std::string libPath(const char* name) {
    return qt::buildDir() + "/lib/lib" + name + ".so";
}

// Wide text for comparisons. A null pointer becomes "<null>", so a missing string fails the
// comparison readably instead of being dereferenced.
std::u16string str(const WCHAR* s) {
    return s ? std::u16string(s) : std::u16string(u"<null>");
}

// The base model with a duplex item forbidden on Letter paper, a scale given
// as a plain range and a watermark face list.
json selectModel() {
    json m = cf::baseModel();
    // Adds a device constraint that forbids duplex under a condition on the paper size. Later
    // tests set paper size 1 to meet it. The returned position ties the constraint to duplex item
    // 1, whose value is 2 ("Long").
    int pos = cf::addDeviceConstraint(
        m, cf::constraint(DDMID_DUPLEX, CNST_ACT_FORBIDDEN,
                          json::array({cf::cond(DDMID_PAPER_SIZE, 0, 1, CNST_CONNECT_END)})));
    cf::item(m, DDMID_DUPLEX, 1)["deviceConstraints"] = json::array({pos});
    // The scale option is read later as CDM_SEL_RANGE, with its two items, 25 and 400, as the
    // bounds.
    m["documentOptions"].push_back(json::parse(R"({"id": 332, "name": "Scale", "method": 3,
        "items": [{"name": "Min", "type": 6, "value": 25}, {"name": "Max", "type": 6, "value": 400}]})"));
    m["documentOptions"].push_back(json::parse(R"({"id": 360, "name": "Faces",
        "items": [{"name": "Serif", "type": 20, "value": "Serif"}]})"));
    return m;
}

// Loads the resource library once per suite. Each test empties the process-wide cache before and
// after itself and records the moveable counters, so blocks() and locks() report only what the
// cache gained during the test.
class SelectCache : public cf::EngineTest {
  protected:
    static void SetUpTestSuite() {
        res = LoadLibraryA(libPath("qovares").c_str());
        ASSERT_NE(res, nullptr);
    }
    static void TearDownTestSuite() { FreeLibrary(res); }

    void SetUp() override {
        // Freeing, then forgetting, every list gives an empty cache whatever an earlier test left
        // behind.
        cdmAllSelConstFree();
        cdmInitSelectItemInfo();
        Standin_ResetMessageBoxes();
        cf::EngineTest::SetUp();
        // Baseline for blocks() and locks(); TearDown requires both counters to be back at it.
        cMoveMemGetCounters(&allocated0, &locked0);
        load(selectModel());
    }
    void TearDown() override {
        // Freeing everything must succeed, and the counters must then match the baseline, which
        // catches any block or lock a test left behind.
        EXPECT_TRUE(cdmAllSelConstFree());
        cdmInitSelectItemInfo();
        Standin_ResetMessageBoxes();
        long allocated = 0, locked = 0;
        cMoveMemGetCounters(&allocated, &locked);
        EXPECT_EQ(allocated, allocated0) << "moveable blocks left";
        EXPECT_EQ(locked, locked0) << "locks left";
        cf::EngineTest::TearDown();
    }

    // Builds the list for an id, or returns the one already cached, from the fixture's device-data
    // handle and the suite's resource library.
    CdmSelectInfo* list(DDMID id) { return cdmGetSelectItemInfo(&handle, id, res); }
    long blocks() {
        long a = 0;
        // Null is passed for the counter not wanted, so blocks() reads only the allocated count
        // and locks() only the lock count.
        cMoveMemGetCounters(&a, nullptr);
        return a - allocated0;
    }
    long locks() {
        long l = 0;
        cMoveMemGetCounters(nullptr, &l);
        return l - locked0;
    }
    // The lock count of a global block, taken from the low bits of GlobalFlags with
    // GMEM_LOCKCOUNT.
    static UINT lockCount(HGLOBAL h) { return GlobalFlags(h) & GMEM_LOCKCOUNT; }
    // Every block of a list: header, name, item array, item names and texts.
    std::vector<HGLOBAL> handlesOf(DDMID id) {
        // Walks a list's block tree from its table row. A header or item array that is not locked
        // at the moment is locked only for the walk and unlocked afterwards, so every lock count
        // is left as it was found.
        CdmDmDataFuncRow* row = cdmSerchDmDataFuncTbl(id);
        std::vector<HGLOBAL> out{row->listHandle};
        auto* h = (CdmSelectInfo*)row->list;
        bool locked = h != nullptr;
        if (!h) h = (CdmSelectInfo*)cMoveMemLock(row->listHandle);
        for (HGLOBAL x : {h->nameHandle, h->itemsHandle})
            if (x) out.push_back(x);
        auto* items = h->items ? h->items : (CdmSelectItem*)cMoveMemLock(h->itemsHandle);
        // Runs over every slot up to capacity, not just the used count, and skips null handles.
        for (WORD i = 0; items && i < h->capacity; ++i)
            for (HGLOBAL x : {items[i].nameHandle, items[i].valueHandle})
                if (x) out.push_back(x);
        if (!h->items && items) cMoveMemUnLock(h->itemsHandle);
        if (!locked) cMoveMemUnLock(row->listHandle);
        return out;
    }
    std::u16string resText(UINT id) {
        const WCHAR* p = nullptr;
        // With a buffer length of 0, LoadStringW stores a read-only pointer to the resource text
        // in p and returns its length. That text is not null-terminated, so the string is built
        // from the explicit length.
        int n = LoadStringW(res, id, (LPWSTR)&p, 0);
        return n > 0 ? std::u16string(p, (size_t)n) : std::u16string();
    }

    // Every row set to its default, as the Default button leaves them.
    void defaults() {
        // Sets every row of the function table to its default in dm and pd.
        for (const CdmDmDataFuncRow& row : CdmDmDataFunc)
            cdmSetDefaultData(&handle, &dm, row.id, &pd);
    }
    // Runs the full check of the current values. The resources default to the suite's library, and
    // the sixth argument is always null here.
    int check(WORD* last, WORD** related = nullptr, HINSTANCE resources = nullptr) {
        return cdmAllDataConstUpdate(resources ? resources : res, &handle, &dm, &pd, related,
                                     nullptr, last);
    }

    // Shared by every test in the suite; loaded in SetUpTestSuite and freed in TearDownTestSuite.
    static HMODULE res;
    long allocated0 = 0, locked0 = 0;
};
HMODULE SelectCache::res = nullptr;

// What an item should hold: a number, or a text; its name, if any.
struct Want {
    WORD type;
    // Compared, after conversion to DWORD, only when text is unset.
    long number;
    std::optional<std::u16string> text;
    // When unset, the item must have no name at all: the accessor must return null.
    std::optional<std::u16string> name;
};

// Checks the item count, then for each item its type, that the device-data accessor points at the
// item's own value, the text or converted number, and the name or its absence.
void expectItems(const CdmSelectInfo* h, const std::vector<Want>& want) {
    ASSERT_EQ(cdmGetSelectItemNum(h), want.size());
    for (WORD i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        const CdmSelectItem* item = cdmGetSelectItemData(h, i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->type, want[i].type);
        const CdmValue* v = cdmGetSelectItemDevData(h, i);
        // The accessor must hand back the item's embedded value itself, so the pointers are
        // compared.
        ASSERT_EQ(v, &item->value);
        if (want[i].text)
            EXPECT_EQ(str((const WCHAR*)v->str), *want[i].text);
        else
            EXPECT_EQ(cdmDmConvertDWORD(item->type, cdmSetValueData(item->type, v)),
                      (DWORD)want[i].number);
        if (want[i].name)
            EXPECT_EQ(str(cdmGetSelectItemName(h, i)), *want[i].name);
        else
            EXPECT_EQ(cdmGetSelectItemName(h, i), nullptr);
    }
}

TEST_F(SelectCache, CallbacksGiveListsOfEveryMethod) {
    // The copies range depends on the device, so its maximum is read first and must exceed 1.
    WORD maxCopies = cdddGetMaxCopies(&handle);
    ASSERT_GT(maxCopies, 1);
    struct Case {
        DDMID id;
        WORD method;
        std::vector<Want> items;
    } cases[] = {
        {DDMID_ADJUST_EACH_OBJECT, CDM_SEL_ONOFF, {{1, 0, {}, {}}, {1, 1, {}, {}}}},
        {DDMID_ADJUST_OBJECT_CHOICE,
         CDM_SEL_LIST,
         {{6, 0, {}, resText(60)}, {6, 1, {}, resText(61)}, {6, 2, {}, resText(62)}}},
        {DDMID_COPIES, CDM_SEL_RANGESTEP, {{5, 1, {}, {}}, {5, maxCopies, {}, {}}, {5, 1, {}, {}}}},
        {DDMID_WM_TEXT, CDM_SEL_TEXT, {{6, 0, {}, {}}, {6, 64, {}, {}}, {20, 0, u"", {}}}},
        {DDMID_WM_FACE_NAME,
         CDM_SEL_TEXT,
         {{6, 0, {}, {}}, {6, 63, {}, {}}, {20, 0, u"Serif", {}}}},
    };
    // Object-choice names come from resource strings 60 to 62. The first is compared with a known
    // text, so that the expected names are not merely empty strings.
    EXPECT_EQ(resText(60), u"Text");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CdmSelectInfo* h = list(c.id);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(cdmGetSelMethod(h), c.method);
        // Lists built by callbacks carry no list name; lists from device data do.
        EXPECT_EQ(h->name, nullptr);
        // A freshly built list stays locked, so cdmGetSelectInfo returns the same pointer.
        EXPECT_EQ(cdmGetSelectInfo(c.id), h);
        expectItems(h, c.items);
    }
}

TEST_F(SelectCache, DeviceDataGivesTheOptionsItemsWithTheirNamesAndTypes) {
    json m = selectModel();
    m["documentOptions"].push_back(json::parse(R"({"id": 272, "name": "Graphics kind",
        "items": [{"name": "Draft", "type": 20, "value": "draft"},
                  {"name": "Fine", "type": 20, "value": "fine"}]})"));
    // Reloading with the extra option gives the graphics-kind id a list built from device data.
    load(m);
    CdmSelectInfo* duplex = list(DDMID_DUPLEX);
    ASSERT_NE(duplex, nullptr);
    EXPECT_EQ(str(duplex->name), u"Duplex");
    EXPECT_EQ(cdmGetSelMethod(duplex), CDM_SEL_LIST);
    expectItems(duplex, {{5, 1, {}, u"Off"}, {5, 2, {}, u"Long"}, {5, 3, {}, u"Short"}});

    CdmSelectInfo* kind = list(DDMID_GRAPHICS_KIND);
    ASSERT_NE(kind, nullptr);
    expectItems(kind, {{20, 0, u"draft", u"Draft"}, {20, 0, u"fine", u"Fine"}});

    CdmSelectInfo* scale = list(DDMID_SCALE_PERCENT);
    ASSERT_NE(scale, nullptr);
    // Method 3 in the model appears as CDM_SEL_RANGE, with the two bounds as its items.
    EXPECT_EQ(cdmGetSelMethod(scale), CDM_SEL_RANGE);
    expectItems(scale, {{6, 25, {}, u"Min"}, {6, 400, {}, u"Max"}});
}

TEST_F(SelectCache, SettingsWithoutAListHaveNone) {
    for (DDMID id : {DDMID_STRUCT_VERSION, // fixed default record
                     DDMID_RENDER_MODE,    // a callback that offers no list
                     DDMID_NUP,            // an option the device data lacks
                     DDMID(0x8001)}) {     // no row at all
        EXPECT_EQ(list(id), nullptr) << id;
        // A lookup of an id without a row returns null, so the row checks run only where a row
        // exists.
        if (CdmDmDataFuncRow* row = cdmSerchDmDataFuncTbl(id)) {
            EXPECT_EQ(row->listHandle, nullptr) << id;
            EXPECT_EQ(row->list, nullptr) << id;
        }
    }
    EXPECT_EQ(blocks(), 0);
}

TEST_F(SelectCache, AListIsBuiltOnceAndAgainAfterItWasCleared) {
    CdmSelectInfo* h = list(DDMID_DUPLEX);
    ASSERT_NE(h, nullptr);
    long built = blocks();
    EXPECT_EQ(built, 6); // header, name, array, three names
    // A second request returns the cached list and allocates nothing.
    EXPECT_EQ(list(DDMID_DUPLEX), h);
    EXPECT_EQ(blocks(), built);

    // Unlocked, the same list is locked again rather than built.
    EXPECT_TRUE(cdmSelectDataUnLock(DDMID_DUPLEX));
    // An unlocked list stays cached, but cdmGetSelectInfo answers null for it until it is locked
    // again.
    EXPECT_EQ(cdmGetSelectInfo(DDMID_DUPLEX), nullptr);
    CdmSelectInfo* again = list(DDMID_DUPLEX);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(blocks(), built);
    EXPECT_EQ(str(cdmGetSelectItemName(again, 2)), u"Short");

    // Clearing frees all six blocks, and the next request builds the six again.
    EXPECT_TRUE(cdmClearSelectItemInfo(DDMID_DUPLEX));
    EXPECT_EQ(blocks(), 0);
    EXPECT_EQ(cdmGetSelectInfo(DDMID_DUPLEX), nullptr);
    ASSERT_NE(list(DDMID_DUPLEX), nullptr);
    EXPECT_EQ(blocks(), built);
}

// While a list is locked, each block of its tree holds exactly one lock; after an unlock, none do.
TEST_F(SelectCache, LockingTakesTheWholeTreeOnceAndUnlockingReleasesIt) {
    ASSERT_NE(list(DDMID_WM_FACE_NAME), nullptr); // has a text value
    ASSERT_NE(list(DDMID_DUPLEX), nullptr);
    for (DDMID id : {DDMID_DUPLEX, DDMID_WM_FACE_NAME}) {
        SCOPED_TRACE(id);
        std::vector<HGLOBAL> all = handlesOf(id);
        for (HGLOBAL x : all)
            EXPECT_EQ(lockCount(x), 1u);
        EXPECT_TRUE(cdmSelectDataUnLock(id));
        EXPECT_EQ(cdmGetSelectInfo(id), nullptr);
        for (HGLOBAL x : all)
            EXPECT_EQ(lockCount(x), 0u);
        // Locking twice keeps one lock.
        CdmSelectInfo* h = cdmSelectDataLock(id);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(cdmSelectDataLock(id), h);
        EXPECT_EQ(cdmGetSelectInfo(id), h);
        for (HGLOBAL x : all)
            EXPECT_EQ(lockCount(x), 1u);
    }
    // With both lists locked, the lock counter above the baseline equals the total number of their
    // blocks, one lock each.
    EXPECT_EQ(locks(),
              (long)(handlesOf(DDMID_DUPLEX).size() + handlesOf(DDMID_WM_FACE_NAME).size()));
    EXPECT_EQ(
        str((const WCHAR*)cdmGetSelectItemDevData(cdmGetSelectInfo(DDMID_WM_FACE_NAME), 2)->str),
        u"Serif");
    EXPECT_TRUE(cdmSelectDataUnLock(DDMID_DUPLEX));
    EXPECT_TRUE(cdmSelectDataUnLock(DDMID_WM_FACE_NAME));
    EXPECT_EQ(locks(), 0);
    EXPECT_FALSE(cdmSelectDataUnLock(DDMID_ORIENTATION)) << "never built";
    // Locking an id that was never built gives null rather than building it.
    EXPECT_EQ(cdmSelectDataLock(DDMID_ORIENTATION), nullptr);
}

TEST_F(SelectCache, AFailedLockLeavesNothingLocked) {
    CdmSelectInfo* h = list(DDMID_DUPLEX);
    ASSERT_NE(h, nullptr);
    // The last item's name goes behind the cache's back: everything before
    // it locks, then must be unlocked again.
    HGLOBAL lastName = h->items[2].nameHandle;
    ASSERT_TRUE(cdmSelectDataUnLock(DDMID_DUPLEX));
    cMoveMemHandleFree(lastName);
    EXPECT_EQ(cdmSelectDataLock(DDMID_DUPLEX), nullptr);
    EXPECT_EQ(cdmGetSelectInfo(DDMID_DUPLEX), nullptr);
    // The broken list stays cached but is neither returned nor rebuilt by a request.
    EXPECT_EQ(list(DDMID_DUPLEX), nullptr);
    EXPECT_EQ(locks(), 0);
    // Allocating states also fails for a list that cannot be locked.
    EXPECT_EQ(cdmConstDataAlloc(DDMID_DUPLEX), FALSE);
    EXPECT_TRUE(cdmClearSelectItemInfo(DDMID_DUPLEX)); // the rest is freed
    EXPECT_EQ(blocks(), 0);
}

TEST_F(SelectCache, AccessorsAnswerNothingOutsideTheList) {
    CdmSelectInfo* h = list(DDMID_DUPLEX);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(cdmGetSelectItem(h), h->items);
    WORD n = cdmGetSelectItemNum(h);
    // n is one past the last item, and every per-item accessor answers null or false for it.
    EXPECT_EQ(cdmGetSelectItemData(h, n), nullptr);
    EXPECT_EQ(cdmGetSelectItemDevData(h, n), nullptr);
    EXPECT_EQ(cdmGetSelectItemName(h, n), nullptr);
    EXPECT_EQ(cdmSetSelectItemName(h, n, u"x"), nullptr);
    EXPECT_EQ(cdmGetSelectItemConst(h, n), nullptr);
    WORD action = 9;
    // action is reset to 0 even on failure; it starts at 9 so the write can be seen.
    EXPECT_FALSE(cdmGetItemConstAction(h, n, &action, nullptr));
    EXPECT_EQ(action, 0);

    EXPECT_EQ(cdmGetSelMethod(nullptr), 0);
    EXPECT_EQ(cdmGetSelectItemNum(nullptr), 0);
    EXPECT_EQ(cdmGetSelectItem(nullptr), nullptr);
    EXPECT_EQ(cdmGetSelectItemData(nullptr, 0), nullptr);
    EXPECT_EQ(cdmGetSelectItemDevData(nullptr, 0), nullptr);
    EXPECT_EQ(cdmGetSelectItemName(nullptr, 0), nullptr);
    EXPECT_EQ(cdmGetSelectItemConst(nullptr, 0), nullptr);
    EXPECT_FALSE(cdmGetFuncConstAction(nullptr, &action, nullptr));
    EXPECT_FALSE(cdmClearSelectItemData(nullptr));

    // A name of the user interface's own is read back; the list keeps its copy.
    const WCHAR mine[] = u"Preset name";
    // The name is kept by address, not copied: it reads back as the very same pointer.
    EXPECT_EQ(cdmSetSelectItemName(h, 1, mine), mine);
    EXPECT_EQ(cdmGetSelectItemName(h, 1), mine);
    EXPECT_EQ(cdmSetSelectItemName(h, 1, nullptr), nullptr);
    EXPECT_EQ(cdmGetSelectItemName(h, 1), nullptr);
    ASSERT_TRUE(cdmSelectDataUnLock(DDMID_DUPLEX));
    // After an unlock and a lock, item 1 shows "Long" again from the list's own name block.
    h = cdmSelectDataLock(DDMID_DUPLEX);
    EXPECT_EQ(str(cdmGetSelectItemName(h, 1)), u"Long");
}

TEST_F(SelectCache, AnItemThatCannotBeFetchedIsEmptyUnlessItIsTheLast) {
    json m = selectModel();
    // Item 1's raw data is cut short, so it cannot be fetched. The list still has three slots, and
    // slot 1 is left empty.
    cf::item(m, DDMID_DUPLEX, 1)["raw"] = "0200"; // cut short after its id
    load(m);
    CdmSelectInfo* h = list(DDMID_DUPLEX);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(cdmGetSelectItemNum(h), 3);
    EXPECT_NE(cdmGetSelectItemData(h, 0), nullptr);
    EXPECT_EQ(cdmGetSelectItemData(h, 1), nullptr);
    EXPECT_EQ(cdmGetSelectItemDevData(h, 1), nullptr);
    EXPECT_EQ(cdmGetSelectItemName(h, 1), nullptr);
    EXPECT_EQ(cdmSetSelectItemName(h, 1, u"x"), nullptr);
    EXPECT_EQ(str(cdmGetSelectItemName(h, 2)), u"Short");
    // The empty item gets no state and is never matched.
    ASSERT_TRUE(cdmConstDataAlloc(DDMID_DUPLEX));
    EXPECT_NE(cdmGetSelectItemConst(h, 0), nullptr);
    EXPECT_EQ(h->items[1].constInfo, nullptr);
    defaults();
    set(DDMID_DUPLEX, 0);
    WORD last = 0;
    // Duplex 0 matches neither filled item, and the empty slot never matches, so the check fails.
    EXPECT_EQ(check(&last), CDM_CONST_FAILED) << "0 is no item's value";
    EXPECT_TRUE(cdmAllSelConstFree());

    // Cutting the last item instead, with item 1 restored, leaves no list at all and no blocks.
    cf::item(m, DDMID_DUPLEX, 1).erase("raw");
    cf::item(m, DDMID_DUPLEX, 2)["raw"] = "0300";
    load(m);
    EXPECT_EQ(list(DDMID_DUPLEX), nullptr);
    EXPECT_EQ(cdmSerchDmDataFuncTbl(DDMID_DUPLEX)->list, nullptr);
    EXPECT_EQ(blocks(), 0);
}

// For each id, the n-th allocation is made to fail, with n rising from 0 until the build succeeds.
// Every failed build must leave the row empty, the global block count unchanged and no locks held.
TEST_F(SelectCache, OutOfMemoryWhileBuildingKeepsNothingAndALaterRequestBuilds) {
    for (DDMID id : {DDMID_DUPLEX, DDMID_ADJUST_OBJECT_CHOICE, DDMID_WM_FACE_NAME}) {
        SCOPED_TRACE(id);
        long live = Standin_GlobalLiveBlocks();
        bool built = false;
        for (long n = 0; n < 200 && !built; ++n) {
            Standin_FailGlobalAllocAfter(n);
            CdmSelectInfo* h = list(id);
            Standin_FailGlobalAllocAfter(-1);
            if (!h) {
                CdmDmDataFuncRow* row = cdmSerchDmDataFuncTbl(id);
                EXPECT_EQ(row->listHandle, nullptr) << n;
                EXPECT_EQ(row->list, nullptr) << n;
                EXPECT_EQ(Standin_GlobalLiveBlocks(), live) << n;
                EXPECT_EQ(locks(), 0) << n;
                continue;
            }
            built = true;
            // n = 0 fails the very first allocation, so a build can only succeed once n is above
            // 0.
            EXPECT_GT(n, 0);
        }
        ASSERT_TRUE(built);
        CdmSelectInfo* h = cdmGetSelectInfo(id);
        ASSERT_NE(h, nullptr);
        // The build that succeeded has every item filled.
        for (WORD i = 0; i < cdmGetSelectItemNum(h); ++i)
            EXPECT_NE(cdmGetSelectItemData(h, i), nullptr) << i;
        EXPECT_TRUE(cdmClearSelectItemInfo(id));
    }
}

TEST_F(SelectCache, ConstraintStatesForAListAndItsItems) {
    long live = Standin_GlobalLiveBlocks();
    CdmSelectInfo* h = list(DDMID_DUPLEX);
    ASSERT_NE(h, nullptr);
    long built = Standin_GlobalLiveBlocks();
    ASSERT_TRUE(cdmConstDataAlloc(DDMID_DUPLEX));
    // Allocating states for duplex adds four global blocks, and a second alloc adds none.
    EXPECT_EQ(Standin_GlobalLiveBlocks(), built + 4);
    WORD action = 9;
    const CnstRelatedList* related = nullptr;
    EXPECT_TRUE(cdmGetFuncConstAction(h, &action, &related));
    EXPECT_EQ(action, CNST_ACT_NONE);
    // The related list handed out is the one inside the list's own state.
    EXPECT_EQ(related, &h->constInfo->related);
    ConstInfo* first = cdmGetSelectItemConst(h, 0);
    ASSERT_NE(first, nullptr);
    // Allocating again keeps the states.
    ASSERT_TRUE(cdmConstDataAlloc(DDMID_DUPLEX));
    EXPECT_EQ(cdmGetSelectItemConst(h, 0), first);
    EXPECT_EQ(Standin_GlobalLiveBlocks(), built + 4);

    // An item's state, computed for a value, gives its action.
    set(DDMID_PAPER_SIZE, 1);
    long two = 2;
    // With paper size 1, the candidate value 2 (item 1, "Long") computes as forbidden, with the
    // paper size as the related setting.
    ASSERT_EQ(state(CNST_MODE_CANDIDATE, DDMID_DUPLEX, &two, h->items[1].constInfo), CNST_DONE);
    EXPECT_TRUE(cdmGetItemConstAction(h, 1, &action, &related));
    EXPECT_EQ(action, CNST_ACT_FORBIDDEN);
    EXPECT_EQ(cf::words(*related), std::vector<WORD>{DDMID_PAPER_SIZE});

    // Freeing the states clears the list's state and every item's, bringing the block count back
    // to what it was right after the build.
    EXPECT_TRUE(cdmConstDataFree(DDMID_DUPLEX));
    EXPECT_EQ(h->constInfo, nullptr);
    for (WORD i = 0; i < 3; ++i)
        EXPECT_EQ(cdmGetSelectItemConst(h, i), nullptr);
    EXPECT_EQ(Standin_GlobalLiveBlocks(), built);

    // An unlocked list gets its states all the same, and stays unlocked;
    // text input has the list's state only.
    ASSERT_NE(list(DDMID_WM_TEXT), nullptr);
    ASSERT_TRUE(cdmSelectDataUnLock(DDMID_WM_TEXT));
    ASSERT_TRUE(cdmConstDataAlloc(DDMID_WM_TEXT));
    EXPECT_EQ(cdmGetSelectInfo(DDMID_WM_TEXT), nullptr);
    CdmSelectInfo* text = cdmSelectDataLock(DDMID_WM_TEXT);
    ASSERT_NE(text, nullptr);
    EXPECT_NE(text->constInfo, nullptr);
    for (WORD i = 0; i < 3; ++i)
        EXPECT_EQ(cdmGetSelectItemConst(text, i), nullptr);

    // Out of memory part way: nothing allocated is kept.
    long before = Standin_GlobalLiveBlocks();
    // The first two allocations succeed and the third fails, so the states already made must be
    // released again.
    Standin_FailGlobalAllocAfter(2);
    EXPECT_FALSE(cdmConstDataAlloc(DDMID_DUPLEX));
    Standin_FailGlobalAllocAfter(-1);
    EXPECT_EQ(h->constInfo, nullptr);
    EXPECT_EQ(cdmGetSelectItemConst(h, 0), nullptr);
    EXPECT_EQ(Standin_GlobalLiveBlocks(), before);
    EXPECT_FALSE(cdmConstDataAlloc(DDMID_ORIENTATION)) << "never built";
    EXPECT_FALSE(cdmConstDataFree(DDMID_ORIENTATION));

    // Frees the states and every list, bringing the block count back to what it was before the
    // test built anything.
    EXPECT_TRUE(cdmAllSelConstFree());
    EXPECT_TRUE(cdmAllSelConstFree()) << "a second free finds nothing to free";
    EXPECT_EQ(Standin_GlobalLiveBlocks(), live);
}

TEST_F(SelectCache, ItemsAreRebuiltOnAHeaderWithARememberedCount) {
    CdmSelectInfo* h = list(DDMID_DUPLEX);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(cdmConstDataAlloc(DDMID_DUPLEX));
    // Init refuses to run while items are present, so they must be cleared first.
    EXPECT_FALSE(cdmGetSelectItemDataInit(h, &handle, DDMID_DUPLEX, res)) << "items still there";
    EXPECT_TRUE(cdmClearSelectItemData(h));
    EXPECT_EQ(cdmGetSelectItemNum(h), 0);
    EXPECT_EQ(cdmGetSelectItem(h), nullptr);
    EXPECT_NE(h->constInfo, nullptr) << "the list keeps its own state";
    // Once the items are cleared, the count left in the header decides how many are fetched: 2
    // gives only "Off" and "Long".
    h->count = 2;
    ASSERT_TRUE(cdmGetSelectItemDataInit(h, &handle, DDMID_DUPLEX, res));
    expectItems(h, {{5, 1, {}, u"Off"}, {5, 2, {}, u"Long"}});
    // The rebuilt items get no state, even though the list kept its own.
    EXPECT_EQ(cdmGetSelectItemConst(h, 0), nullptr);
    // The rebuilt items lock and unlock with the list.
    ASSERT_TRUE(cdmSelectDataUnLock(DDMID_DUPLEX));
    for (HGLOBAL x : handlesOf(DDMID_DUPLEX))
        EXPECT_EQ(lockCount(x), 0u);

    // A count beyond the items the device data has cannot be filled.
    h = cdmSelectDataLock(DDMID_DUPLEX);
    ASSERT_TRUE(cdmClearSelectItemData(h));
    // Five is more than the three items the device data holds, so init fails and leaves no items.
    h->count = 5;
    EXPECT_FALSE(cdmGetSelectItemDataInit(h, &handle, DDMID_DUPLEX, res));
    EXPECT_EQ(cdmGetSelectItemNum(h), 0);
    EXPECT_EQ(cdmGetSelectItemData(h, 0), nullptr);
}

TEST_F(SelectCache, CurrentValuesThatPassLeaveTheListsAsTheyWere) {
    defaults();
    set(DDMID_COPIES, 30000);               // outside the range with step
    set(DDMID_SCALE_PERCENT, 7);            // outside the plain range
    ASSERT_NE(list(DDMID_DUPLEX), nullptr); // built and locked before, without states
    WORD last = 0;
    // Copies 30000 and scale 7 are outside their ranges, yet the check passes, leaving last at 0
    // and showing no message box.
    EXPECT_EQ(check(&last), CDM_CONST_PASSED);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(Standin_MessageBoxCount(), 0u);
    // Built here: kept in the cache, unlocked, without states.
    EXPECT_EQ(cdmGetSelectInfo(DDMID_ORIENTATION), nullptr);
    // Orientation was built during the check and cached unlocked, so this lock finds it rather
    // than building it.
    CdmSelectInfo* orientation = cdmSelectDataLock(DDMID_ORIENTATION);
    ASSERT_NE(orientation, nullptr);
    EXPECT_EQ(orientation->constInfo, nullptr);
    EXPECT_EQ(cdmGetSelectItemConst(orientation, 0), nullptr);
    ASSERT_TRUE(cdmSelectDataUnLock(DDMID_ORIENTATION));
    // Built before: still locked, still without states.
    CdmSelectInfo* duplex = cdmGetSelectInfo(DDMID_DUPLEX);
    ASSERT_NE(duplex, nullptr);
    EXPECT_EQ(duplex->constInfo, nullptr);
    // Duplex holds only its own locks; the check left no others behind.
    EXPECT_EQ(locks(), (long)handlesOf(DDMID_DUPLEX).size());
}

TEST_F(SelectCache, ACurrentValueWithoutItemFails) {
    defaults();
    set(DDMID_DUPLEX, 7);
    WORD last = 0;
    // 7 is no duplex item's value, so the check fails silently, with no box and no lock left.
    EXPECT_EQ(check(&last), CDM_CONST_FAILED);
    EXPECT_EQ(Standin_MessageBoxCount(), 0u);
    EXPECT_EQ(locks(), 0);

    // A list of method 0 fails whatever the value.
    json m = selectModel();
    cf::option(m, DDMID_DUPLEX)["method"] = 0;
    // Freeing the cache before reloading makes the duplex list be rebuilt from the changed model.
    cdmAllSelConstFree();
    load(m);
    defaults();
    EXPECT_EQ(check(&last), CDM_CONST_FAILED);
}

TEST_F(SelectCache, AConstrainedCurrentValueIsReportedOnceThenShownAsAnError) {
    defaults();
    set(DDMID_PAPER_SIZE, 1); // Letter forbids long-edge duplex
    set(DDMID_DUPLEX, 2);
    WORD last = 0;
    WORD* related = nullptr;
    // The first check reports the conflict: last names duplex, and related lists the paper size
    // and then duplex, taken over by cf::takeList.
    EXPECT_EQ(check(&last, &related), CDM_CONST_REPORTED);
    EXPECT_EQ(last, DDMID_DUPLEX);
    EXPECT_EQ(cf::takeList(related), (std::vector<WORD>{DDMID_PAPER_SIZE, DDMID_DUPLEX}));
    EXPECT_EQ(Standin_MessageBoxCount(), 0u);
    EXPECT_EQ(locks(), 0);

    // With last still set to duplex, the same values now fail and raise an error box instead of a
    // second report.
    EXPECT_EQ(check(&last, &related), CDM_CONST_FAILED);
    EXPECT_EQ(related, nullptr);
    ASSERT_EQ(Standin_MessageBoxCount(), 1u);
    STANDIN_MESSAGEBOX box;
    ASSERT_TRUE(Standin_GetMessageBox(0, &box));
    EXPECT_EQ(str(box.caption), u"Default Set Err");
    EXPECT_EQ(box.type & MB_ICONMASK, MB_ICONERROR);
    std::u16string text = resText(5505);
    // The expected text is resource 5505 with its %d replaced by 16.
    text.replace(text.find(u"%d"), 2, u"16");
    EXPECT_EQ(str(box.text), text);

    // Once the setting is back at a free value, everything passes.
    set(DDMID_DUPLEX, 1);
    EXPECT_EQ(check(&last), CDM_CONST_PASSED);
}

TEST_F(SelectCache, ErrorTextsWithOtherDirectivesAreShownAsTheyStand) {
    struct Case {
        const char* lib;
        std::u16string shown;
    } cases[] = {
        {"selres_other", u"Setting %s cannot be set (%d). 16"},
        {"selres_percent", u"16: 100% not settable"},
    };
    defaults();
    set(DDMID_PAPER_SIZE, 1);
    set(DDMID_DUPLEX, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lib);
        HMODULE other = LoadLibraryA(libPath(c.lib).c_str());
        ASSERT_NE(other, nullptr);
        Standin_ResetMessageBoxes();
        // last starts at duplex, as after a first report, so the check goes straight to the error
        // box.
        WORD last = DDMID_DUPLEX;
        EXPECT_EQ(check(&last, nullptr, other), CDM_CONST_FAILED);
        STANDIN_MESSAGEBOX box;
        ASSERT_TRUE(Standin_GetMessageBox(0, &box));
        EXPECT_EQ(str(box.text), c.shown);
        FreeLibrary(other);
    }
}

TEST_F(SelectCache, AnItemWithoutStateAsksForTheStatesAgain) {
    defaults();
    CdmSelectInfo* h = list(DDMID_DUPLEX);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(cdmConstDataAlloc(DDMID_DUPLEX));
    // The items are rebuilt, as the paper page does for the output bins.
    ASSERT_TRUE(cdmClearSelectItemData(h));
    h->count = 3;
    // The rebuilt items have no states while the list has one, so the check answers
    // CDM_CONST_NOSTATE.
    ASSERT_TRUE(cdmGetSelectItemDataInit(h, &handle, DDMID_DUPLEX, res));
    WORD last = 0;
    EXPECT_EQ(check(&last), CDM_CONST_NOSTATE);
    // Freeing the states and allocating them again gives every item its own state, and the check
    // then passes.
    ASSERT_TRUE(cdmConstDataFree(DDMID_DUPLEX));
    ASSERT_TRUE(cdmConstDataAlloc(DDMID_DUPLEX));
    EXPECT_EQ(check(&last), CDM_CONST_PASSED);
    EXPECT_NE(h->constInfo, nullptr) << "states the caller allocated stay";
}

TEST_F(SelectCache, OutOfMemoryWhileCheckingFailsWithoutLeaks) {
    defaults();
    long live = Standin_GlobalLiveBlocks();
    int answer = CDM_CONST_FAILED;
    // The n-th allocation is made to fail, with n rising until the check passes. Every run must
    // either fail or pass and must leave no lock behind.
    for (long n = 0; n < 5000 && answer != CDM_CONST_PASSED; ++n) {
        // Frees what the previous run cached, so each run starts from an empty cache and the block
        // count can be compared.
        cdmAllSelConstFree();
        ASSERT_EQ(Standin_GlobalLiveBlocks(), live) << n;
        WORD last = 0;
        Standin_FailGlobalAllocAfter(n);
        answer = check(&last);
        Standin_FailGlobalAllocAfter(-1);
        ASSERT_TRUE(answer == CDM_CONST_FAILED || answer == CDM_CONST_PASSED) << n;
        EXPECT_EQ(locks(), 0) << n;
    }
    EXPECT_EQ(answer, CDM_CONST_PASSED);
}

TEST_F(SelectCache, CheckingNeedsItsArguments) {
    WORD last = 0;
    // related starts non-null so that the reset to null on failure can be seen.
    WORD* related = (WORD*)&last;
    EXPECT_EQ(cdmAllDataConstUpdate(res, nullptr, &dm, &pd, &related, nullptr, &last),
              CDM_CONST_FAILED);
    EXPECT_EQ(related, nullptr);
    EXPECT_EQ(cdmAllDataConstUpdate(res, &handle, nullptr, &pd, nullptr, nullptr, &last),
              CDM_CONST_FAILED);
    EXPECT_EQ(cdmAllDataConstUpdate(res, &handle, &dm, &pd, nullptr, nullptr, nullptr),
              CDM_CONST_FAILED);
    // A null device-data handle gives no list.
    EXPECT_EQ(cdmGetSelectItemInfo(nullptr, DDMID_DUPLEX, res), nullptr);
}

} // namespace
