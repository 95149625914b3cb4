// Conditions, their groups and the constraints they make apply: connector
// sequences, the size and tray-size tests, the mode flags and the merging of
// actions, on small compiled models.
#include "cnst_fixture.h"

#include "common/ddd_query.h"

#include <sstream>

namespace {

using cf::EngineTest;
using cf::Info;
using nlohmann::json;

constexpr long kLong = 2; // duplex item that carries the constraints

// Conditions written as tokens: T (holds), F (does not hold) or E (cannot be
// compared), each followed by its connector.
json conditions(const std::string& tokens) {
    // Each token's letter picks the condition and its number is the connector: "T1 F3" is a
    // holding condition with connector 1, then a failing one with 3. Setting 7 is 1, so value 1
    // holds and 2 fails; E compares under type 6.
    json list = json::array();
    std::istringstream in(tokens);
    std::string t;
    while (in >> t) {
        int connector = std::stoi(t.substr(1));
        if (t[0] == 'T') list.push_back(cf::cond(7, 0, 1, connector));
        if (t[0] == 'F') list.push_back(cf::cond(7, 0, 2, connector));
        if (t[0] == 'E') list.push_back(cf::cond(7, 0, 1, connector, 6)); // types differ
    }
    return list;
}

class Conditions : public EngineTest {
  protected:
    // A model whose duplex item "Long" carries the device constraints given.
    void withConstraints(const std::vector<json>& constraints) {
        // Each constraint gets its own id and is attached, in order, to item 1 of option 16; that
        // order gives the devIds numbering.
        json m = cf::baseModel();
        for (const json& c : constraints) {
            int id = cf::addDeviceConstraint(m, c);
            cf::item(m, 16, 1)["deviceConstraints"].push_back(id);
        }
        load(m);
        set(7, 1);
        set(16, 1);
    }
};

TEST_F(Conditions, ConnectorSequencesFormGroupsOfOrChains) {
    struct Case {
        const char* tokens;
        char expect; // Y applies, N does not, E error
    } cases[] = {
        {"T3", 'Y'},
        {"F3", 'N'},
        {"T4", 'Y'},
        {"T1 T3", 'Y'},
        {"T1 F3", 'N'},
        {"F1 T3", 'N'},
        {"T0 T3", 'Y'}, // any connector other than 2, 3, 4 is AND
        {"T5 F3", 'N'},
        // OR chain at the start of a group.
        {"F2 T1 T3", 'Y'},
        {"F2 F1 T3", 'N'},
        {"T2 F1 T3", 'Y'},
        {"T2 T1 F3", 'N'},
        // In the middle.
        {"T1 F2 T1 T3", 'Y'},
        {"T1 F2 F1 T3", 'N'},
        // At the end: the chain's last member closes the group.
        {"T1 F2 F2 T3", 'Y'},
        {"T1 F2 F2 F3", 'N'},
        {"T1 T2 F2 F3", 'Y'},
        {"F1 T2 T2 T3", 'N'},
        {"T2 F3", 'Y'},
        {"F2 F2 F3", 'N'},
        // Several groups: any one that holds.
        {"F1 T3 T3", 'Y'},
        {"F1 T3 F3", 'N'},
        {"T1 T3 F1 T3", 'Y'},
        {"F3 T2 F3", 'Y'},
        // A group never closed counts for nothing.
        {"T1 T1", 'N'},
        {"T2 T2", 'N'},
        {"F3 T1", 'N'},
        {"T3 T1", 'Y'},
        // Conditions skipped are not evaluated, so cannot fail.
        {"F1 E3", 'N'},
        {"T2 E3", 'Y'},
        {"E3", 'E'},
        {"T1 E3", 'E'},
    };
    // Connector 3 closes a group, 2 joins to the next by OR, and anything else by AND: "T1 F2 F2
    // T3" is T and (F or F or T), which holds.
    for (const Case& k : cases) {
        withConstraints({cf::constraint(16, CNST_ACT_FORBIDDEN, conditions(k.tokens))});
        Info s;
        WORD r = state(CNST_MODE_CANDIDATE, 16, &kLong, &s.ci);
        if (k.expect == 'E') {
            EXPECT_EQ(r, CNST_ERROR) << k.tokens;
            EXPECT_EQ(s.ci.action, 0) << k.tokens;
            // An error clears the action and the related list.
            EXPECT_EQ(s.ci.related.count, 0) << "cleared after an error: " << k.tokens;
            continue;
        }
        ASSERT_EQ(r, CNST_DONE) << k.tokens;
        EXPECT_EQ(s.ci.action, k.expect == 'Y' ? CNST_ACT_FORBIDDEN : 0) << k.tokens;
        EXPECT_EQ(cf::words(s.ci.devIds),
                  k.expect == 'Y' ? std::vector<WORD>{1} : std::vector<WORD>{})
            << k.tokens;
    }
}

TEST_F(Conditions, SettingsTheFieldModelDoesNotKnowMakeAConditionFail) {
    withConstraints({cf::constraint(16, CNST_ACT_FORBIDDEN, json::array({cf::cond(2000, 0, 1, 3)})),
                     cf::constraint(16, CNST_ACT_WARNING,
                                    json::array({cf::cond(2000, 2, 1, 2), cf::cond(7, 0, 1, 3)}))});
    Info s;
    ASSERT_EQ(state(CNST_MODE_CANDIDATE, 16, &kLong, &s.ci), CNST_DONE);
    EXPECT_EQ(s.ci.action, CNST_ACT_WARNING);
    EXPECT_EQ(cf::words(s.ci.devIds), (std::vector<WORD>{2}));
    EXPECT_EQ(cf::words(s.ci.related), (std::vector<WORD>{2000, 7}));
}

TEST_F(Conditions, TheStrongestActionOfTheApplyingConstraintsWins) {
    struct Case {
        std::vector<int> applying;
        std::vector<int> notApplying;
        WORD expect;
    } cases[] = {
        {{4, 3, 5}, {}, CNST_ACT_MARGIN},
        {{4}, {1, 2}, CNST_ACT_CHANGE},
        {{0, 4}, {}, CNST_ACT_CHANGE},
        {{4, 3}, {}, CNST_ACT_WARNING},
        {{3, 5, 2}, {}, CNST_ACT_FORBIDDEN},
        {{5, 2, 1, 4}, {}, CNST_ACT_DIMOUT},
        {{9, 4}, {}, CNST_ACT_CHANGE}, // an unknown action replaces nothing
        {{9}, {}, CNST_ACT_NONE},
        {{}, {1}, CNST_ACT_NONE},
    };
    // From the cases, the ranking is 1 (dimout) over 2 (forbidden) over 5 (margin) over 3
    // (warning) over 4 (change); 0 and 9 replace nothing.
    for (const Case& k : cases) {
        std::vector<json> cs;
        for (int a : k.applying)
            cs.push_back(cf::constraint(16, a, conditions("T3")));
        for (int a : k.notApplying)
            cs.push_back(cf::constraint(16, a, conditions("F3")));
        withConstraints(cs);
        Info s;
        ASSERT_EQ(state(CNST_MODE_CANDIDATE, 16, &kLong, &s.ci), CNST_DONE);
        EXPECT_EQ(s.ci.action, k.expect)
            << "first applying action " << (k.applying.empty() ? -1 : k.applying[0]);
        // devIds counts every applying constraint, including those with action 0 or 9.
        EXPECT_EQ(s.ci.devIds.count, k.applying.size());
    }
    // The second argument replaces the first only when it ranks higher or the first is unknown.
    EXPECT_EQ(cnstUtil_UpdateAction(CNST_ACT_DIMOUT, CNST_ACT_FORBIDDEN), CNST_ACT_DIMOUT);
    EXPECT_EQ(cnstUtil_UpdateAction(CNST_ACT_WARNING, CNST_ACT_MARGIN), CNST_ACT_MARGIN);
    EXPECT_EQ(cnstUtil_UpdateAction(7, CNST_ACT_CHANGE), CNST_ACT_CHANGE);
}

TEST_F(Conditions, ModeFlagsHideConstraintsFromTheirMode) {
    // Each constraint's solution writes its own setting, which shows whether
    // the whole-DEVMODE mode applied it.
    auto sol = [](int ddmid, long v) {
        return json::array({{{"ddmid", ddmid}, {"type", 6}, {"value", v}}});
    };
    // The low byte is the action and the high byte hides the constraint from a mode: 0x01 from
    // mode 2, 0x02 from mode 1. Candidate mode sees all four; the current mode sees 1 and 4.
    withConstraints({
        cf::constraint(16, 0x0104, conditions("T3"), sol(275, 1)), // not in mode 2
        cf::constraint(16, 0x0202, conditions("T3"), sol(366, 1)), // not in mode 1
        cf::constraint(16, 0x0303, conditions("T3"), sol(276, 1)), // in neither
        cf::constraint(16, 0x0305, json::array(), sol(277, 1)),    // no conditions: always
    });
    struct Case {
        WORD mode;
        WORD action;
        std::vector<WORD> ids;
    } cases[] = {
        {CNST_MODE_CANDIDATE, CNST_ACT_FORBIDDEN, {1, 2, 3, 4}},
        {CNST_MODE_CURRENT, CNST_ACT_MARGIN, {1, 4}},
    };
    for (const Case& k : cases) {
        Info s;
        ASSERT_EQ(state(k.mode, 16, &kLong, &s.ci), CNST_DONE);
        EXPECT_EQ(s.ci.action, k.action) << "mode " << k.mode;
        EXPECT_EQ(cf::words(s.ci.devIds), k.ids) << "mode " << k.mode;
    }

    // The whole-DEVMODE check applies solutions instead of collecting.
    WORD category = 0;
    void* record = nullptr;
    CdmValue v{};
    v.w = 2;
    // Reads option 16's record for value 2 to hand to the whole-DEVMODE check, and frees it after.
    ASSERT_EQ(ddma_GetDataX(1, handle.main, handle.linked, 16, &v, &category, &record), DDD_OK);
    CnstChangedList changed{};
    WORD r =
        cnstUtil_CheckConstAcceptX(CNST_MODE_DEVMODE, FALSE, CNST_PASS_DEVICE, &handle, &dm, &pd,
                                   16, CDM_TYPE_SHORT, &v, nullptr, record, &changed, nullptr);
    ddd_Free(&record, DDD_CAT_ANY);
    EXPECT_EQ(r, CNST_DONE);
    // Solutions run in constraint order, and only for constraints not hidden from that mode: 366
    // and then 277.
    EXPECT_EQ(cf::words(changed), (std::vector<WORD>{366, 277}));
    EXPECT_EQ(get(275), 0);
    EXPECT_EQ(get(366), 1);
    EXPECT_EQ(get(276), 0);
    EXPECT_EQ(get(277), 1);
    cnstUtil_FreeWordArray(&changed);
}

TEST_F(Conditions, AGroupOnASettingDimmedAsAWholeDoesNotCountForCurrentValues) {
    json m = cf::baseModel();
    // Orientation is dimmed as a whole while duplex is 3.
    int dim = cf::addDeviceConstraint(
        m, cf::constraint(7, CNST_ACT_DIMOUT, json::array({cf::cond(16, 0, 3, 3)})));
    cf::option(m, 7)["deviceConstraints"].push_back(dim);
    int c = cf::addDeviceConstraint(
        m, cf::constraint(275, CNST_ACT_FORBIDDEN, json::array({cf::cond(7, 0, 1, 3)})));
    cf::item(m, 275, 1)["deviceConstraints"].push_back(c);
    load(m);
    set(7, 1);
    const long grey = 1;
    for (long duplex : {1L, 3L}) {
        set(16, duplex);
        Info candidate, current;
        ASSERT_EQ(state(CNST_MODE_CANDIDATE, 275, &grey, &candidate.ci), CNST_DONE);
        ASSERT_EQ(state(CNST_MODE_CURRENT, 275, &grey, &current.ci), CNST_DONE);
        EXPECT_EQ(candidate.ci.action, CNST_ACT_FORBIDDEN) << "mode 0 never asks";
        // At duplex 3, the current mode ignores the condition on the dimmed orientation, so the
        // forbidding drops out; candidate mode still counts it.
        EXPECT_EQ(current.ci.action, duplex == 3 ? 0 : CNST_ACT_FORBIDDEN) << duplex;
    }
}

// ---- Size tests ----

class Sizes : public EngineTest {
  protected:
    // Output paper 262 (user size 1), paper 9, tray 264 set to 4, bin 265 set to 1 and 274 set to
    // 4.
    void SetUp() override {
        EngineTest::SetUp();
        load(cf::baseModel());
        set(261, 262); // output paper: user size 1
        set(8, 9);
        set(264, 4);
        set(265, 1);
        set(274, 4);
    }
    WORD size(WORD sizeId, BYTE* byte, DDMID changing = 0, long value = 0) {
        CdmValue v{};
        // The value counts only when changing names a setting; it is passed as the new value of
        // that setting.
        v.dw = (DWORD)value;
        return cnstUtil_SizeCheck(&handle, &dm, &pd, changing, CDM_TYPE_WORD, &v, sizeId, byte);
    }
    WORD tray(WORD code, BYTE* byte) {
        CdmValue v{};
        return cnstUtil_TraySizeCheck(&handle, &dm, &pd, code, 0, 0, &v, byte);
    }
};

TEST_F(Sizes, AUserPaperOutsideTheSizeRangeHoldsWithTheOutputPaperBit) {
    // Size record 2: width 1000..2000, length 1000..3000.
    struct Case {
        WORD width, length;
        WORD expect;
    } cases[] = {
        {1500, 2000, CNST_NO},  {1000, 1000, CNST_NO},  {2000, 3000, CNST_NO},
        {999, 2000, CNST_YES},  {2001, 2000, CNST_YES}, {1500, 999, CNST_YES},
        {1500, 3001, CNST_YES},
    };
    // The range's ends are inside it (1000 and 2000 x 3000 give CNST_NO). The byte starts at 0xFF,
    // so even a CNST_NO must write it, as 0.
    for (const Case& k : cases) {
        setUserPaper(1, k.width, k.length);
        BYTE byte = 0xFF;
        EXPECT_EQ(size(2, &byte), k.expect) << k.width << " x " << k.length;
        EXPECT_EQ(byte, k.expect == CNST_YES ? CNST_SIZE_OUTPUT_PAPER : 0);
    }
}

TEST_F(Sizes, ThePaperTestedIsTheOutputPaperOrThePaperSizeOrTheNewValue) {
    setUserPaper(1, 500, 500);   // outside size 2
    setUserPaper(2, 1500, 1500); // inside
    BYTE byte = 0;
    set(261, 9);
    // Output paper 9 is a standard paper; changing it to 262 tests user size 1, 500 x 500, which
    // lies outside.
    EXPECT_EQ(size(2, &byte), CNST_NO) << "a standard paper is never tested";
    EXPECT_EQ(size(2, &byte, 261, 262), CNST_YES) << "the output paper being changed";
    set(261, PAPER_SAME_AS_DOCUMENT);
    set(8, 263);
    EXPECT_EQ(size(2, &byte), CNST_NO) << "user size 2, through the paper size";
    set(8, 262);
    EXPECT_EQ(size(2, &byte), CNST_YES);
    EXPECT_EQ(size(2, &byte, 8, 263), CNST_NO) << "the paper size being changed";
    EXPECT_EQ(size(2, &byte, 8, 267), CNST_NO) << "267 is no user paper";
    EXPECT_EQ(size(99, &byte), CNST_TEST_ERROR) << "a size record that is not there";
}

TEST_F(Sizes, TraysAndBinsTestTheirRangeOrRefuseUserSizes) {
    // Trays 4 and 7 take user sizes (4: 900..2100 x 1400..2970), tray 1 does
    // not; bin 1 takes them (1000..3000 x 1000..4000), bin 2 does not.
    struct Case {
        WORD code;
        long tray;          // the setting the code reads
        long defaultSource; // read when tray 264 is 258
        WORD width, length;
        WORD expect;
        BYTE bits;
    } cases[] = {
        {7, 4, 0, 1500, 2000, CNST_NO, 0},       {7, 4, 0, 2200, 2000, CNST_YES, 0x0A},
        {7, 4, 0, 900, 2970, CNST_NO, 0},        {7, 1, 0, 1500, 2000, CNST_YES, 0x0A},
        {7, 258, 1, 1500, 2000, CNST_YES, 0x0E}, {7, 258, 4, 1500, 2000, CNST_NO, 0},
        {7, 258, 4, 1500, 3000, CNST_YES, 0x0E}, {8, 4, 0, 1500, 1399, CNST_YES, 0x12},
        {8, 7, 0, 1500, 2000, CNST_NO, 0},       {8, 1, 0, 1500, 2000, CNST_YES, 0x12},
        {10, 1, 0, 1500, 2000, CNST_NO, 0},      {10, 1, 0, 3001, 2000, CNST_YES, 0x20},
        {10, 2, 0, 1500, 2000, CNST_YES, 0x20},  {11, 1, 0, 1500, 2000, CNST_YES, 0x40},
        {11, 1, 0, 1000, 4000, CNST_YES, 0x40},  {11, 1, 0, 999, 2000, CNST_NO, 0},
        {11, 2, 0, 999, 2000, CNST_YES, 0x40},
    };
    for (const Case& k : cases) {
        // Code 7 reads tray 264, code 8 reads 274, and codes 10 and 11 read bin 265; tray 258
        // reads default source 13 and adds bit 0x04, as 0x0E against 0x0A shows.
        DDMID id = k.code == 7 ? 264 : k.code == 8 ? 274 : 265;
        set(id, k.tray);
        set(13, k.defaultSource);
        setUserPaper(1, k.width, k.length);
        BYTE byte = 0xFF;
        EXPECT_EQ(tray(k.code, &byte), k.expect)
            << "code " << k.code << " tray " << k.tray << " " << k.width << " x " << k.length;
        EXPECT_EQ(byte, k.bits) << "code " << k.code << " tray " << k.tray;
    }
    set(261, 9);
    set(264, 1);
    BYTE byte = 0xFF;
    // Tray 1 refuses user sizes, but the standard output paper 9 passes, and the byte is cleared
    // to 0.
    EXPECT_EQ(tray(7, &byte), CNST_NO) << "a standard paper fits every tray";
    EXPECT_EQ(byte, 0);
    set(261, 262);
    set(264, 9);
    // Tray 9 has no record, and code 9 has no tray test.
    EXPECT_EQ(tray(7, &byte), CNST_TEST_ERROR) << "a tray without a record";
    EXPECT_EQ(tray(9, &byte), CNST_TEST_ERROR) << "no tray test of that code";

    BOOL takes = TRUE;
    DddPOINT lower{}, upper{};
    // For tray 7 takes is TRUE and the range runs from width 1000 to length 4200.
    ASSERT_EQ(cnstUtil_getTrayAcceptableSize(&handle, DDMID_TRAY, 7, &takes, &lower, &upper),
              CNST_DONE);
    EXPECT_TRUE(takes) << "262 anywhere in the ID list";
    EXPECT_EQ(lower.x, 1000);
    EXPECT_EQ(upper.y, 4200);
    ASSERT_EQ(cnstUtil_getTrayAcceptableSize(&handle, DDMID_BIN, 2, &takes, &lower, &upper),
              CNST_DONE);
    EXPECT_FALSE(takes);
}

TEST_F(Sizes, SizeAndTrayConditionsInsideConstraints) {
    json m = cf::baseModel();
    // Paper "User 1" (size record 2) is forbidden outside its own range; the
    // bypass tray warns when the user paper does not fit it.
    int outside = cf::addDeviceConstraint(
        m, cf::constraint(8, CNST_ACT_FORBIDDEN, json::array({cf::cond(8, 9, 262, 3)})));
    int trayTest = cf::addDeviceConstraint(
        m, cf::constraint(8, CNST_ACT_WARNING, json::array({cf::cond(264, 7, 4, 3, 6)})));
    cf::item(m, 8, 2)["deviceConstraints"] = {outside, trayTest};
    load(m);
    set(261, PAPER_SAME_AS_DOCUMENT);
    set(264, 4);
    const long user1 = 262;
    struct Case {
        WORD width, length;
        WORD action;
        BYTE bits;
    } cases[] = {
        {1500, 2000, 0, 0},
        {1500, 2980, CNST_ACT_WARNING, 0x0A}, // inside the paper's range, not the tray's
        {2050, 2000, CNST_ACT_FORBIDDEN, 0x02},
        {2200, 2000, CNST_ACT_FORBIDDEN, 0x0A},
    };
    for (const Case& k : cases) {
        setUserPaper(1, k.width, k.length);
        Info s;
        ASSERT_EQ(state(CNST_MODE_CANDIDATE, 8, &user1, &s.ci), CNST_DONE);
        EXPECT_EQ(s.ci.action, k.action) << k.width << " x " << k.length;
        EXPECT_EQ(s.ci.sizeResult, k.bits) << k.width << " x " << k.length;
    }
    set(264, 1);
    setUserPaper(1, 1500, 2000);
    Info s;
    ASSERT_EQ(state(CNST_MODE_CANDIDATE, 8, &user1, &s.ci), CNST_DONE);
    // With tray 1 set, the tray condition, which names tray 4, does not hold, and 1500 x 2000 is
    // inside the paper's range.
    EXPECT_EQ(s.ci.action, 0) << "tray 1 is not the tray the condition names";
}

} // namespace
