// The watermark editor's records and stamps: the transfers between the
// DEVMODE and memory, the comparison, the stamp list in text order, the
// default stamps of a resource library and the stamps of a printer model in
// the registry, hostile stored values and failing writes included.
#include "support/ui_frame_support.h"
#include "watermark/ui_wmedit.h"
#include "wm_record.h"

#include "common/ddmid.h"

#include "standin/advapi32.h"
#include "standin/kernel32.h"
#include "standin/user32.h"
#include "win/advapi32.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// A record with every field away from its default.
WMInfoFile fullRecord() {
    // Every setter gets a value away from its default, so a field that fails to travel shows up as
    // a byte difference. The text holds characters outside ASCII, one of them above 0xFF, so
    // 16-bit characters must survive whole.
    WMInfoFile wm = qt::WmRecord()
                        .text(u"Entwurf \u00e9\u20ac")
                        .firstPage(1)
                        .face(u"DejaVu Serif")
                        .size(1234)
                        .style(3)
                        .color(0x123456)
                        .angle(-45)
                        .offset(-1234, 5678)
                        .corner(1)
                        .transparent(1)
                        .frame(2)
                        .customColor(0xABCDEF)
                        .as<WMInfoFile>();
    // These two are set on the converted struct, after as<WMInfoFile>(). The comparison test below
    // changes each of them, so both must hold non-zero values here.
    wm.centre = 1;
    wm.colorChoice = WM_CUSTOM_COLOR;
    return wm;
}

// Only the text and the id are set. Two stamps made here therefore differ in nothing else, and
// list order and identity can be checked by text and id alone.
RegStampData stamp(WORD id, const std::u16string& text) {
    return qt::WmRecord().text(text).asStamp<RegStampData>(id);
}

// The record's wm is copied byte for byte into a local WMInfoFile, and WMTexts reads the text from
// that copy rather than from the record.
std::u16string textOf(const RegStampData* r) {
    WMInfoFile wm;
    std::memcpy(&wm, &r->wm, sizeof wm);
    return WMTexts(&wm).text;
}

// Walks from head along next until null, so the result follows list order. ids below does the
// same.
std::vector<std::u16string> texts(const StampList& list) {
    std::vector<std::u16string> out;
    for (StampNode* n = list.head; n; n = n->next)
        out.push_back(textOf(n->record));
    return out;
}

std::vector<WORD> ids(const StampList& list) {
    std::vector<WORD> out;
    for (StampNode* n = list.head; n; n = n->next)
        out.push_back(n->record->id);
    return out;
}

// The destructor frees every node through uiWMRemoveAllList. A test that returns early on a failed
// ASSERT still releases its list, because destructors run on that return.
struct OwnedList {
    StampList list{};
    ~OwnedList() { uiWMRemoveAllList(&list, 1000); }
};

// A raw byte view at an offset into the DEVMODE. It lets a test check where a record lands, not
// just that it reads back.
const BYTE* bytesOf(const VrmDevmode* dm, size_t offset) {
    return reinterpret_cast<const BYTE*>(dm) + offset;
}

// The byte offset at which these tests expect the user record. The current record's offset is
// WM_DEVMODE_OFFSET.
constexpr size_t kUserOffset = 1690;

// ---- Transfers ----

class WmRecords : public ::testing::Test {
  protected:
    // gtest builds a new fixture object for each test, so every test gets its own printer fixture
    // and session.
    void SetUp() override { ft::loadResources(); }
    qt::PrinterFixture fx;
    ft::Session s{fx, fx.printerName()};
};

TEST_F(WmRecords, EveryFieldTravelsBothWaysAtItsPlaceInTheDevmode) {
    const WMInfoFile wm = fullRecord();
    // The same round trip runs for both record sets. The offset is streamed on failure to show
    // which set broke.
    for (auto [set, offset] : {std::pair{WM_RECORD_CURRENT, WM_DEVMODE_OFFSET},
                               std::pair{WM_RECORD_USER, kUserOffset}}) {
        ASSERT_TRUE(uiWMWriteRecord(s.dm(), set, WM_FIELDS_ALL, &wm));
        // Comparing the DEVMODE bytes with the struct requires each record to be stored as the
        // struct's exact byte image at its offset.
        EXPECT_EQ(std::memcmp(bytesOf(s.dm(), offset), &wm, sizeof wm), 0) << offset;
        WMInfoFile back{};
        ASSERT_TRUE(uiWMReadRecord(s.dm(), set, WM_FIELDS_ALL, &back));
        EXPECT_EQ(std::memcmp(&back, &wm, sizeof wm), 0) << offset;
    }
    // The two records are apart: clearing one leaves the other.
    WMInfoFile empty{};
    // The current record is overwritten with zeros. The user record still matches, which shows the
    // two regions do not overlap.
    ASSERT_TRUE(uiWMWriteRecord(s.dm(), WM_RECORD_CURRENT, WM_FIELDS_ALL, &empty));
    EXPECT_EQ(std::memcmp(bytesOf(s.dm(), kUserOffset), &wm, sizeof wm), 0);
}

TEST_F(WmRecords, TheDrawnFieldsLeaveCentreAndColourChoicesAlone) {
    WMInfoFile wm = fullRecord();
    ASSERT_TRUE(uiWMWriteRecord(s.dm(), WM_RECORD_CURRENT, WM_FIELDS_ALL, &wm));
    // The centre, colour choice and custom colour set below are 0, 5 and 6, against 1,
    // WM_CUSTOM_COLOR and 0xABCDEF already stored. A write of the drawn fields that touched them
    // would be caught.
    WMInfoFile other = qt::WmRecord().text(u"Other").as<WMInfoFile>();
    other.centre = 0;
    other.colorChoice = 5;
    other.userColor = 6;
    ASSERT_TRUE(uiWMWriteRecord(s.dm(), WM_RECORD_CURRENT, WM_FIELDS_DRAWN, &other));
    WMInfoFile now{};
    ASSERT_TRUE(uiWMReadRecord(s.dm(), WM_RECORD_CURRENT, WM_FIELDS_ALL, &now));
    EXPECT_EQ(std::u16string(WMTexts(&now).text), u"Other");
    // Unary + turns the narrow members into plain integers, so gtest compares and prints them as
    // numbers.
    EXPECT_EQ(+now.centre, 1u);
    EXPECT_EQ(+now.colorChoice, WM_CUSTOM_COLOR);
    EXPECT_EQ(+now.userColor, 0xABCDEFu);
    // Reading the drawn fields keeps the caller's last three.
    WMInfoFile into{};
    into.centre = 9;
    into.colorChoice = 8;
    into.userColor = 7;
    ASSERT_TRUE(uiWMReadRecord(s.dm(), WM_RECORD_CURRENT, WM_FIELDS_DRAWN, &into));
    EXPECT_EQ(std::u16string(WMTexts(&into).text), u"Other");
    // The sum is 24 when the caller's 9, 8 and 7 come back untouched by a read of the drawn
    // fields.
    EXPECT_EQ(+into.centre + +into.colorChoice + +into.userColor, 24u);
}

TEST_F(WmRecords, AFieldThatCannotBeWrittenLeavesNoHalfWrittenWatermark) {
    // A table whose seventh field is refused by the field model.
    WMField table[WM_FIELDS_ALL];
    std::copy(std::begin(kWMFields), std::end(kWMFields), table);
    // Fields 0 to 5 stay valid, so the refusal comes after six fields could already have been
    // written.
    table[6].type = CDM_TYPE_LONG; // the angle is a signed 16-bit field
    VrmDevmode before = *s.dm();
    WMInfoFile wm = fullRecord();
    EXPECT_FALSE(uiWMWriteFields(s.dm(), WM_RECORD_CURRENT, table, WM_FIELDS_ALL, &wm));
    // Comparing the whole DEVMODE with its earlier copy shows that none of those six earlier
    // fields reached it.
    EXPECT_EQ(std::memcmp(&before, s.dm(), sizeof before), 0);
    // The same table without the bad field writes.
    EXPECT_TRUE(uiWMWriteFields(s.dm(), WM_RECORD_CURRENT, table, 6, &wm));
    EXPECT_NE(std::memcmp(&before, s.dm(), sizeof before), 0);
}

TEST_F(WmRecords, TextsOfTheDevmodeAreReadWithinTheirFields) {
    // 65 text and 64 face characters: neither is terminated in the DEVMODE.
    std::u16string longText(65, u'T'), longFace(64, u'F');
    qt::WmRecord().text(longText).face(longFace).writeTo(s.dm());
    WMInfoFile wm{};
    ASSERT_TRUE(uiWMReadRecord(s.dm(), WM_RECORD_CURRENT, WM_FIELDS_ALL, &wm));
    // The text field holds 65 characters. The read keeps 64 T's and puts a terminator at index 64,
    // dropping the 65th T. The 64-character face keeps 63 F's and a terminator at 63.
    EXPECT_EQ(std::u16string(wm.text, wm.text + 65), longText.substr(0, 64) + u'\0');
    EXPECT_EQ(std::u16string(wm.faceName, wm.faceName + 64), longFace.substr(0, 63) + u'\0');
    // Written back, the terminated texts fit their fields.
    EXPECT_TRUE(uiWMWriteRecord(s.dm(), WM_RECORD_USER, WM_FIELDS_ALL, &wm));
}

TEST_F(WmRecords, DefaultsAreTheDeviceDatasOwn) {
    RegStampData d{};
    // The session's device data is reached through its ui data. With null device data the same
    // call returns FALSE.
    ASSERT_TRUE(uiWMReadDefaultRecord(s.lp->uiData->ddd, &d));
    EXPECT_EQ(+d.id, WM_STAMP_ID_CURRENT);
    WMInfoFile wm;
    std::memcpy(&wm, &d.wm, sizeof wm);
    EXPECT_EQ(+wm.size, 720); // the model's default size
    EXPECT_EQ(std::u16string(WMTexts(&wm).face), u"Liberation Sans");
    EXPECT_EQ(+wm.x, 0);
    EXPECT_EQ(+wm.colorChoice, 0u);
    EXPECT_FALSE(uiWMReadDefaultRecord(nullptr, &d));
}

TEST(WmCompare, EveryOneOfTheFifteenFieldsCountsAndTheIdDoesNot) {
    // The base record holds fullRecord in its wm and id 0.
    const RegStampData base = [] {
        RegStampData r{};
        WMInfoFile wm = fullRecord();
        std::memcpy(&r.wm, &wm, sizeof wm);
        return r;
    }();
    using Change = std::function<void(WMInfoFile&)>;
    // Each entry changes exactly one field. Putting a terminator at index 5 keeps the first five
    // characters equal and shortens the text, so the length alone must count.
    const std::pair<const char*, Change> differ[] = {
        {"text", [](WMInfoFile& w) { w.text[3] = u'x'; }},
        {"text length", [](WMInfoFile& w) { w.text[5] = 0; }},
        {"first page", [](WMInfoFile& w) { w.firstPage = 0; }},
        {"face", [](WMInfoFile& w) { w.faceName[0] = u'd'; }},
        {"size", [](WMInfoFile& w) { w.size = 1235; }},
        {"style", [](WMInfoFile& w) { w.style = 2; }},
        {"colour", [](WMInfoFile& w) { w.color = 0x123457; }},
        {"angle", [](WMInfoFile& w) { w.angle = 45; }},
        {"x", [](WMInfoFile& w) { w.x = 1234; }},
        {"y", [](WMInfoFile& w) { w.y = 0; }},
        {"corner", [](WMInfoFile& w) { w.corner = 0; }},
        {"transparent", [](WMInfoFile& w) { w.transparent = 2; }},
        {"frame", [](WMInfoFile& w) { w.frame = 1; }},
        {"centre", [](WMInfoFile& w) { w.centre = 0; }},
        {"colour choice", [](WMInfoFile& w) { w.colorChoice = 0; }},
        {"custom colour", [](WMInfoFile& w) { w.userColor = 0; }},
    };
    for (const auto& [what, change] : differ) {
        RegStampData other = base;
        WMInfoFile wm;
        std::memcpy(&wm, &other.wm, sizeof wm);
        change(wm);
        std::memcpy(&other.wm, &wm, sizeof wm);
        // Both argument orders are checked, so neither direction may report equality.
        EXPECT_NE(CompareWMInfoFile(&base, &other), 0) << what;
        EXPECT_NE(CompareWMInfoFile(&other, &base), 0) << what;
    }
    const std::pair<const char*, Change> same[] = {
        // What lies after a text's terminator, or in its field's last
        // character, is not the text.
        {"after the terminator",
         [](WMInfoFile& w) {
             // The text holds 10 characters and the face 12, so positions 40 and 50 lie past both
             // terminators.
             w.text[40] = u'q';
             w.faceName[50] = u'q';
         }},
        {"last characters",
         [](WMInfoFile& w) {
             // Set against longBase, which holds 65 z's, only index 64 differs. Equality therefore
             // means at most the first 64 text characters are compared.
             std::fill(w.text, w.text + 65, u'z');
             w.text[64] = u'y';
         }},
    };
    RegStampData longBase = base;
    {
        WMInfoFile wm;
        std::memcpy(&wm, &longBase.wm, sizeof wm);
        std::fill(wm.text, wm.text + 65, u'z');
        std::memcpy(&longBase.wm, &wm, sizeof wm);
    }
    for (const auto& [what, change] : same) {
        // Only the "last characters" case starts from longBase. The others start from base.
        const RegStampData& start = std::string(what) == "last characters" ? longBase : base;
        RegStampData other = start;
        // Every case also gives the copy id 17. Equality then shows the id takes no part in the
        // comparison.
        other.id = 17;
        WMInfoFile wm;
        std::memcpy(&wm, &other.wm, sizeof wm);
        change(wm);
        std::memcpy(&other.wm, &wm, sizeof wm);
        EXPECT_EQ(CompareWMInfoFile(&start, &other), 0) << what;
    }
}

// ---- The stamp list ----

TEST(WmStampList, InsertionKeepsAnsiByteOrderWithPrefixesFirstAndEqualTextsAfter) {
    OwnedList l;
    struct Step {
        WORD id;
        std::u16string text;
        int position;
    } steps[] = {
        {1, u"B", 0},      {2, u"A", 0},
        {3, u"AB", 1},     {4, u"A", 1}, // after the A there, before AB
        {5, u"a", 4},                    // lower case after upper case
        {6, u"\u00c9", 5},               // 0xC9 in the ANSI code page, above 0x7F
        {7, u"", 0},                     // the empty text is a prefix of all
    };
    for (const Step& st : steps) {
        RegStampData r = stamp(st.id, st.text);
        // The return value is the index the new stamp takes. Trace: B at 0, A before it at 0, and
        // AB between them at 1. The second A lands at 1, after the equal A, and a lands at 4,
        // since 'a' is 0x61 and 'B' is 0x42. The empty text lands at 0.
        EXPECT_EQ(uiWMInsertListAndSort(&l.list, &r), st.position) << st.id;
    }
    EXPECT_EQ(texts(l.list),
              (std::vector<std::u16string>{u"", u"A", u"A", u"AB", u"B", u"a", u"\u00c9"}));
    EXPECT_EQ(ids(l.list), (std::vector<WORD>{7, 2, 4, 3, 1, 5, 6}));
    // The links agree both ways.
    std::vector<WORD> back;
    // Walking from tail along prev must give the exact reverse of the forward ids, which checks
    // every prev link.
    for (StampNode* n = l.list.tail; n; n = n->prev)
        back.push_back(n->record->id);
    EXPECT_EQ(back, (std::vector<WORD>{6, 5, 1, 3, 4, 2, 7}));
    EXPECT_EQ(uiWMGetRegistStampNum(&l.list), 7);
    // Indexes start at 0, and index 3 of 7, 2, 4, 3, … holds id 3. Index 7 is one past the end and
    // -1 is below it; both give nullptr.
    EXPECT_EQ(uiWMGetAtList(&l.list, 3)->record->id, 3);
    EXPECT_EQ(uiWMGetAtList(&l.list, 7), nullptr);
    EXPECT_EQ(uiWMGetAtList(&l.list, -1), nullptr);
    // Each node holds its own copy.
    EXPECT_EQ(uiWMGetAtList(&l.list, 0)->size, sizeof(RegStampData));
}

TEST(WmStampList, TheLowestFreeIdAndDeletionById) {
    OwnedList l;
    for (WORD id : {1, 2, 4}) {
        RegStampData r = stamp(id, u"S");
        ASSERT_TRUE(uiWMAddTailList(&l.list, &r));
    }
    // With ids 1, 2 and 4 the lowest free id is 3. After id 1 is deleted it is 1, and a second
    // delete of id 1 fails because no node has it.
    EXPECT_EQ(uiWMGetRegIDSpace(&l.list), 3);
    EXPECT_TRUE(uiWMDeleteStampForList(&l.list, 1));
    EXPECT_FALSE(uiWMDeleteStampForList(&l.list, 1));
    EXPECT_EQ(uiWMGetRegIDSpace(&l.list), 1);
    EXPECT_EQ(ids(l.list), (std::vector<WORD>{2, 4}));
    // These 18 ids together with 2 and 4 fill 1 to 20, leaving no free id. The lowest free id is
    // then -1, and SearchRegIDSpace reports id 20 as taken.
    for (WORD id : {1, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}) {
        RegStampData r = stamp(id, u"S");
        ASSERT_TRUE(uiWMAddTailList(&l.list, &r));
    }
    EXPECT_EQ(uiWMGetRegistStampNum(&l.list), 20);
    EXPECT_EQ(uiWMGetRegIDSpace(&l.list), -1);
    EXPECT_FALSE(SearchRegIDSpace(&l.list, 20));
    StampList empty{};
    // An empty list offers id 1.
    EXPECT_EQ(uiWMGetRegIDSpace(&empty), 1);
}

TEST(WmStampList, AFailedAllocationInsertsNothing) {
    OwnedList l;
    RegStampData r = stamp(1, u"A");
    ASSERT_TRUE(uiWMAddTailList(&l.list, &r));
    Standin_FailGlobalAllocAfter(1); // the node, not its record
    // The insert reports -1. The count of 1 and head equal to tail show the failed entry was never
    // linked.
    EXPECT_EQ(uiWMInsertListAndSort(&l.list, &r), -1);
    // Failure injection is reset with -1 right after the call.
    Standin_FailGlobalAllocAfter(-1);
    EXPECT_EQ(uiWMGetRegistStampNum(&l.list), 1);
    EXPECT_EQ(l.list.head, l.list.tail);
}

// ---- Default stamps ----

// The stamp fixture library as the resource library, for one test.
class WmFixtureLibrary : public ::testing::Test {
  protected:
    void SetUp() override {
        ft::loadResources();
        // The previous instance is saved first so TearDown can restore it. ghInstance changes only
        // after the load succeeds, so a failed ASSERT leaves it as it was, and TearDown then skips
        // FreeLibrary because module_ is null.
        saved_ = ghInstance;
        module_ = LoadLibraryW(qt::W(qt::buildDir() + "/lib/libqova_test_wmstamps.so").c_str());
        ASSERT_NE(module_, nullptr);
        ghInstance = module_;
    }
    void TearDown() override {
        ghInstance = saved_;
        if (module_) FreeLibrary(module_);
    }
    HINSTANCE saved_ = nullptr;
    HMODULE module_ = nullptr;
};

TEST_F(WmFixtureLibrary, TheLoaderTakesTheFieldsAndRefusesRecordsWithoutTerminators) {
    RegStampData r{};
    BOOL missing = TRUE;
    // missing starts TRUE, so seeing FALSE afterwards shows the loader cleared it on success.
    ASSERT_TRUE(loadWMFile(0, &r, &missing));
    EXPECT_FALSE(missing);
    EXPECT_EQ(+r.id, 7);
    WMInfoFile wm;
    std::memcpy(&wm, &r.wm, sizeof wm);
    EXPECT_EQ(std::u16string(wm.text), u"Text");
    EXPECT_EQ(std::u16string(wm.faceName), u"Face");
    EXPECT_EQ(+wm.centre, 1u);
    EXPECT_EQ(+wm.corner, 0u);
    EXPECT_EQ(+wm.firstPage, 0u);
    EXPECT_EQ(+wm.transparent, 1u);
    EXPECT_EQ(+wm.frame, 2);
    EXPECT_EQ(+wm.size, 384);
    EXPECT_EQ(+wm.style, 2);
    EXPECT_EQ(+wm.angle, -30);
    EXPECT_EQ(+wm.color, 0x030201u);
    EXPECT_EQ(+wm.colorChoice, 0x030201u);
    EXPECT_EQ(+wm.userColor, 0xFFFFFFu);
    // Loaded records come with x and y both 0.
    EXPECT_EQ(+wm.x, 0);
    EXPECT_EQ(+wm.y, 0);

    // A face longer than its field is cut to 63 characters.
    ASSERT_TRUE(loadWMFile(1, &r, &missing));
    std::memcpy(&wm, &r.wm, sizeof wm);
    EXPECT_EQ(std::u16string(wm.faceName).size(), 63u);
    EXPECT_EQ(wm.text[0], 0);

    struct Case {
        int n;
        BOOL loads, missing;
    } cases[] = {
        {2, FALSE, FALSE}, // face without its terminator
        {3, FALSE, FALSE}, // text without its terminator
        {4, FALSE, FALSE}, // no room for a text
        {5, FALSE, FALSE}, // shorter than the fields
        {6, FALSE, TRUE},  // no such resource
        {-1, FALSE, TRUE}, {20, FALSE, TRUE},
    };
    for (const Case& c : cases) {
        RegStampData out{};
        out.id = 99;
        // missing is preset to the opposite of the expected value, and id to 99. The checks then
        // prove that loadWMFile wrote missing and left the output record alone.
        missing = !c.missing;
        EXPECT_EQ(loadWMFile(c.n, &out, &missing), c.loads) << c.n;
        EXPECT_EQ(missing, c.missing) << c.n;
        EXPECT_EQ(+out.id, 99) << c.n; // untouched on failure
    }
}

TEST_F(WmFixtureLibrary, AWarningBoxNeedsBothItsStrings) {
    Standin_ResetMessageBoxes();
    // Neither an id of -1 nor an id with no string opens a box, so the count stays 0.
    uiErrMsgWindow(nullptr, -1);
    uiErrMsgWindow(nullptr, 4242); // no such string
    EXPECT_EQ(Standin_MessageBoxCount(), 0u);
    uiErrMsgWindow(nullptr, IDS_WM_NO_STAMP_ID);
    ASSERT_EQ(Standin_MessageBoxCount(), 1u);
    STANDIN_MESSAGEBOX box{};
    ASSERT_TRUE(Standin_GetMessageBox(0, &box));
    EXPECT_EQ(std::u16string(box.text), u"No free stamp.");
    EXPECT_EQ(std::u16string(box.caption), u"Warning");
    // The box shows a single OK button with the warning icon.
    EXPECT_EQ(box.type, (UINT)(MB_OK | MB_ICONWARNING));
    // Cleared again so no box carries over to a later test.
    Standin_ResetMessageBoxes();
}

TEST(WmDefaultStamps, TheLibrarysTwentyStampsLoadWithDistinctIdsAndTexts) {
    // ghInstance is not swapped here, so loadWMFile reads the resources loaded by
    // ft::loadResources.
    ft::loadResources();
    std::vector<WORD> seen;
    for (int n = 0; n < WM_STAMP_MAX; ++n) {
        RegStampData r{};
        BOOL missing = FALSE;
        ASSERT_TRUE(loadWMFile(n, &r, &missing)) << n;
        seen.push_back(r.id);
        EXPECT_FALSE(textOf(&r).empty()) << n;
        // Sizes in tenths of a point, within the default model's range.
        EXPECT_GE(+r.wm.size, 60) << n;
        EXPECT_LE(+r.wm.size, 3000) << n;
    }
    std::sort(seen.begin(), seen.end());
    // After sorting, std::unique returns end only when no two ids are equal.
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
    EXPECT_GE(seen.front(), 1);
    EXPECT_LE(seen.back(), WM_STAMP_MAX);
}

// ---- The registry ----

class WmRegistry : public ::testing::Test {
  protected:
    void SetUp() override { ft::loadResources(); }
    void TearDown() override {
        // Failure injection and the administrator flag are reset even when a test stops at a
        // failed assertion, so neither leaks into the next test.
        Standin_FailRegistryWriteAfter(-1);
        Standin_SetUserIsAdministrator(TRUE);
    }
    qt::PrinterFixture fx;
    ft::Session s{fx, fx.printerName()};

    std::u16string path() const {
        const WCHAR* p = uiWMRegistLocation(s.dm());
        // A null location becomes the empty string, which the tests check for.
        return p ? p : u"";
    }
    HKEY open() const {
        // k starts as nullptr; the first registry test expects null here while the key does not
        // yet exist.
        HKEY k = nullptr;
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, path().c_str(), 0, KEY_ALL_ACCESS, &k);
        return k;
    }
    static void put(HKEY k, int id, const void* data, DWORD size) {
        WCHAR name[16];
        // Writes a raw REG_BINARY under the plain two-digit name, so id 5 becomes "RegStamp05".
        // This bypasses the code under test, so a test can store any size and content.
        wsprintfW(name, u"RegStamp%02d", id);
        ASSERT_EQ(RegSetValueExW(k, name, 0, REG_BINARY, (const BYTE*)data, size), ERROR_SUCCESS);
    }
    // The stamp values of the generation in force, by id, and its count
    // (0xFFFFFFFF none).
    std::vector<int> storedIds(DWORD* count = nullptr) const {
        std::vector<int> out;
        HKEY k = open();
        if (!k) return out;
        // The generation is found first and every name below is built for it, so values of other
        // generations are not counted.
        DWORD generation = uiWMStampGeneration(k);
        for (int id = 1; id <= 99; ++id) {
            WCHAR name[WM_STAMP_NAME_CHARS];
            uiWMStampValueName((WORD)id, generation, name);
            DWORD size = 0;
            // Only existence is probed: a size query with a null buffer, for ids 1 to 99.
            if (RegQueryValueExW(k, name, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS)
                out.push_back(id);
        }
        if (count) {
            WCHAR name[WM_STAMP_NAME_CHARS];
            // Id 0 names the generation's count value.
            uiWMStampValueName(0, generation, name);
            DWORD size = 4;
            *count = 0xFFFFFFFF;
            RegQueryValueExW(k, name, nullptr, nullptr, (LPBYTE)count, &size);
        }
        RegCloseKey(k);
        return out;
    }
    // Every value name of the key.
    std::vector<std::u16string> valueNames() const {
        std::vector<std::u16string> out;
        HKEY k = open();
        // Enumerates by index until the first failure. Sorting afterwards keeps comparisons
        // independent of enumeration order.
        for (DWORD i = 0; k; ++i) {
            WCHAR name[256];
            DWORD chars = 256;
            if (RegEnumValueW(k, i, name, &chars, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS)
                break;
            out.emplace_back(name, chars);
        }
        if (k) RegCloseKey(k);
        std::sort(out.begin(), out.end());
        return out;
    }
    // The default stamps' texts in ANSI byte order.
    static std::vector<std::u16string> defaultTexts() {
        std::vector<std::pair<std::string, std::u16string>> t;
        for (int n = 0; n < WM_STAMP_MAX; ++n) {
            RegStampData r{};
            BOOL missing = FALSE;
            if (!loadWMFile(n, &r, &missing)) break;
            std::u16string w = textOf(&r);
            // The byte string is the sort key. stable_sort keeps the load order among equal texts,
            // as the list keeps equal texts in insertion order.
            t.push_back({std::string(w.begin(), w.end()), w}); // the library's texts are ASCII
        }
        std::stable_sort(t.begin(), t.end(), [](auto& a, auto& b) { return a.first < b.first; });
        std::vector<std::u16string> out;
        for (auto& [a, w] : t)
            out.push_back(w);
        return out;
    }
};

TEST_F(WmRegistry, AFreshModelGetsTheDefaultStampsOnceAndListsThemInTextOrder) {
    ASSERT_FALSE(path().empty());
    // 27 is the length of "Software\\Qova\\UserSettings\\" and 7 that of "\\Stamps".
    EXPECT_EQ(path().substr(0, 27), u"Software\\Qova\\UserSettings\\");
    EXPECT_EQ(path().substr(path().size() - 7), u"\\Stamps");
    EXPECT_EQ(open(), nullptr);
    ASSERT_TRUE(uiWMWriteDefaultStamps(s.dm()));
    DWORD count = 0;
    std::vector<int> all;
    for (int id = 1; id <= 20; ++id)
        all.push_back(id);
    EXPECT_EQ(storedIds(&count), all);
    EXPECT_EQ(count, 20u);

    // A key that exists is left as it is.
    HKEY k = open();
    ASSERT_NE(k, nullptr);
    ASSERT_EQ(RegDeleteValueW(k, u"RegStamp05"), ERROR_SUCCESS);
    RegCloseKey(k);
    ASSERT_TRUE(uiWMWriteDefaultStamps(s.dm()));
    // After a value is deleted, a second call finds the key present and leaves 19 values rather
    // than refilling the missing one.
    EXPECT_EQ(storedIds().size(), 19u);

    OwnedList l;
    ASSERT_TRUE(uiMakeStampList(s.dm(), &l.list));
    std::vector<std::u16string> want = defaultTexts();
    RegStampData fifth{};
    BOOL missing = FALSE;
    ASSERT_TRUE(loadWMFile(4, &fifth, &missing)); // the stamp of id 5
    // The list must hold the sorted default texts minus the deleted stamp's text.
    want.erase(std::find(want.begin(), want.end(), textOf(&fifth)));
    EXPECT_EQ(texts(l.list), want);
}

TEST_F(WmRegistry, AFirstValueOfAnotherSizeRebuildsTheKeyFromTheDefaults) {
    for (int first : {1, 3}) {
        HKEY k = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        BYTE old[300] = {};
        // A 300-byte value stands first: id 1 in one round, id 3 with no id 1 or 2 in the other.
        // In both rounds the key is rebuilt to the 20 defaults and the stamp stored under id 9 is
        // gone.
        put(k, first, old, sizeof old);
        RegStampData kept = stamp(9, u"KEPT");
        put(k, 9, &kept, sizeof kept);
        RegCloseKey(k);
        OwnedList l;
        ASSERT_TRUE(uiMakeStampList(s.dm(), &l.list));
        EXPECT_EQ(texts(l.list), defaultTexts()) << first;
        EXPECT_EQ(storedIds().size(), 20u) << first;
        // The key is deleted so the second round starts with no key.
        ASSERT_TRUE(uiWMDeleteStampRegistKey(s.dm()));
    }
}

TEST_F(WmRegistry, WithoutTheStampOfIdOneTheRestLoads) {
    ASSERT_TRUE(uiWMWriteDefaultStamps(s.dm()));
    HKEY k = open();
    ASSERT_EQ(RegDeleteValueW(k, u"RegStamp01"), ERROR_SUCCESS);
    RegCloseKey(k);
    OwnedList l;
    ASSERT_TRUE(uiMakeStampList(s.dm(), &l.list));
    EXPECT_EQ(uiWMGetRegistStampNum(&l.list), 19);
    // With no value of id 1 nothing is rebuilt. The other 19 load, and id 1 is reported free.
    EXPECT_TRUE(SearchRegIDSpace(&l.list, 1));
    EXPECT_EQ(storedIds().size(), 19u); // nothing rebuilt
}

TEST_F(WmRegistry, HostileValuesLoadSafelyAndAreSavedUnderTheirOwnNames) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegStampData good = stamp(1, u"GOOD");
    put(k, 1, &good, sizeof good);
    RegStampData open{};
    // The fill reaches the id as well, and each 16-bit character becomes 0x4141.
    std::memset(&open, 'A', sizeof open); // no terminator anywhere
    put(k, 2, &open, sizeof open);
    RegStampData zero = stamp(0, u"ZERO");
    put(k, 3, &zero, sizeof zero);
    RegStampData far = stamp(25, u"FAR");
    put(k, 4, &far, sizeof far);
    RegStampData twin = stamp(7, u"TWIN");
    put(k, 5, &twin, sizeof twin);
    put(k, 6, &twin, sizeof twin);
    BYTE shortValue[100] = {}, longValue[400] = {};
    put(k, 7, shortValue, sizeof shortValue);
    put(k, 8, longValue, sizeof longValue);
    RegCloseKey(k);

    OwnedList l;
    ASSERT_TRUE(uiMakeStampList(s.dm(), &l.list));
    std::vector<WORD> got = ids(l.list);
    std::sort(got.begin(), got.end());
    // Loaded entries carry the id of their value name rather than their stored one: 0x4141, 0, 25
    // and the twin 7 all become 2 to 6. The 100- and 400-byte values are left out.
    EXPECT_EQ(got, (std::vector<WORD>{1, 2, 3, 4, 5, 6}));
    for (StampNode* n = l.list.head; n; n = n->next) {
        // Every loaded record ends with terminators at text[64] and faceName[63], whatever was
        // stored.
        EXPECT_EQ(n->record->wm.text[64], 0);
        EXPECT_EQ(n->record->wm.faceName[63], 0);
    }
    std::vector<std::u16string> loaded = texts(l.list);
    // The unterminated record loads as 64 characters of 0x4141 followed by a terminator.
    EXPECT_NE(std::find(loaded.begin(), loaded.end(), std::u16string(64, 0x4141)), loaded.end());

    // Saving stores the six under ids 1 to 6 with a count of 6.
    EXPECT_EQ(uiRegistStampList(s.dm(), &l.list), 6);
    DWORD count = 0;
    EXPECT_EQ(storedIds(&count), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(count, 6u);
}

TEST_F(WmRegistry, AWriteFailingAtAnyPointLeavesTheOldListOrTheNewOneAndSaysSo) {
    // The list read back as the sheet reads it: ids and records.
    auto read = [&] {
        OwnedList l;
        EXPECT_TRUE(uiMakeStampList(s.dm(), &l.list));
        std::vector<std::vector<BYTE>> out;
        for (StampNode* n = l.list.head; n; n = n->next)
            out.emplace_back((const BYTE*)n->record, (const BYTE*)(n->record + 1));
        return out;
    };
    // The defaults stored, then the new list: their first stamp deleted,
    // one of the user's own in its id, one more in the next free id.
    auto start = [&] {
        // Each run deletes the key and stores the defaults afresh, so every failure point starts
        // from the same list.
        EXPECT_TRUE(uiWMDeleteStampRegistKey(s.dm()));
        EXPECT_TRUE(uiWMWriteDefaultStamps(s.dm()));
    };
    start();
    const auto before = read();
    OwnedList next;
    ASSERT_TRUE(uiMakeStampList(s.dm(), &next.list));
    // The head is the first stamp in text order. MINE then takes its freed id.
    WORD freed = next.list.head->record->id;
    ASSERT_TRUE(uiWMDeleteStampForList(&next.list, freed));
    RegStampData mine = stamp(freed, u"MINE");
    ASSERT_GE(uiWMInsertListAndSort(&next.list, &mine), 0);
    const int count = uiWMGetRegistStampNum(&next.list);
    std::vector<std::vector<BYTE>> after;
    for (StampNode* n = next.list.head; n; n = n->next)
        after.emplace_back((const BYTE*)n->record, (const BYTE*)(n->record + 1));
    ASSERT_NE(after, before);

    // What a clean save leaves: the new list's values and count, nothing else.
    auto clean = [&] {
        DWORD stored = 0;
        std::vector<int> ids = storedIds(&stored);
        EXPECT_EQ((int)ids.size(), count);
        EXPECT_EQ(stored, (DWORD)count);
        // One name per stamp plus the count value means no value of any other generation is left.
        EXPECT_EQ(valueNames().size(), (size_t)count + 1);
    };
    bool whole = false;
    // The failure point moves up by one write per round, up to 200, until a save reports success
    // and leaves exactly count + 1 names.
    for (long point = 0; point < 200 && !whole; ++point) {
        start();
        Standin_FailRegistryWriteAfter(point);
        int r = uiRegistStampList(s.dm(), &next.list);
        Standin_FailRegistryWriteAfter(-1);
        Standin_RegistryReload(); // as the next process reads the store
        // A negative return must leave the old list readable. Any other return must equal count
        // and leave the new list readable.
        if (r < 0) {
            EXPECT_EQ(read(), before) << "a failed save at point " << point;
        } else {
            EXPECT_EQ(r, count) << point;
            EXPECT_EQ(read(), after) << "a save reported done at point " << point;
            whole = valueNames().size() == (size_t)count + 1;
        }
        // The next save stores the list whole over whatever this one left.
        EXPECT_EQ(uiRegistStampList(s.dm(), &next.list), count) << point;
        EXPECT_EQ(read(), after) << point;
        clean();
    }
    EXPECT_TRUE(whole);
    // A save of the list stored already writes nothing.
    Standin_FailRegistryWriteAfter(0);
    // Every write fails from the first, yet the call returns count.
    EXPECT_EQ(uiRegistStampList(s.dm(), &next.list), count);
}

TEST_F(WmRegistry, EntriesWithoutAnIdOfTheirOwnFailTheSaveBeforeAnyWrite) {
    ASSERT_TRUE(uiWMWriteDefaultStamps(s.dm()));
    const std::vector<std::u16string> names = valueNames();
    struct Case {
        const char* what;
        WORD second;
    } cases[] = {{"id 0", 0}, {"id beyond 20", 21}, {"the first's id", 1}};
    for (const Case& c : cases) {
        OwnedList l;
        RegStampData a = stamp(1, u"A"), b = stamp(c.second, u"B");
        ASSERT_TRUE(uiWMAddTailList(&l.list, &a));
        ASSERT_TRUE(uiWMAddTailList(&l.list, &b));
        EXPECT_EQ(uiRegistStampList(s.dm(), &l.list), -1) << c.what;
        EXPECT_EQ(valueNames(), names) << c.what;
    }
}

TEST_F(WmRegistry, TheHighestCountSaysWhichGenerationIsInForce) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &k, nullptr),
              ERROR_SUCCESS);
    auto write = [&](WORD id, DWORD generation, const char16_t* text) {
        RegStampData r = stamp(id, text);
        ASSERT_TRUE(uiWMRegistStamp(k, &r, generation));
    };
    write(1, 0, u"PLAIN");
    ASSERT_TRUE(uiWMSetRegistStampNum(k, 1, 0));
    // Generation 9 has stamp values but no count value, so it is never in force.
    write(2, 9, u"NINE"); // a generation left without its count
    write(3, 12, u"TWELVE");
    ASSERT_TRUE(uiWMSetRegistStampNum(k, 1, 12));
    DWORD notACount = 1;
    // Neither of these two is taken as a count: one is REG_BINARY and the other's generation has a
    // leading zero. The generation comes out 12, not 40 or 41.
    ASSERT_EQ(RegSetValueExW(k, u"RegStampNum.40", 0, REG_BINARY, (const BYTE*)&notACount, 4),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(k, u"RegStampNum.041", 0, REG_DWORD, (const BYTE*)&notACount, 4),
              ERROR_SUCCESS);
    EXPECT_EQ(uiWMStampGeneration(k), 12u);
    RegCloseKey(k);
    OwnedList l;
    ASSERT_TRUE(uiMakeStampList(s.dm(), &l.list));
    // Only generation 12's stamp loads, with its own id 3.
    EXPECT_EQ(texts(l.list), (std::vector<std::u16string>{u"TWELVE"}));
    EXPECT_EQ(ids(l.list), (std::vector<WORD>{3}));

    // A save goes on from the highest generation and removes every other
    // list; a value of another name is left alone.
    k = open();
    ASSERT_EQ(RegSetValueExW(k, u"Other", 0, REG_DWORD, (const BYTE*)&notACount, 4), ERROR_SUCCESS);
    RegCloseKey(k);
    EXPECT_EQ(uiRegistStampList(s.dm(), &l.list), 1);
    // The save writes generation 13, one above 12, and removes the values of generations 0, 9 and
    // 12 and RegStampNum.40. "Other" and RegStampNum.041 remain.
    EXPECT_EQ(valueNames(), (std::vector<std::u16string>{u"Other", u"RegStamp03.13",
                                                         u"RegStampNum.041", u"RegStampNum.13"}));
}

TEST_F(WmRegistry, AUserWhoMayNotWriteTheMachineKeyGetsNoStampsAndChangesNothing) {
    ASSERT_TRUE(uiWMWriteDefaultStamps(s.dm()));
    HKEY k = open();
    BYTE old[300] = {};
    // A 300-byte first value would make the key be rebuilt from the defaults.
    put(k, 1, old, sizeof old); // would be rebuilt
    RegCloseKey(k);
    Standin_SetUserIsAdministrator(FALSE);
    OwnedList l;
    ASSERT_TRUE(uiMakeStampList(s.dm(), &l.list)); // ends: the key cannot be rebuilt
    // Without the right to write the machine key, the other 19 valid values still load. The save
    // returns -1.
    EXPECT_EQ(uiWMGetRegistStampNum(&l.list), 19);
    EXPECT_EQ(uiRegistStampList(s.dm(), &l.list), -1);
    Standin_SetUserIsAdministrator(TRUE);
    // The 20 values, the 300-byte one included, are all still there once administrator rights
    // return.
    EXPECT_EQ(storedIds().size(), 20u);
}

TEST_F(WmRegistry, AHostileModelNameOpensNoKey) {
    struct Case {
        const char* what;
        std::u16string name;
    } cases[] = {
        {"separator", u"Model\\..\\Other"},
        {"unterminated", std::u16string(32, u'M')},
        {"empty", u""},
    };
    for (const Case& c : cases) {
        VrmDevmode dm = *s.dm();
        // The name is zeroed first so only the case's characters are set.
        std::fill(std::begin(dm.modelName), std::end(dm.modelName), 0);
        std::copy(c.name.begin(), c.name.end(), dm.modelName);
        EXPECT_EQ(uiWMRegistLocation(&dm), nullptr) << c.what;
        EXPECT_FALSE(uiWMWriteDefaultStamps(&dm)) << c.what;
        OwnedList l;
        EXPECT_TRUE(uiMakeStampList(&dm, &l.list)) << c.what;
        EXPECT_EQ(l.list.head, nullptr) << c.what;
        // The list comes back empty and the save returns -1.
        EXPECT_EQ(uiRegistStampList(&dm, &l.list), -1) << c.what;
    }
    // Nothing was made below the root key.
    HKEY root = nullptr;
    // Opening the root key must fail, which shows no hostile name created anything below it.
    EXPECT_NE(
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Qova\\UserSettings", 0, KEY_READ, &root),
        ERROR_SUCCESS);
}

} // namespace
