// The user-settings page: its list of saved settings (owner-drawn), the
// comment and tree of the current one, the new-setting and change-setting
// dialogs, delete and apply, and the messages they show.
//
// Every new, changed or deleted entry is stored at once as a change of the
// stored list, which other sheets may have changed meanwhile; the page then
// shows that list. When the registry refuses, the page shows what is stored
// and says so. Applying an entry changes only the working DEVMODE.
#include "entry/ui_internal.h"
#include "usersettings/ui_usersetting.h"
#include "controls/ui_buttons_nest.h"

#include "ui/uires.h"
#include "win/kernel32.h"
#include "win/user32.h"

#include <cstring>
#include <iterator>

namespace {

// Process-wide, as one sheet at a time is served.
BOOL gUpdateItemsCalled = FALSE;
// Points into the sheet's list, whose entries a store replaces. It is checked with entryOf before
// each use and looked up again by name after each store.
UsdmEntry* gChangeEntry = nullptr; // the entry the change dialog edits

// The icon drawn at the left of each list item.
constexpr int kIconId = 254;

// Null when the window carries no session data. Callers then do nothing.
UsdmList* listOf(HWND hwnd) {
    UiData* data = uiGetHwndUiData(hwnd);
    return data ? &data->userSettings : nullptr;
}

// An entry of the list, or null for anything else (a stale item datum).
UsdmEntry* entryOf(const UsdmList* list, LRESULT datum) {
    // The datum is only compared as an address against each entry. One that is not among them
    // gives null, so nothing is read through it.
    auto* e = (UsdmEntry*)datum;
    return UsGetUserSetPosition(list, e) >= 0 ? e : nullptr;
}

// The entry selected in list 1400 of the page, null when none.
UsdmEntry* selectedEntry(HWND page) {
    UsdmList* list = listOf(page);
    HWND control = list ? GetDlgItem(page, US_IDC_LIST) : nullptr;
    if (!control) return nullptr;
    // LB_ERR when nothing is selected, as after fillList sets the selection to -1.
    LRESULT sel = SendMessageW(control, LB_GETCURSEL, 0, 0);
    if (sel == LB_ERR) return nullptr;
    return entryOf(list, SendMessageW(control, LB_GETITEMDATA, (WPARAM)sel, 0));
}

// Copies at most capacity - 1 characters and always terminates; a null text gives an empty one.
// Example: capacity 4 and "abcdef" give "abc".
void copyText(WCHAR* out, size_t capacity, const WCHAR* text) {
    size_t n = 0;
    for (; text && text[n] && n + 1 < capacity; ++n)
        out[n] = text[n];
    out[n] = 0;
}

// ---- The parts of the page ----

void fillList(HWND page, UsdmList* list, const VrmDevmode* devmode, BOOL monitorPage) {
    HWND control = GetDlgItem(page, US_IDC_LIST);
    if (!control) return;
    // The current entry is found again below, so a list with no entry equal to the DEVMODE ends
    // with none current and no selection.
    SendMessageW(control, LB_RESETCONTENT, 0, 0);
    list->current = nullptr;
    int selected = -1;
    for (UsdmEntry* e = list->head; e; e = e->next) {
        // The item's index, not the entry's list position, is kept for the selection, since the
        // two need not agree. An item the control refuses (a negative index) is skipped.
        LRESULT index = SendMessageW(control, LB_ADDSTRING, 0, (LPARAM)e->name);
        if (index < 0) continue;
        SendMessageW(control, LB_SETITEMDATA, (WPARAM)index, (LPARAM)e);
        // The last equal entry is the one in force.
        if (devmode && UsComparePlwDevmode(&e->devmode, devmode, monitorPage)) {
            list->current = e;
            selected = (int)index;
        }
    }
    // A selected value of -1 clears the selection.
    SendMessageW(control, LB_SETCURSEL, (WPARAM)selected, 0);
}

void showComment(HWND page, const UsdmList* list) {
    // Without a current entry the control keeps whatever text it held.
    if (list->current) SetDlgItemTextW(page, US_IDC_COMMENT, list->current->comment);
}

void enableControl(HWND page, int id, BOOL enable) {
    if (HWND w = GetDlgItem(page, id)) EnableWindow(w, enable);
}

void updateButtons(HWND page, const UsdmList* list) {
    // Apply is always enabled; Change and Delete only for an entry that is not read-only.
    enableControl(page, US_IDC_APPLY, TRUE);
    const UsdmEntry* e = selectedEntry(page);
    // With nothing selected the buttons follow the list's first entry.
    if (!e) e = list->head;
    const BOOL editable = e && !e->readOnly;
    enableControl(page, US_IDC_CHANGE, editable);
    enableControl(page, US_IDC_DELETE, editable);
    // Change and Delete have just been disabled, so the focus moves to New.
    if (e && e->readOnly)
        if (HWND w = GetDlgItem(page, US_IDC_NEW)) SetFocus(w);
}

void refreshSelection(UiMsgInfo* info, UsdmList* list) {
    // Comment, tree, then buttons. The tree reads the current entry that the caller set just
    // before.
    showComment(info->hDlg, list);
    UpdateTreeView(info);
    updateButtons(info->hDlg, list);
}

// The page's own info, from one of its child dialogs.
void refreshPage(HWND page) {
    if (!page) return;
    UiMsgInfo info;
    // A child dialog's own window is not the page, so the page's info is built afresh, with the
    // sheet as its parent, before the page is refilled.
    uiInitMsgInfo(page, GetParent(page), UI_DLG_USER_SETTING, &info);
    UsUpdateItems(&info);
}

// Stores one change; the sheet's list becomes the stored one (its entries
// are new: the page must be refilled). When the registry refuses, the user
// is told.
UsMergeResult storeChange(HWND owner, UiData* data, const VrmDevmode* devmode,
                          const UsChange& change) {
    UsMergeResult result =
        RegMergeUsdmList(&data->userSettings, devmode, change, data->printer, data->ddd);
    // Only a failed store is reported here. Full and name results are left to the caller, which
    // knows which message fits.
    if (result == US_MERGE_FAILED) UsMessageBox(owner, US_MSG_NOT_SAVED, devmode, nullptr);
    return result;
}

// The font of the list (the dialog's while the list is being made).
int listAscent(HWND hDlg) {
    HWND w = GetDlgItem(hDlg, US_IDC_LIST);
    // Falls back to the dialog while the list control does not exist yet.
    if (!w) w = hDlg;
    HDC dc = GetDC(w);
    if (!dc) return 0;
    HFONT font = (HFONT)SendMessageW(w, WM_GETFONT, 0, 0);
    // The control's font is selected so that the metrics are those of the text drawn. The old
    // object is put back before the DC is released.
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    TEXTMETRICW tm{};
    // An ascent of 0 (no DC or no metrics) makes UsListItemHeight answer half the icon height.
    int ascent = GetTextMetricsW(dc, &tm) ? tm.tmAscent : 0;
    if (old) SelectObject(dc, old);
    ReleaseDC(w, dc);
    return ascent;
}

// ---- Delete and apply ----

void deleteSelected(UiMsgInfo* info) {
    UiData* data = uiGetHwndUiData(info->hDlg);
    UsdmEntry* e = selectedEntry(info->hDlg);
    // The read-only entry is never deleted, whatever the selection.
    if (!data || !e || e->readOnly) return;
    if (UsMessageBox(info->hDlg, US_MSG_DELETE, info->devmode, e->name) != IDYES) return;
    storeChange(info->hDlg, data, info->devmode, UsChange{US_CHANGE_DELETE, e, nullptr});
    // Refills even when the store failed, since the sheet's list was replaced either way.
    UsUpdateItems(info);
}

void applyCurrent(UiMsgInfo* info) {
    UiData* data = uiGetHwndUiData(info->hDlg);
    VrmDevmode* working = info->devmode;
    // Applies the current entry, which the list's selection and fillList keep, not the item under
    // the cursor.
    UsdmEntry* e = data ? data->userSettings.current : nullptr;
    if (!e || !working) return;
    // Refused before asking: a partial DEVMODE or another model's is never copied.
    if (!UsIsUsableEntry(e, data->ddd, working)) {
        UsMessageBox(info->hDlg, US_MSG_UNUSABLE, working, e->name);
        return;
    }
    if (UsMessageBox(info->hDlg, US_MSG_APPLY, working, e->name) != IDYES) return;
    // The settings are the entry's; the printer stays the one in use.
    WCHAR device[std::size(working->dm.dmDeviceName)];
    std::memcpy(device, working->dm.dmDeviceName, sizeof device);
    std::memcpy(working, &e->devmode, sizeof(VrmDevmode));
    if (std::memcmp(working->dm.dmDeviceName, device, sizeof device) != 0)
        std::memcpy(working->dm.dmDeviceName, device, sizeof device);
    // The preset lists are rebuilt from the new settings. PSM_CHANGED enables the sheet's Apply
    // button.
    data->presetListRebuild = TRUE;
    SendMessageW(GetParent(info->hDlg), PSM_CHANGED, (WPARAM)info->hDlg, 0);
    // The refill compares the entries against the changed DEVMODE, so the applied entry (or the
    // last one equal to it) shows as selected.
    UsUpdateItems(info);
}

// ---- The dialogs ----

struct DialogContext {
    UiLParam* session;
    UiData* data;
    HWND page; // the page that opened the dialog
};

bool contextOf(HWND hDlg, DialogContext* c) {
    c->session = uiTabGetUiLParamTblPtr(hDlg);
    c->data = c->session ? c->session->uiData : nullptr;
    c->page = c->session ? c->session->parent : nullptr;
    // True only with session data and a DEVMODE; the page may still be null, which refreshPage
    // tolerates.
    return c->data && c->session->devmode;
}

void newSettingOk(HWND hDlg) {
    DialogContext c;
    if (!contextOf(hDlg, &c)) return;
    UsdmList* list = &c.data->userSettings;
    const VrmDevmode* devmode = c.session->devmode;
    WCHAR comment[US_COMMENT_CHARS + 1] = {};
    WCHAR name[US_NAME_CHARS + 1] = {};
    GetDlgItemTextW(hDlg, US_IDC_DLG_COMMENT, comment, (int)std::size(comment));
    // The buffers hold 32 characters and a terminator, the limits the dialog's edits are given.
    GetDlgItemTextW(hDlg, US_IDC_NEW_NAME, name, (int)std::size(name));

    // A first check against the page's list, so that the user is asked before anything is stored.
    // The store checks the stored list again.
    UsdmEntry* same = UsCheckSameName(list, name);
    if (same && same->readOnly) {
        UsMessageBox(hDlg, US_MSG_NAME_FIXED, devmode, name);
        return;
    }
    // Any answer but Yes, Cancel included, leaves the dialog's data unsaved.
    if (same && UsMessageBox(hDlg, US_MSG_OVERWRITE, devmode, name) != IDYES) return;
    // Zero-filled, so readOnly is 0 and the printer data is empty.
    auto* entry = (UsdmEntry*)GlobalAlloc(GPTR, sizeof(UsdmEntry));
    if (!entry) {
        UsMessageBox(hDlg, US_MSG_NOT_SAVED, devmode, nullptr);
        return;
    }
    copyText(entry->name, std::size(entry->name), name);
    copyText(entry->comment, std::size(entry->comment), comment);
    std::memcpy(&entry->devmode, devmode, sizeof(VrmDevmode));
    entry->devmodeBytes = sizeof(VrmDevmode);
    // Fullness and the names are the stored list's, which may have changed
    // since the page was filled.
    switch (storeChange(hDlg, c.data, devmode, UsChange{US_CHANGE_PUT, entry, nullptr})) {
    case US_MERGE_FULL:
        UsMessageBox(hDlg, US_MSG_FULL, devmode, nullptr);
        break;
    case US_MERGE_NAME_FIXED:
        UsMessageBox(hDlg, US_MSG_NAME_FIXED, devmode, name);
        break;
    default:
        break;
    }
    // The dialog's entry is freed whatever the store answered. The page then shows the stored
    // list.
    GlobalFree(entry);
    refreshPage(c.page);
}

// FALSE keeps the dialog open.
bool changeSettingOk(HWND hDlg) {
    DialogContext c;
    // Without a session the dialog just proceeds.
    if (!contextOf(hDlg, &c)) return true;
    UsdmList* list = &c.data->userSettings;
    UsdmEntry* target = entryOf(list, (LRESULT)gChangeEntry);
    // A target missing from the list or read-only lets the dialog proceed without storing.
    if (!target || target->readOnly) return true;
    const VrmDevmode* devmode = c.session->devmode;
    WCHAR name[US_NAME_CHARS + 1] = {};
    WCHAR comment[US_COMMENT_CHARS + 1] = {};
    GetDlgItemTextW(hDlg, US_IDC_CHANGE_NAME, name, (int)std::size(name));
    GetDlgItemTextW(hDlg, US_IDC_DLG_COMMENT, comment, (int)std::size(comment));
    // Every entry but the target is compared, so keeping the entry's own name is allowed.
    for (const UsdmEntry* e = list->head; e; e = e->next)
        if (e != target && lstrcmpW(e->name, name) == 0) {
            UsMessageBox(hDlg, US_MSG_NAME_USED, devmode, name);
            return false;
        }
    auto* changed = (UsdmEntry*)GlobalAlloc(GPTR, sizeof(UsdmEntry));
    if (!changed) {
        UsMessageBox(hDlg, US_MSG_NOT_SAVED, devmode, nullptr);
        return true;
    }
    // The whole entry is copied, so its DEVMODE and size stay as they were; only the name and
    // comment change.
    std::memcpy(changed, target, sizeof(UsdmEntry));
    copyText(changed->name, std::size(changed->name), name);
    copyText(changed->comment, std::size(changed->comment), comment);
    // The target belongs to the list that the store replaces, so its old name is copied before the
    // store.
    WCHAR oldName[US_NAME_CHARS + 1];
    copyText(oldName, std::size(oldName), target->name);
    UsMergeResult result =
        storeChange(hDlg, c.data, devmode, UsChange{US_CHANGE_RENAME, changed, oldName});
    GlobalFree(changed);
    // The list is the stored one now: the dialog's entry is found again.
    gChangeEntry = UsCheckSameName(list, result == US_MERGE_SAVED ? name : oldName);
    if (gChangeEntry && gChangeEntry->readOnly) gChangeEntry = nullptr;
    // The page is refilled before any message, so it already shows the stored list.
    refreshPage(c.page);
    if (result == US_MERGE_NAME_USED) {
        UsMessageBox(hDlg, US_MSG_NAME_USED, devmode, name);
        // The dialog stays open so that another name can be typed.
        return false;
    }
    if (result == US_MERGE_FULL) UsMessageBox(hDlg, US_MSG_FULL, devmode, nullptr);
    return true;
}

bool isOk(UINT message, WPARAM wParam) {
    // Only a click on the OK button; other notifications from it pass through.
    return message == WM_COMMAND && LOWORD(wParam) == US_IDC_OK && HIWORD(wParam) == BN_CLICKED;
}

// ---- Messages ----

struct MessageKind {
    int kind;
    UINT string;
    // Formatted with a name through wsprintfW.
    bool named; // formatted with a name
    UINT style;
};
// Kinds 2 and any unlisted value have no row, so UsMessageBox answers 0 for them. Two kinds share
// one string and differ only in their icon.
constexpr MessageKind kMessages[] = {
    {US_MSG_DELETE, 3071, true, MB_ICONWARNING | MB_YESNO},
    {US_MSG_OVERWRITE, 3074, true, MB_ICONWARNING | MB_YESNOCANCEL},
    {US_MSG_NAME_USED, 3073, true, MB_ICONERROR},
    {US_MSG_APPLY, 3072, true, MB_ICONWARNING | MB_YESNO},
    {US_MSG_NAME_FIXED, 3073, true, MB_ICONWARNING},
    {US_MSG_FULL, 3052, false, MB_ICONERROR},
    {US_MSG_UNUSABLE, IDS_US_ENTRY_UNUSABLE, true, MB_ICONERROR},
    {US_MSG_NOT_SAVED, IDS_US_NOT_SAVED, false, MB_ICONERROR},
};

} // namespace

int UsMessageBox(HWND owner, int kind, const VrmDevmode* devmode, const WCHAR* name) {
    const MessageKind* k = nullptr;
    for (const MessageKind& m : kMessages)
        if (m.kind == kind) k = &m;
    // An answer of 0 is neither IDYES nor anything else a caller tests, so a confirmation without
    // text reads as No.
    if (!k) return 0;
    WCHAR format[256] = {};
    if (LoadStringW(ghInstance, k->string, format, (int)std::size(format)) <= 0) return 0;
    WCHAR text[1024] = {};
    if (k->named)
        wsprintfW(text, format, name ? name : u"");
    else
        copyText(text, std::size(text), format);
    // One character more than the model field, so a model name that fills its field still ends
    // terminated.
    WCHAR caption[std::size(VrmDevmode{}.modelName) + 1] = {};
    if (devmode) copyText(caption, std::size(caption), devmode->modelName);
    return MessageBoxW(owner, text, caption, k->style);
}

void UsResetUpdateItemsFlag() {
    gUpdateItemsCalled = FALSE;
}

BOOL uiInitUserSetting(UiMsgInfo* info) {
    UiData* data = info ? uiGetHwndUiData(info->hDlg) : nullptr;
    if (!data) return FALSE;
    UsdmList* list = &data->userSettings;
    // The defaults' entry comes back with every load, so a registry that
    // refuses it loses nothing: no message here.
    RegMergeUsdmList(list, info->devmode, UsChange{US_CHANGE_NONE, nullptr, nullptr}, data->printer,
                     data->ddd);
    // 255 characters, one fewer than the comment buffers hold.
    SendDlgItemMessageW(info->hDlg, US_IDC_COMMENT, EM_LIMITTEXT, US_COMMENT_LIMIT, 0);
    UsUpdateItems(info);
    return TRUE;
}

void UsUpdateItems(UiMsgInfo* info) {
    // Process-wide, across all sheets: the first call after start or after UsResetUpdateItemsFlag
    // only sets the flag and fills nothing. Every later call refills the page.
    if (!gUpdateItemsCalled) {
        gUpdateItemsCalled = TRUE;
        return;
    }
    UiData* data = info ? uiGetHwndUiData(info->hDlg) : nullptr;
    if (!data) return;
    UsdmList* list = &data->userSettings;
    // The fill selects the entry equal to the working DEVMODE and makes it current; the selection
    // parts then follow it.
    fillList(info->hDlg, list, info->devmode, data->monitorPage);
    refreshSelection(info, list);
}

UINT UsListItemHeight(HMODULE resources, int ascent) {
    const int half = GetSystemMetrics(SM_CYICON) / 2;
    // The pair is two 16-bit little-endian values, so each lies in 0..65535.
    HRSRC found = resources ? FindResourceW(resources, IDR_QOVA_ASCENT, RT_QOVA_ASCENT) : nullptr;
    HGLOBAL loaded = found ? LoadResource(resources, found) : nullptr;
    auto* pair = loaded ? (const BYTE*)LockResource(loaded) : nullptr;
    // Fewer than 4 bytes cannot hold both values.
    if (!pair || SizeofResource(resources, found) < 4) return (UINT)half;
    const int a = pair[0] | pair[1] << 8;
    const int b = pair[2] | pair[3] << 8;
    if (b == 0) return (UINT)half;
    // Example: a = 3, b = 2 and an ascent of 16 give 24. With an icon 32 high the half is 16, so
    // the height is 24. An ascent of 8 would give 12, and 16 is used.
    const int height = a * ascent / b;
    return (UINT)(height > half ? height : half);
}

BOOL uiUserSettingListDrawItem(HWND hDlg, const DRAWITEMSTRUCT* item) {
    // Returning FALSE leaves other controls and empty-list draws to the default handling.
    if (!item || item->CtlID != US_IDC_LIST || item->itemID == (UINT)-1 || !item->hDC) return FALSE;
    // An item whose datum is no longer an entry is not painted, but its focus rectangle still is.
    const UsdmEntry* e = entryOf(listOf(hDlg), (LRESULT)item->itemData);
    HDC dc = item->hDC;
    if (e && (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
        const bool selected = (item->itemState & ODS_SELECTED) != 0;
        // The whole item is filled first. The text is then drawn transparently over that colour.
        FillRect(dc, &item->rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        COLORREF oldColour =
            SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        int oldMode = SetBkMode(dc, TRANSPARENT);
        if (HICON icon = LoadIconW(ghInstance, MAKEINTRESOURCEW(kIconId)))
            DrawIcon(dc, item->rcItem.left, item->rcItem.top, icon);
        RECT text = item->rcItem;
        // The name starts half an icon width to the right of the item's left edge.
        text.left += GetSystemMetrics(SM_CXICON) / 2;
        DrawTextW(dc, e->name, -1, &text, DT_SINGLELINE | DT_VCENTER);
        // The DC's mode and colour are put back; the DC belongs to the list.
        SetBkMode(dc, oldMode);
        SetTextColor(dc, oldColour);
    }
    if (item->itemAction & ODA_FOCUS) DrawFocusRect(dc, &item->rcItem);
    return TRUE;
}

int uiUserSettingList(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                      const UiIdTbl* row) {
    (void)row;
    if (!info) return 0;
    switch (message) {
    case WM_INITDIALOG:
        // The list measured itself while it was made, before the page had
        // its session; its items take the height now.
        SendDlgItemMessageW(info->hDlg, US_IDC_LIST, LB_SETITEMHEIGHT, 0,
                            (LPARAM)UsListItemHeight(ghInstance, listAscent(info->hDlg)));
        return 0;
    case WM_MEASUREITEM: {
        // Other owner-drawn controls of the page are left to other handlers, which a return of 0
        // allows.
        auto* m = (MEASUREITEMSTRUCT*)lParam;
        if (!m || m->CtlID != US_IDC_LIST) return 0;
        m->itemHeight = UsListItemHeight(ghInstance, listAscent(info->hDlg));
        return 1;
    }
    case WM_DRAWITEM:
        return uiUserSettingListDrawItem(info->hDlg, (const DRAWITEMSTRUCT*)lParam);
    case WM_COMMAND:
        if (LOWORD(wParam) == US_IDC_LIST && HIWORD(wParam) == LBN_SELCHANGE) {
            UsdmList* list = listOf(info->hDlg);
            if (!list) return 0;
            // Becomes null when the selection is gone or its datum is stale. The tree then shows
            // the working DEVMODE instead.
            list->current = selectedEntry(info->hDlg);
            refreshSelection(info, list);
        }
        return 0;
    default:
        return 0;
    }
}

int uiUserSettingDelete(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                        const UiIdTbl* row) {
    // The action runs first; the generic button handling still sees the message afterwards.
    if (info && message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) deleteSelected(info);
    return uiButton(info, message, wParam, lParam, row);
}

int uiUserSettingReaction(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                          const UiIdTbl* row) {
    if (info && message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) applyCurrent(info);
    return uiButton(info, message, wParam, lParam, row);
}

INT_PTR uiDlgUsNewSetting(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        INT_PTR r = uiDlgDialogMessage(hDlg, message, wParam, lParam, UI_DLG_US_NEW);
        // The same 32 characters as the name buffer of newSettingOk.
        SendDlgItemMessageW(hDlg, US_IDC_NEW_NAME, CB_LIMITTEXT, US_NAME_CHARS, 0);
        SendDlgItemMessageW(hDlg, US_IDC_DLG_COMMENT, EM_LIMITTEXT, US_COMMENT_LIMIT, 0);
        // The names a new setting may take over: not the read-only one.
        if (const UsdmList* list = listOf(hDlg))
            for (const UsdmEntry* e = list->head; e; e = e->next)
                if (!e->readOnly)
                    SendDlgItemMessageW(hDlg, US_IDC_NEW_NAME, CB_ADDSTRING, 0, (LPARAM)e->name);
        return r;
    }
    // OK is handled before the default handling, which then gets the same message.
    if (isOk(message, wParam)) newSettingOk(hDlg);
    return uiDlgDialogMessage(hDlg, message, wParam, lParam, UI_DLG_US_NEW);
}

INT_PTR uiDlgUsChangeSetting(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        INT_PTR r = uiDlgDialogMessage(hDlg, message, wParam, lParam, UI_DLG_US_CHANGE);
        DialogContext c;
        // Reads the selection of the page that opened the dialog.
        UsdmEntry* e = contextOf(hDlg, &c) ? selectedEntry(c.page) : nullptr;
        // With nothing selected, or the read-only entry, the fields stay empty and OK stores
        // nothing.
        gChangeEntry = e && !e->readOnly ? e : nullptr;
        SendDlgItemMessageW(hDlg, US_IDC_CHANGE_NAME, EM_LIMITTEXT, US_NAME_CHARS, 0);
        SendDlgItemMessageW(hDlg, US_IDC_DLG_COMMENT, EM_LIMITTEXT, US_COMMENT_LIMIT, 0);
        if (gChangeEntry) {
            SetDlgItemTextW(hDlg, US_IDC_CHANGE_NAME, gChangeEntry->name);
            SetDlgItemTextW(hDlg, US_IDC_DLG_COMMENT, gChangeEntry->comment);
        }
        return r;
    }
    // TRUE marks the message handled, so the default handling is skipped and the dialog stays
    // open.
    if (isOk(message, wParam) && !changeSettingOk(hDlg)) return TRUE;
    return uiDlgDialogMessage(hDlg, message, wParam, lParam, UI_DLG_US_CHANGE);
}
