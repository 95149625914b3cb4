// Item states over compiled models: items and whole settings, the built-in
// rules, the document-type rule on both system families, the related list
// handed out, the mode-1 shortcut for a setting dimmed as a whole, the
// unchanged result, unconditional constraints, errors and exhausted memory.
#include "cnst_fixture.h"

#include <standin/kernel32_version.h>
#include "standin/kernel32.h"

namespace {

using cf::EngineTest;
using cf::Info;
using cf::takeList;
using cf::words;
using nlohmann::json;

using List = std::vector<WORD>;

// Duplex values, as the model's comment names them: 3 is "Short" and 2 is "Long".
constexpr long kShort = 3, kLong = 2;

// A solution item; its type defaults to 6.
json sol(int ddmid, long value, int type = 6) {
    return {{"ddmid", ddmid}, {"type", type}, {"value", value}};
}

// Duplex "Long" (2) carries device constraints 1 (forbidden while portrait
// or in automatic colour mode) and 2 (a warning on paper 9 and tray 0, or on
// collate); the duplex setting as a whole is dimmed in landscape (constraint
// 3); "Short" (3) has an unconditional device constraint 4 and document
// constraint 50 (changing to it; with a condition, so that it is not
// unconditional).
json stateModel() {
    json m = cf::baseModel();
    int c1 = cf::addDeviceConstraint(
        m, cf::constraint(16, CNST_ACT_FORBIDDEN,
                          json::array({cf::cond(7, 0, 1, 2), cf::cond(275, 0, 0, 3, 6)})));
    int c2 = cf::addDeviceConstraint(
        m, cf::constraint(16, CNST_ACT_WARNING,
                          json::array({cf::cond(8, 0, 9, 1), cf::cond(264, 0, 0, 3, 6),
                                       cf::cond(18, 0, 1, 3, 1)})));
    int c3 = cf::addDeviceConstraint(
        m, cf::constraint(16, CNST_ACT_DIMOUT, json::array({cf::cond(7, 0, 2, 3)})));
    int c4 = cf::addDeviceConstraint(m, cf::constraint(16, CNST_ACT_FORBIDDEN));
    m["documentConstraints"].push_back(
        {{"id", 50},
         {"item", {{"ddmid", 16}, {"cmp", 0}, {"type", 5}, {"value", 3}}},
         {"action", CNST_ACT_CHANGE},
         {"conditions", json::array({cf::cond(7, 0, 1, 3)})},
         {"solutions", json::array({sol(275, 1)})}});
    // Items are indexed from 0, so index 1 is "Long" and index 2 is "Short"; constraint 3 hangs on
    // the setting itself, not on an item.
    cf::item(m, 16, 1)["deviceConstraints"] = {c1, c2};
    cf::option(m, 16)["deviceConstraints"] = {c3};
    cf::item(m, 16, 2)["deviceConstraints"] = {c4};
    cf::item(m, 16, 2)["documentConstraints"] = {50};
    return m;
}

class States : public EngineTest {
  protected:
    // Each test starts in portrait (7 = 1), on paper 9, with duplex at 1.
    void SetUp() override {
        EngineTest::SetUp();
        load(stateModel());
        set(7, 1);
        set(8, 9);
        set(16, 1);
    }
    void TearDown() override {
        // Restores the real version after tests that set one, so no version carries over into the
        // next test.
        Standin_ResetVersion();
        EngineTest::TearDown();
    }
};

TEST_F(States, ItemsAndWholeSettingsGetTheStateOfTheirConstraints) {
    Info item, whole, shortItem, current;
    List related;
    {
        WORD* out = nullptr;
        // state takes the mode, the setting, a value or nullptr for the whole setting, the state
        // to fill, an optional list of changed ids and an optional place for the handed-out
        // related list.
        ASSERT_EQ(state(CNST_MODE_CANDIDATE, 16, &kLong, &item.ci, nullptr, &out), CNST_DONE);
        related = takeList(out);
    }
    EXPECT_EQ(item.ci.action, CNST_ACT_FORBIDDEN) << "forbidden beats the warning";
    EXPECT_EQ(words(item.ci.devIds), (List{1, 2}));
    EXPECT_EQ(words(item.ci.docIds), List{});
    // The state's related list gathers every condition of both constraints, whether they held or
    // not: 7 and 275 from constraint 1, then 8, 264 and 18 from constraint 2.
    EXPECT_EQ(words(item.ci.related), (List{7, 275, 8, 264, 18}));
    EXPECT_EQ(related, (List{7, 8, 264, 16})) << "the conditions that held, then the setting";

    // With no value, only the whole-setting constraint 3 is looked at; portrait does not meet it,
    // so the action is 0 while 7 is still its related setting.
    ASSERT_EQ(state(CNST_MODE_CANDIDATE, 16, nullptr, &whole.ci), CNST_DONE);
    EXPECT_EQ(whole.ci.action, 0);
    EXPECT_EQ(words(whole.ci.related), List{7});
    set(7, 2);
    ASSERT_EQ(state(CNST_MODE_CANDIDATE, 16, nullptr, &whole.ci), CNST_DONE);
    EXPECT_EQ(whole.ci.action, CNST_ACT_DIMOUT);
    EXPECT_EQ(words(whole.ci.devIds), List{3});

    // Changing to "Short" from another value applies the document
    // constraint; the current value "Short" does not.
    set(7, 1);
    // From duplex 1, "Short" meets both the unconditional constraint 4 and document constraint 50.
    ASSERT_EQ(state(CNST_MODE_CANDIDATE, 16, &kShort, &shortItem.ci), CNST_DONE);
    EXPECT_EQ(shortItem.ci.action, CNST_ACT_FORBIDDEN);
    EXPECT_EQ(words(shortItem.ci.docIds), List{50});
    set(16, 3);
    // In current mode, with duplex already "Short", the change-to constraint 50 is not counted and
    // only the setting itself is related.
    ASSERT_EQ(state(CNST_MODE_CURRENT, 16, &kShort, &current.ci), CNST_DONE);
    EXPECT_EQ(words(current.ci.docIds), List{});
    EXPECT_EQ(words(current.ci.related), List{16});
}

TEST_F(States, AnUnconditionalConstraintIsListedUnderItsOwnId) {
    Info s;
    ASSERT_EQ(state(CNST_MODE_CURRENT, 16, &kShort, &s.ci), CNST_DONE);
    // With no conditions, constraint 4 forbids "Short" even as the current value.
    EXPECT_EQ(s.ci.action, CNST_ACT_FORBIDDEN);
    EXPECT_EQ(words(s.ci.devIds), List{4}) << "its position, never 0";

    // An unconditional document constraint likewise, once.
    json m = stateModel();
    m["documentConstraints"].push_back(
        {{"id", 77},
         {"item", {{"ddmid", 16}, {"cmp", 0}, {"type", 5}, {"value", 3}}},
         {"action", 5}});
    // Replacing the item's list drops 50, so only 77 can be listed.
    cf::item(m, 16, 2)["documentConstraints"] = {77};
    load(m);
    set(16, 1);
    Info d;
    ASSERT_EQ(state(CNST_MODE_CANDIDATE, 16, &kShort, &d.ci), CNST_DONE);
    EXPECT_EQ(words(d.ci.docIds), List{77});
    // The forbidden action still comes from device constraint 4.
    EXPECT_EQ(d.ci.action, CNST_ACT_FORBIDDEN);
}

TEST_F(States, AnItemOfASettingDimmedAsAWholeShowsTheWholeStateUndimmedForCurrentValues) {
    set(7, 2);
    Info current, candidate;
    // A non-null start value, so the test can see the call clear it.
    WORD* out = reinterpret_cast<WORD*>(1);
    // In landscape the setting is dimmed as a whole; asking for the current "Long" returns that
    // whole state undimmed, with constraint 3's lists, and hands out no related list.
    ASSERT_EQ(state(CNST_MODE_CURRENT, 16, &kLong, &current.ci, nullptr, &out), CNST_DONE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(current.ci.action, 0);
    EXPECT_EQ(words(current.ci.devIds), List{3}) << "the whole setting's lists";
    EXPECT_EQ(words(current.ci.related), List{7});
    // Candidates are evaluated on their own.
    ASSERT_EQ(state(CNST_MODE_CANDIDATE, 16, &kLong, &candidate.ci), CNST_DONE);
    EXPECT_EQ(words(candidate.ci.devIds), (List{1, 2})) << "1 holds through colour mode 0";
}

TEST_F(States, NothingRelevantChangedKeepsThePreviousState) {
    Info s;
    ASSERT_EQ(state(CNST_MODE_CANDIDATE, 16, &kLong, &s.ci), CNST_DONE);
    ASSERT_EQ(s.ci.action, CNST_ACT_FORBIDDEN);
    set(7, 2); // constraint 1 no longer holds, but nobody says so
    set(275, 1);
    // Changed-id lists ending in 0: copies (12) alone, copies with orientation (7), and the
    // setting 16 itself.
    const WORD copies[] = {12, 0}, orientation[] = {12, 7, 0}, itself[] = {16, 0};
    WORD* out = reinterpret_cast<WORD*>(1);
    // None of the changed ids is among the state's related settings, so the call returns
    // CNST_UNCHANGED, clears out and leaves every list as it was, the stale action included.
    EXPECT_EQ(state(CNST_MODE_CANDIDATE, 16, &kLong, &s.ci, copies, &out), CNST_UNCHANGED);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(s.ci.action, CNST_ACT_FORBIDDEN);
    EXPECT_EQ(words(s.ci.devIds), (List{1, 2}));
    EXPECT_EQ(words(s.ci.related), (List{7, 275, 8, 264, 18}));
    // 7 is related, so the state is recomputed; in landscape with colour mode 1, constraint 1
    // fails and the warning of constraint 2 remains.
    ASSERT_EQ(state(CNST_MODE_CANDIDATE, 16, &kLong, &s.ci, orientation), CNST_DONE);
    EXPECT_EQ(s.ci.action, CNST_ACT_WARNING);
    set(7, 1);
    // A list naming the setting itself also forces a recomputation.
    ASSERT_EQ(state(CNST_MODE_CANDIDATE, 16, &kLong, &s.ci, itself), CNST_DONE);
    EXPECT_EQ(s.ci.action, CNST_ACT_FORBIDDEN);
}

TEST_F(States, BuiltInRulesDimTheirSettingsByColourModeAdjustmentAndWatermark) {
    struct Case {
        DDMID id;
        bool withValue;
        // The values laid on settings 275, 330 and 366 for each case before the state is asked
        // for.
        long colourMode, adjustEach, watermark;
        WORD action;
        List related; // handed out
        List looked;  // the state's related list
    } cases[] = {
        {278, false, 0, 0, 0, CNST_ACT_DIMOUT, {330, 278}, {330}},
        {278, false, 0, 1, 0, 0, {}, {330}},
        {278, true, 0, 0, 0, 0, {}, {330}}, // only as a whole
        {285, true, 1, 1, 1, CNST_ACT_DIMOUT, {275, 285}, {275}},
        {288, false, 1, 1, 1, CNST_ACT_DIMOUT, {275, 288}, {275}},
        {286, true, 0, 1, 1, 0, {}, {275}},
        {287, true, 2, 1, 1, 0, {}, {275}},
        {384, true, 1, 1, 1, CNST_ACT_DIMOUT, {275, 384}, {275}},
        {395, false, 1, 1, 1, CNST_ACT_DIMOUT, {275, 395}, {275}},
        {281, true, 1, 0, 0, 0, {}, {}},
        {284, false, 1, 0, 0, 0, {}, {}},
        {292, true, 1, 0, 0, 0, {}, {}},
        {330, true, 1, 0, 0, 0, {}, {}},
        {358, false, 1, 1, 0, CNST_ACT_DIMOUT, {366, 358}, {366}},
        {358, false, 1, 1, 1, 0, {}, {366}},
        {360, false, 0, 0, 0, CNST_ACT_DIMOUT, {366, 360}, {366}},
        {360, false, 0, 0, 2, 0, {}, {366}},
        {383, false, 1, 0, 0, 0, {}, {}}, // no rule of its own
    };
    // Traced: 278 as a whole is dimmed when 330 is 0 and not when it is 1, and asked with a value
    // it is not dimmed; 358 is dimmed when 330 is 1 and 366 is 0, but not with 366 at 1.
    for (const Case& k : cases) {
        set(275, k.colourMode);
        set(330, k.adjustEach);
        set(366, k.watermark);
        const long one = 1;
        Info s;
        WORD* out = nullptr;
        ASSERT_EQ(
            state(CNST_MODE_CANDIDATE, k.id, k.withValue ? &one : nullptr, &s.ci, nullptr, &out),
            CNST_DONE)
            << k.id;
        EXPECT_EQ(s.ci.action, k.action) << k.id << " colour mode " << k.colourMode;
        // When a rule dims, the handed-out list holds the rule's setting and then the setting
        // asked about; otherwise it is empty.
        EXPECT_EQ(takeList(out), k.related) << k.id;
        // The state's related list names the rule's setting even when the rule does not dim, and
        // it is empty for settings without a rule, such as 383.
        EXPECT_EQ(words(s.ci.related), k.looked) << k.id;
    }
}

TEST_F(States, TheRelatedListKeepsConditionsThenBuiltInRuleThenTheSetting) {
    // Group 2 of the object adjustments carries the constraints of "Long".
    json m = stateModel();
    // Index 1 of setting 288 gets the conditions of duplex "Long", so both those constraints and
    // the built-in colour-mode rule apply to it.
    cf::item(m, 288, 1)["deviceConstraints"] = {1, 2};
    load(m);
    set(7, 2);
    set(8, 9);
    set(275, 1);
    Info s;
    WORD* out = nullptr;
    const long more = 1;
    ASSERT_EQ(state(CNST_MODE_CANDIDATE, 288, &more, &s.ci, nullptr, &out), CNST_DONE);
    EXPECT_EQ(s.ci.action, CNST_ACT_DIMOUT);
    EXPECT_EQ(takeList(out), (List{8, 264, 275, 288}))
        << "constraint 1 fails on colour mode 1; constraint 2 holds";
    // In the state's list the rule's 275 comes first, and it is not repeated when constraint 1
    // names it again.
    EXPECT_EQ(words(s.ci.related), (List{275, 7, 8, 264, 18}));
}

TEST_F(States, TheDocumentTypeForLegacySystemsIsDimmedOnNt) {
    // Document type values; the legacy value 3 is the only one whose result here depends on the
    // system version.
    const long legacy = 3, standard = 0;
    struct Case {
        DWORD platform, major, minor;
        long value;
        WORD action;
    } cases[] = {
        {VER_PLATFORM_WIN32_NT, 5, 1, legacy, CNST_ACT_DIMOUT},
        {VER_PLATFORM_WIN32_NT, 4, 0, legacy, CNST_ACT_DIMOUT},
        {VER_PLATFORM_WIN32_NT, 5, 1, standard, 0},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 10, legacy, 0},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 0, legacy, CNST_ACT_DIMOUT},
    };
    // Legacy is dimmed on NT 4.0 and 5.1 and on Windows 4.0, but not on Windows 4.10; the standard
    // value is not dimmed on NT 5.1.
    for (const Case& k : cases) {
        Standin_SetVersion(k.platform, k.major, k.minor, 1998);
        Info s;
        WORD* out = reinterpret_cast<WORD*>(1);
        ASSERT_EQ(state(CNST_MODE_CANDIDATE, 333, &k.value, &s.ci, nullptr, &out), CNST_DONE);
        EXPECT_EQ(s.ci.action, k.action) << k.platform << " " << k.major << "." << k.minor;
        // The document-type rule hands out no related list, even when it dims.
        EXPECT_EQ(out, nullptr);
    }
    Standin_ResetVersion();
    // With the version unreadable, the legacy value gives CNST_ERROR, and the state's action, set
    // to a warning beforehand, is cleared.
    Standin_SetVersionUnreadable(TRUE);
    Info s;
    s.ci.action = CNST_ACT_WARNING;
    EXPECT_EQ(state(CNST_MODE_CANDIDATE, 333, &legacy, &s.ci), CNST_ERROR);
    EXPECT_EQ(s.ci.action, 0);
    ASSERT_EQ(state(CNST_MODE_CANDIDATE, 333, &standard, &s.ci), CNST_DONE)
        << "only the legacy value asks for the version";
}

TEST(OsVersion, PlatformCodesOfBothFamilies) {
    struct Case {
        DWORD platform, major, minor;
        WORD status, code;
    } cases[] = {
        {VER_PLATFORM_WIN32_WINDOWS, 4, 0, 0, OSVER_WIN95},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 10, 0, OSVER_WIN98_ME},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 19, 0, OSVER_WIN98_ME},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 20, 0, OSVER_WIN9X_OTHER},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 90, 0, OSVER_WIN98_ME},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 3, 0, OSVER_WIN9X_OTHER},
        {VER_PLATFORM_WIN32_NT, 4, 0, 0, OSVER_NT4},
        {VER_PLATFORM_WIN32_NT, 5, 0, 0, OSVER_NT5},
        {VER_PLATFORM_WIN32_NT, 5, 2, 0, OSVER_NT5},
        {VER_PLATFORM_WIN32_NT, 6, 0, 0, OSVER_NT_OTHER},
        {VER_PLATFORM_WIN32_NT, 3, 51, 0, OSVER_NT_OTHER},
        {VER_PLATFORM_WIN32s, 3, 1, 1, 0},
    };
    // Traced: Windows 4.10 through 4.19 and 4.90 give OSVER_WIN98_ME, while 4.3 and 4.20 fall to
    // OSVER_WIN9X_OTHER; NT 5.0 and 5.2 give OSVER_NT5, 3.51 and 6.0 give OSVER_NT_OTHER; Win32s
    // gives status 1 with code 0.
    for (const Case& k : cases) {
        Standin_SetVersion(k.platform, k.major, k.minor, 1);
        WORD code = 99;
        EXPECT_EQ(osVer_GetOS(&code), k.status) << k.platform << " " << k.major << "." << k.minor;
        EXPECT_EQ(code, k.code) << k.platform << " " << k.major << "." << k.minor;
    }
    Standin_SetVersionUnreadable(TRUE);
    WORD code = 99;
    // An unreadable version gives status 1; code is not checked then.
    EXPECT_EQ(osVer_GetOS(&code), 1);
    Standin_ResetVersion();
    // After the reset, the version read is an NT 5 one.
    EXPECT_EQ(osVer_GetOS(&code), 0);
    EXPECT_EQ(code, OSVER_NT5);
    // A null place for the code is refused with status 1.
    EXPECT_EQ(osVer_GetOS(nullptr), 1);
}

TEST_F(States, FailuresClearTheStateAndReportAnError) {
    Info s;
    ASSERT_EQ(state(CNST_MODE_CANDIDATE, 16, &kLong, &s.ci), CNST_DONE);
    ASSERT_NE(s.ci.devIds.count, 0);
    // CNST_MODE_DEVMODE is refused for a single setting, and the failure clears the lists filled
    // by the call before.
    EXPECT_EQ(state(CNST_MODE_DEVMODE, 16, &kLong, &s.ci), CNST_ERROR);
    EXPECT_EQ(s.ci.devIds.count, 0);
    CdmValue v{};
    v.w = 2;
    // A null handle, null printer data or null state each make the call fail; the value passed is
    // setting 16 with type 5 and value 2.
    EXPECT_EQ(const_UpdateConstDataX(0, nullptr, &dm, &pd, nullptr, 16, 5, &v, &s.ci, nullptr),
              CNST_ERROR);
    EXPECT_EQ(const_UpdateConstDataX(0, &handle, &dm, nullptr, nullptr, 16, 5, &v, &s.ci, nullptr),
              CNST_ERROR);
    EXPECT_EQ(const_UpdateConstDataX(0, &handle, &dm, &pd, nullptr, 16, 5, &v, nullptr, nullptr),
              CNST_ERROR);

    // A constraint list naming a record the file lacks, and a constraint
    // about one value of another setting.
    json m = stateModel();
    // Item 0 names constraint 99, which the file lacks.
    cf::item(m, 16, 0)["deviceConstraints"] = {99};
    m["documentConstraints"].push_back(
        {{"id", 51}, {"item", {{"ddmid", 7}, {"cmp", 0}, {"type", 5}, {"value", 1}}}});
    // Document constraint 51 is about setting 7, not 16, yet hangs on "Short".
    cf::item(m, 16, 2)["documentConstraints"] = {51};
    load(m);
    set(16, 2);
    const long off = 1;
    // Value 1 reaches item 0 and fails on the missing record; "Short" fails on the constraint
    // about another setting, leaving no related setting.
    EXPECT_EQ(state(CNST_MODE_CANDIDATE, 16, &off, &s.ci), CNST_ERROR);
    EXPECT_EQ(state(CNST_MODE_CANDIDATE, 16, &kShort, &s.ci), CNST_ERROR);
    EXPECT_EQ(s.ci.related.count, 0);
    // A value no item has: no constraints at all.
    const long none = 9;
    // 9 matches no item, so there is nothing to check, and the result is CNST_DONE with action 0.
    ASSERT_EQ(state(CNST_MODE_CANDIDATE, 16, &none, &s.ci), CNST_DONE);
    EXPECT_EQ(s.ci.action, 0);
}

TEST_F(States, RunningOutOfMemoryAnywhereGivesTwoAndLeaksNothing) {
    // One group of 25 conditions that all hold, so that every list grows.
    json m = stateModel();
    json many = json::array();
    // Conditions on ids 769 to 793, all in one group.
    for (int id = 769; id < 794; ++id)
        many.push_back(cf::cond(id, 0, 0, id == 793 ? 3 : 1, 1));
    int c = cf::addDeviceConstraint(m, cf::constraint(16, CNST_ACT_MARGIN, many));
    // Ten references to the same constraint on "Long" collapse to one listed id.
    for (int i = 0; i < 10; ++i)
        cf::item(m, 16, 1)["deviceConstraints"].push_back(c);
    load(m);
    set(7, 1);
    set(8, 9);
    set(16, 1);
    long n = 0;
    // Each round lets n allocations succeed and fails the next, moving the failure one allocation
    // later until the call gets through.
    for (;; ++n) {
        Info s;
        WORD* out = nullptr;
        // Live blocks counted before the call, to show that a failure frees everything it
        // allocated.
        long before = Standin_GlobalLiveBlocks();
        Standin_FailGlobalAllocAfter(n);
        WORD r = state(CNST_MODE_CURRENT, 16, &kLong, &s.ci, nullptr, &out);
        Standin_FailGlobalAllocAfter(-1);
        if (r == CNST_DONE) {
            EXPECT_EQ(s.ci.action, CNST_ACT_FORBIDDEN);
            // Three ids: 1, 2 and the new constraint, each once.
            EXPECT_EQ(s.ci.devIds.count, 3);
            // 30 related settings are 7, 275, 8, 264 and 18 plus the 25 new ids; the 29 handed out
            // are 7, 8 and 264, the 25 new ids, and 16.
            EXPECT_EQ(s.ci.related.count, 30);
            EXPECT_EQ(takeList(out).size(), 29u);
            break;
        }
        ASSERT_EQ(r, CNST_NOMEMORY) << "allocation " << n;
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(s.ci.action, 0);
        EXPECT_EQ(s.ci.related.count, 0);
        EXPECT_EQ(Standin_GlobalLiveBlocks(), before) << "allocation " << n;
    }
    // At least eleven allocations were each made to fail in turn before the call succeeded.
    EXPECT_GT(n, 10);
}

} // namespace
