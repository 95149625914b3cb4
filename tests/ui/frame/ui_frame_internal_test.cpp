// The property-page framework over small test tables and a compiled model
// with constraints: rows reached in the order and by the routes the
// framework promises, bindings read back and chosen when a page becomes
// active, labels, permission dimming, the page list, the document-type
// preset, the pending constraint message, the reload for another printer
// and the bypass-tray fit.
#include "support/ui_frame_support.h"
#include "support/ui_model.h"

#include "common/cdm_select.h"
#include "common/dtf_presets.h"
#include "common/movemem.h"

#include "standin/gdi32.h"
#include "standin/sheets.h"
#include "ui/uires.h"

#include <cstring>

namespace {

using ft::Event;
using ft::recordRow;

// The default model with the duplex setting dimmed as a whole while no duplex
// unit is installed.
std::string modelWithDimmedDuplex() {
    return qt::modelWithFieldDimmedWithoutDuplexUnit(DDMID_DUPLEX, "No duplex unit.");
}

// ---- Test tables ----

constexpr SubIdTbl kAdmin = {1, nullptr};

const DevSel kPaperSize[] = {{DDMID_PAPER_SIZE, UI_REFRESH_ALL}};
const DevSel kTray[] = {{DDMID_INPUT_TRAY, UI_REFRESH_ALL}};
const DevSel kBins[] = {{DDMID_OUTPUT_BIN, UI_REFRESH_ALL}};
// The duplex list first: while it is dimmed the row shows the orientation.
const DevSel kDuplexOrOrientation[] = {{DDMID_DUPLEX, UI_REFRESH_ALL},
                                       {DDMID_ORIENTATION, UI_REFRESH_ALL}};

// Paper page (template 101).
const UiIdTbl kPaperRows[] = {
    {1006, 1, kPaperSize, UI_CTL_COMBO, recordRow, nullptr, 1174, 425, nullptr},
    {1016, 1, kTray, UI_CTL_COMBO, recordRow, nullptr, 1182, 432, nullptr},
    {1015, 2, kDuplexOrOrientation, UI_CTL_COMBO, recordRow, nullptr, 1181, 431, nullptr},
    {1013, 1, kBins, UI_CTL_COMBO, recordRow, nullptr, 1180, -1, nullptr},
    {1000, 0, nullptr, UI_CTL_BUTTON, recordRow, nullptr, -1, -1, &kAdmin},
    {-1, 1, kPaperSize, UI_CTL_PICTURE, recordRow, nullptr, -1, -1, nullptr},
};
// Graphics page (template 505).
const UiIdTbl kGraphicsRows[] = {
    {1842, 0, nullptr, UI_CTL_CHECK, recordRow, nullptr, -1, -1, nullptr},
};
// Font page (template 502).
const UiIdTbl kFontRows[] = {
    {1038, 0, nullptr, UI_CTL_CHECK, recordRow, nullptr, -1, -1, nullptr},
};

UiControlInfo kDirectory[UI_DIALOG_COUNT] = {};

class Frame : public ::testing::Test {
  protected:
    void SetUp() override {
        ft::startFrame(kDirectory, [](UiControlInfo* d) {
            d[UI_DLG_PAPER] = {kPaperRows, (WORD)std::size(kPaperRows), 0, 1100};
            d[UI_DLG_GRAPHICS] = {kGraphicsRows, (WORD)std::size(kGraphicsRows), 0, 2100};
            d[UI_DLG_FONT] = {kFontRows, (WORD)std::size(kFontRows), 0, 3100};
        });
    }
    void TearDown() override { ft::endFrame(); }
};

// ---- Labels ----

TEST(FrameLabel, NameAndMnemonic) {
    struct Case {
        const char16_t* name;
        const char16_t* str;
        const char16_t* label;
    } cases[] = {
        {u"Paper Size", u"", u"Paper Size:"},                         // no "&": the name
        {u"Paper Size", u"Paper &size:", u"Paper SizePaper &size::"}, // lower case is never found
        {u"Paper Size", u"&Input tray:", u"Paper S&ize:"}, // found in an upper-cased copy
        {u"paper size", u"Paper &Size", u"paper &size:"},  // placed whatever the name's case
        {u"Duplex", u"&Zoom", u"Duplex&Zoom:"},            // not found: name and string
        {u"Duplex", u"Tray&", u"DuplexTray&:"},            // nothing after "&"
        {u"\u7528\u7d19", u"&P", u"\u7528\u7d19&P:"},      // no ASCII letter in the name
        {u"\u00e9t\u00e9", u"&T", u"\u00e9&t\u00e9:"},     // ASCII only is upper-cased
    };
    for (const Case& c : cases) {
        WCHAR out[256] = {};
        ASSERT_TRUE(uiMakeLabel(c.name, c.str, out)) << qt::U8(c.name);
        EXPECT_EQ(std::u16string(out), c.label) << qt::U8(c.name) << " / " << qt::U8(c.str);
    }
    // Name + 2 + string must stay below 256.
    std::u16string name(240, u'A'), str(13, u'b'), longer(14, u'b');
    WCHAR out[256] = {};
    EXPECT_TRUE(uiMakeLabel(name.c_str(), str.c_str(), out));
    EXPECT_FALSE(uiMakeLabel(name.c_str(), longer.c_str(), out));
}

// ---- Dispatch ----

int gSubAnswer = 1;
std::vector<int> gSubCalls;
int recordSub(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl* row, const void* data) {
    gSubCalls.push_back(row->controlId * 10 + *(const int*)data);
    return gSubAnswer;
}

TEST_F(Frame, DispatchRunsSubFunctionsByMaskAndTheLastDifferingResultWins) {
    static const int one = 1, two = 2;
    static const SubFunc always = {3, 0, recordSub, &one};
    static const SubFunc onKill = {2, 2, recordSub, &two}; // WM_NOTIFY, PSN_KILLACTIVE only
    static const SubIdTbl subAlways = {0, &always}, subKill = {0, &onKill};
    const UiIdTbl rows[] = {
        {10, 0, nullptr, UI_CTL_PICTURE, recordRow, nullptr, -1, -1, &subAlways},
        {11, 0, nullptr, UI_CTL_PICTURE, nullptr, nullptr, -1, -1, nullptr}, // no handler
        {12, 0, nullptr, UI_CTL_PICTURE, recordRow, nullptr, -1, -1, &subKill},
        {13, 0, nullptr, UI_CTL_PICTURE, recordRow, nullptr, -1, -1, nullptr},
    };
    UiMsgInfo info{};
    info.dlgNo = UI_DLG_PAPER;
    PSHNOTIFY set{}, kill{};
    set.hdr.code = PSN_SETACTIVE;
    kill.hdr.code = PSN_KILLACTIVE;

    struct Case {
        UINT message;
        LPARAM lParam;
        int subAnswer;
        std::vector<int> subCalls; // control * 10 + user data
        std::vector<int> handlers; // rows whose handler ran
    } cases[] = {
        // WM_PAINT is in no mask: no sub-function, every handler.
        {WM_PAINT, 0, 0, {}, {10, 12, 13}},
        // Mask 3 includes UIM_REFRESH; a 0 suppresses the handler.
        {UIM_REFRESH, 0, 0, {101}, {12, 13}},
        {UIM_REFRESH, 0, 1, {101}, {10, 12, 13}},
        // The notification mask lets row 12's sub-function run for KILLACTIVE only.
        {WM_NOTIFY, (LPARAM)&set, 0, {101}, {12, 13}},
        {WM_NOTIFY, (LPARAM)&kill, 0, {101, 122}, {13}},
    };
    for (const Case& c : cases) {
        ft::events().clear();
        gSubCalls.clear();
        gSubAnswer = c.subAnswer;
        uiAllControl(&info, c.message, 0, c.lParam, rows, 4, 0);
        EXPECT_EQ(gSubCalls, c.subCalls) << c.message;
        std::vector<int> ran;
        for (const Event& e : ft::events())
            ran.push_back(e.control);
        EXPECT_EQ(ran, c.handlers) << c.message;
    }

    // The result: the last answer that differs from the default.
    gSubAnswer = 1;
    ft::answers()[{10, 0}] = 5;
    ft::answers()[{12, 0}] = 7;
    EXPECT_EQ(uiAllControl(&info, WM_PAINT, 0, 0, rows, 4, 0), 7);
    ft::answers()[{13, 0}] = 9;
    EXPECT_EQ(uiAllControl(&info, WM_PAINT, 0, 0, rows, 4, 9), 7);
    // No handler differs from the default: the default.
    for (int id : {10, 12, 13})
        ft::answers()[{id, 0}] = 4;
    EXPECT_EQ(uiAllControl(&info, WM_PAINT, 0, 0, rows, 4, 4), 4);
}

TEST_F(Frame, WatermarkRefreshReachesOnlyRowsBoundToAChangedFieldAndNeverTheEdit) {
    static const DevSel text[] = {{DDMID_WM_TEXT, 3}}, size[] = {{DDMID_WM_SIZE, 3}};
    const UiIdTbl rows[] = {
        {16106, 1, text, UI_CTL_EDIT, recordRow, nullptr, -1, -1, nullptr},
        {16105, 1, text, UI_CTL_STATIC_TEXT, recordRow, nullptr, -1, -1, nullptr},
        {16130, 1, size, UI_CTL_EDIT, recordRow, nullptr, -1, -1, nullptr},
        {16101, 0, nullptr, UI_CTL_BUTTON, recordRow, nullptr, -1, -1, nullptr},
    };
    WORD textChanged[] = {DDMID_WM_TEXT, 0}, none[] = {0};
    struct Case {
        int dlgNo;
        WPARAM edit;
        WORD* changed;
        std::vector<int> reached;
    } cases[] = {
        {UI_DLG_WATERMARK, 16106, textChanged, {16105}}, // the edit itself is skipped
        {UI_DLG_WATERMARK, 16106, none, {}},             // an empty list reaches nobody
        {UI_DLG_WATERMARK, 0, textChanged, {16106, 16105, 16130, 16101}}, // not from an edit
        {UI_DLG_PAPER, 16106, textChanged, {16106, 16105, 16130, 16101}}, // other pages
    };
    for (const Case& c : cases) {
        ft::events().clear();
        UiMsgInfo info{};
        info.dlgNo = c.dlgNo;
        uiAllControl(&info, UIM_REFRESH, c.edit, (LPARAM)c.changed, rows, 4, 0);
        std::vector<int> reached;
        for (const Event& e : ft::events())
            reached.push_back(e.control);
        EXPECT_EQ(reached, c.reached) << c.dlgNo << " " << c.edit;
    }
}

TEST_F(Frame, OneControlsMessageReachesItsRowThenTheCommonButtons) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    HWND page = ft::makePage(101, uiDlgPaperOutput, s);
    HWND combo = GetDlgItem(page, 1016);
    HWND defaultButton = GetDlgItem(page, 1090);
    const UiIdTbl* rows = kPaperRows;
    int n = (int)std::size(kPaperRows);
    struct Case {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        const UiIdTbl* row;
    } cases[] = {
        {WM_COMMAND, MAKELONG(1006, CBN_SELCHANGE), 0, &rows[0]},
        {WM_DRAWITEM, 1016, 0, &rows[1]},
        {WM_MEASUREITEM, 1000, 0, &rows[4]},
        {WM_HSCROLL, 0, (LPARAM)combo, &rows[1]}, // by the control's window
        {WM_VSCROLL, 1006, 0, nullptr},           // a null window finds none
        {WM_VKEYTOITEM, 0, (LPARAM)defaultButton, &UiIdTblComButton[3]},
        {WM_COMMAND, 1092, 0, &UiIdTblComButton[0]}, // after the rows
        {WM_COMMAND, IDCANCEL, 0, &UiIdTblComButton[2]},
        {WM_COMMAND, 1341, 0, &UiIdTblComButton[4]},
        {WM_COMMAND, 4242, 0, nullptr},
        {WM_CTLCOLORSTATIC, 1015, 0, &rows[2]}, // not listed: LOWORD(wParam)
        {WM_PAINT, 1006, 0, nullptr},           // every row, not one
    };
    for (const Case& c : cases)
        EXPECT_EQ(uiFindControlRow(page, c.message, c.wParam, c.lParam, rows, n), c.row)
            << c.message << " " << c.wParam;

    // The message reaches that row's handler and its answer comes back; no
    // row answers 0.
    ft::events().clear();
    ft::answers()[{1016, 0}] = 6;
    EXPECT_EQ(uiDlgPaperOutput(page, WM_COMMAND, MAKELONG(1016, CBN_SELCHANGE), (LPARAM)combo), 6);
    ASSERT_EQ(ft::events().size(), 1u);
    EXPECT_EQ(ft::events()[0].control, 1016);
    EXPECT_EQ(uiDlgPaperOutput(page, WM_COMMAND, 4242, 0), 0);
    // WM_PAINT goes to every row.
    ft::events().clear();
    SendMessageW(page, WM_PAINT, 0, 0);
    EXPECT_EQ(ft::eventsOf(WM_PAINT).size(), std::size(kPaperRows));
    DestroyWindow(page);
}

// ---- Activation ----

TEST_F(Frame, ActivationReadsEveryBindingChoosesBindingsAndItemsAndSetsLabels) {
    qt::PrinterFixture fx(modelWithDimmedDuplex());
    ft::Session s(fx, fx.printerName());
    ASSERT_TRUE(ft::setNumber(DDMID_DUPLEX_UNIT, s.dm(), s.pd(), 0)); // not installed
    ASSERT_TRUE(ft::setNumber(DDMID_PAPER_SIZE, s.dm(), s.pd(), 8));  // A3, the fourth item
    ASSERT_TRUE(ft::setNumber(DDMID_ORIENTATION, s.dm(), s.pd(), 2)); // the second item
    HWND page = ft::makePage(101, uiDlgPaperOutput, s);
    // The rows heard WM_INITDIALOG in table order.
    std::vector<int> init;
    for (const Event& e : ft::eventsOf(WM_INITDIALOG))
        init.push_back(e.control);
    EXPECT_EQ(init, (std::vector<int>{1006, 1016, 1015, 1013, 1000, -1}));

    ft::events().clear();
    UiMsgInfo info;
    uiInitMsgInfo(page, nullptr, UI_DLG_PAPER, &info);
    uiSetActivePass(&info, kPaperRows, (int)std::size(kPaperRows));
    std::map<int, Event> seen;
    for (const Event& e : ft::eventsOf(WM_NOTIFY, PSN_SETACTIVE))
        seen[e.control] = e;
    ASSERT_EQ(seen.size(), std::size(kPaperRows));
    EXPECT_EQ(seen[1006].current, 0);
    EXPECT_EQ(seen[1006].selected, 3);
    EXPECT_EQ(seen[-1].selected, 3); // a second row bound to the same array shares it
    // The duplex list is dimmed as a whole: the row shows its orientation.
    EXPECT_EQ(seen[1015].current, 1);
    EXPECT_EQ(seen[1015].selected, 1);
    EXPECT_EQ(seen[1000].current, -1); // no bindings
    EXPECT_EQ(uiGetDmDevData(&kPaperSize[0])->w, 8);

    // Labels: the current field's name with the string's mnemonic.
    EXPECT_EQ(ft::windowText(GetDlgItem(page, 1174)), u"Paper S&ize:");
    EXPECT_EQ(ft::windowText(GetDlgItem(page, 1180)), u"Output Tray:");
    EXPECT_EQ(ft::windowText(GetDlgItem(page, 1181)), u"Orientation:");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 1174)));

    // Leaving frees the states and unlocks the lists.
    ft::events().clear();
    EXPECT_EQ(uiKillActivePass(&info, kPaperRows, (int)std::size(kPaperRows)), 0);
    EXPECT_EQ(cdmGetSelectInfo(DDMID_PAPER_SIZE), nullptr);
    EXPECT_TRUE(ft::eventsOf(WM_NOTIFY, PSN_SETACTIVE).empty());
    DestroyWindow(page);
}

TEST_F(Frame, ConstraintStatesAreRecomputedOnlyForBindingsWhoseMaskAsks) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    ASSERT_TRUE(ft::setNumber(DDMID_DUPLEX_UNIT, s.dm(), s.pd(), 0));
    HWND page = ft::makePage(101, uiDlgPaperOutput, s);
    // Duplex items 2 and 3 are dimmed while no duplex unit is installed.
    for (DWORD mask : {UI_REFRESH_ON_CHANGE, UI_REFRESH_ON_ACTIVE}) {
        const DevSel duplex[] = {{DDMID_DUPLEX, mask}};
        const UiIdTbl rows[] = {
            {1015, 1, duplex, UI_CTL_COMBO, recordRow, nullptr, -1, -1, nullptr}};
        CdmSelectInfo* info = cdmGetSelectItemInfo(uiGetFileInfo(page), DDMID_DUPLEX, ghInstance);
        ASSERT_NE(info, nullptr);
        ASSERT_TRUE(cdmConstDataAlloc(DDMID_DUPLEX));
        ASSERT_TRUE(uiGetAllDmIdData(rows, 1, s.dm(), s.pd()));
        uiNowSelDevPosChange(rows, 1);
        ASSERT_TRUE(uiGetAllConstraintsUpdate(page, nullptr, rows, 1, UI_CONST_ACTIVE, nullptr));
        WORD action = 0;
        ASSERT_TRUE(cdmGetItemConstAction(info, 1, &action, nullptr));
        EXPECT_EQ(action, mask == UI_REFRESH_ON_ACTIVE ? CNST_ACT_DIMOUT : CNST_ACT_NONE) << mask;
        cdmClearSelectItemInfo(DDMID_DUPLEX);
    }
    DestroyWindow(page);
}

TEST_F(Frame, WithoutPermissionOnlyAdministratorRowsAndButtonsStayEnabled) {
    qt::PrinterFixture fx;
    for (bool permission : {true, false}) {
        ft::Session s(fx, fx.printerName(), permission);
        HWND paper = ft::makePage(101, uiDlgPaperOutput, s);
        HWND font = ft::makePage(502, uiDlgFont, s);
        for (auto [page, n] : {std::pair{paper, UI_DLG_PAPER}, std::pair{font, UI_DLG_FONT}}) {
            UiMsgInfo info;
            uiInitMsgInfo(page, nullptr, n, &info);
            uiSetActivePass(&info, uiGetControlInfo(n), uiGetControlInfoNum(n));
        }
        struct Check {
            HWND page;
            int id;
            bool enabledWithout;
        } checks[] = {
            {paper, 1006, false}, {paper, 1015, false}, {paper, 1174, false}, // rows and labels
            {paper, 1000, true},                                              // administrator row
            {paper, 1090, false},                                             // Default
            {font, 1314, false},  {font, 1068, false}, // the font page's dimming list
            {font, 1036, true},                        // in no list, bound by no row
        };
        for (const Check& c : checks)
            EXPECT_EQ(IsWindowEnabled(GetDlgItem(c.page, c.id)) != 0,
                      permission || c.enabledWithout)
                << c.id << " permission " << permission;
        DestroyWindow(paper);
        DestroyWindow(font);
        ui_End();
        ui_Init();
    }
}

// ---- Through the sheet ----

TEST_F(Frame, ARowRefusingToLetThePageGoKeepsItAndShowsTheStoredValuesAgain) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    bool ran = false;
    ft::runSheet(s, UI_SHEET_DOCUMENT, [&](HWND sheet) {
        ran = true;
        ASSERT_EQ(Standin_SheetCurrent(sheet), 0);
        ft::events().clear();
        ft::answers()[{1016, PSN_KILLACTIVE}] = 1;
        Standin_SheetSelect(sheet, 1);
        EXPECT_EQ(Standin_SheetCurrent(sheet), 0) << "the refusal was not read";
        // Every row heard KILLACTIVE, then a SETACTIVE pass followed.
        auto kills = ft::eventsOf(WM_NOTIFY, PSN_KILLACTIVE);
        auto sets = ft::eventsOf(WM_NOTIFY, PSN_SETACTIVE);
        EXPECT_EQ(kills.size(), std::size(kPaperRows));
        EXPECT_EQ(sets.size(), std::size(kPaperRows));
        EXPECT_NE(cdmGetSelectInfo(DDMID_PAPER_SIZE), nullptr) << "lists not locked again";

        // Once the row lets go the next page comes, and a stale refusal is
        // not read as its answer.
        ft::answers().clear();
        EXPECT_TRUE(Standin_SheetSelect(sheet, 1));
        EXPECT_EQ(Standin_SheetCurrent(sheet), 1);
        EXPECT_TRUE(Standin_SheetSelect(sheet, 0));
        EXPECT_EQ(Standin_SheetCurrent(sheet), 0);
        Standin_SheetPress(sheet, PSBTN_CANCEL);
    });
    EXPECT_TRUE(ran);
}

TEST_F(Frame, PageListsOfEachSheetKind) {
    struct Case {
        int kind;
        BOOL monitor;
        std::vector<int> templates;
    } cases[] = {
        {UI_SHEET_DEVICE, FALSE, {501, 503}},
        {UI_SHEET_DEVICE, TRUE, {501, 503}},
        {UI_SHEET_DOCUMENT, FALSE, {101, 505, 33, 502, 520}},
        {UI_SHEET_DOCUMENT, TRUE, {101, 505, 33, 502, 515, 520}},
    };
    for (const Case& c : cases) {
        int count = -1;
        PROPSHEETPAGEW* pages = ui_PropSheetInit(c.kind, &count, c.monitor);
        ASSERT_NE(pages, nullptr);
        EXPECT_EQ(uiGetKeepTabType(), c.kind);
        std::vector<int> templates;
        for (int i = 0; i < count; ++i) {
            templates.push_back((int)(ULONG_PTR)pages[i].pszTemplate);
            EXPECT_EQ(pages[i].dwSize, 40u);
            EXPECT_EQ(pages[i].dwFlags, PSP_HASHELP);
            EXPECT_NE(pages[i].pfnDlgProc, nullptr);
        }
        EXPECT_EQ(templates, c.templates) << c.kind << " " << c.monitor;
        ui_PropSheetDelete(pages);
    }
    int count = -1;
    EXPECT_EQ(ui_PropSheetInit(4, &count, TRUE), nullptr);
    EXPECT_EQ(count, 0);
}

// ---- Initialisation ----

TEST_F(Frame, InitialisationCopiesTheDocumentTypePreset) {
    qt::PrinterFixture fx;
    DocTypeFileW presets[2] = {};
    auto* first = reinterpret_cast<DocTypeBlock*>(presets[0].block);
    auto* second = reinterpret_cast<DocTypeBlock*>(presets[1].block);
    first->yellow = 11, first->cyan = 12, first->presetWord = 77;
    second->yellow = 21, second->cyan = 22;
    presets[0].graphicsKind = 2, presets[0].showAll = 2;
    presets[1].graphicsKind = 3, presets[1].showAll = 1;
    struct Case {
        DWORD index;
        DWORD wantIndex;
        WORD yellow, cyan;
        DWORD renderMode; // 1 for graphics kind 2, else DDMID 272
        DWORD showAll;
    } cases[] = {{1, 1, 21, 22, 3, 0}, {0, 0, 11, 12, 1, 1}, {5, 0, 11, 12, 1, 1}};
    for (const Case& c : cases) {
        ft::Session s(fx, fx.printerName());
        s.lp->uiData->docTypes = presets;
        s.lp->uiData->docTypeCount = 2;
        ASSERT_TRUE(ft::setNumber(DDMID_DOC_TYPE_PRESET, s.dm(), s.pd(), c.index));
        ASSERT_TRUE(ft::setNumber(DDMID_GRAPHICS_KIND, s.dm(), s.pd(), 3));
        ASSERT_TRUE(ft::setNumber(DDMID_DOC_TYPE_SHOW_ALL, s.dm(), s.pd(), 0));
        HWND page = ft::makePage(101, uiDlgPaperOutput, s);
        EXPECT_EQ(ddm_GetNumber(DDMID_DOC_TYPE_PRESET, s.dm(), s.pd()), c.wantIndex);
        const DocTypeBlock* block = dtf_Block(s.dm());
        EXPECT_EQ(block->yellow, c.yellow) << c.index;
        EXPECT_EQ(block->cyan, c.cyan) << c.index;
        EXPECT_EQ(ddm_GetNumber(DDMID_RENDER_MODE, s.dm(), s.pd()), c.renderMode) << c.index;
        EXPECT_EQ(ddm_GetNumber(DDMID_DOC_TYPE_SHOW_ALL, s.dm(), s.pd()), c.showAll) << c.index;
        // With presets the document-type controls stay usable.
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 1079)));
        s.lp->uiData->docTypes = nullptr;
        DestroyWindow(page);
    }
    // Without presets the paper page disables them and nothing is copied.
    ft::Session s(fx, fx.printerName());
    VrmDevmode before = *s.dm();
    HWND page = ft::makePage(101, uiDlgPaperOutput, s);
    EXPECT_EQ(std::memcmp(dtf_Block(s.dm()), dtf_Block(&before), DTF_BLOCK_SIZE), 0);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 1079)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 1075)));
    DestroyWindow(page);
}

WCHAR* globalText(const char16_t* text) {
    size_t n = std::char_traits<char16_t>::length(text) + 1;
    auto* p = (WCHAR*)GlobalAlloc(GPTR, n * sizeof(WCHAR));
    std::memcpy(p, text, n * sizeof(WCHAR));
    return p;
}

TEST_F(Frame, APendingConstraintMessageIsPostedOnEraseAndShownOnce) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    HWND page = ft::makePage(101, uiDlgPaperOutput, s);
    Standin_ResetMessageBoxes();
    uiSetPendingConstMsg(s.lp->uiData, globalText(u"Paper size was changed."));
    SendMessageW(page, WM_ERASEBKGND, 0, 0);
    SendMessageW(page, WM_ERASEBKGND, 0, 0); // posted twice, shown once
    EXPECT_EQ(Standin_MessageBoxCount(), 0u) << "shown before the queue ran";
    Standin_PumpMessages();
    ASSERT_EQ(Standin_MessageBoxCount(), 1u);
    STANDIN_MESSAGEBOX box{};
    ASSERT_TRUE(Standin_GetMessageBox(0, &box));
    EXPECT_EQ(std::u16string(box.text), u"Paper size was changed.");
    WCHAR caption[256] = {};
    ASSERT_GT(LoadStringW(ghInstance, IDS_WARNING_CAPTION, caption, 256), 0);
    EXPECT_EQ(std::u16string(box.caption), caption);
    EXPECT_EQ(box.owner, page);
    EXPECT_EQ(box.type & MB_ICONMASK, (UINT)MB_ICONWARNING);
    EXPECT_EQ(s.lp->uiData->constMsg[0], nullptr);
    SendMessageW(page, WM_ERASEBKGND, 0, 0);
    Standin_PumpMessages();
    EXPECT_EQ(Standin_MessageBoxCount(), 1u);
    DestroyWindow(page);
}

TEST_F(Frame, SettingsTheModelForbidsAreSolvedOnInitialisationAndTheChangeShownOnce) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    // Long-edge duplex without a duplex unit: the model's solution is Off.
    ASSERT_TRUE(ft::setNumber(DDMID_DUPLEX_UNIT, s.dm(), s.pd(), 0));
    ASSERT_TRUE(ft::setNumber(DDMID_DUPLEX, s.dm(), s.pd(), 2));
    Standin_ResetMessageBoxes();
    HWND page = ft::makePage(101, uiDlgPaperOutput, s);
    EXPECT_EQ(ddm_GetNumber(DDMID_DUPLEX, s.dm(), s.pd()), 1u);
    ASSERT_NE(s.lp->uiData->constMsg[0], nullptr);
    EXPECT_EQ(s.lp->uiData->constMsg[1], nullptr);
    // Activation finds nothing more to solve and keeps the pending text.
    UiMsgInfo info;
    uiInitMsgInfo(page, nullptr, UI_DLG_PAPER, &info);
    uiSetActivePass(&info, kPaperRows, (int)std::size(kPaperRows));
    ASSERT_NE(s.lp->uiData->constMsg[0], nullptr);
    std::u16string pending = s.lp->uiData->constMsg[0];

    SendMessageW(page, WM_ERASEBKGND, 0, 0);
    SendMessageW(page, WM_ERASEBKGND, 0, 0);
    Standin_PumpMessages();
    ASSERT_EQ(Standin_MessageBoxCount(), 1u);
    STANDIN_MESSAGEBOX box{};
    ASSERT_TRUE(Standin_GetMessageBox(0, &box));
    EXPECT_EQ(std::u16string(box.text), pending);
    EXPECT_NE(pending.find(u"Duplex"), std::u16string::npos) << qt::U8(pending);
    WCHAR caption[256] = {};
    ASSERT_GT(LoadStringW(ghInstance, IDS_WARNING_CAPTION, caption, 256), 0);
    EXPECT_EQ(std::u16string(box.caption), caption);
    EXPECT_EQ(box.owner, page);
    EXPECT_EQ(s.lp->uiData->constMsg[0], nullptr);

    // Consistent settings: the next page's initialisation leaves no message.
    HWND font = ft::makePage(502, uiDlgFont, s);
    EXPECT_EQ(s.lp->uiData->constMsg[0], nullptr);
    DestroyWindow(font);
    DestroyWindow(page);
}

TEST_F(Frame, CommonPicturesAreLoadedOncePerSessionAndFreedAtItsEnd) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    long icons = Standin_User32LiveIcons(FALSE);
    HWND page = ft::makePage(101, uiDlgPaperOutput, s);
    const int bitmapIds[2] = {IDB_COMMON_1, IDB_COMMON_2};
    HBITMAP bitmaps[2];
    for (int i = 0; i < 2; ++i) {
        bitmaps[i] = uiGetCommonBitmap(i);
        ASSERT_NE(bitmaps[i], nullptr) << i;
        STANDIN_BITMAP_ORIGIN origin{};
        ASSERT_TRUE(Standin_GdiBitmapOrigin(bitmaps[i], &origin));
        EXPECT_EQ(origin.module, (HMODULE)ghInstance);
        EXPECT_EQ(std::u16string(origin.resource), u"#" + qt::W(std::to_string(bitmapIds[i])));
    }
    EXPECT_EQ(uiGetCommonIcon(0), LoadIconW(ghInstance, MAKEINTRESOURCEW(IDI_COMMON_1)));
    EXPECT_EQ(uiGetCommonIcon(1), LoadIconW(ghInstance, MAKEINTRESOURCEW(IDI_COMMON_2)));
    EXPECT_NE(uiGetCommonIcon(0), nullptr);

    // A second page of the session loads none again.
    STANDIN_GDI_LIVE loaded{}, now{};
    Standin_GdiLiveObjects(&loaded);
    uiLoadCommonPic(ghInstance);
    Standin_GdiLiveObjects(&now);
    EXPECT_EQ(now.bitmaps, loaded.bitmaps);
    EXPECT_EQ(uiGetCommonBitmap(0), bitmaps[0]);

    // The session's end frees both bitmaps; the icons are the library's
    // shared ones and stay as they are.
    ui_End();
    Standin_GdiLiveObjects(&now);
    EXPECT_EQ(now.bitmaps, loaded.bitmaps - 2);
    EXPECT_EQ(GetObjectType(bitmaps[0]), 0u);
    EXPECT_EQ(GetObjectType(bitmaps[1]), 0u);
    EXPECT_EQ(uiGetCommonBitmap(0), nullptr);
    EXPECT_EQ(uiGetCommonIcon(1), nullptr);
    EXPECT_EQ(Standin_User32LiveIcons(FALSE), icons);
    ui_Init();
    DestroyWindow(page);
}

TEST_F(Frame, ListsAreLoadedOncePerPrinterAndThePaperPageRebuildsTheBinList) {
    qt::PrinterFixture fx;
    ft::Session first(fx, u"First printer");
    ft::Session second(fx, u"Second printer");
    UiMsgInfo info{};
    struct Step {
        ft::Session* s;
        int answer;
    } steps[] = {{&first, 0}, {&first, 0}, {&second, 1}, {&second, 0}, {&first, 1}};
    // The page's initialisation already loaded for the first printer.
    HWND page = ft::makePage(101, uiDlgPaperOutput, first);
    for (const Step& step : steps) {
        SetWindowLongPtrW(page, DWLP_USER, (LONG_PTR)step.s->lp);
        uiInitMsgInfo(page, nullptr, UI_DLG_PAPER, &info);
        EXPECT_EQ(CheckMyIconName(&info), step.answer);
    }

    // A command on a page loaded for another printer rebuilds the bin list,
    // which still holds its items, then shows the page again.
    SetWindowLongPtrW(page, DWLP_USER, (LONG_PTR)first.lp);
    uiInitMsgInfo(page, nullptr, UI_DLG_PAPER, &info);
    uiSetActivePass(&info, kPaperRows, (int)std::size(kPaperRows));
    CdmSelectInfo* bins = cdmGetSelectInfo(DDMID_OUTPUT_BIN);
    ASSERT_NE(bins, nullptr);
    WORD items = bins->count;
    ASSERT_GT(items, 0);
    SetWindowLongPtrW(page, DWLP_USER, (LONG_PTR)second.lp);
    second.lp->uiData->outputBinCount = (SHORT)items;
    ft::events().clear();
    SendMessageW(page, WM_COMMAND, MAKELONG(1013, CBN_SELCHANGE), 0);
    bins = cdmGetSelectInfo(DDMID_OUTPUT_BIN);
    ASSERT_NE(bins, nullptr);
    EXPECT_EQ(bins->count, items);
    for (WORD i = 0; i < bins->count; ++i) {
        EXPECT_NE(cdmGetSelectItemName(bins, i), nullptr) << i;
        EXPECT_NE(cdmGetSelectItemConst(bins, i), nullptr) << i;
    }
    EXPECT_EQ(ft::eventsOf(WM_NOTIFY, PSN_SETACTIVE).size(), std::size(kPaperRows));
    ASSERT_FALSE(ft::eventsOf(WM_COMMAND).empty());
    EXPECT_EQ(ft::eventsOf(WM_COMMAND).back().control, 1013);
    // The same printer again: the command goes straight to its row.
    ft::events().clear();
    SendMessageW(page, WM_COMMAND, MAKELONG(1013, CBN_SELCHANGE), 0);
    EXPECT_TRUE(ft::eventsOf(WM_NOTIFY, PSN_SETACTIVE).empty());
    DestroyWindow(page);
}

TEST_F(Frame, SessionsOneAfterTheOtherFreeEveryListOnce) {
    qt::PrinterFixture fx;
    ui_End();
    long allocated0 = 0, locked0 = 0;
    cMoveMemGetCounters(&allocated0, &locked0);
    for (int round = 0; round < 2; ++round) {
        ui_Init();
        {
            ft::Session s(fx, fx.printerName());
            HWND page = ft::makePage(101, uiDlgPaperOutput, s);
            UiMsgInfo info;
            uiInitMsgInfo(page, nullptr, UI_DLG_PAPER, &info);
            uiSetActivePass(&info, kPaperRows, (int)std::size(kPaperRows));
            ft::events().clear();
            DestroyWindow(page);
            ui_End();
            // The tables loaded for the session heard of its end.
            EXPECT_EQ(ft::eventsOf(UIM_PAGE_END).size(), std::size(kPaperRows));
        }
        long allocated = 0, locked = 0;
        cMoveMemGetCounters(&allocated, &locked);
        EXPECT_EQ(allocated, allocated0) << round;
        EXPECT_EQ(locked, locked0) << round;
    }
    ui_Init();
}

// ---- Bypass-tray fit ----

TEST_F(Frame, BypassTrayFitOfUserSizes) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    HWND page = ft::makePage(101, uiDlgPaperOutput, s);
    // Paper 262 of the model: 900 x 1480 to 3048 x 4572; without it 3302 x
    // 1448 exactly.
    struct Case {
        WORD output, paper;
        WORD width, length;
        bool limits;
        WORD answer;
    } cases[] = {
        {9, 9, 2100, 2970, true, 2},     // not a user size
        {262, 9, 2100, 2970, true, 3},   // either feed
        {264, 9, 2100, 2970, true, 3},   // user size 3
        {267, 263, 2100, 2970, true, 3}, // same as the paper size
        {267, 9, 2100, 2970, true, 2},
        {262, 9, 2100, 4000, true, 2}, // too long for the other feed
        {262, 9, 1000, 2000, true, 2}, // too narrow for it
        {262, 9, 800, 2000, true, 4},  // below the minimum width
        {262, 9, 3100, 2000, true, 4}, // above the maximum width
        {262, 9, 2000, 4600, true, 4}, // above the maximum length
        {262, 9, 2000, 1400, true, 4}, // below the minimum length
        {262, 9, 3302, 1448, false, 3},
        {262, 9, 1448, 1448, false, 3},
        {262, 9, 2100, 2970, false, 3}, // each side between 1448 and 3302
        {262, 9, 1400, 1448, false, 4},
        {262, 9, 3303, 1448, false, 4},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(ft::setNumber(DDMID_OUTPUT_PAPER, s.dm(), s.pd(), c.output));
        ASSERT_TRUE(ft::setNumber(DDMID_PAPER_SIZE, s.dm(), s.pd(), c.paper));
        WORD k = (WORD)((c.output == PAPER_SAME_AS_DOCUMENT ? c.paper : c.output) - 262);
        if (k < 5) {
            ASSERT_TRUE(ft::setNumber(DDMID_USER_PAPER_WIDTH_FIRST + k, s.dm(), s.pd(), c.width));
            ASSERT_TRUE(ft::setNumber(DDMID_USER_PAPER_LENGTH_FIRST + k, s.dm(), s.pd(), c.length));
        }
        EXPECT_EQ(uiCheckMsiOrient(c.limits ? page : nullptr, s.dm(), s.pd()), c.answer)
            << c.output << " " << c.width << "x" << c.length << " limits " << c.limits;
    }
    DestroyWindow(page);
}

TEST_F(Frame, TheOrientationDialogOffersNoChoiceWhenOnlyOneFeedFits) {
    qt::PrinterFixture fx;
    struct Case {
        WORD width, length;
        DWORD slipSheets;
        bool radios, cancel;
    } cases[] = {
        {2100, 2970, 0, true, true},   // both feeds
        {2100, 4000, 0, false, false}, // one feed
        {3100, 2000, 0, false, false}, // does not fit
        {2100, 2970, 1, true, false},  // slip sheets: no Cancel, no Default
    };
    for (const Case& c : cases) {
        ft::Session s(fx, fx.printerName());
        ASSERT_TRUE(ft::setNumber(DDMID_OUTPUT_PAPER, s.dm(), s.pd(), 262));
        ASSERT_TRUE(ft::setNumber(DDMID_USER_PAPER_WIDTH_FIRST, s.dm(), s.pd(), c.width));
        ASSERT_TRUE(ft::setNumber(DDMID_USER_PAPER_LENGTH_FIRST, s.dm(), s.pd(), c.length));
        ASSERT_TRUE(ft::setNumber(DDMID_SLIP_SHEET, s.dm(), s.pd(), c.slipSheets));
        HWND dialog = ft::makePage(1802, uiDlgMsiOrient, s, true);
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, 1804)) != 0, c.radios) << c.length;
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, 1803)) != 0, c.radios) << c.length;
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, 1091)) != 0, c.cancel) << c.length;
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 1092)));
        DestroyWindow(dialog);
    }
}

// ---- Records ----

TEST(FrameSession, SaveSlotsHoldBothCopiesInOneBlock) {
    DevPrt* slot = uiAllocDevPrt();
    ASSERT_NE(slot, nullptr);
    EXPECT_GE(GlobalSize(slot), uiAllocDevPrtSize());
    auto* base = (BYTE*)slot;
    EXPECT_GE((BYTE*)slot->devmode, base + sizeof(DevPrt));
    EXPECT_LE((BYTE*)slot->printerData + sizeof(PrinterDataBlock), base + uiAllocDevPrtSize());
    EXPECT_GE((BYTE*)slot->printerData, (BYTE*)slot->devmode + sizeof(VrmDevmode));
    VrmDevmode dm{};
    PrinterDataBlock pd{};
    dm.modelName[0] = u'Q';
    std::memset(&pd, 0x5A, sizeof pd);
    ASSERT_TRUE(uiMemcpyDevPrtData(slot, &dm, &pd));
    EXPECT_EQ(slot->devmode->modelName[0], u'Q');
    EXPECT_EQ(std::memcmp(slot->printerData, &pd, sizeof pd), 0);
    EXPECT_FALSE(uiMemcpyDevPrtData(slot, nullptr, &pd));
    EXPECT_FALSE(uiMemcpyDevPrtData(slot, &dm, nullptr));
    EXPECT_FALSE(uiMemcpyDevPrtData(nullptr, &dm, &pd));
    DevPrt broken = {nullptr, slot->printerData};
    EXPECT_FALSE(uiMemcpyDevPrtData(&broken, &dm, &pd));
    GlobalFree(slot);
}

} // namespace
