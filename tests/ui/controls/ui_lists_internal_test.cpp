// List, combo, radio and check-box rows on pages made from the resource
// library's templates, driven by control id through the dialog model over
// a compiled model, with the working DEVMODE read back: what a list offers
// and selects, what a pick, a double click or a key stores, the owner
// drawing, the document-type list, radio groups and check boxes, and the
// margin dialog's snapping and texts.
#include "controls/ui_controls.h"
#include "support/ui_frame_support.h"
#include "support/ui_model.h"
#include "tables/ui_tables.h"

#include "common/cdm_select.h"
#include "common/ddm_field.h"
#include "common/dtf_presets.h"

#include "ui/uires.h"

#include "standin/gdi32.h"
#include "standin/user32.h"
#include "win/gdi32.h"

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// ---- The pages ----

// The real control tables run every page; a few tests put rows of their own
// on a page.
class Lists : public ::testing::Test {
  protected:
    void SetUp() override { ft::startBuiltIn(); }
    void TearDown() override { ft::endFrame(); }
};

const DevSel kPhoto[] = {{DDMID_PHOTO_CORRECTION, UI_REFRESH_ALL}};
const DevSel kColour[] = {{DDMID_WM_COLOR_CHOICE, UI_REFRESH_ALL}};
// Fields the model has no list for: a field list without lines.
const DevSel kNoLists[] = {{DDMID(790), UI_REFRESH_ALL}, {DDMID(791), UI_REFRESH_ALL}};
// The watermark page's colour list without the page's own handler, which
// comes with the watermark editor.
const UiIdTbl kWatermarkRows[] = {
    {16108, 1, kColour, UI_CTL_COMBO, nullptr, &LbCbNormalBitmapWMShade, -1, -1, nullptr},
};
const UiIdTbl kNoListRows[] = {
    {1032, 2, kNoLists, UI_CTL_LIST, nullptr, &UiLbCbTblIntConst, -1, -1, nullptr},
};
UiControlInfo gDirectory[UI_DIALOG_COUNT] = {};

class ListRows : public Lists {
  protected:
    void SetUp() override {
        ft::startFrame(gDirectory, [](UiControlInfo(&d)[UI_DIALOG_COUNT]) {
            d[UI_DLG_WATERMARK] = {kWatermarkRows, 1, 0, 0};
            d[UI_DLG_INIT] = {kNoListRows, 1, 0, 0};
        });
        Standin_ResetMessageBoxes();
    }
};

// A page or child dialog of the session, activated as the sheet does.
struct Page {
    Page(ft::Session& s, int dlgNo) : dlg(dlgNo) {
        struct Made {
            int templateId;
            DLGPROC proc;
            bool child;
        };
        Made m = dlgNo == UI_DLG_PAPER          ? Made{101, uiDlgPaperOutput, false}
                 : dlgNo == UI_DLG_GRAPHICS     ? Made{505, uiDlgGraphics, false}
                 : dlgNo == UI_DLG_WATERMARK    ? Made{33, uiDlgWaterMark, false}
                 : dlgNo == UI_DLG_INIT         ? Made{501, uiDlgInit, false}
                 : dlgNo == UI_DLG_OPTION       ? Made{503, uiDlgOption, false}
                 : dlgNo == UI_DLG_MARGIN       ? Made{508, uiDlgMargin, true}
                 : dlgNo == UI_DLG_EXTRA_LAYOUT ? Made{408, uiDlgExtraLayout, true}
                                                : Made{1802, uiDlgMsiOrient, true};
        hwnd = ft::makePage(m.templateId, m.proc, s, m.child);
        ShowWindow(hwnd, SW_SHOW); // as the sheet shows its page
        uiInitMsgInfo(hwnd, GetParent(hwnd), dlg, &info);
        if (!m.child) activate();
    }
    ~Page() { DestroyWindow(hwnd); }
    void activate() { uiSetActivePass(&info, uiGetControlInfo(dlg), uiGetControlInfoNum(dlg)); }
    // The bindings read again without the page's whole-settings check, as
    // after a change made elsewhere.
    void reread() {
        uiGetAllDmIdData(uiGetControlInfo(dlg), uiGetControlInfoNum(dlg), info.devmode,
                         info.printerData);
        uiNowSelDevPosChange(uiGetControlInfo(dlg), uiGetControlInfoNum(dlg));
    }
    const UiIdTbl* row(int id) const {
        return uiSameIdTbl(uiGetControlInfo(dlg), uiGetControlInfoNum(dlg), id);
    }
    HWND item(int id) const { return GetDlgItem(hwnd, id); }
    int dlg;
    HWND hwnd = nullptr;
    UiMsgInfo info{};
};

std::vector<std::u16string> lines(HWND control) {
    std::vector<std::u16string> out;
    STANDIN_LIST_ITEM item{};
    for (size_t i = 0; Standin_ListItem(control, i, &item); ++i)
        out.push_back(item.text);
    return out;
}

std::vector<ULONG_PTR> itemData(HWND control) {
    std::vector<ULONG_PTR> out;
    STANDIN_LIST_ITEM item{};
    for (size_t i = 0; Standin_ListItem(control, i, &item); ++i)
        out.push_back(item.data);
    return out;
}

// The selected line's text, empty when none.
std::u16string selected(HWND control) {
    STANDIN_LIST_ITEM item{};
    for (size_t i = 0; Standin_ListItem(control, i, &item); ++i)
        if (item.selected) return item.text;
    return {};
}

DWORD get(ft::Session& s, DDMID id) {
    return ddm_GetNumber(id, s.dm(), s.pd());
}
void set(ft::Session& s, DDMID id, DWORD value) {
    ASSERT_TRUE(ft::setNumber(id, s.dm(), s.pd(), value)) << id;
}

using Texts = std::vector<std::u16string>;

// ---- Kind 1: the items of one field ----

// The model with a constraint of `action` on item `value` of setting `id`
// that holds while no duplex unit is installed.
void constrainItem(nlohmann::json& m, int id, int value, int action) {
    int type = qt::optionOf(m, id)["items"][0]["type"];
    m["deviceConstraints"].push_back(
        {{"item", {{"ddmid", id}, {"cmp", 0}, {"type", type}, {"value", value}}},
         {"action", action},
         {"message", "Not without the duplex unit."},
         {"conditions",
          {{{"ddmid", 775}, {"cmp", 0}, {"type", 1}, {"value", 0}, {"connector", 3}}}},
         {"solutions", nlohmann::json::array()}});
    for (auto& item : qt::optionOf(m, id)["items"])
        if (item["value"] == value)
            item["deviceConstraints"].push_back((int)m["deviceConstraints"].size());
}

// A3 forbidden, B5 with a warning and collation forbidden without the
// duplex unit.
std::string modelWithStates() {
    nlohmann::json m = qt::defaultModel();
    constrainItem(m, DDMID_PAPER_SIZE, 8, 2);
    constrainItem(m, DDMID_PAPER_SIZE, 13, 3);
    constrainItem(m, 334, 1, 2);
    return m.dump();
}

TEST_F(Lists, DimmedItemsAreNotListed) {
    qt::PrinterFixture fx;
    struct Case {
        DWORD tray2Unit, source;
        Texts listed;
        std::u16string shown;
    } cases[] = {
        {1, 2, {u"Automatically Select", u"Bypass Tray", u"Tray 1", u"Tray 2"}, u"Tray 2"},
        {0, 1, {u"Automatically Select", u"Bypass Tray", u"Tray 1"}, u"Tray 1"},
    };
    for (const Case& c : cases) {
        ft::Session s(fx, fx.printerName());
        set(s, DDMID(769), c.tray2Unit);
        set(s, DDMID_INPUT_TRAY, c.source);
        Page p(s, UI_DLG_PAPER);
        EXPECT_EQ(lines(p.item(1016)), c.listed) << c.source;
        EXPECT_EQ(selected(p.item(1016)), c.shown) << c.source;
        EXPECT_EQ(get(s, DDMID_INPUT_TRAY), c.source) << c.source;
    }
}

// The page shows tray 1; then the tray 2 unit goes and tray 2 is stored
// elsewhere, and the list is opened.
TEST_F(Lists, AnUnlistedValueIsReplacedByTheFirstLine) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    set(s, DDMID_INPUT_TRAY, 1);
    Page p(s, UI_DLG_PAPER);
    set(s, DDMID(769), 0);
    set(s, DDMID_INPUT_TRAY, 2);
    p.reread();
    ASSERT_TRUE(Standin_DropDownCancel(p.item(1016)));
    EXPECT_EQ(lines(p.item(1016)), (Texts{u"Automatically Select", u"Bypass Tray", u"Tray 1"}));
    EXPECT_EQ(selected(p.item(1016)), u"Automatically Select");
    EXPECT_EQ(get(s, DDMID_INPUT_TRAY), 7u);
}

TEST_F(Lists, ASubstituteThatIsRefusedLeavesTheListWithoutSelection) {
    // The first line is forbidden without the duplex unit.
    nlohmann::json m = qt::defaultModel();
    constrainItem(m, DDMID_INPUT_TRAY, 7, 2);
    qt::PrinterFixture fx(m.dump());
    ft::Session s(fx, fx.printerName());
    set(s, DDMID_INPUT_TRAY, 1);
    Page p(s, UI_DLG_PAPER);
    set(s, DDMID(769), 0);
    set(s, DDMID(775), 0);
    set(s, DDMID_INPUT_TRAY, 2);
    p.reread();
    int ok[] = {IDOK, IDOK, IDOK};
    Standin_QueueMessageBoxAnswers(ok, 3);
    size_t boxes = Standin_MessageBoxCount();
    ASSERT_TRUE(Standin_DropDownCancel(p.item(1016)));
    EXPECT_GE(Standin_MessageBoxCount(), boxes + 1);
    EXPECT_EQ(get(s, DDMID_INPUT_TRAY), 2u);
    EXPECT_EQ(SendMessageW(p.item(1016), CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(lines(p.item(1016)), (Texts{u"Automatically Select", u"Bypass Tray", u"Tray 1"}));
}

TEST_F(Lists, AnUnlistedPaperTakesTheDefaultPapersLine) {
    // Letter and A5 are hidden without a duplex unit; the default paper is
    // Legal, the third item but the second line.
    nlohmann::json m = qt::defaultModel();
    qt::optionOf(m, 8)["default"] = 3;
    for (int paper : {1, 11})
        constrainItem(m, DDMID_PAPER_SIZE, paper, 1);
    qt::PrinterFixture fx(m.dump());
    ft::Session s(fx, fx.printerName());
    set(s, DDMID(775), 1);
    set(s, DDMID_PAPER_SIZE, 9);
    Page p(s, UI_DLG_PAPER);
    set(s, DDMID(775), 0);
    set(s, DDMID_PAPER_SIZE, 11);
    p.reread();
    ASSERT_TRUE(Standin_DropDownCancel(p.item(1006)));
    Texts listed = lines(p.item(1006));
    ASSERT_GE(listed.size(), 2u);
    EXPECT_EQ(listed[0], u"A4");
    EXPECT_EQ(listed[1], u"Legal");
    EXPECT_EQ(std::count(listed.begin(), listed.end(), u"Letter"), 0);
    EXPECT_EQ(selected(p.item(1006)), u"Legal");
    EXPECT_EQ(get(s, DDMID_PAPER_SIZE), 5u);
}

TEST_F(Lists, ADimmedFieldLeavesAListBoxWithoutSelection) {
    qt::PrinterFixture fx(qt::modelWithFieldDimmedWithoutDuplexUnit(322, "Needs the duplex unit."));
    for (DWORD unit : {0u, 1u}) {
        ft::Session s(fx, fx.printerName());
        set(s, DDMID(775), unit);
        set(s, DDMID_PHOTO_CORRECTION, 3);
        Page p(s, UI_DLG_GRAPHICS);
        HWND list = p.item(1961);
        EXPECT_EQ(lines(list).size(), 7u) << unit;
        EXPECT_EQ(IsWindowEnabled(list), unit == 1) << unit;
        EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), unit == 1 ? 3 : LB_ERR) << unit;
        // Without a state picture when dimmed.
        if (unit == 0) {
            for (ULONG_PTR data : itemData(list))
                EXPECT_EQ(data, 0u);
        }
        EXPECT_EQ(get(s, DDMID_PHOTO_CORRECTION), 3u) << unit;
    }
}

TEST_F(Lists, PickingAnItemStoresItAndARefusedPickShowsTheStoredValue) {
    qt::PrinterFixture fx(modelWithStates());
    ft::Session s(fx, fx.printerName());
    set(s, DDMID(775), 0);
    set(s, DDMID(334), 0);
    set(s, DDMID_PAPER_SIZE, 9);
    Page p(s, UI_DLG_PAPER);
    ASSERT_TRUE(Standin_SelectItemText(p.item(1006), u"Legal"));
    EXPECT_EQ(get(s, DDMID_PAPER_SIZE), 5u);
    EXPECT_EQ(selected(p.item(1006)), u"Legal");
    // A forbidden paper is refused: the message is answered and the
    // control shows what is stored.
    int ok = IDOK;
    Standin_QueueMessageBoxAnswers(&ok, 1);
    size_t boxes = Standin_MessageBoxCount();
    ASSERT_TRUE(Standin_SelectItemText(p.item(1006), u"A3"));
    EXPECT_EQ(Standin_MessageBoxCount(), boxes + 1);
    EXPECT_EQ(get(s, DDMID_PAPER_SIZE), 5u);
    EXPECT_EQ(selected(p.item(1006)), u"Legal");
}

// ---- The document-type list ----

struct PresetSpec {
    const char16_t* name;
    WORD graphicsKind, showAll;
};
constexpr PresetSpec kPresets[] = {
    {u"Office", 1, 1}, {u"Photo", 2, 1}, {u"Drawing", 3, 1}, {u"Special", 1, 2}};

// Five preset files, so that the model's list has five items, and the
// session's four presets: the fifth item has no preset and no name.
struct Presets {
    explicit Presets(const qt::PrinterFixture& fx) {
        for (int i = 1; i <= 5; ++i) {
            std::ofstream f(fx.driverDir() + "/QVXLDT0" + std::to_string(i) + ".dtf");
            f << "x";
        }
        for (size_t i = 0; i < std::size(kPresets); ++i) {
            std::u16string name = kPresets[i].name;
            std::copy(name.begin(), name.end(), records[i].name);
            records[i].graphicsKind = kPresets[i].graphicsKind;
            records[i].showAll = kPresets[i].showAll;
            auto* block = reinterpret_cast<DocTypeBlock*>(records[i].block);
            block->yellow = (WORD)(10 + i);
        }
    }
    // The session takes the presets; the page will show them with the
    // graphics mode and show-all switch given.
    void attach(ft::Session& s, DWORD graphicsKind, DWORD showAll) {
        s.lp->uiData->docTypes = records;
        s.lp->uiData->docTypeCount = (int)std::size(kPresets);
        s.lp->uiData->presetListRebuild = TRUE;
        set(s, DDMID_GRAPHICS_KIND, graphicsKind);
        set(s, DDMID_DOC_TYPE_SHOW_ALL, showAll);
    }
    DocTypeFileW records[std::size(kPresets)] = {};
};

TEST_F(Lists, DocumentTypesOfTheOtherGraphicsKindAndShowAllPresetsAreHidden) {
    qt::PrinterFixture fx;
    Presets presets(fx);
    struct Case {
        DWORD graphicsKind, showAll;
        Texts listed;
    } cases[] = {
        {0, 1, {u"Office", u"Photo", u"Drawing", u"Special"}},
        {1, 1, {u"Office", u"Photo", u"Special"}},
        {2, 1, {u"Office", u"Drawing", u"Special"}},
        {0, 0, {u"Office", u"Photo", u"Drawing"}},
    };
    for (const Case& c : cases) {
        ft::Session s(fx, fx.printerName());
        presets.attach(s, c.graphicsKind, c.showAll);
        Page p(s, UI_DLG_GRAPHICS);
        EXPECT_EQ(lines(p.item(1224)), c.listed) << c.graphicsKind << " " << c.showAll;
        EXPECT_FALSE(s.lp->uiData->presetListRebuild);
        s.lp->uiData->docTypes = nullptr;
    }
}

TEST_F(Lists, TheDocumentTypeListIsRefilledOnlyAfterGraphicsModeOrShowAll) {
    qt::PrinterFixture fx;
    Presets presets(fx);
    ft::Session s(fx, fx.printerName());
    presets.attach(s, 0, 1);
    Page p(s, UI_DLG_GRAPHICS);
    Texts all = {u"Office", u"Photo", u"Drawing", u"Special"};
    ASSERT_EQ(lines(p.item(1224)), all);
    // A change behind the page's back does not refill it.
    set(s, DDMID_GRAPHICS_KIND, 1);
    p.activate();
    EXPECT_EQ(lines(p.item(1224)), all);
    // The graphics mode chosen on the page does.
    ASSERT_TRUE(Standin_SelectItemText(p.item(1079), u"Smooth Shading"));
    EXPECT_EQ(get(s, DDMID_GRAPHICS_KIND), 2u);
    EXPECT_EQ(get(s, DDMID_RENDER_MODE), 2u);
    EXPECT_EQ(lines(p.item(1224)), (Texts{u"Office", u"Drawing", u"Special"}));
    // So does show-all.
    ASSERT_TRUE(Standin_Click(p.item(1801)));
    EXPECT_EQ(get(s, DDMID_DOC_TYPE_SHOW_ALL), 0u);
    EXPECT_EQ(lines(p.item(1224)), (Texts{u"Office", u"Drawing"}));
    s.lp->uiData->docTypes = nullptr;
}

TEST_F(Lists, ChoosingADocumentTypeLoadsItsPreset) {
    qt::PrinterFixture fx;
    Presets presets(fx);
    ft::Session s(fx, fx.printerName());
    presets.attach(s, 0, 1);
    set(s, DDMID_ROP_PROTECT, 2);
    Page p(s, UI_DLG_GRAPHICS);
    ASSERT_TRUE(Standin_SelectItemText(p.item(1224), u"Photo"));
    EXPECT_EQ(get(s, DDMID_DOC_TYPE_PRESET), 1u);
    EXPECT_EQ(dtf_Block(s.dm())->yellow, 11);
    EXPECT_EQ(get(s, DDMID_ROP_PROTECT), 0u);
    EXPECT_EQ(get(s, DDMID_RENDER_MODE), 1u); // a preset of kind 2 prints in grey
    ASSERT_TRUE(Standin_SelectItemText(p.item(1224), u"Drawing"));
    EXPECT_EQ(get(s, DDMID_DOC_TYPE_PRESET), 2u);
    EXPECT_EQ(dtf_Block(s.dm())->yellow, 12);
    EXPECT_EQ(get(s, DDMID_RENDER_MODE), 0u); // the graphics mode's
    s.lp->uiData->docTypes = nullptr;
}

// ---- Kind 2: one line per field ----

TEST_F(Lists, FieldListLinesCarryNameAndItem) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    set(s, DDMID(1061), 2);
    Page p(s, UI_DLG_INIT);
    Texts listed = lines(p.item(1032));
    ASSERT_EQ(listed.size(), (size_t)UI_INIT_CONST_FIELDS);
    EXPECT_EQ(listed[0], u"Banner Page\tAt the End");
    EXPECT_EQ(listed[2], u"Driver Graphics Capability\tOff");
    // The current field's line is selected.
    EXPECT_EQ(selected(p.item(1032)), listed[0]);
}

TEST_F(Lists, DoubleClickStepsTheFieldToItsNextNamedItem) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    set(s, DDMID(1061), 1);
    Page p(s, UI_DLG_INIT);
    HWND list = p.item(1032);
    ASSERT_TRUE(Standin_DoubleClickItem(list, 0));
    EXPECT_EQ(get(s, DDMID(1061)), 2u);
    EXPECT_EQ(lines(list)[0], u"Banner Page\tAt the End");
    ASSERT_TRUE(Standin_DoubleClickItem(list, 0)); // wraps to the first
    EXPECT_EQ(get(s, DDMID(1061)), 0u);
    // The line picked makes its field current.
    ASSERT_TRUE(Standin_DoubleClickItem(list, 8));
    EXPECT_EQ(uiGetNowDmData(p.row(1032))->ddmid, DDMID(1051));
    EXPECT_EQ(get(s, DDMID(1051)), 1u);
}

TEST_F(Lists, ADoubleClickWithoutAnotherNamedItemStoresNothing) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    set(s, DDMID(1061), 1);
    Page p(s, UI_DLG_INIT);
    CdmSelectInfo* sel = cdmGetSelectInfo(DDMID(1061));
    ASSERT_NE(sel, nullptr);
    ASSERT_EQ(cdmGetSelectItemNum(sel), 3);
    const WCHAR* names[3];
    for (WORD i = 0; i < 3; ++i)
        names[i] = cdmGetSelectItemName(sel, i);
    cdmSetSelectItemName(sel, 0, nullptr);
    cdmSetSelectItemName(sel, 2, nullptr);
    EXPECT_TRUE(uiLbCbToggle(&p.info, p.row(1032), 0));
    EXPECT_EQ(get(s, DDMID(1061)), 1u);
    for (WORD i = 0; i < 3; ++i)
        cdmSetSelectItemName(sel, i, names[i]);
}

// Each option's line names its state beside its on/off icon; choosing a
// line only chooses the option, and the option is switched by a press on
// its icon, by Space or by a double click.
TEST_F(Lists, OptionListShowsEachStateAndTogglesByIconSpaceOrDoubleClick) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    set(s, DDMID(769), 1);
    set(s, DDMID(775), 0);
    Page p(s, UI_DLG_OPTION);
    HWND list = p.item(1046);
    Texts listed = lines(list);
    ASSERT_GE(listed.size(), 2u);
    EXPECT_EQ(listed[0], u"Tray 2 Unit\tInstalled");
    auto duplex = std::find(listed.begin(), listed.end(), u"Duplex Unit\tNot Installed");
    ASSERT_NE(duplex, listed.end());
    const int duplexLine = (int)(duplex - listed.begin());
    // On/off icons by value.
    EXPECT_EQ(itemData(list)[0], (ULONG_PTR)uiGetCommonIcon(1));
    EXPECT_EQ(itemData(list)[(size_t)duplexLine], (ULONG_PTR)uiGetCommonIcon(0));
    // Choosing the line stores nothing.
    ASSERT_TRUE(Standin_SelectItem(list, duplexLine));
    EXPECT_EQ(get(s, DDMID(775)), 0u);
    EXPECT_EQ(uiGetNowDmData(p.row(1046))->ddmid, DDMID(775));
    // A press beside the icon, on the name, stores nothing either; one on
    // the icon switches the option, its picture and its text.
    RECT line{};
    SendMessageW(list, LB_GETITEMRECT, (WPARAM)duplexLine, (LPARAM)&line);
    const LONG middle = (line.top + line.bottom) / 2;
    for (POINT at : {POINT{40, middle}, POINT{5, middle}}) {
        ASSERT_TRUE(Standin_Mouse(list, WM_LBUTTONDOWN, at, MK_LBUTTON));
        ASSERT_TRUE(Standin_Mouse(list, WM_LBUTTONUP, at, 0));
    }
    EXPECT_EQ(get(s, DDMID(775)), 1u);
    EXPECT_EQ(lines(list)[(size_t)duplexLine], u"Duplex Unit\tInstalled");
    EXPECT_EQ(itemData(list)[(size_t)duplexLine], (ULONG_PTR)uiGetCommonIcon(1));
    // Space switches the line under the cursor back, a move stores nothing.
    ASSERT_TRUE(Standin_ListKey(list, VK_SPACE));
    EXPECT_EQ(get(s, DDMID(775)), 0u);
    ASSERT_TRUE(Standin_ListKey(list, VK_HOME));
    EXPECT_EQ(get(s, DDMID(775)), 0u);
    EXPECT_EQ(get(s, DDMID(769)), 1u);
    EXPECT_EQ(uiGetNowDmData(p.row(1046))->ddmid, DDMID(769));
    ASSERT_TRUE(Standin_ListKey(list, VK_SPACE));
    EXPECT_EQ(get(s, DDMID(769)), 0u);
    EXPECT_EQ(lines(list)[0], u"Tray 2 Unit\tNot Installed");
    // A double click on a line switches its option once.
    ASSERT_TRUE(Standin_DoubleClickItem(list, duplexLine));
    EXPECT_EQ(get(s, DDMID(775)), 1u);
}

TEST_F(Lists, KeysMoveByClassAndAnswerAsHandled) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    Page p(s, UI_DLG_INIT);
    const UiIdTbl* row = p.row(1032);
    HWND list = p.item(1032);
    LRESULT last = (LRESULT)(size_t)UI_INIT_CONST_FIELDS - 1;
    struct Case {
        UINT key;
        int caret;
        int answer;
        LRESULT selection; // afterwards, -1: unchanged
    } cases[] = {
        {VK_HOME, 5, -2, 0},
        {VK_PRIOR, 5, -2, 0},
        {VK_END, 5, -2, last},
        {VK_NEXT, 5, -2, last},
        {VK_UP, 5, -2, 4},
        {VK_LEFT, 5, -2, 4},
        {VK_DOWN, 5, -2, 6},
        {VK_RIGHT, 5, -2, 6},
        {VK_SPACE, 5, -2, 5},
        {VK_UP, 0, -2, -1},
        {VK_DOWN, (int)last, -2, -1}, // outside the list
        {VK_TAB, 5, -1, -1},
        {0x2D, 5, -1, -1}, // keys the list keeps
    };
    for (const Case& c : cases) {
        SendMessageW(list, LB_SETCURSEL, (WPARAM)c.caret, 0);
        EXPECT_EQ(uiLbCbVkeyToItem(&p.info, row, 0, MAKEWPARAM(c.key, c.caret)), c.answer) << c.key;
        LRESULT want = c.selection < 0 ? c.caret : c.selection;
        EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), want) << c.key;
        if (c.answer == -2 && c.selection >= 0) {
            EXPECT_EQ(uiGetNowDmData(row), &DevSelInitConst[want]) << c.key;
        }
    }
    // A kind-1 list stores the item of the line moved to.
    Page graphics(s, UI_DLG_GRAPHICS);
    set(s, DDMID_PHOTO_CORRECTION, 0);
    graphics.activate();
    ASSERT_TRUE(Standin_ListKey(graphics.item(1961), VK_DOWN));
    EXPECT_EQ(get(s, DDMID_PHOTO_CORRECTION), 1u);
    ASSERT_TRUE(Standin_ListKey(graphics.item(1961), VK_END));
    EXPECT_EQ(get(s, DDMID_PHOTO_CORRECTION), 6u);
    // Combo boxes keep every key.
    EXPECT_EQ(uiLbCbVkeyToItem(&p.info, row, 1, MAKEWPARAM(VK_HOME, 0)), -1);
}

TEST_F(Lists, AFailedAddStopsFillingWithTheFailureAnswer) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    Page init(s, UI_DLG_INIT);
    Page paper(s, UI_DLG_PAPER);
    Standin_FailListAdds(2);
    EXPECT_FALSE(uiLbCbDspApply(&init.info, init.row(1032), 0));
    EXPECT_EQ(lines(init.item(1032)).size(), 2u);
    Standin_FailListAdds(1);
    EXPECT_EQ(uiLbCbNormalDisp(&paper.info, paper.row(1016), 1, FALSE), 0);
    EXPECT_EQ(lines(paper.item(1016)).size(), 1u + 4u); // one more beside the old four
    Standin_FailListAdds(-1);
    EXPECT_TRUE(uiLbCbDspApply(&paper.info, paper.row(1016), 1));
    EXPECT_EQ(lines(paper.item(1016)).size(), 4u);
}

TEST_F(ListRows, AFieldListWithoutFieldsShowsOneLine) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    Page p(s, UI_DLG_INIT);
    WCHAR text[64] = {};
    LoadStringW(ghInstance, IDS_NO_LINES, text, 64);
    EXPECT_EQ(lines(p.item(1032)), (Texts{text}));
}

// ---- Owner drawing ----

// What one paint of the page drew on the control's DCs.
std::vector<STANDIN_GDI_RECORD> paintRecords(HWND page, HWND control) {
    EXPECT_TRUE(Standin_RecordWindowDCs(control, TRUE));
    ULONG before = Standin_WindowDCRecords(control, nullptr, 0);
    EXPECT_TRUE(Standin_PaintWindow(page));
    ULONG n = Standin_WindowDCRecords(control, nullptr, 0);
    std::vector<STANDIN_GDI_RECORD> records(n);
    n = Standin_WindowDCRecords(control, records.data(), n);
    records.resize(n);
    records.erase(records.begin(), records.begin() + std::min<size_t>(before, n));
    return records;
}

std::vector<std::string> callsOf(const std::vector<STANDIN_GDI_RECORD>& records, const char* call) {
    std::vector<std::string> out;
    for (const STANDIN_GDI_RECORD& r : records)
        if (std::strcmp(r.call, call) == 0) out.push_back(r.args);
    return out;
}

std::string hexColour(int sysColour) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", (unsigned)GetSysColor(sysColour));
    return text;
}

TEST_F(Lists, LinesAreDrawnInTheColoursOfTheirState) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    set(s, DDMID_PHOTO_CORRECTION, 2);
    Page p(s, UI_DLG_GRAPHICS);
    HWND list = p.item(1961);
    auto records = paintRecords(p.hwnd, list);
    std::vector<std::string> backs = callsOf(records, "SetBkColor");
    std::vector<std::string> texts = callsOf(records, "ExtTextOutW");
    // The lines the list shows, the selected one among them.
    ASSERT_GE(texts.size(), 3u);
    long shown = (long)texts.size();
    // Pictures shift the text to 19 pixels.
    for (const std::string& t : texts)
        EXPECT_EQ(t.rfind("19 ", 0), 0u) << t;
    EXPECT_EQ(std::count(backs.begin(), backs.end(), hexColour(COLOR_HIGHLIGHT)), 1);
    EXPECT_EQ(std::count(backs.begin(), backs.end(), hexColour(COLOR_WINDOW)), shown - 1);
    std::vector<std::string> fores = callsOf(records, "SetTextColor");
    EXPECT_EQ(std::count(fores.begin(), fores.end(), hexColour(COLOR_HIGHLIGHTTEXT)), 1);
    // Disabled: grey text on the window colour, for a combo the menu colour.
    EnableWindow(list, FALSE);
    records = paintRecords(p.hwnd, list);
    fores = callsOf(records, "SetTextColor");
    EXPECT_EQ(std::count(fores.begin(), fores.end(), hexColour(COLOR_GRAYTEXT)), shown);
    backs = callsOf(records, "SetBkColor");
    EXPECT_EQ(std::count(backs.begin(), backs.end(), hexColour(COLOR_WINDOW)), shown);
    HWND combo = p.item(1079);
    EnableWindow(combo, FALSE);
    DRAWITEMSTRUCT dis{ODT_COMBOBOX,    1079, 0, ODA_DRAWENTIRE, ODS_DISABLED, combo, nullptr,
                       {0, 0, 100, 15}, 0};
    HDC dc = Standin_GdiCreateRecordingDC(100, 15, 96, 96);
    dis.hDC = dc;
    ASSERT_TRUE(uiLbCbDrawItem(p.row(1079), &dis, 1));
    STANDIN_GDI_RECORD rec[32];
    ULONG n = Standin_GdiRecords(dc, rec, 32);
    std::vector<STANDIN_GDI_RECORD> all(rec, rec + std::min<ULONG>(n, 32));
    EXPECT_EQ(callsOf(all, "SetBkColor"), std::vector<std::string>{hexColour(COLOR_MENU)});
    // Only whole lines and selection changes of real lines are drawn.
    dis.itemAction = ODA_FOCUS;
    EXPECT_FALSE(uiLbCbDrawItem(p.row(1079), &dis, 1));
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemID = (UINT)-1;
    EXPECT_FALSE(uiLbCbDrawItem(p.row(1079), &dis, 1));
    DeleteDC(dc);
}

TEST_F(Lists, StateBitmapsFollowTheItemsConstraintAction) {
    qt::PrinterFixture fx(modelWithStates());
    for (DWORD unit : {0u, 1u}) {
        ft::Session s(fx, fx.printerName());
        set(s, DDMID(775), unit);
        set(s, DDMID(334), 0);
        set(s, DDMID_PAPER_SIZE, 9);
        Page p(s, UI_DLG_PAPER);
        // A3 is forbidden (bitmap 224), B5 warned of (bitmap 223), the others
        // plain; with the duplex unit nothing is constrained.
        Texts listed = lines(p.item(1006));
        std::vector<ULONG_PTR> data = itemData(p.item(1006));
        ASSERT_EQ(listed.size(), data.size());
        for (size_t i = 0; i < listed.size(); ++i) {
            ULONG_PTR want = 0;
            if (unit == 0 && listed[i] == u"A3") want = (ULONG_PTR)uiGetCommonBitmap(0);
            if (unit == 0 && listed[i] == u"B5 (JIS)") want = (ULONG_PTR)uiGetCommonBitmap(1);
            EXPECT_EQ(data[i], want) << unit << " " << i;
        }
        EXPECT_NE(uiGetCommonBitmap(0), nullptr);
        EXPECT_NE(uiGetCommonBitmap(1), nullptr);
    }
}

// A combo box refreshed as a change elsewhere refreshes the page: one that
// already shows its lines keeps them (no line is added again) and only its
// selection follows; a change of the lines' pictures or of the lines listed
// fills it again.
TEST_F(Lists, ARefreshKeepsAComboThatShowsItsLinesAndFillsAChangedOneAgain) {
    qt::PrinterFixture fx(modelWithStates());
    ft::Session s(fx, fx.printerName());
    set(s, DDMID(775), 0);
    set(s, DDMID(769), 1);
    set(s, DDMID_INPUT_TRAY, 2);
    set(s, DDMID_PAPER_SIZE, 9);
    Page p(s, UI_DLG_PAPER);
    HWND paper = p.item(1006), source = p.item(1016);
    auto refresh = [&](int id) {
        p.reread();
        ASSERT_TRUE(uiLbCbConstUpData(&p.info, p.row(id)));
        uiLbCbMessage(&p.info, UIM_REFRESH, 0, 0, p.row(id), 1);
    };
    const Texts papers = lines(paper);
    const std::vector<ULONG_PTR> pictures = itemData(paper);
    const std::u16string paperShown = selected(paper);
    ASSERT_FALSE(paperShown.empty());
    ASSERT_NE(std::count(pictures.begin(), pictures.end(), 0u), (long)pictures.size());
    const Texts sources = {u"Automatically Select", u"Bypass Tray", u"Tray 1", u"Tray 2"};
    ASSERT_EQ(lines(source), sources);

    // Nothing changed, then only the selection: every add would fail.
    Standin_FailListAdds(0);
    refresh(1006);
    set(s, DDMID_INPUT_TRAY, 1);
    refresh(1016);
    Standin_FailListAdds(-1);
    EXPECT_EQ(lines(paper), papers);
    EXPECT_EQ(itemData(paper), pictures);
    EXPECT_EQ(lines(source), sources);
    EXPECT_EQ(selected(source), u"Tray 1");
    WCHAR text[64] = {};
    GetWindowTextW(source, text, 64);
    EXPECT_EQ(std::u16string(text), u"Tray 1");

    // With the duplex unit A3 and B5 lose their state pictures: same texts,
    // other data.
    set(s, DDMID(775), 1);
    refresh(1006);
    EXPECT_EQ(lines(paper), papers);
    EXPECT_EQ(itemData(paper), std::vector<ULONG_PTR>(papers.size(), 0));
    EXPECT_EQ(selected(paper), paperShown);
    // Without the tray 2 unit tray 2 is no longer listed.
    set(s, DDMID(769), 0);
    refresh(1016);
    EXPECT_EQ(lines(source), (Texts{u"Automatically Select", u"Bypass Tray", u"Tray 1"}));
    EXPECT_EQ(selected(source), u"Tray 1");
}

// One line drawn by a row of description `desc` with item data `data` on a
// recording DC: the calls made.
std::vector<STANDIN_GDI_RECORD> drawLine(HWND list, const UiLbCbTbl* desc, ULONG_PTR data,
                                         UINT state = ODS_SELECTED) {
    const UiIdTbl row = {1961, 1, kPhoto, UI_CTL_LIST, nullptr, desc, -1, -1, nullptr};
    HDC dc = Standin_GdiCreateRecordingDC(200, 15, 96, 96);
    DRAWITEMSTRUCT dis{ODT_LISTBOX,     1961, 0, ODA_DRAWENTIRE, state, list, dc,
                       {0, 0, 200, 15}, data};
    EXPECT_TRUE(uiLbCbDrawItem(&row, &dis, 0));
    std::vector<STANDIN_GDI_RECORD> records(Standin_GdiRecords(dc, nullptr, 0));
    records.resize(Standin_GdiRecords(dc, records.data(), (ULONG)records.size()));
    DeleteDC(dc);
    return records;
}

TEST_F(Lists, PicturesAndTheTextOffsetOfALine) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    Page p(s, UI_DLG_GRAPHICS);
    HWND list = p.item(1961);
    constexpr UiLbCbTbl kPlain = {UI_LB_KIND_ITEMS, UI_LB_TEXT_ITEM, 0, 0};
    constexpr UiLbCbTbl kIcons = {UI_LB_KIND_ITEMS, 0, 0, UI_LB_PIC_ICON};
    auto starts = [](const std::vector<std::string>& calls, const char* text) {
        return !calls.empty() && calls[0].rfind(text, 0) == 0;
    };
    // No picture: the text starts 3 pixels in; with pictures 19.
    EXPECT_TRUE(starts(callsOf(drawLine(list, &kPlain, 0), "ExtTextOutW"), "3 "));
    EXPECT_TRUE(starts(callsOf(drawLine(list, &LbCbNormalBitmap, 0), "ExtTextOutW"), "19 "));
    // A state bitmap at the line's left, centred in its height.
    auto records = drawLine(list, &LbCbNormalBitmap, (ULONG_PTR)uiGetCommonBitmap(0));
    BITMAP bm{};
    ASSERT_TRUE(GetObjectW(uiGetCommonBitmap(0), sizeof bm, &bm));
    // The stand-in's BitBlt records itself as the stretch it is.
    std::vector<std::string> blits = callsOf(records, "StretchBlt");
    ASSERT_EQ(blits.size(), 1u);
    EXPECT_TRUE(starts(blits, ("0, " + std::to_string((15 - bm.bmHeight) / 2) + ",").c_str()))
        << blits[0];
    EXPECT_TRUE(callsOf(drawLine(list, &LbCbNormalBitmap, 0), "StretchBlt").empty());
    // A swatch: a square of the text's height in the colour, black outline.
    records = drawLine(list, &LbCbNormalBitmapWMShade, 0x00FF00);
    std::vector<std::string> squares = callsOf(records, "Rectangle");
    ASSERT_EQ(squares.size(), 1u);
    int l = 0, t = 0, r = 0, b = 0;
    ASSERT_EQ(std::sscanf(squares[0].c_str(), "%d, %d, %d, %d", &l, &t, &r, &b), 4);
    EXPECT_EQ(r - l, b - t);
    EXPECT_GT(b - t, 4);
    for (const STANDIN_GDI_RECORD& rec : records) {
        if (std::strcmp(rec.call, "Rectangle") == 0) {
            EXPECT_EQ(rec.state.pen, GetStockObject(BLACK_PEN));
        }
    }
    EXPECT_TRUE(
        callsOf(drawLine(list, &LbCbNormalBitmapWMShade, CLR_INVALID), "Rectangle").empty());
    // An icon at the line's top left.
    records = drawLine(list, &kIcons, (ULONG_PTR)uiGetCommonIcon(1));
    bool drawn = false;
    for (const STANDIN_GDI_RECORD& rec : records)
        drawn = drawn || std::strstr(rec.call, "Blt") != nullptr;
    EXPECT_TRUE(drawn);
}

TEST_F(ListRows, SwatchesShowTheColourAndTheCustomColour) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    set(s, DDMID_WM_COLOR_CHOICE, 255);
    set(s, DDMID_WM_USER_COLOR, 0x123456);
    Page p(s, UI_DLG_WATERMARK);
    HWND combo = p.item(16108);
    std::vector<ULONG_PTR> data = itemData(combo);
    EXPECT_EQ(data, (std::vector<ULONG_PTR>{0, 0x808080, 0xFF, 0xFF00, 0xFF0000, 0x8000, 0x800000,
                                            0x80, 0x800080, 0x123456}));
    auto records = paintRecords(p.hwnd, combo);
    std::vector<std::string> squares = callsOf(records, "Rectangle");
    ASSERT_FALSE(squares.empty());
}

// ---- Radio and check-box rows ----

TEST_F(Lists, RadioGroupsShowTheStoredItemAndDimTheirDimmedItems) {
    qt::PrinterFixture fx;
    const int ids[] = {5001, 5002, 5003, 5004, 5005};
    for (DWORD unit : {0u, 1u}) {
        ft::Session s(fx, fx.printerName());
        set(s, DDMID(775), unit);
        set(s, DDMID(341), 2);
        Page p(s, UI_DLG_EXTRA_LAYOUT);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(IsDlgButtonChecked(p.hwnd, ids[i]), i == 2 ? BST_CHECKED : BST_UNCHECKED)
                << unit << " " << i;
            // Booklets need the duplex unit.
            EXPECT_EQ(IsWindowEnabled(p.item(ids[i])) != FALSE, i != 4 || unit == 1)
                << unit << " " << i;
        }
        ASSERT_TRUE(Standin_Click(p.item(5002)));
        EXPECT_EQ(get(s, DDMID(341)), 1u);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(IsDlgButtonChecked(p.hwnd, ids[i]), i == 1 ? BST_CHECKED : BST_UNCHECKED);
        EXPECT_EQ(Standin_Click(p.item(5005)) != FALSE, unit == 1);
        EXPECT_EQ(get(s, DDMID(341)), unit == 1 ? 4u : 1u);
    }
}

TEST_F(Lists, BypassFeedPairShowsTheStoredFeed) {
    qt::PrinterFixture fx;
    for (DWORD feed : {0u, 1u}) {
        ft::Session s(fx, fx.printerName());
        set(s, DDMID_PAPER_DIRECTION, feed);
        Page p(s, UI_DLG_MSI_ORIENT);
        EXPECT_EQ(IsDlgButtonChecked(p.hwnd, 1804), feed == 0 ? BST_CHECKED : BST_UNCHECKED);
        EXPECT_EQ(IsDlgButtonChecked(p.hwnd, 1803), feed == 1 ? BST_CHECKED : BST_UNCHECKED);
        // The dialog itself dims the pair when the paper fits one feed only.
        EnableWindow(p.item(1803), TRUE);
        EnableWindow(p.item(1804), TRUE);
        ASSERT_TRUE(Standin_Click(p.item(feed == 0 ? 1803 : 1804)));
        EXPECT_EQ(get(s, DDMID_PAPER_DIRECTION), 1 - feed);
    }
}

TEST_F(Lists, CheckBoxesStoreOneOrZeroAndShowARefusalBack) {
    qt::PrinterFixture fx(modelWithStates());
    ft::Session s(fx, fx.printerName());
    set(s, DDMID(334), 0);
    set(s, DDMID(775), 1);
    Page p(s, UI_DLG_PAPER);
    EXPECT_EQ(IsDlgButtonChecked(p.hwnd, 1031), BST_UNCHECKED);
    ASSERT_TRUE(Standin_Click(p.item(1031)));
    EXPECT_EQ(get(s, DDMID(334)), 1u);
    ASSERT_TRUE(Standin_Click(p.item(1031)));
    EXPECT_EQ(get(s, DDMID(334)), 0u);
    // Without the duplex unit collation is forbidden: refused, the box is
    // shown unchecked again.
    set(s, DDMID(775), 0);
    p.activate();
    int answer = IDOK;
    Standin_QueueMessageBoxAnswers(&answer, 1);
    size_t boxes = Standin_MessageBoxCount();
    ASSERT_TRUE(Standin_Click(p.item(1031)));
    EXPECT_EQ(Standin_MessageBoxCount(), boxes + 1);
    EXPECT_EQ(get(s, DDMID(334)), 0u);
    EXPECT_EQ(IsDlgButtonChecked(p.hwnd, 1031), BST_UNCHECKED);
}

// ---- The margin dialog ----

// The default model with margins from 5.0 to 30.0 mm.
std::string modelWithMarginRange() {
    nlohmann::json m = qt::defaultModel();
    for (int id : {269, 270}) {
        qt::optionOf(m, id)["items"][0]["value"] = 50;
        qt::optionOf(m, id)["items"][1]["value"] = 300;
    }
    return m.dump();
}

TEST_F(Lists, MarginsSnapToTheirLimitsInBothUnits) {
    qt::PrinterFixture fx(modelWithMarginRange());
    struct Case {
        WORD unit;
        DWORD value; // in the unit
        BOOL answer;
        DWORD after;
    } cases[] = {
        // Millimetres: tenths against 50..300.
        {UI_MARGIN_MM, 51, TRUE, 51},
        {UI_MARGIN_MM, 50, TRUE, 50},
        {UI_MARGIN_MM, 49, TRUE, 50},
        {UI_MARGIN_MM, 48, FALSE, 48},
        {UI_MARGIN_MM, 299, TRUE, 299},
        {UI_MARGIN_MM, 300, TRUE, 300},
        {UI_MARGIN_MM, 301, TRUE, 300},
        {UI_MARGIN_MM, 302, TRUE, 300},
        {UI_MARGIN_MM, 303, FALSE, 303},
        // Inches: hundredths against 20..118 (5.0 and 30.0 mm).
        {UI_MARGIN_INCH, 21, TRUE, 21},
        {UI_MARGIN_INCH, 20, TRUE, 20},
        {UI_MARGIN_INCH, 19, TRUE, 20},
        {UI_MARGIN_INCH, 18, FALSE, 18},
        {UI_MARGIN_INCH, 117, TRUE, 117},
        {UI_MARGIN_INCH, 118, TRUE, 118},
        {UI_MARGIN_INCH, 119, TRUE, 118},
        {UI_MARGIN_INCH, 120, TRUE, 118},
        {UI_MARGIN_INCH, 121, FALSE, 121},
    };
    ft::Session s(fx, fx.printerName());
    Page p(s, UI_DLG_MARGIN);
    p.activate();
    for (const Case& c : cases) {
        ASSERT_TRUE(uiMarginSetTransData(&p.info, DDMID_FRONT_BINDING_SHIFT, c.value, c.unit));
        ASSERT_TRUE(uiMarginSetTransData(&p.info, DDMID_BACK_BINDING_SHIFT, c.value, c.unit));
        EXPECT_EQ(uiMarginRoundUpDown(&p.info, p.row(1601), c.unit, UI_DLG_MARGIN), c.answer)
            << c.unit << " " << c.value;
        DWORD front = 0, back = 0;
        ASSERT_TRUE(uiMarginGetTransData(&p.info, DDMID_FRONT_BINDING_SHIFT, c.unit, &front));
        ASSERT_TRUE(uiMarginGetTransData(&p.info, DDMID_BACK_BINDING_SHIFT, c.unit, &back));
        EXPECT_EQ(front, c.after) << c.unit << " " << c.value;
        // A failing front margin leaves the back one unlooked at.
        EXPECT_EQ(back, c.answer ? c.after : c.value) << c.unit << " " << c.value;
    }
    // The back margin fails alone after the front one was snapped.
    ASSERT_TRUE(uiMarginSetTransData(&p.info, DDMID_FRONT_BINDING_SHIFT, 49, UI_MARGIN_MM));
    ASSERT_TRUE(uiMarginSetTransData(&p.info, DDMID_BACK_BINDING_SHIFT, 400, UI_MARGIN_MM));
    EXPECT_FALSE(uiMarginRoundUpDown(&p.info, p.row(1601), UI_MARGIN_MM, UI_DLG_MARGIN));
    EXPECT_EQ(get(s, DDMID_FRONT_MARGIN), 5000u);
    EXPECT_EQ(get(s, DDMID_BACK_MARGIN), 40000u);
}

TEST_F(Lists, AUnitChangeSnapsBothMarginsInTheNewUnit) {
    qt::PrinterFixture fx(modelWithMarginRange());
    ft::Session s(fx, fx.printerName());
    set(s, DDMID_BINDING_SHIFT_UNIT, UI_MARGIN_MM);
    // 30.1 mm is 1.185 in, 119 hundredths: one above 118 in inches.
    set(s, DDMID_FRONT_MARGIN, 30100);
    set(s, DDMID_BACK_MARGIN, 4900); // 0.193 in: 19, one below 20
    Page p(s, UI_DLG_MARGIN);
    p.activate();
    EXPECT_EQ(IsDlgButtonChecked(p.hwnd, 1601), BST_CHECKED);
    ASSERT_TRUE(Standin_Click(p.item(1602)));
    EXPECT_EQ(get(s, DDMID_BINDING_SHIFT_UNIT), 1u);
    EXPECT_EQ(get(s, DDMID_FRONT_MARGIN), 118u * 254);
    EXPECT_EQ(get(s, DDMID_BACK_MARGIN), 20u * 254);
    EXPECT_EQ(IsDlgButtonChecked(p.hwnd, 1602), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(p.hwnd, 1601), BST_UNCHECKED);
}

TEST_F(Lists, MarginLimitAndUnitTextsInBothUnits) {
    qt::PrinterFixture fx(modelWithMarginRange());
    struct Case {
        WORD unit;
        const char16_t *limits, *unitName;
    } cases[] = {
        {UI_MARGIN_MM, u"[5.0 - 30.0 mm]", u"mm"},
        {UI_MARGIN_INCH, u"[0.20 - 1.18 in]", u"in"},
    };
    for (const Case& c : cases) {
        ft::Session s(fx, fx.printerName());
        set(s, DDMID_BINDING_SHIFT_UNIT, c.unit);
        Page p(s, UI_DLG_MARGIN);
        p.activate();
        EXPECT_EQ(ft::windowText(p.item(1207)), c.limits);
        EXPECT_EQ(ft::windowText(p.item(1386)), c.limits);
        // The unit texts are set by the margin edits as they show a value.
        NMHDR hdr{p.hwnd, 0, (UINT)PSN_SETACTIVE};
        uiMarginValiUnit(&p.info, WM_NOTIFY, 0, (LPARAM)&hdr, p.row(1208));
        uiMarginValiUnit(&p.info, WM_NOTIFY, 0, (LPARAM)&hdr, p.row(1209));
        EXPECT_EQ(ft::windowText(p.item(1208)), c.unitName);
        EXPECT_EQ(ft::windowText(p.item(1209)), c.unitName);
    }
    std::u16string text;
    EXPECT_TRUE(uiMarginRangeText(UI_MARGIN_INCH, 0, 3, &text));
    EXPECT_EQ(text, u"[0.00 - 0.01 in]");
    EXPECT_TRUE(uiMarginRangeText(UI_MARGIN_MM, 5, 1234, &text));
    EXPECT_EQ(text, u"[0.5 - 123.4 mm]");
    EXPECT_FALSE(uiMarginRangeText(2, 0, 3, &text));
}

} // namespace
