// Both property sheets walked end to end on the default model in a fresh
// root: every page activated and left, every child dialog and nested sheet
// its buttons open, a setting changed in each and the child closed by OK or
// Cancel, the sheet applied or cancelled. Nothing the user interface asks for
// is missing from the templates or the resource library, and the windows,
// GDI objects, icons, cursors and memory blocks are back to their start.
#include "controls/ui_buttons_nest.h"
#include "tables/ui_tables_handlers.h"
#include "support/ui_tables_support.h"

#include "common/pd_printerdata.h"

#include "standin/gdi32.h"
#include "standin/kernel32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>

namespace {

using namespace tt;

// The working records of the session a window belongs to, as bytes.
struct Working {
    std::vector<BYTE> devmode, printerData;
    bool operator==(const Working& o) const {
        return devmode == o.devmode && printerData == o.printerData;
    }
};

Working workingOf(HWND window) {
    Working w;
    const UiLParam* s = uiTabGetUiLParamTblPtr(window);
    if (!s) return w;
    auto bytes = [](const void* p, size_t n) {
        const BYTE* b = static_cast<const BYTE*>(p);
        return p ? std::vector<BYTE>(b, b + n) : std::vector<BYTE>();
    };
    w.devmode = bytes(s->devmode, sizeof(VrmDevmode));
    w.printerData = bytes(s->printerData, sizeof(PrinterDataBlock));
    return w;
}

bool usable(HWND control) {
    return control && IsWindowVisible(control) && IsWindowEnabled(control);
}

// Changes the first setting of dialog `n` that a user can change with a check
// box or a drop-down list of it, as the user would. TRUE once the control
// shows the new state and the working record took it; a change the
// constraints refuse goes on to the next row.
bool changeOne(HWND window, int n) {
    const UiIdTbl* rows = uiGetControlInfo(n);
    for (int i = 0; i < uiGetControlInfoNum(n); ++i) {
        const UiIdTbl& row = rows[i];
        if (row.fieldCount == 0 || row.controlId == -1) continue;
        HWND c = GetDlgItem(window, row.controlId);
        if (!usable(c)) continue;
        Working before = workingOf(window);
        if (row.type == UI_CTL_CHECK) {
            LRESULT was = SendMessageW(c, BM_GETCHECK, 0, 0);
            if (!Standin_Click(c)) continue;
            if (SendMessageW(c, BM_GETCHECK, 0, 0) != was && !(workingOf(window) == before))
                return true;
        } else if (row.type == UI_CTL_COMBO) {
            LRESULT count = SendMessageW(c, CB_GETCOUNT, 0, 0);
            LRESULT was = SendMessageW(c, CB_GETCURSEL, 0, 0);
            if (count < 2) continue;
            int to = was == 0 ? 1 : 0;
            if (!Standin_SelectItem(c, to)) continue;
            if (SendMessageW(c, CB_GETCURSEL, 0, 0) == to && !(workingOf(window) == before))
                return true;
        }
    }
    return false;
}

// What a walk opened, and what it is opening: the button whose child the
// modal script is about to see, and whether a setting was changed in it.
struct Opening {
    const ButtonInfo* button;
    bool changed = false;
};
struct Walk {
    std::map<int, int> dialogOfTemplate;
    std::vector<Opening> opening;
    std::set<std::pair<int, int>> pressed; // dialog, button
    std::vector<int> shown;                // templates of the children that opened
    std::set<int> reached;                 // dialogs whose controls were there to press
    std::set<int> changedIn;               // templates of the children a setting was changed in
    bool childOk = true;                   // OK, else Cancel, for every child
    std::set<int> pagesChanged;            // top-level pages a setting was changed on
    std::function<void(HWND)> top;         // the top-level sheet, when the script opens it
};
Walk* gWalk = nullptr;

HWND currentPage(HWND sheet) {
    return (HWND)SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
}

// Opens one child as the framework opens it and checks what it left in the
// working record: as it was after Cancel, changed after OK with a change.
void open(HWND window, HWND parent, int n, const ButtonInfo* button, const UiIdTbl& row) {
    UiMsgInfo info;
    uiInitMsgInfo(window, parent, n, &info);
    Working before = workingOf(window);
    gWalk->opening.push_back({button});
    // Clicked as the user clicks it where it is shown, so that the page's own
    // handler chooses the child; pressed as the framework presses it where
    // the button is hidden (the engine switches' without permission) or the
    // row has no control (the bypass-tray dialog's).
    size_t shown = gWalk->shown.size();
    HWND control = row.controlId != -1 ? GetDlgItem(window, row.controlId) : nullptr;
    BOOL opened = usable(control) ? Standin_Click(control) && gWalk->shown.size() > shown
                                  : uiButtonMakeScreen(&info, &row);
    bool changed = gWalk->opening.back().changed;
    gWalk->opening.pop_back();
    if (!uiTabGetUiLParamTblPtr(window)) return; // a child of a child without a session
    EXPECT_TRUE(opened) << "dialog " << n << " button " << row.controlId;
    Working after = workingOf(window);
    if (!gWalk->childOk) {
        EXPECT_TRUE(after == before) << "Cancel of dialog " << n << " button " << row.controlId
                                     << " changed the working record";
    } else if (changed) {
        EXPECT_FALSE(after == before) << "OK of dialog " << n << " button " << row.controlId
                                      << " lost the change made in the child";
    }
}

// Every button row of dialog `n` that opens a child dialog or a nested sheet,
// pressed as the framework presses it.
void pressOpeners(HWND window, HWND parent, int n) {
    gWalk->reached.insert(n);
    const UiIdTbl* rows = uiGetControlInfo(n);
    for (int i = 0; i < uiGetControlInfoNum(n); ++i) {
        const UiIdTbl& row = rows[i];
        const auto* button = (const ButtonInfo*)row.aux;
        if (row.type != UI_CTL_BUTTON || !button ||
            (button->kind != UI_BTN_DIALOG && button->kind != UI_BTN_SHEET))
            continue;
        gWalk->pressed.insert({n, row.controlId});
        open(window, parent, n, button, row);
    }
    // The bypass-tray orientation dialog has no button of its own: the paper
    // page opens it through the same path.
    if (n == UI_DLG_PAPER) open(window, parent, n, &ButtonPprMsiOrient, UiIdTblMsiOrientButton);
}

// The pages of a sheet in turn, each pressing its openers; in a nested sheet
// one setting is changed on the first page that has one to change, in the
// top-level sheet with `changePages` one on every page that has one.
void walkPages(HWND sheet, const std::vector<int>& dialogs, bool nested, bool changePages = false) {
    bool changed = false;
    for (size_t i = 0; i < dialogs.size(); ++i) {
        ASSERT_TRUE(Standin_SheetSelect(sheet, (int)i)) << i;
        EXPECT_EQ(Standin_SheetCurrent(sheet), (int)i);
        if (dialogs[i] == UI_DLG_NONE) continue;
        pressOpeners(currentPage(sheet), sheet, dialogs[i]);
        if (nested && !changed) changed = changeOne(currentPage(sheet), dialogs[i]);
        if (changePages && changeOne(currentPage(sheet), dialogs[i]))
            gWalk->pagesChanged.insert(dialogs[i]);
    }
    if (nested && changed) gWalk->opening.back().changed = true;
}

void walkScript(HWND window, const STANDIN_MODAL_INFO* info, void*) {
    if (!gWalk || info->kind == STANDIN_MODAL_MESSAGEBOX) return; // declined
    if (info->depth == 1) {
        if (gWalk->top) gWalk->top(window);
        return;
    }
    ASSERT_FALSE(gWalk->opening.empty());
    const ButtonInfo* button = gWalk->opening.back().button;
    if (info->kind == STANDIN_MODAL_SHEET) {
        gWalk->shown.push_back(button->startTemplate);
        std::vector<int> pages;
        for (int i = 0; i < button->count; ++i)
            pages.push_back(button->dialogs[i].dlgNo);
        walkPages(window, pages, true);
        if (gWalk->opening.back().changed) gWalk->changedIn.insert(button->startTemplate);
        EXPECT_TRUE(Standin_SheetPress(window, gWalk->childOk ? PSBTN_OK : PSBTN_CANCEL));
        return;
    }
    // The version button opens the second version dialog with the document
    // monitor: the child is the opener's dialog of the template shown.
    const ButtonInfo* own =
        info->templateId == ButtonPprBDVersion.dialogs[0].templateId ? &ButtonPprBDVersion : button;
    const DialogInfo& d = own->dialogs[0];
    EXPECT_EQ(info->templateId, d.templateId);
    gWalk->shown.push_back(d.templateId);
    if (d.dlgNo != UI_DLG_NONE && d.dlgNo < UI_DIALOG_COUNT) {
        pressOpeners(window, window, d.dlgNo);
        if (changeOne(window, d.dlgNo)) {
            gWalk->opening.back().changed = true;
            gWalk->changedIn.insert(d.templateId);
        }
    }
    // A dialog whose procedure does not take the session cannot close itself.
    if (!uiTabGetUiLParamTblPtr(window)) {
        EndDialog(window, IDCANCEL);
        return;
    }
    // The font substitution and user paper dialogs have OK and Cancel of
    // their own; the framework's children close by 1092 and 1091.
    int close = gWalk->childOk ? 1092 : 1091;
    if (d.templateId == 513) close = gWalk->childOk ? 1307 : 1308;
    if (d.templateId == 514) close = gWalk->childOk ? 1306 : 1305;
    HWND b = GetDlgItem(window, close);
    if (!gWalk->childOk && !usable(b)) {
        // The bypass-tray dialog dims its Cancel where the tray cannot take
        // the paper: the user leaves it by Esc.
        EXPECT_TRUE(Standin_Key(window, VK_ESCAPE, FALSE)) << "template " << d.templateId;
        return;
    }
    ASSERT_TRUE(usable(b)) << "template " << d.templateId << " button " << close;
    EXPECT_TRUE(Standin_Click(b)) << "template " << d.templateId << " button " << close;
}

// The misses of both logs, one " type/name" or " control id@template" each.
std::string missesText() {
    std::string out;
    for (size_t i = 0; i < Standin_ResourceMissCount(); ++i) {
        HMODULE m = nullptr;
        const WCHAR *type = nullptr, *name = nullptr;
        if (!Standin_ResourceMiss(i, &m, &type, &name)) continue;
        out += ' ' + narrow(type ? type : u"?") + '/' + narrow(name ? name : u"?");
    }
    STANDIN_DLGITEM_MISS miss{};
    for (size_t i = 0; Standin_DlgItemMiss(i, &miss); ++i)
        out += " control " + std::to_string(miss.id) + "@" + std::to_string(miss.templateId);
    return out;
}

void resetMisses() {
    Standin_ResetResourceMisses();
    Standin_ResetDlgItemMisses();
}

void expectNoMiss() {
    EXPECT_EQ(Standin_ResourceMissCount() + Standin_DlgItemMissCount(), 0u) << missesText();
}

// What a leak check compares: live windows, GDI objects, icons, cursors and
// global memory blocks.
struct Live {
    size_t windows;
    STANDIN_GDI_LIVE gdi;
    long icons, cursors, blocks;
};

Live liveNow() {
    Live l{};
    l.windows = Standin_User32WindowCount();
    Standin_GdiLiveObjects(&l.gdi);
    l.icons = Standin_User32LiveIcons(FALSE);
    l.cursors = Standin_User32LiveIcons(TRUE);
    l.blocks = Standin_GlobalLiveBlocks();
    return l;
}

void expectSameLive(const Live& a, const Live& b) {
    EXPECT_EQ(a.windows, b.windows);
    EXPECT_EQ(a.gdi.dcs, b.gdi.dcs);
    EXPECT_EQ(a.gdi.bitmaps, b.gdi.bitmaps);
    EXPECT_EQ(a.gdi.brushes, b.gdi.brushes);
    EXPECT_EQ(a.gdi.pens, b.gdi.pens);
    EXPECT_EQ(a.gdi.fonts, b.gdi.fonts);
    EXPECT_EQ(a.gdi.regions, b.gdi.regions);
    EXPECT_EQ(a.gdi.palettes, b.gdi.palettes);
    EXPECT_EQ(a.icons, b.icons);
    EXPECT_EQ(a.cursors, b.cursors);
    EXPECT_EQ(a.blocks, b.blocks);
}

// The dialogs of the page list of a sheet kind.
std::vector<int> pagesOf(const Walk& walk, int kind, BOOL monitor) {
    int count = 0;
    PROPSHEETPAGEW* list = ui_PropSheetInit(kind, &count, monitor);
    std::vector<int> pages;
    for (int i = 0; i < count; ++i)
        pages.push_back(walk.dialogOfTemplate.at((int)(intptr_t)list[i].pszTemplate));
    ui_PropSheetDelete(list);
    return pages;
}

Walk freshWalk() {
    Walk walk;
    for (const Dialog& d : dialogs())
        walk.dialogOfTemplate[d.templateId] = d.number;
    return walk;
}

// Children without a check box or list of a control table a user could
// change here. The others keep records of their own, stored at their OK
// rather than in the working DEVMODE: the engine switches, the saved
// settings' list, the substitution table, the user papers.
const std::set<int> kNothingToChange = {
    510,  511, // the versions: texts only
    1802,      // the bypass-tray orientation: radio buttons only
    531,       // the engine switches
    521,  522, // a new saved setting, a saved setting changed
    513,  514, // the font substitution, the user papers
};

} // namespace

// Both sheets of the framework on the default model, with and without the
// monitor page: every page activated and left, every child dialog and nested
// sheet its buttons open, closed by OK and by Cancel. Every dialog of the
// directory is reached and every button that opens a child pressed.
TEST(Walk, BothSheetsOfTheFramework) {
    qt::PrinterFixture fx;
    ft::loadResources();
    Walk walk = freshWalk();
    struct Case {
        int kind;
        BOOL monitor;
        bool childOk;
    } cases[] = {{UI_SHEET_DOCUMENT, FALSE, true},
                 {UI_SHEET_DOCUMENT, TRUE, false},
                 {UI_SHEET_DEVICE, FALSE, true},
                 {UI_SHEET_DEVICE, FALSE, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("sheet " + std::to_string(c.kind) + (c.monitor ? " with monitor" : "") +
                     (c.childOk ? ", children OK" : ", children Cancel"));
        Standin_User32Reset();
        ui_Init();
        resetMisses();
        ft::Session s(fx, fx.printerName());
        std::vector<int> pages = pagesOf(walk, c.kind, c.monitor);
        walk.childOk = c.childOk;
        walk.shown.clear();
        gWalk = &walk;
        bool walked = false;
        ft::runSheet(
            s, c.kind,
            [&](HWND sheet) {
                Standin_SetModalScript(walkScript, nullptr);
                walkPages(sheet, pages, false);
                walked = true;
                Standin_SheetPress(sheet, PSBTN_CANCEL);
            },
            PSH_NOAPPLYNOW, c.monitor);
        gWalk = nullptr;
        EXPECT_TRUE(walked);
        EXPECT_FALSE(walk.shown.empty());
        expectNoMiss();
        Standin_SetModalScript(nullptr, nullptr);
        Standin_User32Reset();
        ui_End();
    }
    // The second version dialog is the version button's choice with the
    // document monitor, which its own handler makes.
    for (int n = 0; n < UI_DIALOG_COUNT; ++n)
        EXPECT_TRUE(walk.reached.count(n)) << "dialog " << n;
    for (const Row& r : allRows()) {
        const auto* button = (const ButtonInfo*)r.row->aux;
        if (r.row->type == UI_CTL_BUTTON && button &&
            (button->kind == UI_BTN_DIALOG || button->kind == UI_BTN_SHEET)) {
            EXPECT_TRUE(walk.pressed.count({r.dialog, r.row->controlId})) << where(r);
        }
    }
}

// The sheets the system's entry points start on the common property-sheet
// host, on an installed printer: the document sheet writing its DEVMODE out
// and the device sheet, each page applied in turn, everything ended by OK or
// Cancel. Cancel leaves the DEVMODE the caller gets as the printer's, OK
// carries the children's changes out; nothing is missed or left behind.
TEST(Walk, BothSheetsThroughTheEntryPoints) {
    qt::PrinterFixture fx;
    ft::loadResources();
    Walk walk = freshWalk();
    HANDLE printer = fx.open(PRINTER_ALL_ACCESS);
    ASSERT_NE(printer, nullptr);
    DddHandle* ddd = cddd_Open(printer);
    ASSERT_NE(ddd, nullptr);
    ASSERT_TRUE(UpgradePrinterProperties(printer, ddd)); // an installed printer
    cddd_Close(ddd);
    std::u16string name = fx.printerName();
    VrmDevmode printerDm{};
    ASSERT_EQ(DrvDocumentProperties(nullptr, printer, name.data(), &printerDm.dm, nullptr, DM_COPY),
              IDOK);

    // The printer data as stored, for the device sheet's result.
    auto stored = [&] {
        std::vector<BYTE> bytes(sizeof(PrinterDataBlock));
        DddHandle* d = cddd_Open(printer);
        EXPECT_NE(d, nullptr);
        EXPECT_EQ(pd_GetPrinterData(printer, (PrinterDataBlock*)bytes.data(), d), 1);
        cddd_Close(d);
        return bytes;
    };

    auto run = [&](bool device, bool ok, VrmDevmode* out) {
        std::vector<int> pages = pagesOf(walk, device ? UI_SHEET_DEVICE : UI_SHEET_DOCUMENT, FALSE);
        walk.childOk = ok;
        walk.shown.clear();
        walk.changedIn.clear();
        walk.pagesChanged.clear();
        bool walked = false;
        walk.top = [&](HWND sheet) {
            walkPages(sheet, pages, false, true);
            walked = true;
            EXPECT_TRUE(Standin_SheetPress(sheet, ok ? PSBTN_OK : PSBTN_CANCEL));
        };
        gWalk = &walk;
        Standin_SetModalScript(walkScript, nullptr);
        DOCUMENTPROPERTYHEADER doc{sizeof doc, 0,        printer,     name.data(),
                                   nullptr,    &out->dm, sizeof *out, DM_COPY};
        DEVICEPROPERTYHEADER dev{sizeof dev, 0, printer, nullptr};
        DWORD result = 0;
        LONG r = device ? CallCompstui(nullptr, DrvDevicePropertySheets, (LPARAM)&dev, &result)
                        : CallCompstui(nullptr, DrvDocumentPropertySheets, (LPARAM)&doc, &result);
        gWalk = nullptr;
        walk.top = nullptr;
        Standin_SetModalScript(nullptr, nullptr);
        EXPECT_EQ(r, ok ? CPSUI_OK : CPSUI_CANCEL);
        EXPECT_TRUE(walked);
    };

    // Caches made once a process (fonts, the shared pictures) stay out of
    // the counts.
    for (bool device : {false, true}) {
        VrmDevmode out{};
        run(device, false, &out);
    }
    Standin_User32Reset();
    const Live start = liveNow();
    for (bool device : {false, true}) {
        for (bool ok : {true, false}) {
            SCOPED_TRACE(std::string(device ? "device" : "document") + (ok ? ", OK" : ", Cancel"));
            resetMisses();
            VrmDevmode out = printerDm;
            std::vector<BYTE> before = stored();
            run(device, ok, &out);
            // A setting was changed on a page of each sheet; the device sheet
            // stores its changes at OK only.
            EXPECT_FALSE(walk.pagesChanged.empty());
            if (device) {
                EXPECT_EQ(stored() != before, ok);
            }
            EXPECT_FALSE(walk.shown.empty());
            expectNoMiss();
            // A setting was changed in every child that has one to change.
            for (int t : walk.shown) {
                if (!kNothingToChange.count(t)) {
                    EXPECT_TRUE(walk.changedIn.count(t)) << "template " << t;
                }
            }
            // The caller's DEVMODE: left as it was by Cancel, the children's
            // changes in it after OK.
            if (!device) {
                EXPECT_EQ(std::memcmp(&out, &printerDm, sizeof out) != 0, ok);
            }
            Standin_User32Reset();
            expectSameLive(liveNow(), start);
        }
    }
    ClosePrinter(printer);
}
