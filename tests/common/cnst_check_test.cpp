// Choosing a value: each action's path through const_CheckConstraints (the
// message, the answer, the DEVMODE afterwards, the changed list), the same
// value, the range test, the poster test, calls without a value, failing
// solutions and exhausted memory.
#include "cnst_msg_fixture.h"

#include "common/cnst_check.h"

#include <functional>

namespace {

using cf::Info;
using cf::takeList;
using cm::MsgTest;
using cm::sol;
using cm::str;
using nlohmann::json;
using List = std::vector<WORD>;

// The messages' model with: landscape dimmed while duplex is off; grey
// colour mode (1) changing an adjustment, colour (2) with a solution that
// cannot be written after one that can; copies dimmed on short duplex; a
// watermark size and an option of one item; papers with imageable areas.
json checkModel() {
    json m = cm::msgModel();
    // Size record 5 fixes 2000 x 2870 and record 6 fixes 50 x 50; papers 9 and 1 use size 1 with
    // imageable area 5, and user paper 262 uses size 4 with imageable area 4.
    m["sizes"].push_back(json::parse(R"({"id": 5, "lower": [2000, 2870], "upper": [2000, 2870]})"));
    m["sizes"].push_back(json::parse(R"({"id": 6, "lower": [50, 50], "upper": [50, 50]})"));
    m["papers"] = json::parse(R"([
        {"id": 9, "name": "A4", "size": 1, "imageable": 5, "margins": 6},
        {"id": 1, "name": "Letter", "size": 1, "imageable": 5, "margins": 6},
        {"id": 262, "name": "User 1", "size": 4, "imageable": 4, "margins": 6}])");
    auto& opts = m["documentOptions"];
    opts.push_back(json::parse(R"({"id": 361, "name": "Mark size", "method": 3, "items": [
        {"name": "Min", "type": 6, "value": 6}, {"name": "Max", "type": 6, "value": 300}]})"));
    opts.push_back(json::parse(R"({"id": 342, "name": "Columns", "method": 3, "items": [
        {"name": "Only", "type": 6, "value": 1}]})"));
    opts.push_back(json::parse(R"({"id": 341, "name": "Layout", "items": [
        {"name": "Normal", "type": 6, "value": 0}, {"name": "Poster", "type": 6, "value": 3}]})"));
    // Each constraint is added to the model, and the id it returns is then attached to the item or
    // option that it governs.
    int dim = cf::addDeviceConstraint(
        m, cf::constraint(7, CNST_ACT_DIMOUT, json::array({cf::cond(16, 0, 1, 3)})));
    int grey = cf::addDeviceConstraint(m, cf::constraint(275, CNST_ACT_CHANGE,
                                                         json::array({cf::cond(16, 0, 1, 3)}),
                                                         json::array({sol(288, 1)})));
    // The first solution writes -1 to 288 and the second names setting 999;
    // SolutionsFailingPartWay expects the first write to stay and the call to give CNST_ERROR.
    int broken = cf::addDeviceConstraint(
        m, cf::constraint(275, CNST_ACT_CHANGE, json::array({cf::cond(16, 0, 1, 3)}),
                          json::array({sol(288, -1), sol(999, 1)})));
    int copies = cf::addDeviceConstraint(
        m, cf::constraint(12, CNST_ACT_DIMOUT, json::array({cf::cond(16, 0, 3, 3)})));
    cf::item(m, 7, 1)["deviceConstraints"] = {dim};
    cf::item(m, 275, 1)["deviceConstraints"] = {grey};
    cf::item(m, 275, 2)["deviceConstraints"] = {broken};
    // Attached to the copies option as a whole, not to one item, so any copies value is dimmed
    // while duplex is 3.
    cf::option(m, 12)["deviceConstraints"] = {copies};
    return m;
}

class Choose : public MsgTest {
  protected:
    void SetUp() override {
        MsgTest::SetUp();
        load(checkModel());
        set(DDMID_ORIENTATION, 1);
        set(DDMID_PAPER_SIZE, 9);
        set(DDMID_DUPLEX, 1);
        set(DDMID_INPUT_TRAY, 258);
        set(DDMID_OUTPUT_PAPER, 267);
        set(DDMID_COPIES, 1);
        set(DDMID_POSTER_SIZE, 2);
        set(DDMID_FIXED_ZOOM, 1);
        set(DDMID_SCALE_PERCENT, 100);
        setUserPaper(1, 2500, 2800);
        // Any dialog 532 that a check opens is answered by run, which clicks the button held in
        // dialogAnswer.
        Standin_SetModalScriptFor(532, &Choose::run, this);
    }
    void TearDown() override {
        // Clears the script so that no later dialog calls back into a destroyed fixture.
        Standin_SetModalScript(nullptr, nullptr);
        MsgTest::TearDown();
    }
    static void run(HWND dialog, const STANDIN_MODAL_INFO*, void* self) {
        auto* t = static_cast<Choose*>(self);
        Standin_Click(GetDlgItem(dialog, t->dialogAnswer));
    }
    // Picks a value (or, with `hasValue` false, reports the one stored) with
    // the item's state computed as the pages compute it.
    WORD choose(DDMID id, long v, List* changed = nullptr, bool hasValue = true,
                HWND who = nullptr) {
        Info info;
        if (hasValue)
            itemState(id, v, &info.ci);
        else
            EXPECT_EQ(state(CNST_MODE_CANDIDATE, id, &v, &info.ci), CNST_DONE);
        // With hasValue false, the state is computed from the stored value in mode
        // CNST_MODE_CANDIDATE, and a null value pointer is handed to const_CheckConstraints.
        auto val = value(id, v);
        WORD* out = nullptr;
        // who lets a test pass another owner window, such as sparseOwner in PosterTest.
        WORD r = const_CheckConstraints(who ? who : owner, &handle, &dm, &pd, id, val.type,
                                        hasValue ? val.p() : nullptr, &out, &info.ci);
        List list = takeList(out);
        // Only CNST_CHANGED may hand back a changed list; every other result must leave it empty.
        if (r != CNST_CHANGED) {
            EXPECT_TRUE(list.empty());
        }
        if (changed) *changed = list;
        return r;
    }
    int dialogAnswer = IDOK;
};

TEST_F(Choose, EachActionsPath) {
    List changed;
    // 0: stored.
    EXPECT_EQ(choose(DDMID_PAPER_SIZE, 1, &changed), CNST_CHANGED);
    EXPECT_EQ(get(DDMID_PAPER_SIZE), 1);
    // When no constraint applies, the list names only the setting chosen, 8.
    EXPECT_EQ(changed, List{8});
    set(DDMID_PAPER_SIZE, 9);
    // 1: dimmed, the message shown, nothing stored.
    EXPECT_EQ(choose(DDMID_ORIENTATION, 2), CNST_DIMMED);
    EXPECT_EQ(get(DDMID_ORIENTATION), 1);
    // 2: forbidden.
    set(DDMID_INPUT_TRAY, 4);
    // Tray 4 is set only for this call and 258 is put back after it; the paper stays 9.
    EXPECT_EQ(choose(DDMID_PAPER_SIZE, 262), CNST_NOCHANGE);
    EXPECT_EQ(get(DDMID_PAPER_SIZE), 9);
    set(DDMID_INPUT_TRAY, 258);
    // 4: stored with the solutions.
    EXPECT_EQ(choose(DDMID_RENDER_MODE, 1, &changed), CNST_CHANGED);
    EXPECT_EQ(get(DDMID_RENDER_MODE), 1);
    EXPECT_EQ(get(288), 1);
    // The list gives the setting chosen, 275, and then the setting its solution wrote, 288.
    EXPECT_EQ(changed, (List{275, 288}));
    // The boxes counted are the dimmed orientation and the forbidden paper; the plain store and
    // the change with solutions showed none.
    ASSERT_EQ(Standin_MessageBoxCount(), 2u) << "dim-out and forbidden only";
    EXPECT_EQ(str(box(0).text).substr(0, 19), u"[dimout Orientation");
    EXPECT_EQ(str(box(1).text).substr(0, 15), u"[conflict Paper");
    // The value the setting has already: nothing, and no message.
    EXPECT_EQ(choose(DDMID_RENDER_MODE, 1), CNST_NOCHANGE);
    EXPECT_EQ(Standin_MessageBoxCount(), 2u);
}

TEST_F(Choose, WarningAndMarginAskFirst) {
    List changed;
    // The duplex 2 warning is asked through dialog 532; cancel leaves duplex and orientation as
    // they were.
    dialogAnswer = IDCANCEL;
    EXPECT_EQ(choose(DDMID_DUPLEX, 2), CNST_NOCHANGE);
    EXPECT_EQ(get(DDMID_DUPLEX), 1);
    EXPECT_EQ(get(DDMID_ORIENTATION), 1);
    dialogAnswer = IDOK;
    EXPECT_EQ(choose(DDMID_DUPLEX, 2, &changed), CNST_CHANGED);
    // After OK, the list gives duplex and then orientation, paper size and input tray, the
    // settings that the warning's solutions wrote.
    EXPECT_EQ(changed, (List{16, 7, 8, 264}));
    EXPECT_EQ(get(DDMID_DUPLEX), 2);
    EXPECT_EQ(get(DDMID_ORIENTATION), 2);
    EXPECT_EQ(get(DDMID_PAPER_SIZE), 1);
    EXPECT_EQ(get(DDMID_INPUT_TRAY), 4);

    set(DDMID_DUPLEX, 1);
    // The margin question is answered through answer(), not through dialog 532: the two boxes
    // counted at the end are this question, asked once with cancel and once with OK.
    answer(IDCANCEL);
    EXPECT_EQ(choose(DDMID_DUPLEX, 3), CNST_NOCHANGE);
    EXPECT_EQ(get(DDMID_MARGIN_SHIFT), 0);
    answer(IDOK);
    EXPECT_EQ(choose(DDMID_DUPLEX, 3, &changed), CNST_CHANGED);
    // Only duplex and the margin shift setting, 268, are listed.
    EXPECT_EQ(changed, (List{16, 268}));
    EXPECT_EQ(get(DDMID_MARGIN_SHIFT), 1);
    EXPECT_EQ(Standin_MessageBoxCount(), 2u);
}

TEST_F(Choose, WithoutAValue) {
    List changed;
    set(DDMID_PAPER_SIZE, 1); // stored by the caller
    // With no value passed, the paper already stored is checked and reported as changed, with the
    // same list that a store gives.
    EXPECT_EQ(choose(DDMID_PAPER_SIZE, 1, &changed, false), CNST_CHANGED);
    EXPECT_EQ(changed, List{8});
    set(DDMID_RENDER_MODE, 1);
    // Render mode 1 carries the grey constraint, whose solution cannot be applied without a value.
    EXPECT_EQ(choose(DDMID_RENDER_MODE, 1, nullptr, false), CNST_ERROR) << "action 4";
    EXPECT_EQ(choose(DDMID_ADJUST_OBJECT_CHOICE, 1, nullptr, false), CNST_ERROR);
    EXPECT_EQ(choose(DDMID_BACK_BINDING_SHIFT, 10, nullptr, false), CNST_NOCHANGE);
    // Given a value, the same choice is stored and lists only its own id, 278.
    EXPECT_EQ(choose(DDMID_ADJUST_OBJECT_CHOICE, 1, &changed), CNST_CHANGED);
    EXPECT_EQ(changed, List{278});
}

TEST_F(Choose, SolutionsFailingPartWay) {
    // Colour mode 2 carries the broken constraint: 288 gets -1 from its first solution, then the
    // second solution names 999 and the call fails part way.
    EXPECT_EQ(choose(DDMID_RENDER_MODE, 2), CNST_ERROR);
    EXPECT_EQ(get(DDMID_RENDER_MODE), 2) << "the value and the first solution stay";
    EXPECT_EQ(get(288), -1);
}

TEST_F(Choose, RangeTest) {
    struct Case {
        DDMID id;
        long value;
        long unit; // 382: 1 inch
        long zoom; // 262
        WORD result;
        const char16_t* message; // null: none
    } cases[] = {
        {DDMID_BACK_BINDING_SHIFT, 300, 0, 1, CNST_CHANGED, nullptr},
        {DDMID_BACK_BINDING_SHIFT, 301, 0, 1, CNST_NOCHANGE, u"[range Back shift: 0.0..30.0]"},
        {DDMID_BACK_BINDING_SHIFT, 118, 1, 1, CNST_CHANGED, nullptr},
        {DDMID_BACK_BINDING_SHIFT, 119, 1, 1, CNST_NOCHANGE, u"[range Back shift: 0.00..1.18]"},
        {DDMID_SCALE_PERCENT, 24, 0, 1, CNST_NOCHANGE, u"[range Scale: 25..400]"},
        {DDMID_SCALE_PERCENT, 24, 0, 0, CNST_CHANGED, nullptr},
        {DDMID_SCALE_PERCENT, 401, 0, 0, CNST_NOCHANGE, u"[range Scale: 0..400]"},
        {DDMID_WM_SIZE, 301, 0, 1, CNST_NOCHANGE, nullptr},
        {DDMID_WM_SIZE, 6, 0, 1, CNST_CHANGED, nullptr},
        {DDMID_LAYOUT_COLUMNS, 1, 0, 1, CNST_ERROR, nullptr}, // one item only
        {DDMID_COPIES, 1000, 0, 1, CNST_NOCHANGE, u"[range Copies: 1..999]"},
        {DDMID_COPIES, 0, 0, 1, CNST_NOCHANGE, u"[range Copies: 1..999]"},
        {DDMID_COPIES, 999, 0, 1, CNST_CHANGED, nullptr},
    };
    // Each case resets the unit, the zoom and the value (1 for copies, 10 otherwise) so that it
    // does not inherit the case before.
    for (const Case& c : cases) {
        set(DDMID_BINDING_SHIFT_UNIT, c.unit);
        set(DDMID_FIXED_ZOOM, c.zoom);
        set(c.id, c.id == DDMID_COPIES ? 1 : 10);
        long before = get(c.id);
        Standin_ResetMessageBoxes();
        List changed;
        // Back shift with unit 0 shows its limit in tenths (30.0), so 300 passes and 301 fails;
        // with unit 1 it shows hundredths (1.18), so 118 passes and 119 fails. Scale's lower limit
        // is 25 with fixed zoom 1 and 0 without it.
        EXPECT_EQ(choose(c.id, c.value, &changed), c.result) << c.id << " " << c.value;
        // A refused value leaves the setting as it was before the call.
        EXPECT_EQ(get(c.id), c.result == CNST_CHANGED ? c.value : before) << c.id;
        if (c.result == CNST_CHANGED) {
            EXPECT_EQ(changed, List{c.id});
        }
        if (c.message) {
            ASSERT_EQ(Standin_MessageBoxCount(), 1u) << c.id << " " << c.value;
            EXPECT_EQ(str(box(0).text), std::u16string(c.message));
            // Range messages are warning boxes with an OK button only.
            EXPECT_EQ(box(0).type, MB_OK | MB_ICONWARNING);
        } else {
            EXPECT_EQ(Standin_MessageBoxCount(), 0u) << c.id << " " << c.value;
        }
    }
    // Mode 1 answers that the value is within its limits, and stores nothing.
    set(DDMID_COPIES, 1);
    CnstChangedList list{};
    SHORT five = 5;
    // Mode CNST_MODE_CURRENT only tests the limits: the list stays empty and copies keeps 1.
    EXPECT_EQ(const_RangeCheckConstraints(CNST_MODE_CURRENT, owner, &handle, &dm, &pd, DDMID_COPIES,
                                          CDM_TYPE_SHORT, &five, &list),
              CNST_IN_RANGE);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(get(DDMID_COPIES), 1);
}

TEST_F(Choose, CopiesDimmedKeepTheOldNumber) {
    set(DDMID_DUPLEX, 3);
    set(DDMID_COPIES, 2);
    // Duplex 3 makes the copies dimming constraint apply, so 5 is not stored and 2 stays.
    EXPECT_EQ(choose(DDMID_COPIES, 5), CNST_DIMMED);
    EXPECT_EQ(get(DDMID_COPIES), 2);
    ASSERT_EQ(Standin_MessageBoxCount(), 1u);
    EXPECT_EQ(str(box(0).text).substr(0, 14), u"[dimout Copies");
}

TEST_F(Choose, PosterTest) {
    set(DDMID_LAYOUT, 3);
    struct Case {
        long paper, output, scale;
        const char16_t* reason; // null: fits
    } cases[] = {
        {9, 267, 100, u"[too small]"}, // 2 x 2 tiles, A4 to A4: one tile would do
        {9, 267, 300, u"[too big]"},   {9, 267, 150, nullptr},
        {262, 9, 100, u"[too small]"}, // the user paper less its margins
        {262, 9, 150, nullptr},        {262, 9, 200, u"[too big]"},
    };
    for (const Case& c : cases) {
        set(DDMID_PAPER_SIZE, c.paper);
        set(DDMID_OUTPUT_PAPER, c.output);
        set(DDMID_SCALE_PERCENT, 50);
        Standin_ResetMessageBoxes();
        List changed;
        // A poster result is only reported: every case stores the scale and lists 332.
        EXPECT_EQ(choose(DDMID_SCALE_PERCENT, c.scale, &changed), CNST_CHANGED) << c.scale;
        EXPECT_EQ(changed, List{332});
        EXPECT_EQ(get(DDMID_SCALE_PERCENT), c.scale) << "the change stands";
        if (!c.reason) {
            EXPECT_EQ(Standin_MessageBoxCount(), 0u) << c.paper << " " << c.scale;
            continue;
        }
        ASSERT_EQ(Standin_MessageBoxCount(), 1u) << c.paper << " " << c.scale;
        STANDIN_MESSAGEBOX b = box(0);
        // Poster reports are information boxes, not warnings.
        EXPECT_EQ(b.type, MB_OK | MB_ICONINFORMATION);
        std::u16string text = str(b.text);
        EXPECT_NE(text.find(c.reason), std::u16string::npos) << qt::U8(text);
        // The report does not carry the "Scale : " line that the default confirmation gives for
        // each changed setting.
        EXPECT_EQ(text.find(u"Scale : "), std::u16string::npos) << "not the setting changed";
    }
    // Without its format nothing is shown, and the value stays stored.
    set(DDMID_PAPER_SIZE, 9);
    set(DDMID_OUTPUT_PAPER, 267);
    set(DDMID_SCALE_PERCENT, 50);
    Standin_ResetMessageBoxes();
    List changed;
    // sparseOwner lacks the report's format, so 300 is stored and no box is shown.
    EXPECT_EQ(choose(DDMID_SCALE_PERCENT, 300, &changed, true, sparseOwner), CNST_CHANGED);
    EXPECT_EQ(changed, List{332});
    EXPECT_EQ(get(DDMID_SCALE_PERCENT), 300);
    EXPECT_EQ(Standin_MessageBoxCount(), 0u);
    // Without the poster layout, or the fixed zoom, there is no test.
    set(DDMID_FIXED_ZOOM, 0);
    EXPECT_EQ(choose(DDMID_SCALE_PERCENT, 100), CNST_CHANGED);
    EXPECT_EQ(Standin_MessageBoxCount(), 0u);
    // Two tiles at 100 % with equal picture and output sizes are too small, as in the first A4
    // case.
    EXPECT_EQ(cnst_HardCheckPosterSize(2, 100, 2000, 2870, 2000, 2870), CNST_POSTER_SMALL);
    // 1000 tiles of 50000 at 100 % is 5e9, past 32 bits: cut to 32 bits it
    // would be less than the picture and read as too big.
    EXPECT_EQ(cnst_HardCheckPosterSize(1000, 10000, 80000, 80000, 50000, 50000), CNST_POSTER_SMALL);
}

TEST_F(Choose, IsDevmodeUpdatedByFieldType) {
    set(DDMID_ORIENTATION, -3);
    set(DDMID_OUTPUT_PAPER, 65535);
    set(DDMID_FIXED_ZOOM, 1);
    set(DDMID_FIELDS, 0x80000001);
    // Fills dmFormName with 32 u'F' characters, all 64 bytes, so no terminator is left in the
    // field.
    BYTE* form = reinterpret_cast<BYTE*>(&dm) + offsetof(VrmPublicDevmode, dmFormName);
    std::u16string full(32, u'F'); // fills the field, no terminator
    std::memcpy(form, full.data(), 64);
    struct Case {
        DDMID id;
        WORD type;
        long number;
        std::u16string text;
        BOOL updated;
    } cases[] = {
        {DDMID_ORIENTATION, CDM_TYPE_SHORT, -3, {}, FALSE},
        {DDMID_ORIENTATION, CDM_TYPE_SHORT, 3, {}, TRUE},
        {DDMID_OUTPUT_PAPER, CDM_TYPE_WORD, 65535, {}, FALSE},
        {DDMID_OUTPUT_PAPER, CDM_TYPE_WORD, 65534, {}, TRUE},
        {DDMID_FIXED_ZOOM, CDM_TYPE_LONG, 1, {}, FALSE},
        {DDMID_FIXED_ZOOM, CDM_TYPE_LONG, 0, {}, TRUE},
        {DDMID_FIELDS, CDM_TYPE_DWORD, 0x80000001, {}, FALSE},
        {DDMID_FIELDS, CDM_TYPE_DWORD, 1, {}, TRUE},
        {DDMID_ORIENTATION, CDM_TYPE_WORD, 65533, {}, TRUE}, // another type
        {DDMID_FORM_NAME, CDM_TYPE_STRING, 0, full, FALSE},
        {DDMID_FORM_NAME, CDM_TYPE_STRING, 0, full + u"F", TRUE},
        {DDMID_FORM_NAME, CDM_TYPE_STRING, 0, u"F", TRUE},
    };
    for (const Case& c : cases) {
        // Each number passes through a DWORD and each type reads its own width from the low bytes:
        // -3 becomes 0xFFFFFFFD, read as SHORT -3. WORD 65533 has the same bits as the stored
        // orientation, but under another type it still counts as updated.
        DWORD n = DWORD(c.number);
        const void* v = c.type == CDM_TYPE_STRING ? static_cast<const void*>(c.text.c_str())
                                                  : static_cast<const void*>(&n);
        // A string that equals the full unterminated field is not an update; one character longer,
        // or "F" alone, is.
        EXPECT_EQ(cnstUtil_IsDevmodeUpdated(&dm, &pd, c.id, c.type, v), c.updated)
            << c.id << " " << c.number;
    }
}

TEST_F(Choose, ExhaustedMemory) {
    // Fails the nth global allocation, from 0 upward, until the call succeeds; every earlier try
    // must give CNST_NOMEMORY and hand back no list. The bound of 500 stops a loop that never
    // succeeds.
    for (long n = 0;; ++n) {
        ASSERT_LT(n, 500);
        set(DDMID_RENDER_MODE, 0);
        set(288, 0);
        Info info;
        itemState(DDMID_RENDER_MODE, 1, &info.ci);
        auto val = value(DDMID_RENDER_MODE, 1);
        WORD* out = nullptr;
        Standin_FailGlobalAllocAfter(n);
        WORD r = const_CheckConstraints(owner, &handle, &dm, &pd, DDMID_RENDER_MODE, val.type,
                                        val.p(), &out, &info.ci);
        // Allocation failures are turned off before the list is read or freed.
        Standin_FailGlobalAllocAfter(-1);
        if (r == CNST_CHANGED) {
            EXPECT_EQ(takeList(out), (List{275, 288}));
            break;
        }
        EXPECT_EQ(r, CNST_NOMEMORY) << n;
        EXPECT_EQ(out, nullptr);
    }
}

TEST_F(Choose, ConfirmationAfterTheDefaultButton) {
    WORD changed[] = {DDMID_PAPER_SIZE};
    // A count of 0 or a null list returns 1 and shows no box.
    EXPECT_EQ(const_ShowChengeDevmodeConfirm(owner, &handle, &dm, &pd, changed, 0), 1);
    EXPECT_EQ(const_ShowChengeDevmodeConfirm(owner, &handle, &dm, &pd, nullptr, 1), 1);
    EXPECT_EQ(Standin_MessageBoxCount(), 0u);
    answer(IDCANCEL);
    // With one setting listed, the default confirmation shows it as "Paper : A4", and cancel gives
    // CNST_MSG_DEFAULT_CANCEL.
    EXPECT_EQ(const_ShowChengeDevmodeConfirm(owner, &handle, &dm, &pd, changed, 1),
              CNST_MSG_DEFAULT_CANCEL);
    EXPECT_EQ(str(box(0).text), u"[default]\n\tPaper : A4");
}

} // namespace
