// Saved user settings: the list, its registry storage on a fresh machine,
// equality with the settings in force, the tree of an entry, and the page
// with its dialogs run as a user would, with scripted message boxes.
#include "support/ui_frame_support.h"
#include "usersettings/ui_usersetting.h"

#include "standin/advapi32.h"
#include "standin/gdi32.h"
#include "standin/user32.h"

#include "common/cdm_defaults.h"
#include "common/ddm_field.h"

#include "ui/uires.h"
#include "win/advapi32.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Text = std::u16string;

// A text for a test's message (the tests' texts are ASCII).
std::string n8(const Text& t) {
    // Narrows each UTF-16 unit to one char by truncation, so only ASCII texts come out readable;
    // used just for failure messages.
    return std::string(t.begin(), t.end());
}

// A prefix and one letter.
Text lettered(const char16_t* prefix, int letter) {
    // Appends the letter at the given offset from 'a', so lettered(u"s", 2) gives "sc" and
    // lettered(u"n", 20) gives "nu"; offsets past 25 leave the alphabet.
    Text t(prefix);
    t.push_back((char16_t)(u'a' + letter));
    return t;
}
// "flagNN".
Text flagName(int n) {
    // Writes n as two decimal digits: 9 gives "flag09" and 25 gives "flag25"; only 0 to 99 give
    // two digits.
    Text t(u"flag");
    t.push_back((char16_t)(u'0' + n / 10));
    t.push_back((char16_t)(u'0' + n % 10));
    return t;
}

// ---- Registry helpers ----

Text keyPath(const VrmDevmode* dm) {
    // The EXPECT records a failure but still returns the buffer, so a test that gets a bad model
    // name fails loudly instead of stopping here.
    WCHAR path[400];
    EXPECT_TRUE(UsRegKeyPath(dm, path, std::size(path)));
    return path;
}

// Lists the model's subkeys in the registry's enumeration order; a key that cannot be opened gives
// an empty vector, the same as a key with no subkeys.
std::vector<Text> subkeys(const VrmDevmode* dm) {
    std::vector<Text> out;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath(dm).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return out;
    WCHAR name[600];
    // Enumeration ends at the first index that does not succeed, which is where the subkeys run
    // out.
    for (DWORD i = 0; RegEnumKeyW(key, i, name, 600) == ERROR_SUCCESS; ++i)
        out.push_back(name);
    RegCloseKey(key);
    return out;
}

// A subkey written as another writer (or a hostile one) would.
struct RawValue {
    const WCHAR* name;
    DWORD type;
    std::vector<BYTE> bytes;
};
// Creates or opens the subkey under the model's key and writes each value; the ASSERTs inside this
// void helper leave the helper, not the calling test.
void writeSubkey(const VrmDevmode* dm, const Text& subkey, const std::vector<RawValue>& values) {
    HKEY key = nullptr;
    Text path = keyPath(dm) + u"\\" + subkey;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    for (const RawValue& v : values)
        ASSERT_EQ(RegSetValueExW(key, v.name, 0, v.type, v.bytes.data(), (DWORD)v.bytes.size()),
                  ERROR_SUCCESS);
    RegCloseKey(key);
}
std::vector<BYTE> textBytes(const Text& t) {
    // Two bytes per UTF-16 unit and no terminator, so a text of N characters gives 2N bytes and an
    // empty text gives none.
    std::vector<BYTE> b(t.size() * 2);
    std::memcpy(b.data(), t.data(), b.size());
    return b;
}
std::vector<BYTE> dwordBytes(DWORD v) {
    // The DWORD in native byte order, as REG_DWORD holds it.
    std::vector<BYTE> b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}
std::vector<BYTE> recordBytes(const VrmDevmode& dm, size_t size) {
    // A record of any size: a shorter size keeps the leading bytes (100 keeps the first 100), and
    // a longer size pads the record with 0xA5 up to that size (200000 bytes in all).
    std::vector<BYTE> b(size, 0xA5);
    std::memcpy(b.data(), &dm, std::min(size, sizeof dm));
    return b;
}
std::vector<RawValue> entryValues(const Text& name, const VrmDevmode& dm, size_t dmBytes,
                                  DWORD readOnly = 0) {
    // The four values of a stored entry: name, comment, read-only flag and record; readOnly is 0
    // unless a caller passes 1.
    return {{u"PrintName", REG_SZ, textBytes(name)},
            {u"Comment", REG_SZ, textBytes(u"stored by hand")},
            {u"ReadOnly", REG_DWORD, dwordBytes(readOnly)},
            {u"DevMode", REG_BINARY, recordBytes(dm, dmBytes)}};
}

// The value-initialised entry leaves name and comment zero-filled, so they end terminated as long
// as the texts are shorter than their arrays; devmodeBytes claims a full record.
UsdmEntry makeEntry(const Text& name, const VrmDevmode& dm, const Text& comment = u"") {
    UsdmEntry e{};
    std::copy(name.begin(), name.end(), e.name);
    std::copy(comment.begin(), comment.end(), e.comment);
    e.devmode = dm;
    e.devmodeBytes = sizeof dm;
    return e;
}

// Names from head to tail, following next.
std::vector<Text> names(const UsdmList& list) {
    std::vector<Text> out;
    for (const UsdmEntry* e = list.head; e; e = e->next)
        out.push_back(e->name);
    return out;
}

// A list the test owns.
struct OwnedList {
    // Frees every entry when the test leaves the scope, also after a failed ASSERT.
    UsdmList list{};
    ~OwnedList() { UsDeleteAllUserSetDevMode(&list); }
};

// Every test runs on the built-in control tables.
class UserSettings : public ::testing::Test {
  protected:
    // Resetting the update-items flag makes each test meet the page's first-refresh behaviour
    // afresh (see FirstUseStoresTheDefaultsEntryAndShowsItReadOnly).
    void SetUp() override {
        ft::startBuiltIn();
        UsResetUpdateItemsFlag();
    }
    // -1 lifts any limit on registry writes a test set, and resetting the message boxes drops
    // recorded boxes and queued answers, so neither carries into the next test.
    void TearDown() override {
        ft::endFrame();
        Standin_FailRegistryWriteAfter(-1);
        Standin_ResetMessageBoxes();
    }
};

// ---- The list ----

TEST_F(UserSettings, TheListHoldsTwentyAndDeletingMovesCurrentToANeighbour) {
    // Fills the list to US_MAX_ENTRIES; each add must return the new entry and make it both
    // current and tail.
    VrmDevmode dm{};
    OwnedList l;
    for (int i = 0; i < US_MAX_ENTRIES; ++i) {
        UsdmEntry e = makeEntry(lettered(u"s", i), dm);
        UsdmEntry* added = AddList(&l.list, &e);
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(l.list.current, added);
        EXPECT_EQ(l.list.tail, added);
    }
    UsdmEntry extra = makeEntry(u"extra", dm);
    // With the list full, AddList returns null and the count stays at twenty.
    EXPECT_EQ(AddList(&l.list, &extra), nullptr) << "a 21st entry is refused";
    EXPECT_EQ(l.list.count, 20);

    // Positions count from zero, so position 2 is "sc"; the name lookup is case-sensitive.
    EXPECT_EQ(UsCheckSameName(&l.list, u"sc"), UsGetUserSetDevMode(&l.list, 2));
    EXPECT_EQ(UsCheckSameName(&l.list, u"SC"), nullptr) << "names compare with their case";
    EXPECT_EQ(UsGetUserSetDevMode(&l.list, 20), nullptr);

    struct Case {
        int position;
        Text current; // after the delete
    };
    // Middle: the next; last: the previous; first: the new head.
    for (const Case& c : {Case{2, u"sd"}, Case{18, u"ss"}, Case{0, u"sb"}}) {
        ASSERT_TRUE(UsDeleteUserSetDevMode(&l.list, c.position));
        ASSERT_NE(l.list.current, nullptr);
        EXPECT_EQ(Text(l.list.current->name), c.current) << c.position;
    }
    EXPECT_EQ(l.list.count, 17);
    EXPECT_EQ(Text(l.list.head->name), u"sb");
    EXPECT_EQ(l.list.head->prev, nullptr);
    EXPECT_EQ(Text(l.list.tail->name), u"ss");
    EXPECT_EQ(l.list.tail->next, nullptr);
    std::vector<Text> n = names(l.list);
    EXPECT_EQ(n.size(), 17u);
    // With 17 entries, position 17 is one past the end and is refused.
    EXPECT_FALSE(UsDeleteUserSetDevMode(&l.list, 17));
    // Deleting everything leaves an empty list, which the OwnedList destructor frees again without
    // harm to the test.
    UsDeleteAllUserSetDevMode(&l.list);
    EXPECT_EQ(l.list.head, nullptr);
    EXPECT_EQ(l.list.count, 0);
}

// ---- The registry ----

TEST_F(UserSettings, SaveAndLoadRoundTripTenEntriesAsFlag01ToFlag10) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    OwnedList saved;
    for (int i = 1; i <= 10; ++i) {
        VrmDevmode dm = *s.dm();
        // A distinct copy count per entry lets the round trip tell entries apart by their records.
        dm.dm.dmCopies = (SHORT)i;
        // An empty name and comment are stored as one empty character.
        Text name = i == 4 ? Text() : u"Setting " + Text(1, (char16_t)(u'0' + i % 10));
        UsdmEntry e = makeEntry(name, dm, i == 4 ? Text() : u"comment " + name);
        // Only the first entry is read-only, so the flag must come back per entry.
        e.readOnly = i == 1;
        ASSERT_NE(AddList(&saved.list, &e), nullptr);
    }
    // Saving writes one subkey per entry, named flag01 upward in list order.
    ASSERT_TRUE(RegSaveUsdmList(&saved.list, s.dm()));
    std::vector<Text> keys = subkeys(s.dm());
    ASSERT_EQ(keys.size(), 10u);
    EXPECT_EQ(keys[8], u"flag09");
    EXPECT_EQ(keys[9], u"flag10");

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, (keyPath(s.dm()) + u"\\flag04").c_str(), 0,
                            KEY_READ, &key),
              ERROR_SUCCESS);
    DWORD type = 0, bytes = 0;
    // A query with no data buffer returns only the type and size: the empty name of flag04 takes 2
    // bytes, one character.
    EXPECT_EQ(RegQueryValueExW(key, u"PrintName", nullptr, &type, nullptr, &bytes), ERROR_SUCCESS);
    EXPECT_EQ(type, (DWORD)REG_SZ);
    EXPECT_EQ(bytes, 2u);
    RegCloseKey(key);
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, (keyPath(s.dm()) + u"\\flag09").c_str(), 0,
                            KEY_READ, &key),
              ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(key, u"PrintName", nullptr, &type, nullptr, &bytes), ERROR_SUCCESS);
    // "Setting 9" is 9 characters, so 18 bytes.
    EXPECT_EQ(bytes, 2u * 9) << "written without its terminator";
    RegCloseKey(key);

    Standin_RegistryReload();
    OwnedList loaded;
    ASSERT_TRUE(RegLoadUsdmList(&loaded.list, s.dm()));
    ASSERT_EQ(loaded.list.count, 10);
    // After a load, current is the first entry.
    EXPECT_EQ(loaded.list.current, loaded.list.head);
    const UsdmEntry* a = saved.list.head;
    // Both lists are walked in step; their equal length was asserted just above.
    for (const UsdmEntry* b = loaded.list.head; b; b = b->next, a = a->next) {
        EXPECT_EQ(Text(b->name), Text(a->name));
        EXPECT_EQ(Text(b->comment), Text(a->comment));
        EXPECT_EQ(b->readOnly, a->readOnly);
        EXPECT_EQ(b->devmodeBytes, sizeof(VrmDevmode));
        EXPECT_EQ(std::memcmp(&b->devmode, &a->devmode, sizeof(VrmDevmode)), 0);
        // Each loaded entry fits the session's model and driver.
        EXPECT_TRUE(UsIsUsableEntry(b, s.lp->uiData->ddd, s.dm()));
    }
}

TEST_F(UserSettings, HostileValuesLoadSafelyAndUnusableEntriesAreRecognised) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    const VrmDevmode& dm = *s.dm();
    VrmDevmode other = dm;
    // 14 units copy "Another Model" together with its terminator.
    std::copy_n(u"Another Model", 14, other.modelName);
    VrmDevmode oldVersion = dm;
    // A record that claims an older driver version than the session's.
    oldVersion.dm.dmDriverVersion = 0x0100;
    // flag01 gets a 33-character name, flag02 a 32-character name with a 100-byte record, and
    // flag03 a 200000-byte record.
    writeSubkey(&dm, u"flag01", entryValues(Text(33, u'x'), dm, sizeof dm));
    writeSubkey(&dm, u"flag02", entryValues(Text(32, u'y'), dm, 100));
    writeSubkey(&dm, u"flag03", entryValues(u"huge", dm, 200000));
    writeSubkey(&dm, u"flag04", entryValues(u"other model", other, sizeof other));
    writeSubkey(&dm, u"flag05", entryValues(u"old driver", oldVersion, sizeof oldVersion));
    // flag06 holds only a 300-character comment: no name, read-only flag or record.
    writeSubkey(&dm, u"flag06", {{u"Comment", REG_SZ, textBytes(Text(300, u'c'))}});
    writeSubkey(&dm, u"flag07", entryValues(u"good", dm, sizeof dm));
    // Past twenty: the rest stays stored.
    for (int i = 8; i <= 25; ++i)
        writeSubkey(&dm, flagName(i), entryValues(u"more", dm, sizeof dm));

    OwnedList l;
    ASSERT_TRUE(RegLoadUsdmList(&l.list, &dm));
    // Loading stops at twenty entries, so flag21 to flag25 stay only in the registry.
    ASSERT_EQ(l.list.count, 20);
    struct Expect {
        Text name;
        Text comment;
        DWORD bytes;
        bool usable;
    };
    // The names and comments that fit are kept; one that does not fit comes back empty, and the
    // entry stays.
    const Expect expected[] = {
        {u"", u"stored by hand", sizeof dm, true}, // a name of 33 characters does not fit
        {Text(32, u'y'), u"stored by hand", 100, false},
        {u"huge", u"stored by hand", 0, false},
        {u"other model", u"stored by hand", sizeof dm, false},
        {u"old driver", u"stored by hand", sizeof dm, false},
        {u"", u"", 0, false}, // a comment of 300 characters does not fit either
        {u"good", u"stored by hand", sizeof dm, true},
    };
    const UsdmEntry* e = l.list.head;
    // Only the first seven entries are checked; the eighth to twentieth are the plain "more"
    // entries.
    for (const Expect& x : expected) {
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(Text(e->name), x.name);
        EXPECT_EQ(Text(e->comment), x.comment) << n8(x.name);
        EXPECT_EQ(e->devmodeBytes, x.bytes) << n8(x.name);
        EXPECT_EQ(UsIsUsableEntry(e, s.lp->uiData->ddd, &dm) != FALSE, x.usable) << n8(x.name);
        e = e->next;
    }
    // The short record's first bytes were taken, the rest stays zero.
    const UsdmEntry* shortOne = UsGetUserSetDevMode(&l.list, 1);
    EXPECT_EQ(std::memcmp(&shortOne->devmode, &dm, 100), 0);
    EXPECT_EQ(shortOne->devmode.modelName[0], 0);
    // Twenty-five subkeys remain, although only twenty were loaded.
    EXPECT_EQ(subkeys(&dm).size(), 25u) << "loading deletes nothing";
}

// A model name becomes part of the key path, so each case changes only the model name and checks
// the path, the save and the load.
TEST_F(UserSettings, AModelNameThatIsNoKeyNameOpensNoKey) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    struct Case {
        const char* what;
        std::function<void(VrmDevmode&)> change;
        bool valid;
    };
    const Case cases[] = {
        {"as built", [](VrmDevmode&) {}, true},
        {"unterminated",
         [](VrmDevmode& d) { std::fill(std::begin(d.modelName), std::end(d.modelName), u'M'); },
         false},
        {"a backslash", [](VrmDevmode& d) { d.modelName[2] = u'\\'; }, false},
        {"empty", [](VrmDevmode& d) { d.modelName[0] = 0; }, false},
    };
    // The list already holds "x" before the load, so the expected count shows that a load replaces
    // the list: a valid name reads back the one saved entry, an invalid one leaves the list empty,
    // and the load still returns TRUE.
    for (const Case& c : cases) {
        VrmDevmode dm = *s.dm();
        c.change(dm);
        WCHAR path[400];
        EXPECT_EQ(UsRegKeyPath(&dm, path, std::size(path)) != FALSE, c.valid) << c.what;
        OwnedList l;
        UsdmEntry e = makeEntry(u"x", dm);
        ASSERT_NE(AddList(&l.list, &e), nullptr);
        EXPECT_EQ(RegSaveUsdmList(&l.list, &dm) != FALSE, c.valid) << c.what;
        EXPECT_TRUE(RegLoadUsdmList(&l.list, &dm));
        EXPECT_EQ(l.list.count, c.valid ? 1 : 0) << c.what;
    }
    // A 20-unit buffer cannot take the path; on failure the first unit is set to zero.
    WCHAR tiny[20];
    EXPECT_FALSE(UsRegKeyPath(s.dm(), tiny, std::size(tiny))) << "a path that does not fit";
    EXPECT_EQ(tiny[0], 0);
}

TEST_F(UserSettings, DeletingPastTheListKeepsTheWrittenSubkeys) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    const VrmDevmode& dm = *s.dm();
    // Five subkeys, one of them with a capital name and one that is no flagNN name.
    for (const char16_t* k : {u"flag01", u"flag02", u"FLAG03", u"flag04", u"stray"})
        writeSubkey(&dm, k, entryValues(k, dm, sizeof dm));
    // With a count of 3 the first three subkeys stay, FLAG03 among them; flag04 and stray, which
    // lie past the count, are removed.
    ASSERT_TRUE(RegDeleteUserSetList(&dm, 3));
    EXPECT_EQ(subkeys(&dm), (std::vector<Text>{u"flag01", u"flag02", u"FLAG03"}));
    // A count of 0 removes every subkey.
    ASSERT_TRUE(RegDeleteUserSetList(&dm, 0));
    EXPECT_TRUE(subkeys(&dm).empty());
}

// ---- Equality ----

TEST_F(UserSettings, EqualityComparesTheSetFieldsAndIgnoresTheRest) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    const VrmDevmode base = *s.dm();
    struct Case {
        const char* what;
        std::function<void(VrmDevmode&)> change;
        bool equal, equalWithMonitor;
    };
    // Builds a change that sets one setting by its id through ft::setNumber with no printer data;
    // a refused set fails the test at that point.
    auto number = [&](DDMID id, DWORD v) {
        return [id, v](VrmDevmode& d) { ASSERT_TRUE(ft::setNumber(id, &d, nullptr, v)); };
    };
    // equal applies to the changed record against the base without the document monitor;
    // equalWithMonitor applies to the base against the changed record with it, so each case is
    // checked in both argument orders.
    const Case cases[] = {
        {"nothing", [](VrmDevmode&) {}, true, true},
        {"orientation", number(DDMID_ORIENTATION, 2), false, false},
        {"copies", number(DDMID_COPIES, 7), false, false},
        {"layout", number(DDMID_LAYOUT, 2), false, false},
        {"jpeg quality", number(DDMID_JPEG_QUALITY, 33), false, false},
        {"watermark text", [](VrmDevmode& d) { d.wmText[0] = u'Z'; }, false, false},
        {"watermark face", [](VrmDevmode& d) { d.wmFaceName[1] ^= 1; }, false, false},
        {"a byte-mask word", [](VrmDevmode& d) { d.packedOptions[2] ^= 0x100; }, false, false},
        {"a detail bit", [](VrmDevmode& d) { d.optionFlags ^= 1u << 3; }, false, false},
        {"watermark transparency", number(DDMID_WM_TRANSPARENT, 1), true, true},
        {"watermark frame", number(DDMID_WM_FRAME, 2), true, true},
        {"watermark corner", number(DDMID_WM_CORNER, 1), true, true},
        {"watermark custom colour", number(DDMID_WM_USER_COLOR, 0x123456), true, true},
        {"watermark list selection", number(DDMID_WM_SELECT, 3), true, true},
        {"the user's watermark", [](VrmDevmode& d) { d.uwmText[0] = u'Q'; }, true, true},
        {"the field mask", [](VrmDevmode& d) { d.dm.dmFields ^= 0x8000; }, true, true},
        {"the device name", [](VrmDevmode& d) { d.dm.dmDeviceName[0] = u'?'; }, true, true},
        {"document monitor", number(DDMID_JOB_DOC_MONITOR, 1), true, false},
    };
    for (const Case& c : cases) {
        VrmDevmode changed = base;
        c.change(changed);
        // UsComparePlwDevmode returns 1 for equal records and 0 otherwise.
        EXPECT_EQ(UsComparePlwDevmode(&changed, &base, FALSE), c.equal ? 1 : 0) << c.what;
        EXPECT_EQ(UsComparePlwDevmode(&base, &changed, TRUE), c.equalWithMonitor ? 1 : 0) << c.what;
    }
}

// ---- The tree ----

Text treeText(HWND tree) {
    // Asks for the length first, then fills a buffer one unit longer for the terminator.
    std::vector<WCHAR> buf(Standin_TreeText(tree, nullptr, 0) + 1);
    Standin_TreeText(tree, buf.data(), buf.size());
    return buf.data();
}

bool hasLine(const Text& tree, const Text& line) {
    // Only the end of the line is anchored, so a text also matches as the tail of a longer line.
    return tree.find(line + u"\n") != Text::npos;
}

struct TreeFixture {
    explicit TreeFixture(ft::Session& s) : session(s) {
        // The default record and printer data the tree marks differences against.
        EXPECT_TRUE(
            uiDefaultRecords(s.lp->uiData->printer, s.lp->uiData->ddd, &defaults, &defaultPd));
        // A visible tree view, 200 by 400, with no parent.
        tree = CreateWindowExW(0, WC_TREEVIEWW, u"", WS_VISIBLE, 0, 0, 200, 400, nullptr, nullptr,
                               nullptr, nullptr);
        EXPECT_NE(tree, nullptr);
    }
    ~TreeFixture() { DestroyWindow(tree); }
    // Empties the tree, then builds it from UserTreeTop; monitor decides whether the
    // document-monitor group is included.
    Text build(const VrmDevmode& dm, BOOL monitor) {
        SendMessageW(tree, TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT);
        // The fields are the record shown, the session's printer data, the defaults to compare
        // against, their printer data, the device data, then null, 0 and the monitor flag.
        UsTreeSource src{&dm, session.pd(), &defaults, &defaultPd, session.lp->uiData->ddd, nullptr,
                         0,   monitor};
        UsUpdateTreeViewSub(tree, TVI_ROOT, UserTreeTop, &src);
        return treeText(tree);
    }
    ft::Session& session;
    VrmDevmode defaults{};
    PrinterDataBlock defaultPd{};
    HWND tree = nullptr;
};

TEST_F(UserSettings, TheTreeGroupsTheSettingsAndMarksWhatDiffersFromTheDefaults) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    TreeFixture t(s);
    // Starts from the defaults, so only the settings changed below get the "*" mark.
    VrmDevmode dm = t.defaults;
    ASSERT_TRUE(ft::setNumber(DDMID_COPIES, &dm, nullptr, 3));
    // The offset is held in tenths, so -125 is to show as "-12.5".
    ASSERT_TRUE(ft::setNumber(DDMID_WM_X, &dm, nullptr, (DWORD)-125));
    // The angle is stored as a 16-bit value: -30 becomes 65506 and must still show as "-30".
    ASSERT_TRUE(ft::setNumber(DDMID_WM_ANGLE, &dm, nullptr, (DWORD)(WORD)-30));
    // Side orientation 2 is to show "Landscape Setting" and right binding 1 "Left/Up", the booklet
    // choices counting from 1.
    ASSERT_TRUE(ft::setNumber(DDMID_SIDE_ORIENTATION, &dm, nullptr, 2));
    ASSERT_TRUE(ft::setNumber(DDMID_RIGHT_BINDING, &dm, nullptr, 1));
    // Detail switches sit in optionFlags at their id minus 512, so a row reads one bit; here one
    // is set and one cleared.
    dm.optionFlags |= 1u << (DDMID_FAST_CMS - 512);
    dm.optionFlags &= ~(1u << (DDMID_MONOCHROME_DEVICE - 512));
    // Seven units copy "SECRET" together with its terminator.
    std::copy_n(u"SECRET", 7, dm.wmText);
    Text tree = t.build(dm, FALSE);

    // Groups at the top, sub-groups inside them.
    for (const Text& line :
         {Text(u"Paper"), Text(u"  Layout"), Text(u"  Transparency sheets"), Text(u"  Margins"),
          Text(u"Graphics"), Text(u"  Colour adjustment"), Text(u"    Text: "), Text(u"  Profile"),
          Text(u"  Details"), Text(u"Watermark"), Text(u"Fonts")})
        EXPECT_TRUE(hasLine(tree, line)) << n8(line);
    EXPECT_EQ(tree.find(u"Document monitor"), Text::npos) << "only with the monitor page";
    // Changed values are marked, unchanged ones get a blank; names from the
    // device data, numbers by the row's format.
    for (const Text& line : {
             // Each row is indented two spaces per level, then "*" for a changed value or a blank
             // for an unchanged one, the name, " : " and the value.
             Text(u"  *Copies : 3"),
             Text(u"   Paper Size : A4"),
             Text(u"  *Watermark X Offset : -12.5"),
             Text(u"  *Watermark Angle : -30"),
             Text(u"  *Text : SECRET"),
             Text(u"     Creep Width : 0.0"),
             // Fixed choices from their strings; the booklet's start at 1.
             Text(u"    *Orientation : Landscape Setting"),
             Text(u"    *Booklet direction : Left/Up"),
             // Detail switches by their own bit.
             Text(u"    *Fast Color Matching : On"),
             Text(u"     Monochrome Output : Off"),
         })
        EXPECT_TRUE(hasLine(tree, line)) << n8(line);

    // Without the choice strings the texts of their own stand in; a value
    // outside the choices shows no item.
    HINSTANCE full = ghInstance;
    // The tree takes its strings from ghInstance; for these two builds it points to a library
    // without the choice strings and is restored afterwards.
    ghInstance = LoadLibraryW(qt::W(qt::buildDir() + "/lib/libqovares_sparse.so").c_str());
    ASSERT_NE(ghInstance, nullptr);
    Text sparse = t.build(dm, FALSE);
    // A side orientation of 3 has no choice, so its row is left out.
    ASSERT_TRUE(ft::setNumber(DDMID_SIDE_ORIENTATION, &dm, nullptr, 3));
    Text outside = t.build(dm, FALSE);
    FreeLibrary(ghInstance);
    ghInstance = full;
    EXPECT_TRUE(hasLine(sparse, u"    *Orientation : Landscape Setting"));
    // The first "Orientation : " is the Portrait row, so no side-orientation row is left in the
    // tree.
    EXPECT_EQ(outside.find(u"Orientation : "), outside.find(u"Orientation : Portrait"))
        << "only the paper's own orientation is left";

    // The defaults against themselves give no "*" anywhere.
    Text plain = t.build(t.defaults, FALSE);
    EXPECT_EQ(plain.find(u"*"), Text::npos) << "the defaults differ from nothing";
    Text withMonitor = t.build(t.defaults, TRUE);
    EXPECT_TRUE(hasLine(withMonitor, u"Document monitor"));
    // The monitor row sits one level down with a blank mark: two spaces of indent and one blank,
    // then the name.
    EXPECT_NE(withMonitor.find(u"Document monitor\n   Document Monitor : Off\n"), Text::npos);
}

TEST_F(UserSettings, OptionAndDetailRowsReadTheirOwnBit) {
    struct Case {
        int ddmid, optionBit, detailBit;
    };
    // Options map ids from 769 upward to bits, 769 to 0 and 798 to 29, but 800 takes bit 31 and
    // 801 bit 30, and 799 has none; details map 512 to 543 onto bits 0 to 31; -1 means no bit.
    const Case cases[] = {
        {769, 0, -1},  {798, 29, -1}, {799, -1, -1}, {800, 31, -1}, {801, 30, -1},
        {768, -1, -1}, {511, -1, -1}, {512, -1, 0},  {543, -1, 31}, {544, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UsConvJVDMOPTIONtoVRMOPTION(c.ddmid), c.optionBit) << c.ddmid;
        EXPECT_EQ(UsConvJVDMGDETAILtoVRMGDETAIL(c.ddmid), c.detailBit) << c.ddmid;
    }
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    VrmDevmode dm = *s.dm();
    PrinterDataBlock pd = *s.pd();
    // Only bit 30 of the printer data and bit 31 of the record are set, so each lookup shows which
    // of the two it reads.
    pd.deviceOptions = 1u << 30;
    dm.optionFlags = 1u << 31;
    DWORD v = 7;
    // 801 reads option bit 30 of the printer data (1); 800 reads option bit 31 there, which is
    // clear even though the record's bit 31 is set (0); 543 reads detail bit 31 of the record (1).
    ASSERT_TRUE(UsSearchUiStringValueOption(801, &dm, &pd, &v));
    EXPECT_EQ(v, 1u);
    ASSERT_TRUE(UsSearchUiStringValueOption(800, &dm, &pd, &v));
    EXPECT_EQ(v, 0u);
    ASSERT_TRUE(UsSearchUiStringValueOption(543, &dm, &pd, &v));
    EXPECT_EQ(v, 1u);
    // An option row needs printer data and fails without it.
    EXPECT_FALSE(UsSearchUiStringValueOption(801, &dm, nullptr, &v)) << "no printer data";

    UsTreeSource src{&dm, &pd, nullptr, nullptr, s.lp->uiData->ddd, nullptr, 0, FALSE};
    WCHAR text[256];
    // The third field of a row is its id: 801 has its printer-data bit set and 769, at bit 0, has
    // not.
    const UsTreeRow on{1, 0, 801, 0, nullptr}, off{1, 0, 769, 0, nullptr};
    ASSERT_TRUE(UsTree_ViewNameOPT(&on, &src, text, std::size(text)));
    EXPECT_TRUE(Text(text).ends_with(u" : On")) << n8(text);
    ASSERT_TRUE(UsTree_ViewNameOPT(&off, &src, text, std::size(text)));
    EXPECT_TRUE(Text(text).ends_with(u" : Off")) << n8(text);
    const UsTreeRow notOption{1, 0, 7, 0, nullptr};
    // Id 7 is no option row: the call fails and leaves an empty text.
    EXPECT_FALSE(UsTree_ViewNameOPT(&notOption, &src, text, std::size(text)));
    EXPECT_EQ(text[0], 0);
}

// ---- The page ----

struct Box {
    // One message box as recorded: its text, caption and MB_ flags.
    Text text, caption;
    UINT type;
};
// Every box recorded since the last reset, in the order shown.
std::vector<Box> boxes() {
    std::vector<Box> out;
    for (size_t i = 0; i < Standin_MessageBoxCount(); ++i) {
        STANDIN_MESSAGEBOX b{};
        Standin_GetMessageBox(i, &b);
        out.push_back({b.text, b.caption, b.type});
    }
    return out;
}
// Queues return values that the next message boxes take in order.
void answer(std::initializer_list<int> answers) {
    std::vector<int> a(answers);
    Standin_QueueMessageBoxAnswers(a.data(), a.size());
}

// The script of one child dialog template, run while it is open.
std::function<void(HWND)>& dialogScript() {
    // A function-local static, because the modal callback is a plain function pointer and gets a
    // null context.
    static std::function<void(HWND)> f;
    return f;
}
void runDialogScript(HWND w, const STANDIN_MODAL_INFO* info, void*) {
    // Runs the script only for dialogs, and only if one is set.
    if (info->kind == STANDIN_MODAL_DIALOG && dialogScript()) dialogScript()(w);
}

// The page of a sheet session, made and activated as the sheet does.
struct PageRun {
    // Template 520 with the page procedure, then shown and sent PSN_SETACTIVE, which makes the
    // page refresh its list.
    explicit PageRun(ft::Session& session) : s(session) {
        page = ft::makePage(520, uiDlgUserSetting, s);
        ShowWindow(page, SW_SHOW); // as the sheet shows its page
        activate();
    }
    ~PageRun() {
        // Clears the script, closes the page and frees the session's list, so the next page in the
        // same session rebuilds it from the registry.
        dialogScript() = nullptr;
        DestroyWindow(page);
        UsDeleteAllUserSetDevMode(&s.lp->uiData->userSettings);
    }
    void activate() {
        // The notification comes from the page's parent with code PSN_SETACTIVE.
        NMHDR h{GetParent(page), 0, (UINT)PSN_SETACTIVE};
        SendMessageW(page, WM_NOTIFY, 0, (LPARAM)&h);
    }
    HWND item(int id) const { return GetDlgItem(page, id); }
    std::vector<Text> listed() const {
        std::vector<Text> out;
        STANDIN_LIST_ITEM it{};
        // Standin_ListItem returns false past the last item, which ends the loop.
        for (size_t i = 0; Standin_ListItem(item(US_IDC_LIST), i, &it); ++i)
            out.push_back(it.text);
        return out;
    }
    // LB_GETCURSEL returns -1 when nothing is selected.
    int selected() const { return (int)SendMessageW(item(US_IDC_LIST), LB_GETCURSEL, 0, 0); }
    bool enabled(int id) const { return IsWindowEnabled(item(id)) != FALSE; }
    UsdmList& list() const { return s.lp->uiData->userSettings; }
    // Opens a dialog by its button with the script for it.
    void openDialog(int button, int templateId, std::function<void(HWND)> script) {
        // The dialog is modal and runs inside Standin_Click, so the script must be in place before
        // the click and is cleared after it, so it runs in no later dialog.
        dialogScript() = std::move(script);
        Standin_SetModalScriptFor(templateId, runDialogScript, nullptr);
        EXPECT_TRUE(Standin_Click(item(button)));
        dialogScript() = nullptr;
    }
    // The new-setting dialog with a name and comment typed, then OK.
    void newSetting(const Text& name, const Text& comment = u"") {
        // Template 521; capturing name and comment by reference holds because the dialog runs and
        // ends before newSetting returns.
        openDialog(US_IDC_NEW, 521, [&](HWND d) {
            SetDlgItemTextW(d, US_IDC_NEW_NAME, name.c_str());
            SetDlgItemTextW(d, US_IDC_DLG_COMMENT, comment.c_str());
            EXPECT_TRUE(Standin_Click(GetDlgItem(d, US_IDC_OK)));
        });
    }
    ft::Session& s;
    HWND page = nullptr;
};

DWORD storedReadOnly(const VrmDevmode* dm, const Text& subkey) {
    HKEY key = nullptr;
    // v starts at 0xFFFFFFFF so a subkey that cannot be opened reads as that and not as 0 or 1.
    DWORD v = 0xFFFFFFFF, bytes = 4;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, (keyPath(dm) + u"\\" + subkey).c_str(), 0, KEY_READ,
                      &key) == ERROR_SUCCESS) {
        RegQueryValueExW(key, u"ReadOnly", nullptr, nullptr, (BYTE*)&v, &bytes);
        RegCloseKey(key);
    }
    return v;
}

TEST_F(UserSettings, FirstUseStoresTheDefaultsEntryAndShowsItReadOnly) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    // Resets the flag once more right before the first page of this session is made.
    UsResetUpdateItemsFlag();
    HWND page = ft::makePage(520, uiDlgUserSetting, s);
    // The first refresh of the process only arms the refresh.
    STANDIN_LIST_ITEM it{};
    // Right after the flag is reset, the new page's list is still empty.
    EXPECT_FALSE(Standin_ListItem(GetDlgItem(page, US_IDC_LIST), 0, &it));
    DestroyWindow(page);
    // Frees the list so the next page builds it from the registry.
    UsDeleteAllUserSetDevMode(&s.lp->uiData->userSettings);

    PageRun p(s);
    // The second page stores the defaults as the only subkey, marked read-only.
    EXPECT_EQ(subkeys(s.dm()), std::vector<Text>{u"flag01"});
    EXPECT_EQ(storedReadOnly(s.dm(), u"flag01"), 1u);
    ASSERT_EQ(p.listed(), std::vector<Text>{u"Default settings"});
    const UsdmEntry* e = p.list().head;
    VrmDevmode defaults{};
    PrinterDataBlock pd{};
    ASSERT_TRUE(uiDefaultRecords(s.lp->uiData->printer, s.lp->uiData->ddd, &defaults, &pd));
    EXPECT_EQ(std::memcmp(&e->devmode, &defaults, sizeof defaults), 0);
    EXPECT_EQ(e->readOnly, 1u);
    // The working settings equal the defaults entry, so it is selected.
    EXPECT_EQ(p.selected(), 0) << "the working settings are the defaults";
    // A read-only entry can be neither changed nor deleted; applying it and making a new setting
    // stay possible.
    EXPECT_FALSE(p.enabled(US_IDC_CHANGE));
    EXPECT_FALSE(p.enabled(US_IDC_DELETE));
    EXPECT_TRUE(p.enabled(US_IDC_APPLY));
    EXPECT_TRUE(p.enabled(US_IDC_NEW));
    // The comment box takes at most 255 characters.
    EXPECT_EQ(SendMessageW(p.item(US_IDC_COMMENT), EM_GETLIMITTEXT, 0, 0), 255);
}

TEST_F(UserSettings, NewSettingsAreStoredAndTheLaterEqualEntryIsSelected) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    PageRun p(s);
    p.newSetting(u"Mine", u"my comment");
    EXPECT_TRUE(boxes().empty());
    ASSERT_EQ(p.listed(), (std::vector<Text>{u"Default settings", u"Mine"}));
    // When several entries equal the working settings, the one later in the list is selected.
    EXPECT_EQ(p.selected(), 1) << "both are equal to the working settings: the later one";
    EXPECT_EQ(ft::windowText(p.item(US_IDC_COMMENT)), u"my comment");
    EXPECT_TRUE(p.enabled(US_IDC_CHANGE));
    EXPECT_TRUE(p.enabled(US_IDC_DELETE));
    EXPECT_EQ(subkeys(s.dm()), (std::vector<Text>{u"flag01", u"flag02"}));
    // A setting the user makes is stored as not read-only.
    EXPECT_EQ(storedReadOnly(s.dm(), u"flag02"), 0u);

    // The same name again, with other settings: overwritten on Yes only.
    ASSERT_TRUE(ft::setNumber(DDMID_COPIES, s.dm(), s.pd(), 4));
    // No leaves the existing entry and its comment; the box uses the model name as its caption.
    answer({IDNO});
    p.newSetting(u"Mine", u"second");
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, u"A setting named \"Mine\" exists. Replace it?");
    EXPECT_EQ(boxes()[0].type, (UINT)(MB_ICONWARNING | MB_YESNOCANCEL));
    EXPECT_EQ(boxes()[0].caption, Text(s.dm()->modelName));
    EXPECT_EQ(Text(p.list().tail->comment), u"my comment");
    // Yes replaces the entry in place: still two entries, with the new comment and four copies.
    answer({IDYES});
    p.newSetting(u"Mine", u"second");
    ASSERT_EQ(p.list().count, 2);
    EXPECT_EQ(Text(p.list().tail->comment), u"second");
    EXPECT_EQ(p.list().tail->devmode.dm.dmCopies, 4);
    EXPECT_EQ(p.selected(), 1);

    // The read-only entry's name is refused, the dialog closed.
    Standin_ResetMessageBoxes();
    // The window count before the attempt shows below that the dialog was closed.
    const size_t windows = Standin_User32WindowCount();
    p.newSetting(u"Default settings");
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, u"The name \"Default settings\" cannot be used for this setting.");
    EXPECT_EQ(boxes()[0].type, (UINT)MB_ICONWARNING);
    EXPECT_EQ(p.list().count, 2);
    EXPECT_EQ(Standin_User32WindowCount(), windows) << "the dialog closed";
}

TEST_F(UserSettings, AFullStoredListRefusesTheNewSetting) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    PageRun p(s);
    // Nineteen new settings after the defaults entry fill the list to twenty.
    for (int i = 2; i <= 20; ++i)
        p.newSetting(lettered(u"n", i));
    ASSERT_EQ(p.list().count, 20);
    EXPECT_TRUE(boxes().empty());
    // The full list refuses the twenty-first with an error box, and nothing new is stored.
    p.newSetting(u"twenty-first");
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, u"The list of settings is full. Delete a setting first.");
    EXPECT_EQ(boxes()[0].type, (UINT)MB_ICONERROR);
    EXPECT_EQ(p.list().count, 20);
    EXPECT_EQ(subkeys(s.dm()).size(), 20u);
    EXPECT_EQ(UsCheckSameName(&p.list(), u"twenty-first"), nullptr);

    // Another sheet deletes the last entry behind the page's back: the
    // stored list has room, and the page shows what is stored.
    Text last = keyPath(s.dm()) + u"\\flag20";
    ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, last.c_str()), ERROR_SUCCESS);
    Standin_ResetMessageBoxes();
    // Before adding, the page takes the stored list of 19, so the new entry is added and stored as
    // flag20, and "nu", whose subkey was removed, is gone from the page.
    p.newSetting(u"twenty-first");
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(p.list().count, 20);
    EXPECT_EQ(p.listed().back(), u"twenty-first");
    EXPECT_EQ(UsCheckSameName(&p.list(), lettered(u"n", 20).c_str()), nullptr);
    EXPECT_EQ(subkeys(s.dm()).back(), u"flag20");
}

TEST_F(UserSettings, ChangeKeepsTheDialogOpenOnAUsedNameAndStoresOtherwise) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    PageRun p(s);
    p.newSetting(u"First", u"one");
    p.newSetting(u"Second", u"two");
    // Selects position 1, "First", and its comment shows.
    ASSERT_TRUE(Standin_SelectItem(p.item(US_IDC_LIST), 1));
    EXPECT_EQ(ft::windowText(p.item(US_IDC_COMMENT)), u"one");
    bool stayed = false;
    // Template 522 opens filled with the selected entry's name and comment.
    p.openDialog(US_IDC_CHANGE, 522, [&](HWND d) {
        EXPECT_EQ(ft::windowText(GetDlgItem(d, US_IDC_CHANGE_NAME)), u"First");
        EXPECT_EQ(ft::windowText(GetDlgItem(d, US_IDC_DLG_COMMENT)), u"one");
        // Both the other entry's name and the read-only entry's name are refused, each with one
        // error box and the dialog left open.
        for (const char16_t* used : {u"Second", u"Default settings"}) {
            SetDlgItemTextW(d, US_IDC_CHANGE_NAME, used);
            EXPECT_TRUE(Standin_Click(GetDlgItem(d, US_IDC_OK)));
            stayed = IsWindowVisible(d) != FALSE;
            EXPECT_TRUE(stayed) << "a used name keeps the dialog open";
        }
        // A free name closes the dialog and renames the entry in place.
        SetDlgItemTextW(d, US_IDC_CHANGE_NAME, u"Renamed");
        SetDlgItemTextW(d, US_IDC_DLG_COMMENT, u"new comment");
        EXPECT_TRUE(Standin_Click(GetDlgItem(d, US_IDC_OK)));
        EXPECT_FALSE(IsWindowVisible(d));
    });
    EXPECT_TRUE(stayed);
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[0].text, u"The name \"Second\" cannot be used for this setting.");
    EXPECT_EQ(boxes()[0].type, (UINT)MB_ICONERROR);
    EXPECT_EQ(p.listed(), (std::vector<Text>{u"Default settings", u"Renamed", u"Second"}));
    // The stored list must equal what the page shows, with the new comment at position 1.
    Standin_RegistryReload();
    OwnedList stored;
    ASSERT_TRUE(RegLoadUsdmList(&stored.list, s.dm()));
    EXPECT_EQ(names(stored.list), p.listed());
    EXPECT_EQ(Text(UsGetUserSetDevMode(&stored.list, 1)->comment), u"new comment");

    // Without a selection the dialog changes nothing.
    SendMessageW(p.item(US_IDC_LIST), LB_SETCURSEL, (WPARAM)-1, 0);
    p.openDialog(US_IDC_CHANGE, 522, [&](HWND d) {
        EXPECT_EQ(ft::windowText(GetDlgItem(d, US_IDC_CHANGE_NAME)), u"");
        SetDlgItemTextW(d, US_IDC_CHANGE_NAME, u"Nobody");
        EXPECT_TRUE(Standin_Click(GetDlgItem(d, US_IDC_OK)));
    });
    EXPECT_EQ(UsCheckSameName(&p.list(), u"Nobody"), nullptr);
}

// Another sheet (another process, as far as the store knows) changes the
// stored list while the page is open: each of the page's saves applies its
// own change to the stored list and keeps the other sheet's.
TEST_F(UserSettings, ASaveKeepsWhatAnotherSheetStoredMeanwhile) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    PageRun p(s);
    p.newSetting(u"A");
    OwnedList other;
    // The other sheet's own list and a merge: the list is brought up to the stored one, the change
    // applied and the result saved; US_MERGE_SAVED reports success.
    auto otherSheet = [&](UsChangeKind kind, const UsdmEntry* e) {
        return RegMergeUsdmList(&other.list, s.dm(), UsChange{kind, e, nullptr},
                                s.lp->uiData->printer, s.lp->uiData->ddd);
    };
    VrmDevmode otherDm = *s.dm();
    ASSERT_TRUE(ft::setNumber(DDMID_COPIES, &otherDm, s.pd(), 7));
    UsdmEntry theirs = makeEntry(u"Other", otherDm);
    // The other sheet stores "Other" with seven copies while the page still shows only the
    // defaults entry and "A".
    ASSERT_EQ(otherSheet(US_CHANGE_PUT, &theirs), US_MERGE_SAVED);

    ASSERT_TRUE(ft::setNumber(DDMID_COPIES, s.dm(), s.pd(), 3));
    // The page's save merges too, so "Other" appears before "Mine".
    p.newSetting(u"Mine");
    EXPECT_EQ(p.listed(), (std::vector<Text>{u"Default settings", u"A", u"Other", u"Mine"}));

    // The other sheet deletes A, which the page then deletes too.
    ASSERT_EQ(otherSheet(US_CHANGE_DELETE, UsCheckSameName(&other.list, u"A")), US_MERGE_SAVED);
    Standin_ResetMessageBoxes();
    ASSERT_TRUE(Standin_SelectItem(p.item(US_IDC_LIST), 1));
    answer({IDYES});
    // Deleting an entry another sheet already removed brings up only the confirmation, with no
    // error.
    EXPECT_TRUE(Standin_Click(p.item(US_IDC_DELETE)));
    EXPECT_EQ(boxes().size(), 1u) << "the confirmation only";
    EXPECT_EQ(p.listed(), (std::vector<Text>{u"Default settings", u"Other", u"Mine"}));

    // A name the other sheet took meanwhile is refused, as one the page shows.
    UsdmEntry taken = makeEntry(u"Taken", otherDm);
    ASSERT_EQ(otherSheet(US_CHANGE_PUT, &taken), US_MERGE_SAVED);
    Standin_ResetMessageBoxes();
    // Position 2 is "Mine"; the rename to "Taken" is refused although the page never showed that
    // name, and a free name then goes through.
    ASSERT_TRUE(Standin_SelectItem(p.item(US_IDC_LIST), 2));
    bool stayed = false;
    p.openDialog(US_IDC_CHANGE, 522, [&](HWND d) {
        SetDlgItemTextW(d, US_IDC_CHANGE_NAME, u"Taken");
        EXPECT_TRUE(Standin_Click(GetDlgItem(d, US_IDC_OK)));
        stayed = IsWindowVisible(d) != FALSE;
        SetDlgItemTextW(d, US_IDC_CHANGE_NAME, u"Renamed");
        EXPECT_TRUE(Standin_Click(GetDlgItem(d, US_IDC_OK)));
    });
    EXPECT_TRUE(stayed);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, u"The name \"Taken\" cannot be used for this setting.");

    // A rename of an entry the other sheet deleted keeps it.
    ASSERT_EQ(otherSheet(US_CHANGE_NONE, nullptr), US_MERGE_SAVED); // it opens again
    ASSERT_EQ(otherSheet(US_CHANGE_DELETE, UsCheckSameName(&other.list, u"Renamed")),
              US_MERGE_SAVED);
    ASSERT_TRUE(Standin_SelectItem(p.item(US_IDC_LIST), 2));
    // Renaming an entry the other sheet deleted stores it again under the new name.
    p.openDialog(US_IDC_CHANGE, 522, [&](HWND d) {
        SetDlgItemTextW(d, US_IDC_CHANGE_NAME, u"Mine again");
        EXPECT_TRUE(Standin_Click(GetDlgItem(d, US_IDC_OK)));
    });

    Standin_RegistryReload();
    OwnedList stored;
    ASSERT_TRUE(RegLoadUsdmList(&stored.list, s.dm()));
    const std::vector<Text> expected{u"Default settings", u"Other", u"Taken", u"Mine again"};
    EXPECT_EQ(names(stored.list), expected);
    EXPECT_EQ(p.listed(), expected);
    // Four entries in four subkeys, each keeping its own copy count.
    EXPECT_EQ(subkeys(s.dm()), (std::vector<Text>{u"flag01", u"flag02", u"flag03", u"flag04"}));
    EXPECT_EQ(UsCheckSameName(&stored.list, u"Other")->devmode.dm.dmCopies, 7);
    EXPECT_EQ(UsCheckSameName(&stored.list, u"Mine again")->devmode.dm.dmCopies, 3);
}

TEST_F(UserSettings, DeleteConfirmsAndTheLastEntryHandsCurrentToThePrevious) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    PageRun p(s);
    for (const char16_t* n : {u"A", u"B", u"C"}) {
        // A, B and C are stored with two, three and four copies, so the working settings end as
        // C's.
        ASSERT_TRUE(ft::setNumber(DDMID_COPIES, s.dm(), s.pd(), 2 + (n[0] - u'A')));
        p.newSetting(n);
    }
    ASSERT_EQ(p.listed(), (std::vector<Text>{u"Default settings", u"A", u"B", u"C"}));
    ASSERT_TRUE(Standin_SelectItem(p.item(US_IDC_LIST), 3));
    answer({IDNO});
    // No keeps the entry; the box names the entry and asks Yes or No.
    EXPECT_TRUE(Standin_Click(p.item(US_IDC_DELETE)));
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, u"Delete the setting \"C\"?");
    EXPECT_EQ(boxes()[0].type, (UINT)(MB_ICONWARNING | MB_YESNO));
    EXPECT_EQ(p.list().count, 4);

    answer({IDYES});
    // Yes removes C and its subkey; no entry equals the working settings any more, so nothing is
    // selected.
    EXPECT_TRUE(Standin_Click(p.item(US_IDC_DELETE)));
    EXPECT_EQ(p.listed(), (std::vector<Text>{u"Default settings", u"A", u"B"}));
    EXPECT_EQ(subkeys(s.dm()), (std::vector<Text>{u"flag01", u"flag02", u"flag03"}));
    // The working settings are C's, which is gone: nothing is selected.
    EXPECT_EQ(p.selected(), -1);

    // Delete in the middle: the stored list closes up.
    ASSERT_TRUE(Standin_SelectItem(p.item(US_IDC_LIST), 1));
    answer({IDYES});
    EXPECT_TRUE(Standin_Click(p.item(US_IDC_DELETE)));
    Standin_RegistryReload();
    OwnedList stored;
    ASSERT_TRUE(RegLoadUsdmList(&stored.list, s.dm()));
    EXPECT_EQ(names(stored.list), (std::vector<Text>{u"Default settings", u"B"}));
    EXPECT_EQ(UsGetUserSetDevMode(&stored.list, 1)->devmode.dm.dmCopies, 3);

    // No selection, or the read-only entry: nothing happens.
    Standin_ResetMessageBoxes();
    // Sent as a click with no selection, then with the read-only entry selected: neither shows a
    // box or deletes.
    SendMessageW(p.item(US_IDC_LIST), LB_SETCURSEL, (WPARAM)-1, 0);
    SendMessageW(p.page, WM_COMMAND, MAKEWPARAM(US_IDC_DELETE, BN_CLICKED),
                 (LPARAM)p.item(US_IDC_DELETE));
    SendMessageW(p.item(US_IDC_LIST), LB_SETCURSEL, 0, 0);
    SendMessageW(p.page, WM_COMMAND, MAKEWPARAM(US_IDC_DELETE, BN_CLICKED),
                 (LPARAM)p.item(US_IDC_DELETE));
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(p.list().count, 2);
}

TEST_F(UserSettings, DeletingTheLastEntryOfTheListMakesThePreviousCurrent) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    PageRun p(s);
    p.newSetting(u"A", u"comment of A");
    // Nine copies for B, then back to one before the delete.
    ASSERT_TRUE(ft::setNumber(DDMID_COPIES, s.dm(), s.pd(), 9));
    p.newSetting(u"B");
    ASSERT_TRUE(Standin_SelectItem(p.item(US_IDC_LIST), 2));
    ASSERT_TRUE(ft::setNumber(DDMID_COPIES, s.dm(), s.pd(), 1));
    // The list is refreshed against settings equal to A's.
    answer({IDYES});
    // B is last, so its previous entry, A, becomes current and shows as selected with its comment.
    EXPECT_TRUE(Standin_Click(p.item(US_IDC_DELETE)));
    ASSERT_NE(p.list().current, nullptr);
    EXPECT_EQ(Text(p.list().current->name), u"A");
    EXPECT_EQ(p.selected(), 1);
    EXPECT_EQ(ft::windowText(p.item(US_IDC_COMMENT)), u"comment of A");
}

TEST_F(UserSettings, ApplyCopiesTheEntryButKeepsTheDeviceNameAndRefusesUnusableOnes) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    VrmDevmode saved = *s.dm();
    // Seventeen units copy the device name together with its terminator.
    std::copy_n(u"Printer upstairs", 17, saved.dm.dmDeviceName);
    ASSERT_TRUE(ft::setNumber(DDMID_COPIES, &saved, s.pd(), 5));
    ASSERT_TRUE(ft::setNumber(DDMID_LAYOUT, &saved, s.pd(), 2));
    VrmDevmode other = saved;
    // Differs from "Upstairs" only in the model name.
    std::copy_n(u"Other Model", 12, other.modelName);
    {
        VrmDevmode defaults{};
        PrinterDataBlock pd{};
        ASSERT_TRUE(uiDefaultRecords(s.lp->uiData->printer, s.lp->uiData->ddd, &defaults, &pd));
        // The defaults entry is written first, read-only, so the page finds a stored list and does
        // not add its own defaults entry.
        writeSubkey(s.dm(), u"flag01",
                    entryValues(u"Default settings", defaults, sizeof defaults, 1));
    }
    writeSubkey(s.dm(), u"flag02", entryValues(u"Upstairs", saved, sizeof saved));
    // "Short" holds a 1000-byte record.
    writeSubkey(s.dm(), u"flag03", entryValues(u"Short", saved, 1000));
    writeSubkey(s.dm(), u"flag04", entryValues(u"Other", other, sizeof other));
    PageRun p(s);
    const VrmDevmode before = *s.dm();

    // Position 2 (short record) and position 3 (other model) are refused with an error box naming
    // the entry, and the working settings stay as they were.
    for (int unusable : {2, 3}) {
        Standin_ResetMessageBoxes();
        ASSERT_TRUE(Standin_SelectItem(p.item(US_IDC_LIST), unusable));
        EXPECT_TRUE(Standin_Click(p.item(US_IDC_APPLY)));
        ASSERT_EQ(boxes().size(), 1u) << unusable;
        EXPECT_EQ(boxes()[0].type, (UINT)MB_ICONERROR);
        EXPECT_NE(boxes()[0].text.find(p.listed()[unusable]), Text::npos);
        EXPECT_EQ(std::memcmp(s.dm(), &before, sizeof before), 0) << "nothing changes";
    }
    // A refused apply leaves the preset rebuild flag clear.
    EXPECT_FALSE(s.lp->uiData->presetListRebuild);

    ASSERT_TRUE(Standin_SelectItem(p.item(US_IDC_LIST), 1));
    Standin_ResetMessageBoxes();
    answer({IDNO});
    // The apply asks first; No changes nothing.
    EXPECT_TRUE(Standin_Click(p.item(US_IDC_APPLY)));
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, u"Use the setting \"Upstairs\" now?");
    EXPECT_EQ(boxes()[0].type, (UINT)(MB_ICONWARNING | MB_YESNO));
    EXPECT_EQ(std::memcmp(s.dm(), &before, sizeof before), 0);

    answer({IDYES});
    EXPECT_TRUE(Standin_Click(p.item(US_IDC_APPLY)));
    // Yes copies the whole record into the working settings except the device name, and sets the
    // preset rebuild flag.
    EXPECT_EQ(s.dm()->dm.dmCopies, 5);
    EXPECT_EQ(ddm_GetNumber(DDMID_LAYOUT, s.dm(), s.pd()), 2u);
    EXPECT_EQ(Text(s.dm()->dm.dmDeviceName), Text(before.dm.dmDeviceName))
        << "the printer in use stays";
    VrmDevmode expected = saved;
    // The expected record is the saved one with the session's device name.
    std::memcpy(expected.dm.dmDeviceName, before.dm.dmDeviceName, sizeof expected.dm.dmDeviceName);
    EXPECT_EQ(std::memcmp(s.dm(), &expected, sizeof expected), 0);
    EXPECT_TRUE(s.lp->uiData->presetListRebuild);
    // The other model's entry holds the same settings and comes later.
    EXPECT_EQ(p.selected(), 3);
    EXPECT_EQ(subkeys(s.dm()).size(), 4u) << "applying writes nothing";
}

TEST_F(UserSettings, ARegistryThatRefusesWritesLosesNothingAndSaysSo) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    PageRun p(s);
    p.newSetting(u"A");
    ASSERT_TRUE(ft::setNumber(DDMID_COPIES, s.dm(), s.pd(), 2));
    p.newSetting(u"B");
    ASSERT_EQ(subkeys(s.dm()).size(), 3u);

    // A user who may not write the machine's keys.
    Standin_SetUserIsAdministrator(FALSE);
    ASSERT_TRUE(ft::setNumber(DDMID_COPIES, s.dm(), s.pd(), 3));
    // The failed save shows an error box and the page goes back to the stored list, without "C".
    p.newSetting(u"C");
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text,
              u"The settings could not be saved. The list shows the settings that are stored.");
    EXPECT_EQ(boxes()[0].type, (UINT)MB_ICONERROR);
    EXPECT_EQ(p.listed(), (std::vector<Text>{u"Default settings", u"A", u"B"}))
        << "the page shows what the next session will";

    Standin_ResetMessageBoxes();
    ASSERT_TRUE(Standin_SelectItem(p.item(US_IDC_LIST), 1));
    answer({IDYES});
    // A failed delete shows the confirmation, then the error box, and the list stays as stored.
    EXPECT_TRUE(Standin_Click(p.item(US_IDC_DELETE)));
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[1].type, (UINT)MB_ICONERROR);
    EXPECT_EQ(p.listed(), (std::vector<Text>{u"Default settings", u"A", u"B"}));
    Standin_SetUserIsAdministrator(TRUE);
    EXPECT_EQ(subkeys(s.dm()).size(), 3u);
}

TEST_F(UserSettings, AFailedSaveAfterADeleteKeepsEverySettingThatWasStored) {
    struct Case {
        // The count of registry changes allowed before every further one fails.
        long successes; // registry changes that go through
        std::vector<Text> shown;
    };
    // Four value writes an entry; only B and C, which move up, are
    // written, and the fourth subkey goes last.
    const Case cases[] = {
        {0, {u"Default settings", u"A", u"B", u"C"}},
        {6, {u"Default settings", u"B", u"C", u"C"}},
        {8, {u"Default settings", u"B", u"C", u"C"}},
    };
    for (const Case& c : cases) {
        qt::PrinterFixture fx;
        ft::Session s(fx, fx.printerName());
        // The working records of B and C in that order, B at index 0 and C at 1.
        std::vector<VrmDevmode> kept;
        {
            PageRun p(s);
            for (const char16_t* n : {u"A", u"B", u"C"}) {
                ASSERT_TRUE(ft::setNumber(DDMID_COPIES, s.dm(), s.pd(), 2 + (n[0] - u'A')));
                p.newSetting(n);
                if (n[0] != u'A') kept.push_back(*s.dm());
            }
            ASSERT_TRUE(Standin_SelectItem(p.item(US_IDC_LIST), 1));
            Standin_ResetMessageBoxes();
            answer({IDYES});
            // The limit covers only the delete; it is lifted right after the click.
            Standin_FailRegistryWriteAfter(c.successes);
            EXPECT_TRUE(Standin_Click(p.item(US_IDC_DELETE)));
            Standin_FailRegistryWriteAfter(-1);
            ASSERT_EQ(boxes().size(), 2u) << c.successes;
            EXPECT_EQ(boxes()[1].text,
                      u"The settings could not be saved. The list shows the settings that are "
                      u"stored.");
            EXPECT_EQ(p.listed(), c.shown) << c.successes;
        }
        // B and C are stored whole, each with its own settings.
        Standin_RegistryReload();
        OwnedList stored;
        ASSERT_TRUE(RegLoadUsdmList(&stored.list, s.dm()));
        EXPECT_EQ(names(stored.list), c.shown);
        // Some stored entry named B holds B's record and some named C holds C's, whatever was
        // partly written.
        for (size_t k = 0; k < kept.size(); ++k) {
            bool found = false;
            for (const UsdmEntry* e = stored.list.head; e; e = e->next)
                found |= Text(e->name) == (k ? u"C" : u"B") &&
                         std::memcmp(&e->devmode, &kept[k], sizeof(VrmDevmode)) == 0;
            EXPECT_TRUE(found) << c.successes << " " << k;
        }
    }
}

// ---- The owner-drawn list ----

TEST_F(UserSettings, TheListDrawsTheIconAndTheNameAndMeasuresByTheAscentRecord) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    PageRun p(s);
    p.newSetting(u"Drawn");
    HWND list = p.item(US_IDC_LIST);
    ASSERT_EQ(p.selected(), 1);

    // The height the ratio record gives for the list's font.
    HDC dc = GetDC(list);
    // Measures the list's own font, whose ascent sets the item height.
    HGDIOBJ old = SelectObject(dc, (HFONT)SendMessageW(list, WM_GETFONT, 0, 0));
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(dc, &tm));
    SelectObject(dc, old);
    ReleaseDC(list, dc);
    // The height is never below half the system icon height.
    const UINT height = UsListItemHeight(ghInstance, tm.tmAscent);
    EXPECT_GE(height, (UINT)GetSystemMetrics(SM_CYICON) / 2);
    STANDIN_LIST_ITEM it{};
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(Standin_ListItem(list, i, &it));
        EXPECT_EQ(it.height, height) << i;
    }

    // Records the GDI calls made on the list's device contexts while it paints.
    ASSERT_TRUE(Standin_RecordWindowDCs(list, TRUE));
    ASSERT_TRUE(Standin_PaintWindow(list));
    std::vector<STANDIN_GDI_RECORD> rec(1024);
    ULONG n = Standin_WindowDCRecords(list, rec.data(), (ULONG)rec.size());
    // The count returned can exceed the buffer; only the records that fit are kept.
    rec.resize(std::min<ULONG>(n, (ULONG)rec.size()));
    // Per item: the icon at its top left, then its text in the colour of
    // its state, single-line and centred.
    std::vector<std::string> icons, texts;
    std::string colour;
    for (const STANDIN_GDI_RECORD& r : rec) {
        // The latest SetTextColor before each DrawTextW is that item's text colour.
        if (std::strcmp(r.call, "SetTextColor") == 0) colour = r.args;
        if (std::strcmp(r.call, "StretchBlt") == 0) icons.push_back(r.args);
        if (std::strcmp(r.call, "DrawTextW") == 0) {
            char flags[32];
            // DrawTextW is recorded with a count of -1 and the flags DT_SINGLELINE | DT_VCENTER.
            std::snprintf(flags, sizeof flags, "-1 0x%X", (unsigned)(DT_SINGLELINE | DT_VCENTER));
            EXPECT_EQ(std::string(r.args), flags);
            texts.push_back(colour);
        }
    }
    ASSERT_EQ(texts.size(), 2u);
    char want[2][16];
    // Colours are recorded as six hex digits.
    std::snprintf(want[0], 16, "0x%06X", (unsigned)GetSysColor(COLOR_WINDOWTEXT));
    std::snprintf(want[1], 16, "0x%06X", (unsigned)GetSysColor(COLOR_HIGHLIGHTTEXT));
    EXPECT_EQ(texts[0], want[0]);
    EXPECT_EQ(texts[1], want[1]) << "the selected item";
    for (int i = 0; i < 2; ++i) {
        // The arguments start with the destination: x 0, y at the item's index times the height,
        // 32 by 32.
        std::string at = "0, " + std::to_string(i * (int)height) + ", 32, 32,";
        bool drawn = false;
        for (const std::string& icon : icons)
            drawn |= icon.rfind(at, 0) == 0;
        EXPECT_TRUE(drawn) << "icon of item " << i;
    }
}

TEST_F(UserSettings, TheItemHeightFollowsTheAscentRecordOrHalfTheIcon) {
    const UINT half = (UINT)GetSystemMetrics(SM_CYICON) / 2;
    struct Case {
        const char* library; // null: a module without resources
        int ascent;
        UINT height;
    };
    // Three times the ascent over two from the resource record when that is at least half the
    // icon: an ascent of 20 gives 30, an ascent of 6 gives 9, below half the icon; a zero divisor,
    // a 2-byte record or no record give half the icon.
    const Case cases[] = {
        {"libqovares.so", 20, 30},          // 3 x 20 / 2
        {"libqovares.so", 6, half},         // 9 is below half the icon
        {"libqovares_sparse.so", 20, half}, // a divisor of 0
        {"libqovares_broken.so", 20, half}, // a record of 2 bytes
        {nullptr, 20, half},                // no record at all
    };
    for (const Case& c : cases) {
        // With no library named, a module without resources is loaded.
        HMODULE m =
            c.library ? LoadLibraryW(qt::W(qt::buildDir() + "/lib/" + c.library).c_str())
                      : LoadLibraryW(qt::W(qt::buildDir() + "/lib/libqova_test_nores.so").c_str());
        ASSERT_NE(m, nullptr) << (c.library ? c.library : "no resources");
        EXPECT_EQ(UsListItemHeight(m, c.ascent), c.height)
            << (c.library ? c.library : "none") << " " << c.ascent;
        FreeLibrary(m);
    }
}

} // namespace
