// The framework's write path over a compiled model with constraints, through
// test tables on the paper page: the engine's answers, the follow-ups of the
// paper source, output paper, paper size, slip sheets and watermark colour,
// the refresh of the page after a change, and help.
#include "support/ui_frame_support.h"
#include "support/ui_model.h"

#include "common/cdm_select.h"
#include "common/ddm_field.h"

#include "standin/advapi32.h"
#include "standin/sheets.h"
#include "win/commdlg.h"
#include "win/help.h"

#include <cstring>
#include <functional>
#include <memory>

namespace {

// ---- Test tables ----

const DevSel kPaper[] = {{DDMID_PAPER_SIZE, UI_REFRESH_ALL}};
// Each table names one field with UI_REFRESH_ALL, and the rows below point at these tables to say
// which field they write.
const DevSel kSource[] = {{DDMID_INPUT_TRAY, UI_REFRESH_ALL}};
const DevSel kOutput[] = {{DDMID_OUTPUT_PAPER, UI_REFRESH_ALL}};
const DevSel kDuplex[] = {{DDMID_DUPLEX, UI_REFRESH_ALL}};
const DevSel kBins[] = {{DDMID_OUTPUT_BIN, UI_REFRESH_ALL}};
const DevSel kSlip[] = {{DDMID_SLIP_SHEET, UI_REFRESH_ALL}};
const DevSel kFeed[] = {{DDMID_PAPER_DIRECTION, UI_REFRESH_ALL}};
const DevSel kZoom[] = {{DDMID_SCALE_PERCENT, UI_REFRESH_ALL}};
const DevSel kColourChoice[] = {{DDMID_WM_COLOR_CHOICE, UI_REFRESH_ALL}};
// Not on any row: its list is never fetched.
const DevSel kModelName[] = {{DDMID_MODEL_NAME, UI_REFRESH_ALL}};

// The two edit tables differ only in UI_EDIT_LIVE against UI_EDIT_UNSIGNED. The refresh test shows
// that only the live one has its control id passed on as wParam.
constexpr EditTbl kLiveEdit = {UI_EDIT_NUMBER | UI_EDIT_LIVE, 0, 3, 0, 0, 0, nullptr, 0};
constexpr EditTbl kPlainEdit = {UI_EDIT_NUMBER | UI_EDIT_UNSIGNED, 0, 3, 0, 0, 0, nullptr, 0};

// What reached the rows with UIM_REFRESH: the row, wParam and the list.
struct Refresh {
    int control;
    WPARAM wParam;
    std::vector<WORD> changed;
};
// refreshRow fills this vector; SetUp clears it, and so do the cases that read it.
std::vector<Refresh> gRefreshes;

// Reads a list ended by a zero WORD. A null list gives an empty vector, so a missing list and an
// empty one compare the same.
std::vector<WORD> idsOf(const WORD* list) {
    std::vector<WORD> ids;
    for (; list && *list; ++list)
        ids.push_back(*list);
    return ids;
}

// Every row of the paper page uses this handler. It records only UIM_REFRESH, with the row's
// control id, the wParam and the changed fields passed in lParam, and answers 0 to everything.
int refreshRow(UiMsgInfo*, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row) {
    if (message == UIM_REFRESH)
        gRefreshes.push_back({row->controlId, wParam, idsOf((WORD*)lParam)});
    return 0;
}

// The tests reach rows by index: 0 paper size, 1 source, 2 output paper, 3 duplex, 4 bins, 5 slip
// sheets, 6 feed, 7 and 8 the two scale edits sharing kZoom, and 9 watermark colour choice.
const UiIdTbl kPaperRows[] = {
    {1006, 1, kPaper, UI_CTL_COMBO, refreshRow, nullptr, 1174, 425, nullptr},
    {1016, 1, kSource, UI_CTL_COMBO, refreshRow, nullptr, 1182, 432, nullptr},
    {1007, 1, kOutput, UI_CTL_COMBO, refreshRow, nullptr, -1, -1, nullptr},
    {1015, 1, kDuplex, UI_CTL_COMBO, refreshRow, nullptr, -1, -1, nullptr},
    {1013, 1, kBins, UI_CTL_COMBO, refreshRow, nullptr, -1, -1, nullptr},
    {1017, 1, kSlip, UI_CTL_CHECK, refreshRow, nullptr, -1, -1, nullptr},
    {1009, 1, kFeed, UI_CTL_COMBO, refreshRow, nullptr, -1, -1, nullptr},
    {1010, 1, kZoom, UI_CTL_EDIT, refreshRow, &kLiveEdit, -1, -1, nullptr},
    {1029, 1, kZoom, UI_CTL_EDIT, refreshRow, &kPlainEdit, -1, -1, nullptr},
    {1031, 1, kColourChoice, UI_CTL_COMBO, refreshRow, nullptr, -1, -1, nullptr},
};
constexpr int kRowCount = (int)std::size(kPaperRows);
const UiIdTbl& kLiveRow = kPaperRows[7];
const UiIdTbl& kPlainRow = kPaperRows[8];

// The directory is zeroed in each SetUp, and only the paper entry is set there. Single tests add
// the orientation dialog or help contexts on top of it.
UiControlInfo kDirectory[UI_DIALOG_COUNT] = {};

// The bypass-tray orientation dialog, counted; `gOrient` acts in it, and
// what it leaves open is declined as Esc declines it.
int gOrientCalls = 0;
std::function<void(HWND)> gOrient;
void orientScript(HWND w, const STANDIN_MODAL_INFO*, void*) {
    ++gOrientCalls;
    if (gOrient) gOrient(w);
}

// A modal script as a function.
std::function<void(HWND, const STANDIN_MODAL_INFO*)> gModal;
void modalScript(HWND w, const STANDIN_MODAL_INFO* info, void*) {
    if (gModal) gModal(w, info);
}

// SetUp installs the directory and the modal scripts before ui_Init, and TearDown undoes them
// after ui_End, so the framework never starts without a directory. The function objects are
// cleared on both sides because they capture the locals of a test.
class Write : public ::testing::Test {
  protected:
    void SetUp() override {
        ft::loadResources();
        Standin_User32Reset();
        gRefreshes.clear();
        gOrientCalls = 0;
        gOrient = nullptr;
        gModal = nullptr;
        for (UiControlInfo& d : kDirectory)
            d = UiControlInfo{};
        kDirectory[UI_DLG_PAPER] = {kPaperRows, (WORD)kRowCount, 0, 1100};
        uiFrameInstallDirectory(kDirectory, nullptr, UI_DIALOG_COUNT);
        Standin_SetModalScript(modalScript, nullptr);
        // This registration for 1802 overrides the general script for that dialog only.
        Standin_SetModalScriptFor(1802, orientScript, nullptr);
        ui_Init();
    }
    void TearDown() override {
        Standin_User32Reset();
        ui_End();
        uiFrameInstallDirectory(nullptr, nullptr, 0);
        Standin_SetModalScript(nullptr, nullptr);
        gModal = nullptr;
        gOrient = nullptr;
    }
};

// A paper page of the session made active, or one a sheet shows.
struct Page {
    // This constructor builds page 101 itself, so it owns it and destroys it. It is then made the
    // active pass with the paper rows, which uiSetRightData and uiUpdateDisplay work through.
    explicit Page(ft::Session& s) : Page(ft::makePage(101, uiDlgPaperOutput, s), true) {
        uiSetActivePass(&info, kPaperRows, kRowCount);
    }
    // Used for a page a sheet already shows: this only fills the message info against its parent,
    // and the destructor leaves the window alone.
    Page(HWND shown, bool owned) : hwnd(shown), owned(owned) {
        uiInitMsgInfo(hwnd, GetParent(hwnd), UI_DLG_PAPER, &info);
    }
    ~Page() {
        if (owned) DestroyWindow(hwnd);
    }
    HWND hwnd;
    bool owned;
    UiMsgInfo info;
};

struct Outcome {
    int answer;
    std::vector<WORD> changed;
};

// A change as a row handler makes it: the refresh follows on 1 and 0.
Outcome change(Page& page, const UiIdTbl& row, WORD type, DWORD value) {
    // WORD and SHORT go in as a 16-bit copy, like in the numeric test. The refresh runs only for
    // UI_SET_ACCEPTED and UI_SET_FOLLOW_UP_FAILED; any other answer must leave the list null.
    WORD w = (WORD)value;
    const void* v = type == CDM_TYPE_SHORT || type == CDM_TYPE_WORD ? (const void*)&w : &value;
    WORD* list = nullptr;
    int answer = uiSetRightData(&page.info, uiGetNowDmData(&row), type, v, &list);
    Outcome out{answer, idsOf(list)};
    if (answer == UI_SET_ACCEPTED || answer == UI_SET_FOLLOW_UP_FAILED)
        EXPECT_TRUE(uiUpdateDisplay(&row, list, &page.info));
    else
        EXPECT_EQ(list, nullptr) << "a list without a change";
    return out;
}

DWORD get(ft::Session& s, DDMID id) {
    return ddm_GetNumber(id, s.dm(), s.pd());
}

// ---- The engine's answers ----

// The default model with an item whose constraint has an action the engine
// does not know: the check of that value fails.
std::string modelWithBrokenBinConstraint() {
    nlohmann::json m = qt::defaultModel();
    m["deviceConstraints"].push_back(
        {{"item", {{"ddmid", 265}, {"cmp", 0}, {"type", 6}, {"value", 2}}},
         {"action", 7},
         {"message", "Broken."},
         {"conditions", {{{"ddmid", 18}, {"cmp", 0}, {"type", 1}, {"value", 0}, {"connector", 3}}}},
         {"solutions", nlohmann::json::array()}});
    for (auto& item : qt::optionOf(m, 265)["items"])
        if (item["value"] == 2)
            item["deviceConstraints"] = {(int)m["deviceConstraints"].size() - 1};
    return m.dump();
}

// Every case starts from a fresh session with duplex unit 1, duplex 1, bin 1, scale 100 and
// collate 0, then applies its own preparation. A changed row must not move the working data or
// refresh anything when it is refused or fails, which the byte comparison of the devmode checks.
TEST_F(Write, TheEnginesAnswersAndWhatTheWorkingDataKeeps) {
    // clang-format off
    struct Case {
        const char* what;
        bool brokenModel;
        std::function<void(ft::Session&)> prepare;
        const UiIdTbl* row;
        WORD type;
        DWORD value;
        int answer;
        DDMID watched;
        DWORD after;
        std::vector<WORD> changed;
        size_t boxes;
    } cases[] = {
        {"the value in force", false, nullptr, &kPaperRows[3], CDM_TYPE_SHORT, 1,
         UI_SET_UNCHANGED, DDMID_DUPLEX, 1, {}, 0},
        {"accepted", false, nullptr, &kPaperRows[3], CDM_TYPE_SHORT, 2,
         UI_SET_ACCEPTED, DDMID_DUPLEX, 2, {DDMID_DUPLEX}, 0},
        {"refused: duplex from the bypass tray", false,
         [](ft::Session& s) { ft::setNumber(DDMID_INPUT_TRAY, s.dm(), s.pd(), 4); },
         &kPaperRows[3], CDM_TYPE_SHORT, 2, UI_SET_REFUSED, DDMID_DUPLEX, 1, {}, 1},
        {"dimmed: no duplex unit", false,
         [](ft::Session& s) { ft::setNumber(DDMID_DUPLEX_UNIT, s.dm(), s.pd(), 0); },
         &kPaperRows[3], CDM_TYPE_SHORT, 2, UI_SET_REFUSED, DDMID_DUPLEX, 1, {}, 1},
        {"a value outside the list", false, nullptr, &kPaperRows[3], CDM_TYPE_SHORT, 7,
         UI_SET_FAILED, DDMID_DUPLEX, 1, {}, 0},
        {"a range takes its own state", false, nullptr, &kLiveRow, CDM_TYPE_WORD, 150,
         UI_SET_ACCEPTED, DDMID_SCALE_PERCENT, 150, {DDMID_SCALE_PERCENT}, 0},
        {"the face-up tray", false, nullptr, &kPaperRows[4], CDM_TYPE_WORD, 2,
         UI_SET_ACCEPTED, DDMID_OUTPUT_BIN, 2, {DDMID_OUTPUT_BIN}, 0},
        // The same change where the tray's constraint has an action the
        // engine does not know.
        {"an engine error", true, nullptr, &kPaperRows[4], CDM_TYPE_WORD, 2,
         UI_SET_FAILED, DDMID_OUTPUT_BIN, 1, {}, 0},
    };
    // clang-format on
    std::unique_ptr<qt::PrinterFixture> fx;
    bool broken = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The printer fixture is rebuilt only when the next case needs the other model, so the
        // consecutive normal cases share one fixture.
        if (!fx || broken != c.brokenModel) {
            fx.reset();
            broken = c.brokenModel;
            fx = std::make_unique<qt::PrinterFixture>(broken ? modelWithBrokenBinConstraint()
                                                             : std::string());
        }
        ft::Session s(*fx, fx->printerName());
        ASSERT_TRUE(ft::setNumber(DDMID_DUPLEX_UNIT, s.dm(), s.pd(), 1));
        ASSERT_TRUE(ft::setNumber(DDMID_DUPLEX, s.dm(), s.pd(), 1));
        ASSERT_TRUE(ft::setNumber(DDMID_OUTPUT_BIN, s.dm(), s.pd(), 1));
        ASSERT_TRUE(ft::setNumber(DDMID_SCALE_PERCENT, s.dm(), s.pd(), 100));
        ASSERT_TRUE(ft::setNumber(DDMID_COLLATE, s.dm(), s.pd(), 0));
        if (c.prepare) c.prepare(s);
        Page page(s);
        Standin_ResetMessageBoxes();
        gRefreshes.clear();
        VrmDevmode before = *s.dm();
        Outcome out = change(page, *c.row, c.type, c.value);
        EXPECT_EQ(out.answer, c.answer);
        EXPECT_EQ(get(s, c.watched), c.after);
        EXPECT_EQ(out.changed, c.changed);
        EXPECT_EQ(Standin_MessageBoxCount(), c.boxes);
        if (c.answer != UI_SET_ACCEPTED) {
            EXPECT_EQ(std::memcmp(&before, s.dm(), sizeof before), 0) << "the working data moved";
            EXPECT_TRUE(gRefreshes.empty());
        }
        // Restarting the framework drops the page state the case built, so the next session starts
        // with nothing cached.
        ui_End();
        ui_Init();
    }
}

TEST_F(Write, FieldsWithoutAListOrAStateFail) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    Page page(s);
    WORD* list = nullptr;
    WORD two = 2;
    // No list: a field the page never fetched, and no field at all.
    EXPECT_EQ(uiSetRightData(&page.info, kModelName, CDM_TYPE_SHORT, &two, &list), UI_SET_FAILED);
    const DevSel none = {UI_NO_DDMID, UI_REFRESH_ALL};
    EXPECT_EQ(uiSetRightData(&page.info, &none, CDM_TYPE_SHORT, &two, &list), UI_SET_FAILED);
    // A null out-list pointer and an unknown type (99) are both refused before anything is
    // written.
    EXPECT_EQ(uiSetRightData(&page.info, kDuplex, CDM_TYPE_SHORT, &two, nullptr), UI_SET_FAILED);
    EXPECT_EQ(uiSetRightData(&page.info, kDuplex, 99, &two, &list), UI_SET_FAILED);

    // A page's state that went missing is rebuilt once.
    ASSERT_TRUE(cdmConstDataFree(DDMID_DUPLEX));
    ASSERT_EQ(cdmGetSelectItemConst(cdmGetSelectInfo(DDMID_DUPLEX), 1), nullptr);
    EXPECT_EQ(uiSetRightData(&page.info, kDuplex, CDM_TYPE_SHORT, &two, &list), UI_SET_ACCEPTED);
    EXPECT_EQ(idsOf(list), std::vector<WORD>{DDMID_DUPLEX});
    EXPECT_TRUE(uiUpdateDisplay(&kPaperRows[3], list, &page.info));

    // A list of no row of the page has its state rebuilt by no one.
    ASSERT_NE(cdmGetSelectItemInfo(s.lp->uiData->ddd, DDMID_COLLATE, ghInstance), nullptr);
    const DevSel collate[] = {{DDMID_COLLATE, UI_REFRESH_ALL}};
    DWORD on = 1;
    ASSERT_TRUE(ft::setNumber(DDMID_COLLATE, s.dm(), s.pd(), 0));
    EXPECT_EQ(uiSetRightData(&page.info, collate, CDM_TYPE_LONG, &on, &list), UI_SET_FAILED);
    EXPECT_EQ(get(s, DDMID_COLLATE), 0u);
    EXPECT_EQ(list, nullptr);
}

// ---- Follow-ups ----

TEST_F(Write, PaperSettingsThatFeedFromTheBypassTraySetItsOrientation) {
    // The bypass tray is source 4 and tray 1 is source 7 in these cases. Every case starts with
    // feed 1, so a 0 afterwards means a follow-up changed it and a 1 means it did not.
    qt::PrinterFixture fx;
    // User size 1: 2100 x 2970 fits both feeds, 2100 x 4000 only the normal
    // one, 3100 x 2000 not the bypass tray at all.
    // clang-format off
    struct Case {
        const char* what;
        const UiIdTbl* row;
        WORD type;
        DWORD value;
        DWORD source, output, paper, slip; // before the change
        WORD width, length;
        DWORD feed, outputAfter; // after it
        bool dialog;
        std::vector<WORD> changed;
    } cases[] = {
        // What, the change, then the settings before it, then after it.
        {"bypass tray, A4", &kPaperRows[1], CDM_TYPE_WORD, 4,
         1, 9, 9, 0, 2100, 2970, 0, 9, true, {DDMID_INPUT_TRAY, DDMID_PAPER_DIRECTION}},
        {"tray 1", &kPaperRows[1], CDM_TYPE_WORD, 7,
         1, 9, 9, 0, 2100, 2970, 1, 9, false, {DDMID_INPUT_TRAY}},
        {"user size, both feeds", &kPaperRows[2], CDM_TYPE_WORD, 262,
         1, 9, 9, 0, 2100, 2970, 1, 262, true, {DDMID_OUTPUT_PAPER}},
        {"user size, normal feed only", &kPaperRows[2], CDM_TYPE_WORD, 262,
         1, 9, 9, 0, 2100, 4000, 0, 262, true, {DDMID_OUTPUT_PAPER, DDMID_PAPER_DIRECTION}},
        {"user size too wide: A4", &kPaperRows[2], CDM_TYPE_WORD, 262,
         1, 9, 9, 0, 3100, 2000, 0, 9, true, {DDMID_OUTPUT_PAPER, DDMID_PAPER_DIRECTION}},
        {"too wide with slip sheets: no fit test", &kPaperRows[2], CDM_TYPE_WORD, 262,
         1, 9, 9, 1, 3100, 2000, 0, 262, true, {DDMID_OUTPUT_PAPER, DDMID_PAPER_DIRECTION}},
        {"legal output", &kPaperRows[2], CDM_TYPE_WORD, 5,
         1, 9, 9, 0, 2100, 2970, 1, 5, false, {DDMID_OUTPUT_PAPER}},
        {"legal output from the bypass tray", &kPaperRows[2], CDM_TYPE_WORD, 5,
         4, 9, 9, 0, 2100, 2970, 0, 5, true, {DDMID_OUTPUT_PAPER, DDMID_PAPER_DIRECTION}},
        // The model feeds user sizes from the bypass tray: the first entry
        // of the list triggers.
        {"user paper, output the same", &kPaperRows[0], CDM_TYPE_SHORT, 262,
         1, 267, 9, 0, 2100, 4000, 0, 267, true,
         {DDMID_PAPER_SIZE, DDMID_INPUT_TRAY, DDMID_PAPER_DIRECTION}},
        {"letter, output the same", &kPaperRows[0], CDM_TYPE_SHORT, 1,
         1, 267, 9, 0, 2100, 2970, 1, 267, false, {DDMID_PAPER_SIZE}},
        {"letter from the bypass tray", &kPaperRows[0], CDM_TYPE_SHORT, 1,
         4, 267, 9, 0, 2100, 2970, 0, 267, true, {DDMID_PAPER_SIZE, DDMID_PAPER_DIRECTION}},
        {"user paper, output A4", &kPaperRows[0], CDM_TYPE_SHORT, 262,
         1, 9, 9, 0, 2100, 4000, 1, 9, false, {DDMID_PAPER_SIZE}},
        {"slip sheets on", &kPaperRows[5], CDM_TYPE_LONG, 1,
         1, 9, 9, 0, 2100, 2970, 0, 9, true, {DDMID_SLIP_SHEET, DDMID_PAPER_DIRECTION}},
        {"slip sheets off", &kPaperRows[5], CDM_TYPE_LONG, 0,
         1, 9, 9, 1, 2100, 2970, 1, 9, false, {DDMID_SLIP_SHEET}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ft::Session s(fx, fx.printerName());
        ft::Session* sp = &s;
        // The ASSERT sits inside a lambda, so a failing set returns from the lambda only, and the
        // case goes on.
        auto set = [&](DDMID id, DWORD v) {
            ASSERT_TRUE(ft::setNumber(id, sp->dm(), sp->pd(), v));
        };
        set(DDMID_INPUT_TRAY, c.source);
        set(DDMID_OUTPUT_PAPER, c.output);
        set(DDMID_PAPER_SIZE, c.paper);
        set(DDMID_SLIP_SHEET, c.slip);
        set(DDMID_PAPER_DIRECTION, 1);
        set(DDMID_USER_PAPER_WIDTH_FIRST, c.width);
        set(DDMID_USER_PAPER_LENGTH_FIRST, c.length);
        Page page(s);
        gOrientCalls = 0;
        Outcome out = change(page, *c.row, c.type, c.value);
        EXPECT_EQ(out.answer, UI_SET_ACCEPTED);
        EXPECT_EQ(get(s, DDMID_PAPER_DIRECTION), c.feed);
        EXPECT_EQ(get(s, DDMID_OUTPUT_PAPER), c.outputAfter);
        // A case expects the orientation dialog either once or not at all, never twice.
        EXPECT_EQ(gOrientCalls, c.dialog ? 1 : 0);
        EXPECT_EQ(out.changed, c.changed);
        // The refresh showed the follow-ups' writes.
        ASSERT_FALSE(gRefreshes.empty());
        EXPECT_EQ(gRefreshes.back().changed, c.changed);
        EXPECT_EQ(uiGetDmDevData(kFeed)->w, c.feed);
        EXPECT_EQ(uiGetDmDevData(kOutput)->w, c.outputAfter);
        gRefreshes.clear();
    }
}

// The feed radios of the orientation dialog, writing through the dialog's
// own write path as a radio row does: 1804 short edge first, 1803 long.
int feedRadio(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM, const UiIdTbl* row) {
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 0;
    WORD feed = row->controlId == 1803 ? 1 : 0;
    WORD* list = nullptr;
    int answer = uiSetRightData(info, uiGetNowDmData(row), CDM_TYPE_WORD, &feed, &list);
    if (answer == UI_SET_ACCEPTED) uiUpdateDisplay(row, list, info);
    return 0;
}
const UiIdTbl kOrientRows[] = {
    {1804, 1, kFeed, UI_CTL_RADIO, feedRadio, nullptr, -1, -1, nullptr},
    {1803, 1, kFeed, UI_CTL_RADIO, feedRadio, nullptr, -1, -1, nullptr},
};

TEST_F(Write, TheOrientationDialogClosesWhatTheSizeLeavesNoChoiceOverAndItsCancelRestores) {
    qt::PrinterFixture fx;
    // The orientation dialog gets its rows only in this test; its entry stays empty for the
    // others.
    kDirectory[UI_DLG_MSI_ORIENT] = {kOrientRows, (WORD)std::size(kOrientRows), 0, 1400};
    // All three controls are enabled or disabled together, as the case's choices flag says.
    const int kChoices[] = {1804, 1803, 1844};
    // clang-format off
    struct Case {
        const char* what;
        const UiIdTbl* row;
        WORD type;
        DWORD value;
        WORD width, length;
        bool choices, cancel; // enabled in the dialog
        bool ok;              // closed by OK, else by Esc
        DWORD feedAfter, outputAfter;
    } cases[] = {
        // Output paper user size 1 from tray 1, feed short edge first.
        {"fits both feeds, long edge kept by OK", &kPaperRows[2], CDM_TYPE_WORD, 262, 2100, 2970,
         true, true, true, 1, 262},
        {"fits both feeds, long edge undone by Esc", &kPaperRows[2], CDM_TYPE_WORD, 262, 2100, 2970,
         true, true, false, 0, 262},
        // The follow-up has already put A4 in; the dialog only shows it.
        {"too wide for the bypass tray", &kPaperRows[2], CDM_TYPE_WORD, 262, 3100, 2000,
         false, false, true, 0, 9},
        {"too wide, Esc still closes", &kPaperRows[2], CDM_TYPE_WORD, 262, 3100, 2000,
         false, false, false, 0, 9},
        {"too long for the long-edge feed", &kPaperRows[2], CDM_TYPE_WORD, 262, 2100, 4000,
         false, false, true, 0, 262},
        // Slip sheets turned on over a user size that fits both feeds.
        {"slip sheets: no Cancel button, Esc undoes", &kPaperRows[5], CDM_TYPE_LONG, 1, 2100, 2970,
         true, false, false, 0, 262},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ft::Session s(fx, fx.printerName());
        // The slip-sheet case starts from output user size 262, so the dialog opens over a size
        // that fits both feeds. All other cases start from output 9 and change the output
        // themselves.
        for (auto [id, v] : {std::pair<DDMID, DWORD>{DDMID_INPUT_TRAY, 1},
                             {DDMID_OUTPUT_PAPER, c.row == &kPaperRows[5] ? 262u : 9u},
                             {DDMID_PAPER_SIZE, 9},
                             {DDMID_SLIP_SHEET, 0},
                             {DDMID_PAPER_DIRECTION, 0},
                             {DDMID_USER_PAPER_WIDTH_FIRST, c.width},
                             {DDMID_USER_PAPER_LENGTH_FIRST, c.length}})
            ASSERT_TRUE(ft::setNumber(id, s.dm(), s.pd(), v));
        Page page(s);
        bool ran = false;
        // Inside the dialog the session runs at level 1 with the page as parent. The click on 1803
        // succeeds only if the radio is enabled, and the feed becomes 1 only then. OK (1092) is
        // always enabled, while Cancel (1091) follows the case.
        gOrient = [&](HWND d) {
            ran = true;
            EXPECT_EQ(s.lp->level, 1) << "the dialog has a slot of its own";
            EXPECT_EQ(s.lp->parent, page.hwnd);
            for (int id : kChoices)
                EXPECT_EQ(IsWindowEnabled(GetDlgItem(d, id)) != FALSE, c.choices) << id;
            EXPECT_EQ(IsWindowEnabled(GetDlgItem(d, 1091)) != FALSE, c.cancel);
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 1092)));
            // The user picks the long-edge feed where the dialog lets them.
            EXPECT_EQ(Standin_Click(GetDlgItem(d, 1803)) != FALSE, c.choices);
            EXPECT_EQ(get(s, DDMID_PAPER_DIRECTION), c.choices ? 1u : 0u);
            if (c.ok)
                EXPECT_TRUE(Standin_Click(GetDlgItem(d, 1092)));
            else
                EXPECT_TRUE(Standin_Key(d, VK_ESCAPE, FALSE));
            EXPECT_FALSE(IsWindowVisible(d)) << "the dialog did not close";
        };
        Outcome out = change(page, *c.row, c.type, c.value);
        // The lambda captures this iteration's locals, so it is cleared before the next case could
        // run it.
        gOrient = nullptr;
        EXPECT_EQ(out.answer, UI_SET_ACCEPTED);
        EXPECT_TRUE(ran) << "the dialog did not open";
        // After the dialog the session is back at level 0, and the page's cache shows the feed as
        // the dialog left it, whether it was closed by OK or undone by Esc.
        EXPECT_EQ(s.lp->level, 0);
        EXPECT_EQ(get(s, DDMID_PAPER_DIRECTION), c.feedAfter);
        EXPECT_EQ(get(s, DDMID_OUTPUT_PAPER), c.outputAfter);
        // The page shows what the dialog left.
        EXPECT_EQ(uiGetDmDevData(kFeed)->w, c.feedAfter);
        EXPECT_EQ(Standin_User32LogCount("trap"), 0u);
    }
}

TEST_F(Write, AUserDefinedWatermarkColourOpensTheChooser) {
    qt::PrinterFixture fx;
    constexpr DWORD kUser = 0xFFFFFFFFu, kRed = 255, kBlue = 16711680;
    // Custom slot 0 holds RGB(1, 2, 3), which is the colour that case 2 gets by clicking the first
    // custom box.
    uiGetCustomColors()[0] = RGB(1, 2, 3);
    // clang-format off
    struct Case {
        const char* what;
        DWORD from, to, userColour;
        DWORD colourBefore;
        // Only cases whose target is kUser have a script. Choosing a named colour copies it and
        // opens no chooser.
        int script; // 0 none expected, 1 mix a colour, 2 a custom colour, 3 cancel
        DWORD choiceAfter, colourAfter, userAfter;
        std::vector<WORD> changed;
    } cases[] = {
        {"a named colour is copied", kRed, kBlue, RGB(9, 9, 9), kRed, 0,
         kBlue, kBlue, RGB(9, 9, 9), {DDMID_WM_COLOR_CHOICE, DDMID_WM_COLOR}},
        {"a colour mixed", kRed, kUser, RGB(10, 20, 30), kRed, 1,
         kUser, RGB(200, 20, 30), RGB(200, 20, 30),
         {DDMID_WM_COLOR_CHOICE, DDMID_WM_USER_COLOR, DDMID_WM_COLOR}},
        {"a custom colour", kRed, kUser, RGB(10, 20, 30), kRed, 2,
         kUser, RGB(1, 2, 3), RGB(1, 2, 3),
         {DDMID_WM_COLOR_CHOICE, DDMID_WM_USER_COLOR, DDMID_WM_COLOR}},
        {"cancelled: the previous choice", kRed, kUser, RGB(10, 20, 30), kRed, 3,
         kRed, kRed, RGB(10, 20, 30), {DDMID_WM_COLOR_CHOICE}},
        {"cancelled with no named colour before", kBlue, kUser, RGB(10, 20, 30), kUser, 3,
         kUser, kUser, RGB(10, 20, 30), {DDMID_WM_COLOR_CHOICE}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ft::Session s(fx, fx.printerName());
        ASSERT_TRUE(ft::setNumber(DDMID_WM_COLOR_CHOICE, s.dm(), s.pd(), c.from));
        ASSERT_TRUE(ft::setNumber(DDMID_WM_COLOR, s.dm(), s.pd(), c.colourBefore));
        ASSERT_TRUE(ft::setNumber(DDMID_WM_USER_COLOR, s.dm(), s.pd(), c.userColour));
        Page page(s);
        int choosers = 0;
        // Only the colour chooser is handled here. Its green field must show 20 from the user
        // colour RGB(10, 20, 30), and setting red to 200 yields RGB(200, 20, 30).
        gModal = [&](HWND d, const STANDIN_MODAL_INFO* info) {
            if (info->kind != STANDIN_MODAL_COLOR) return;
            ++choosers;
            // The page is a child: its sheet owns the chooser.
            EXPECT_EQ(GetWindow(d, GW_OWNER), GetParent(page.hwnd));
            WCHAR green[8] = {};
            GetDlgItemTextW(d, COLOR_GREEN, green, 8);
            EXPECT_EQ(std::u16string(green), u"20") << "the chooser starts with the user colour";
            if (c.script == 1) SetDlgItemTextW(d, COLOR_RED, u"200");
            if (c.script == 2) {
                EXPECT_TRUE(Standin_Click(GetDlgItem(d, COLOR_CUSTOM1)));
            }
            Standin_Click(GetDlgItem(d, c.script == 3 ? IDCANCEL : IDOK));
        };
        Outcome out = change(page, kPaperRows[9], CDM_TYPE_DWORD, c.to);
        gModal = nullptr;
        EXPECT_EQ(out.answer, UI_SET_ACCEPTED);
        // The last two cases show that after a cancel the choice follows the colour in force
        // before the change. From kBlue with colour kUser it stays kUser; from kRed with colour
        // kRed it returns to kRed.
        EXPECT_EQ(choosers, c.script ? 1 : 0);
        EXPECT_EQ(get(s, DDMID_WM_COLOR_CHOICE), c.choiceAfter);
        EXPECT_EQ(get(s, DDMID_WM_COLOR), c.colourAfter);
        EXPECT_EQ(get(s, DDMID_WM_USER_COLOR), c.userAfter);
        EXPECT_EQ(out.changed, c.changed);
    }
}

// ---- The refresh ----

TEST_F(Write, TheRefreshMarksTheSheetChangedAndSparesOnlyTheLiveEditTypedIn) {
    // The page here is one a real sheet shows, so PSM_CHANGED can be seen through the Apply button
    // being enabled.
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    bool ran = false;
    ft::runSheet(
        s, UI_SHEET_DOCUMENT,
        [&](HWND sheet) {
            ran = true;
            auto page = (HWND)SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
            ASSERT_NE(page, nullptr);
            HWND apply = GetDlgItem(sheet, IDC_PS_APPLYNOW);
            ASSERT_NE(apply, nullptr);
            Page p(page, false);
            // The value in force: nothing to refresh, the sheet unchanged.
            EXPECT_EQ(change(p, kLiveRow, CDM_TYPE_WORD, 100).answer, UI_SET_UNCHANGED);
            EXPECT_FALSE(IsWindowEnabled(apply));
            EXPECT_TRUE(gRefreshes.empty());

            struct Case {
                const UiIdTbl* row;
                WORD type;
                DWORD value;
                WPARAM wParam;
                std::vector<WORD> changed;
            } cases[] = {
                {&kLiveRow, CDM_TYPE_WORD, 150, 1010, {DDMID_SCALE_PERCENT}}, // typed in
                {&kPlainRow, CDM_TYPE_WORD, 120, 0, {DDMID_SCALE_PERCENT}},
                {&kPaperRows[3], CDM_TYPE_SHORT, 2, 0, {DDMID_DUPLEX}},
            };
            for (const Case& c : cases) {
                gRefreshes.clear();
                // Before each case, Apply is disabled again, so that it being enabled afterwards
                // proves this change sent PSM_CHANGED.
                SendMessageW(sheet, PSM_UNCHANGED, (WPARAM)page, 0);
                ASSERT_FALSE(IsWindowEnabled(apply));
                // The label is blanked, and the refresh must write its text back, as the check
                // after the change shows.
                SetDlgItemTextW(page, 1174, u"");
                Outcome out = change(p, *c.row, c.type, c.value);
                EXPECT_EQ(out.answer, UI_SET_ACCEPTED) << c.row->controlId;
                EXPECT_TRUE(IsWindowEnabled(apply)) << "PSM_CHANGED did not reach the sheet";
                // Every row, in table order, with the changing row's id
                // only for a live edit, and the list.
                ASSERT_EQ(gRefreshes.size(), (size_t)kRowCount) << c.row->controlId;
                for (int i = 0; i < kRowCount; ++i) {
                    EXPECT_EQ(gRefreshes[i].control, kPaperRows[i].controlId);
                    EXPECT_EQ(gRefreshes[i].wParam, c.wParam) << c.row->controlId;
                    EXPECT_EQ(gRefreshes[i].changed, c.changed);
                }
                EXPECT_EQ(ft::windowText(GetDlgItem(page, 1174)), u"Paper S&ize:");
                EXPECT_EQ(uiGetDmDevData(c.row->fields)->w, (WORD)c.value);
            }
            // Pressing Cancel ends the sheet, so runSheet returns and ran can be checked.
            Standin_SheetPress(sheet, PSBTN_CANCEL);
        },
        0);
    EXPECT_TRUE(ran);
}

// ---- Help ----

constexpr char16_t kDrivers[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows "
                                u"NT x86\\Drivers\\Version-2\\";

// The value is created under the model's key. Its byte size is the UTF-16 length plus the
// terminator, times two; a null file leaves the key without a value.
void driverKey(const std::u16string& model, const WCHAR* helpFile) {
    HKEY key = nullptr;
    ASSERT_EQ(Standin_RegOpenKeySystem(HKEY_LOCAL_MACHINE, (kDrivers + model).c_str(), TRUE, &key),
              ERROR_SUCCESS);
    if (helpFile)
        RegSetValueExW(key, u"Help File", 0, REG_SZ, (const BYTE*)helpFile,
                       DWORD((std::char_traits<char16_t>::length(helpFile) + 1) * 2));
    RegCloseKey(key);
}

void setModel(ft::Session& s, const std::u16string& name) {
    // The field is zeroed first, and at most 31 UTF-16 units are copied, so shorter names end in
    // zeros.
    std::memset(s.dm()->modelName, 0, sizeof s.dm()->modelName);
    std::memcpy(s.dm()->modelName, name.data(), std::min(name.size(), size_t(31)) * 2);
}

// The help call's pairs alternate a control id and a topic, and pairCount counts pairs, so the ids
// are the even entries.
std::vector<DWORD> controlsOf(const STANDIN_HELPCALL& call) {
    std::vector<DWORD> ids;
    for (size_t p = 0; p < call.pairCount; ++p)
        ids.push_back(call.pairs[2 * p]);
    return ids;
}

TEST_F(Write, HelpOpensTheDriversFileForPagesAndDialogs) {
    qt::PrinterFixture fx;
    driverKey(u"Help Model", u"qova.hlp");
    driverKey(u"Silent Model", nullptr);
    WCHAR windows[MAX_PATH] = {};
    UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
    ASSERT_GT(n, 0u);
    // The expected path joins the Windows directory, the spool driver folder and the file name
    // from the registry.
    std::u16string file =
        std::u16string(windows, n) + u"\\system32\\spool\\drivers\\w32x86\\2\\qova.hlp";

    // These contexts are what the HELP_CONTEXT cases expect for the dialog and the nested page.
    kDirectory[UI_DLG_COLOR].helpContext = 2200;
    kDirectory[UI_DLG_MSI_ORIENT].helpContext = 1400;
    ft::Session s(fx, fx.printerName());
    setModel(s, u"Help Model");
    HWND page = ft::makePage(101, uiDlgPaperOutput, s);
    HWND dialog = ft::makePage(1802, uiDlgMsiOrient, s, true);
    HWND nested = ft::makePage(506, uiDlgColor, s);
    HWND combo = GetDlgItem(page, 1006), radio = GetDlgItem(dialog, 1804);
    NMHDR help{};
    help.code = PSN_HELP;
    HELPINFO onCombo{sizeof(HELPINFO), HELPINFO_WINDOW, 1006, combo, 0, {}};
    HELPINFO onRadio{sizeof(HELPINFO), HELPINFO_WINDOW, 1804, radio, 0, {}};
    // clang-format off
    struct Case {
        const char* what;
        HWND target;
        int direct; // a dialog number: uiHelp called as the dialog's Help button calls it
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        HWND window;
        UINT command;
        ULONG_PTR topic;             // HELP_CONTEXT
        std::vector<DWORD> controls; // HELP_WM_HELP, HELP_CONTEXTMENU
    } cases[] = {
        {"contents from a tab page", page, -1, WM_NOTIFY, 0, (LPARAM)&help,
         page, HELP_FINDER, 0, {}},
        {"a page's control", page, -1, WM_HELP, 0, (LPARAM)&onCombo,
         combo, HELP_WM_HELP, 0, {}},
        {"a page's menu", page, -1, WM_CONTEXTMENU, (WPARAM)combo, 0,
         combo, HELP_CONTEXTMENU, 0, {}},
        {"a child dialog's topic", dialog, UI_DLG_MSI_ORIENT, WM_NOTIFY, 0, (LPARAM)&help,
         dialog, HELP_CONTEXT, 1400, {}},
        {"a child dialog's control", dialog, -1, WM_HELP, 0, (LPARAM)&onRadio,
         radio, HELP_WM_HELP, 0, {1804, 1803, 1496}},
        {"a nested page's topic", nested, -1, WM_NOTIFY, 0, (LPARAM)&help,
         nested, HELP_CONTEXT, 2200, {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        size_t before = Standin_HelpCallCount();
        // Cases with a dialog number call uiHelp directly and expect 1. The others go through the
        // window's own message handling.
        if (c.direct == -1)
            SendMessageW(c.target, c.message, c.wParam, c.lParam);
        else
            EXPECT_EQ(uiHelp(c.target, c.message, c.wParam, c.lParam, c.direct), 1);
        // Each case must make exactly one help call, read back at the index counted before it.
        ASSERT_EQ(Standin_HelpCallCount(), before + 1);
        STANDIN_HELPCALL call{};
        ASSERT_TRUE(Standin_GetHelpCall(before, &call));
        EXPECT_EQ(call.window, c.window);
        EXPECT_EQ(std::u16string(call.file), file);
        EXPECT_EQ(call.command, c.command);
        if (c.command == HELP_CONTEXT) {
            EXPECT_EQ(call.data, c.topic);
        }
        if (c.command == HELP_WM_HELP || c.command == HELP_CONTEXTMENU) {
            std::vector<DWORD> controls = controlsOf(call);
            if (c.controls.empty()) {
                // The paper page's table.
                ASSERT_EQ(controls.size(), 22u);
                EXPECT_EQ(controls.front(), 1184u);
            } else {
                EXPECT_EQ(controls, c.controls);
            }
        }
    }
    EXPECT_EQ(std::u16string(s.lp->uiData->helpFile), file) << "the path is kept in the session";
    // Dialogs without a help table or a table at all answer 0.
    EXPECT_EQ(uiHelp(page, WM_CONTEXTMENU, (WPARAM)combo, 0, UI_DLG_VERSION), 0);
    EXPECT_EQ(uiHelp(page, WM_CONTEXTMENU, (WPARAM)combo, 0, UI_DLG_NONE), 0);
    DestroyWindow(nested);
    DestroyWindow(dialog);
    DestroyWindow(page);

    // A model without a help value, and names that are no plain key name.
    for (const char16_t* model : {u"Silent Model", u"..\\Help Model", u"Help\\..\\..\\Model"}) {
        ft::Session other(fx, fx.printerName());
        setModel(other, model);
        HWND p = ft::makePage(101, uiDlgPaperOutput, other);
        size_t before = Standin_HelpCallCount();
        SendMessageW(p, WM_NOTIFY, 0, (LPARAM)&help);
        SendMessageW(p, WM_CONTEXTMENU, (WPARAM)GetDlgItem(p, 1006), 0);
        EXPECT_EQ(Standin_HelpCallCount(), before) << qt::U8(model);
        EXPECT_EQ(other.lp->uiData->helpFile[0], 0) << qt::U8(model);
        DestroyWindow(p);
    }
}

} // namespace
