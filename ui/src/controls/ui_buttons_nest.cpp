// Push buttons that open child dialogs and nested sheets, the OK and Cancel
// buttons inside a child, and the records of the buttons and their dialogs.
//
// A child raises the session's nesting level and takes a copy of the
// working data into the slot of the new level; its Cancel restores that
// copy, its OK keeps the changes. Only the Apply of the top-level sheet
// reaches the caller.
#include "entry/ui_internal.h"
#include "controls/ui_buttons_nest.h"
#include "controls/ui_marker.h"
#include "frame/ui_apply.h"
#include "usersettings/ui_usersetting.h"

#include "common/cnst_check.h"

#include "win/help.h"
#include "win/kernel32.h"

#include <cstring>

// ---- The dialogs and the buttons ----

const DialogInfo DialogPprVersioin[1] = {{510, uiDlgVersion, UI_DLG_VERSION, {-1, 0}}};
const DialogInfo DialogPprBDVersioin[1] = {{511, uiDlgBDVersion, UI_DLG_BD_VERSION, {-1, 0}}};
const DialogInfo DialogPprExtraLayout[1] = {{408, uiDlgExtraLayout, UI_DLG_EXTRA_LAYOUT, {-1, 0}}};
const DialogInfo DialogPprOhpSheet[1] = {{509, uiDlgOhpSheet, UI_DLG_OHP, {-1, 0}}};
const DialogInfo DialogPprMargin[1] = {{508, uiDlgMargin, UI_DLG_MARGIN, {-1, 0}}};
const DialogInfo DialogPprMsiOrient[1] = {{1802, uiDlgMsiOrient, UI_DLG_MSI_ORIENT, {-1, 0}}};
const DialogInfo DialogGrpSetup[3] = {
    {506, uiDlgColor, UI_DLG_COLOR, {-1, 0}},
    {507, uiDlgICCProfile, UI_DLG_NONE, {-1, 1}},
    {504, uiDlgDetail, UI_DLG_DETAIL, {-1, 1}},
};
const DialogInfo DialogIntSubFont[1] = {{513, uiDlgFontSubst, UI_DLG_NONE, {-1, 0}}};
const DialogInfo DialogIntUserDefine[1] = {{514, uiDlgUserDefine, UI_DLG_NONE, {-1, 0}}};
const DialogInfo DialogUsNewSetting[1] = {{521, uiDlgUsNewSetting, UI_DLG_US_NEW, {-1, 0}}};
const DialogInfo DialogUsChangeSetting[1] = {
    {522, uiDlgUsChangeSetting, UI_DLG_US_CHANGE, {-1, 0}}};
const DialogInfo DialogDebugExtra[1] = {{531, uiDlgDebugExtra, UI_DLG_DEBUG, {-1, 0}}};

const ButtonInfo ButtonPprVersion = {UI_BTN_DIALOG, DialogPprVersioin, 1, -1, 0, 0};
const ButtonInfo ButtonPprBDVersion = {UI_BTN_DIALOG, DialogPprBDVersioin, 1, -1, 0, 0};
const ButtonInfo ButtonPprExtraLayout = {UI_BTN_DIALOG, DialogPprExtraLayout, 1, -1, 0, 0};
const ButtonInfo ButtonPprOhpSheet = {UI_BTN_DIALOG, DialogPprOhpSheet, 1, -1, 1, DDMID_SLIP_SHEET};
const ButtonInfo ButtonPprMargin = {UI_BTN_DIALOG, DialogPprMargin, 1, -1, 0, 0};
const ButtonInfo ButtonPprMsiOrient = {UI_BTN_DIALOG, DialogPprMsiOrient, 1, -1, 0, 0};
const ButtonInfo ButtonPprHomePage = {UI_BTN_DOCUMENT, nullptr, 1839, -1, 0, 0};
const ButtonInfo ButtonGrpColor = {UI_BTN_SHEET, DialogGrpSetup, 3, 506, 0, 0};
const ButtonInfo ButtonGrpProfile = {UI_BTN_SHEET, DialogGrpSetup, 3, 507, 0, 0};
const ButtonInfo ButtonGrpDetAll = {UI_BTN_SHEET, DialogGrpSetup, 3, 504, 0, 0};
const ButtonInfo ButtonIntSubFont = {UI_BTN_DIALOG, DialogIntSubFont, 1, -1, 0, 0};
const ButtonInfo ButtonIntUserDef = {UI_BTN_DIALOG, DialogIntUserDefine, 1, -1, 0, 0};
const ButtonInfo ButtonUsNewSetting = {UI_BTN_DIALOG, DialogUsNewSetting, 1, -1, 0, 0};
const ButtonInfo ButtonUsChangeSetting = {UI_BTN_DIALOG, DialogUsChangeSetting, 1, -1, 0, 0};
const ButtonInfo ButtonVerExtra = {UI_BTN_DIALOG, DialogDebugExtra, 1, -1, 0, 0};
const ButtonInfo ButtonWMPreview = {UI_BTN_OWN, nullptr, 0, -1, 0, 0};
const ButtonInfo ButtonWMRegist = {UI_BTN_OWN, nullptr, 0, -1, 0, 0};
const ButtonInfo ButtonUsReaction = {UI_BTN_OWN, nullptr, 0, -1, 0, 0};

namespace {
const SubIdTbl kAdmin = {1, nullptr};
} // namespace

const UiIdTbl UiIdTblMsiOrientButton = {
    -1, 0, nullptr, UI_CTL_BUTTON, nullptr, &ButtonPprMsiOrient, -1, -1, &kAdmin};

// The dialog takes a copy of the working data when it opens (after the
// follow-up's own writes), so its Cancel undoes only what was changed in it.
// Its WM_INITDIALOG disables what a size that does not fit leaves no choice
// over.
BOOL ShowMsiOrientDialog(UiMsgInfo* info) {
    return uiButtonMakeScreen(info, &UiIdTblMsiOrientButton);
}

// ---- Opening a child ----

namespace {

const ButtonInfo* buttonOf(const UiIdTbl* row) {
    return row ? (const ButtonInfo*)row->aux : nullptr;
}

// The check of the button's field with its present value: 5 (dimmed), 1
// (error) or another answer of the engine.
WORD checkField(UiMsgInfo* info, const ButtonInfo* button) {
    DddHandle* ddd = uiGetFileInfo(info->hDlg);
    if (!ddd) return CNST_ERROR;
    ConstInfo* data = const_AllocConstData();
    if (!data) return CNST_ERROR;
    DDMID id = (DDMID)button->ddmid;
    WORD filled = const_UpdateConstDataX(CNST_MODE_CANDIDATE, ddd, info->devmode, info->printerData,
                                         nullptr, id, 0, nullptr, data, nullptr);
    WORD answer = CNST_ERROR;
    if (filled != CNST_ERROR && filled != CNST_NOMEMORY) {
        WORD* changed = nullptr;
        answer = const_CheckConstraints(info->hDlg, ddd, info->devmode, info->printerData, id, 0,
                                        nullptr, &changed, data);
        if (changed) GlobalFree(changed);
    }
    const_FreeConstData(data);
    return answer;
}

bool anyTable(const ButtonInfo* button) {
    for (int i = 0; i < button->count; ++i)
        if (button->dialogs[i].dlgNo != UI_DLG_NONE) return true;
    return false;
}

} // namespace

BOOL uiButtonMakeScreen(UiMsgInfo* info, const UiIdTbl* row) {
    const ButtonInfo* button = buttonOf(row);
    if (!info || !button || !button->dialogs || button->count == 0) return FALSE;
    if (button->kind != UI_BTN_DIALOG && button->kind != UI_BTN_SHEET) return FALSE;
    UiLParam* session = uiTabGetUiLParamTblPtr(info->hDlg);
    if (!session) return FALSE;

    if (button->check == 1) {
        WORD answer = checkField(info, button);
        if (answer == CNST_DIMMED) return TRUE;
        if (answer == CNST_ERROR) return FALSE;
    }

    // The new level must exist, and a child with a table needs its slot,
    // before the page is left.
    const SHORT before = session->level;
    const bool table = anyTable(button);
    if (before < 0 || before >= UI_MAX_LEVEL) return FALSE;
    DevPrt* slot = session->slots[before + 1];
    if (table && !slot) return FALSE;

    const UiIdTbl* rows = uiGetControlInfo(info->dlgNo);
    const int count = uiGetControlInfoNum(info->dlgNo);
    const bool opener = info->dlgNo != UI_DLG_NONE;
    // The page commits its edits first: the slot then holds them, and a
    // refusal opens nothing.
    if (opener && uiKillActivePass(info, rows, count) != 0) return TRUE;
    if (table && !uiCopyOrgDevPrt(info, slot)) {
        if (opener) uiSetActivePass(info, rows, count);
        return FALSE;
    }
    session->level = (SHORT)(before + 1);

    const HWND parentBefore = session->parent;
    session->parent = info->hDlg;
    INT_PTR result = button->kind == UI_BTN_DIALOG ? uiButtonMakeDialog(info, row, session)
                                                   : uiButtonMakeTabSheet(info, row, session);
    session->parent = parentBefore;
    session->level = before;

    if (opener) uiSetActivePass(info, rows, count);
    return result != -1;
}

INT_PTR uiButtonMakeDialog(UiMsgInfo* info, const UiIdTbl* row, UiLParam* session) {
    const ButtonInfo* button = buttonOf(row);
    if (!info || !button || !button->dialogs || button->count == 0 || !button->dialogs[0].proc)
        return -1;
    const DialogInfo& dialog = button->dialogs[0];
    return DialogBoxParamW(ghInstance, MAKEINTRESOURCEW(dialog.templateId), info->hDlg, dialog.proc,
                           (LPARAM)session);
}

int uiButtonMakeTabSheet(UiMsgInfo* info, const UiIdTbl* row, UiLParam* session) {
    const ButtonInfo* button = buttonOf(row);
    if (!info || !button || !button->dialogs || button->count == 0) return -1;
    constexpr int kCaptionChars = 256;
    WCHAR caption[kCaptionChars + 1] = {};
    if (LoadStringW(ghInstance, 76, caption, kCaptionChars + 1) <= 0) return -1;

    auto* pages = (PROPSHEETPAGEW*)GlobalAlloc(GPTR, button->count * sizeof(PROPSHEETPAGEW));
    if (!pages) return -1;
    UINT start = 0;
    for (int i = 0; i < button->count; ++i) {
        const DialogInfo& dialog = button->dialogs[i];
        pages[i].dwSize = sizeof(PROPSHEETPAGEW); // records of this platform's layout
        pages[i].dwFlags = PSP_HASHELP;
        pages[i].hInstance = ghInstance;
        pages[i].pszTemplate = MAKEINTRESOURCEW(dialog.templateId);
        pages[i].pfnDlgProc = dialog.proc;
        pages[i].lParam = (LPARAM)session;
        if (dialog.templateId == button->startTemplate && start == 0) start = (UINT)i;
    }
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
    header.hwndParent = info->hDlg;
    header.hInstance = ghInstance;
    header.pszCaption = caption;
    header.nPages = button->count;
    header.nStartPage = start;
    header.ppsp = pages;
    INT_PTR result = PropertySheetW(&header);
    GlobalFree(pages);
    uiSetEndCopy(FALSE);
    if (result == 1) return 1;
    if (result == 0) return 2;
    return -1;
}

// ---- Closing a child ----

int uiButtonEnd(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row) {
    (void)message;
    (void)wParam;
    (void)lParam;
    const ButtonInfo* button = buttonOf(row);
    if (!info || !button) return 1;
    const int kind = button->kind;
    const UiIdTbl* rows = uiGetControlInfo(info->dlgNo);
    const int count = uiGetControlInfoNum(info->dlgNo);
    if (kind == UI_BTN_CANCEL) {
        // Cancel always closes: a dialog that cannot be left is a trap.
        uiAllControl(info, UIM_RESET, 0, 0, rows, count, 0);
        uiKillActivePass(info, rows, count);
        uiChildCancel(info);
    } else {
        if (uiKillActivePass(info, rows, count) != 0) return 1;
        UiLParam* session = uiTabGetUiLParamTblPtr(info->hDlg);
        if (HWND opener = session ? session->parent : nullptr)
            SendMessageW(GetParent(opener), PSM_CHANGED, (WPARAM)opener, 0);
    }
    EndDialog(info->hDlg, kind);
    return 1;
}

// ---- A push button's click ----

namespace {

bool startsWith(const WCHAR* text, const char* prefix) {
    for (; *prefix; ++prefix, ++text) {
        WCHAR c = *text;
        if (c >= u'A' && c <= u'Z') c = (WCHAR)(c - u'A' + u'a');
        if (c != (WCHAR)*prefix) return false;
    }
    return true;
}

// An http:// or https:// address of printable characters, nothing else:
// the text comes from the resource library and is never run as a command
// or a path.
bool isWebAddress(const WCHAR* text) {
    size_t scheme = startsWith(text, "http://") ? 7 : startsWith(text, "https://") ? 8 : 0;
    if (!scheme || !text[scheme]) return false;
    for (const WCHAR* c = text; *c; ++c)
        if (*c <= u' ' || *c == u'"' || *c == 0x7F) return false;
    return true;
}

int openDocument(UiMsgInfo* info, const ButtonInfo* button) {
    WCHAR address[UI_DOCUMENT_CHARS + 2] = {};
    int length = LoadStringW(ghInstance, button->count, address, UI_DOCUMENT_CHARS + 2);
    if (length <= 0 || length > UI_DOCUMENT_CHARS || !isWebAddress(address)) return FALSE;
    INT_PTR r = (INT_PTR)ShellExecuteW(info->hDlg, u"open", address, u"", u"", SW_SHOW);
    return r > 32;
}

} // namespace

namespace {

// The buttons whose change markers a page shows, by dialog number.
void invalidateMarkers(int dlgNo) {
    static const int paper[] = {1001, 1002, 1004}, graphics[] = {1087, 1088, 1089},
                     device[] = {1065};
    auto all = [](const auto& ids) {
        for (int id : ids)
            uiMarkerInvalidate(id);
    };
    if (dlgNo == UI_DLG_PAPER) all(paper);
    if (dlgNo == UI_DLG_GRAPHICS) all(graphics);
    if (dlgNo == UI_DLG_INIT) all(device);
}

// After a click on a marked button its own marker follows what its dialog
// changed; the layout button's dialog also moves the margins.
void invalidateOwnMarker(int controlId) {
    switch (controlId) {
    case 1004:
        uiMarkerInvalidate(1002);
        [[fallthrough]];
    case 1001:
    case 1002:
    case 1065:
    case 1087:
    case 1088:
    case 1089:
        uiMarkerInvalidate(controlId);
        break;
    default:
        break;
    }
}

int runButton(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row,
              const ButtonInfo* button) {
    switch (button->kind) {
    case UI_BTN_OK:
    case UI_BTN_CANCEL:
        return uiButtonEnd(info, message, wParam, lParam, row);
    case UI_BTN_DEFAULT: {
        int result = uiButtonDefault(row, info);
        invalidateMarkers(info->dlgNo);
        return result == UI_DEFAULT_FAILED ? 1 : 0;
    }
    case UI_BTN_DIALOG:
    case UI_BTN_SHEET:
        return uiButtonMakeScreen(info, row) ? 0 : 1;
    case UI_BTN_DOCUMENT:
        return openDocument(info, button) ? 0 : 1;
    case UI_BTN_HELP: {
        PSHNOTIFY note{};
        note.hdr.hwndFrom = info->hDlg;
        note.hdr.code = PSN_HELP;
        uiHelp(info->hDlg, WM_NOTIFY, 0, (LPARAM)&note, info->dlgNo);
        return 0;
    }
    default:
        return 0;
    }
}

} // namespace

int uiButtonCommand(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                    const UiIdTbl* row) {
    const ButtonInfo* button = buttonOf(row);
    if (!info || !button) return 0;
    int result = runButton(info, message, wParam, lParam, row, button);
    invalidateOwnMarker(row->controlId);
    return result;
}

int uiButton(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row) {
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 0;
    return uiButtonCommand(info, message, wParam, lParam, row);
}
