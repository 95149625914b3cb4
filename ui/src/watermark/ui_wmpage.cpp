// The watermark page's list and its buttons: the list of the default
// watermark, the user's own and the stamps; registering the current
// watermark as a stamp, deleting one, and merging the default stamps back.
// Stamps reach the registry only when the sheet applies; when they cannot
// be stored the Apply fails.
#include "entry/ui_internal.h"
#include "watermark/ui_wmedit.h"
#include "controls/ui_controls.h"
#include "controls/ui_buttons_nest.h"

#include "common/cdm_fields.h"
#include "common/ddmid.h"

#include "ui/uires.h"
#include "win/kernel32.h"
#include "win/user32.h"

#include <cstring>
#include <initializer_list>

namespace {

// Buffer length in WCHARs for every LoadStringW here; longer resource strings come back truncated
// to fit.
constexpr int kStringChars = 128;
constexpr int kListItemHeight = 15;

// What the Default button resets besides the framework's own handling: the
// current colour and custom colour, and the whole user copy.
constexpr DDMID kDefaultResets[] = {
    DDMID_WM_COLOR,
    DDMID_WM_USER_COLOR,
    DDMID_USER_WM_TEXT,
    DDMID_USER_WM_FIRST_PAGE,
    DDMID_USER_WM_TRANSPARENT,
    DDMID_USER_WM_FRAME,
    DDMID_USER_WM_FACE_NAME,
    DDMID_USER_WM_SIZE,
    DDMID_USER_WM_STYLE,
    DDMID_USER_WM_ANGLE,
    DDMID_USER_WM_X,
    DDMID_USER_WM_Y,
    DDMID_USER_WM_COLOR,
    DDMID_USER_WM_CENTER,
    DDMID_USER_WM_CORNER,
    DDMID_USER_WM_COLOR_CHOICE,
    DDMID_USER_WM_USER_COLOR,
};

// The page's stamp list lives in the dialog's UiData; this returns null when `info` is null or the
// dialog has none, and each caller checks.
StampList* stampsOf(const UiMsgInfo* info) {
    UiData* data = info ? uiGetHwndUiData(info->hDlg) : nullptr;
    return data ? &data->stamps : nullptr;
}

// True only for a button's BN_CLICKED; the button handlers ignore any other WM_COMMAND code.
bool clicked(UINT message, WPARAM wParam) {
    return message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED;
}

// Yields 0 for anything but a WM_NOTIFY with an NMHDR, so such messages fall to a switch's
// default.
UINT notification(UINT message, LPARAM lParam) {
    return message == WM_NOTIFY && lParam ? ((const NMHDR*)lParam)->code : 0;
}

// The messages after which the buttons' enabled state is recomputed from the stored selection.
bool showsState(UINT message, LPARAM lParam) {
    return message == UIM_REFRESH || message == UIM_RESET ||
           notification(message, lParam) == PSN_SETACTIVE;
}

// The page refreshed after the selection changed.
void refreshSelection(const UiIdTbl* row, UiMsgInfo* info) {
    // GPTR zero-fills, so the word after DDMID_WM_SELECT is 0; when the allocation fails, null is
    // passed, as the full refreshes elsewhere do.
    auto* changed = (WORD*)GlobalAlloc(GPTR, 2 * sizeof(WORD));
    if (changed) changed[0] = DDMID_WM_SELECT;
    uiUpdateDisplay(row, changed, info);
}

// The list's entries: the two fixed ones, then the stamps' texts; on a
// failed add the list is left without a selection.
void fillList(HWND hDlg, HWND list, const StampList* stamps) {
    if (!list) return;
    // Emptied first, so a refresh does not append a second copy of the entries.
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    bool complete = true;
    // Once an add fails `complete` stays false, which also stops the stamp loop.
    auto add = [&](const WCHAR* text) {
        LRESULT r = SendMessageW(list, LB_ADDSTRING, 0, (LPARAM)text);
        if (r == LB_ERR || r == LB_ERRSPACE) complete = false;
        return complete;
    };
    WCHAR text[kStringChars];
    for (int id : {IDS_WM_LIST_DEFAULT, IDS_WM_LIST_USER}) {
        // A missing resource string still adds an empty entry, so the stamps keep their positions
        // after the two fixed entries.
        if (LoadStringW(ghInstance, id, text, kStringChars) <= 0) text[0] = 0;
        if (!add(text)) break;
    }
    int n = 0;
    // At most WM_STAMP_MAX stamps are listed, even if the list holds more nodes.
    for (StampNode* node = stamps ? stamps->head : nullptr; complete && node && n < WM_STAMP_MAX;
         node = node->next, ++n) {
        WMInfoFile wm;
        std::memcpy(&wm, &node->record->wm, sizeof wm);
        add(WMTexts(&wm).text);
    }
    // The list index is the stored selection value, since entries come in the same order: default,
    // user, stamps. An incomplete list gets -1, which clears the selection.
    int selection = complete ? uiWMGetSelection(hDlg) : -1;
    SendMessageW(list, LB_SETCURSEL, (WPARAM)selection, 0);
    InvalidateRect(list, nullptr, TRUE);
}

// A button enabled or disabled; one that loses the focus to its disabling
// hands the focus and the default-button style to `other` when that can
// take them, else to the list.
void enableButton(HWND hDlg, int id, bool enable, int other) {
    HWND button = GetDlgItem(hDlg, id);
    if (!button) return;
    // Only a button that is losing the focus hands it on; disabling it while focused would leave
    // the page without keyboard focus.
    if (!enable && GetFocus() == button) {
        HWND next = GetDlgItem(hDlg, other);
        if (!next || !IsWindowEnabled(next)) next = GetDlgItem(hDlg, IDC_WM_LIST);
        // The disabled button loses the default style; the list is not a push button, so it gets
        // neither that style nor DM_SETDEFID.
        SendMessageW(button, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        if (next) {
            if (next != GetDlgItem(hDlg, IDC_WM_LIST)) {
                SendMessageW(next, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
                SendMessageW(hDlg, DM_SETDEFID, (WPARAM)GetDlgCtrlID(next), 0);
            }
            SetFocus(next);
        }
    }
    EnableWindow(button, enable ? TRUE : FALSE);
}

} // namespace

void uiErrMsgWindow(HWND owner, int id) {
    // -1 stands for "no message"; a missing text or caption string also shows nothing.
    if (id == -1) return;
    WCHAR text[kStringChars], caption[kStringChars];
    if (LoadStringW(ghInstance, (UINT)id, text, kStringChars) <= 0) return;
    if (LoadStringW(ghInstance, IDS_WARNING_CAPTION, caption, kStringChars) <= 0) return;
    MessageBoxW(owner, text, caption, MB_OK | MB_ICONWARNING);
}

// Runs on LBN_SELCHANGE: it first keeps the edits of the old entry, then loads the chosen entry's
// record as the current watermark, then stores the new selection and refreshes.
int uiWMDispStringsCommand(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                           const UiIdTbl* row) {
    (void)message;
    (void)wParam;
    (void)lParam;
    HWND hDlg = info->hDlg;
    StampList* stamps = stampsOf(info);
    int old = uiWMGetSelection(hDlg);
    // With no readable stored selection, nothing is saved or loaded.
    if (old < 0) return 0;
    // Saved before the switch so edits to the old entry are not lost; the result is not checked.
    uiWMSaveWMInfoFile(hDlg, stamps, old);
    LRESULT now = SendMessageW(GetDlgItem(hDlg, row->controlId), LB_GETCURSEL, 0, 0);
    if (now == LB_ERR) return 0;
    RegStampData before{}, after{};
    BOOL had = uiWMGetWMInfoFile(hDlg, &before);
    // If the chosen entry's record cannot be loaded, the stored selection stays the old one.
    if (!uiWMChangeWMInfoFile(hDlg, stamps, (int)now)) return 0;
    // Choosing the entry shown already still shows what it now holds.
    bool differs = !had || !uiWMGetWMInfoFile(hDlg, &after) || CompareWMInfoFile(&before, &after);
    // A different entry stores the selection and refreshes through DDMID_WM_SELECT. Clicking
    // Default again after editing reloads the defaults, so the compare differs and the page is
    // redrawn.
    if ((int)now != old) {
        if (!uiWMSetSelection(hDlg, (int)now)) return 0;
        refreshSelection(row, info);
    } else if (differs) {
        uiUpdateDisplay(row, nullptr, info);
    }
    return 0;
}

int uiListWMDispStrings(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                        const UiIdTbl* row) {
    if (!info || !row) return 0;
    HWND hDlg = info->hDlg;
    HWND list = GetDlgItem(hDlg, row->controlId);
    StampList* stamps = stampsOf(info);
    // The list's entries, selection and records are this row's own; what
    // else reaches it (drawing the items) is the list type's.
    switch (message) {
    case WM_INITDIALOG:
        // The stamp list is built once, only while it is still empty.
        if (stamps && !stamps->head) uiMakeStampList(info->devmode, stamps);
        if (list) SendMessageW(list, LB_SETITEMHEIGHT, 0, kListItemHeight);
        return uiListBox(info, message, wParam, lParam, row);
    case UIM_REFRESH:
    case UIM_RESET:
        fillList(hDlg, list, stamps);
        return 0;
    case WM_COMMAND:
        // Only a selection change is handled here; other list commands go to the generic list box.
        if (HIWORD(wParam) == LBN_SELCHANGE)
            return uiWMDispStringsCommand(info, message, wParam, lParam, row);
        return uiListBox(info, message, wParam, lParam, row);
    case WM_NOTIFY:
        break;
    default:
        return uiListBox(info, message, wParam, lParam, row);
    }
    switch (notification(message, lParam)) {
    case PSN_SETACTIVE: {
        RegStampData before{}, after{};
        BOOL had = uiWMGetWMInfoFile(hDlg, &before);
        // Reloads the current record for the stored selection, which may also clamp a stamp
        // selection; the page is redrawn only when that changed what is shown.
        uiWMLoadNowWMInfoFile(hDlg, stamps);
        fillList(hDlg, list, stamps);
        if (had && uiWMGetWMInfoFile(hDlg, &after) && CompareWMInfoFile(&before, &after))
            uiUpdateDisplay(row, nullptr, info);
        return 0;
    }
    case PSN_KILLACTIVE:
        // Leaving the page keeps the edits in the stored records; returning 0 lets the page
        // change.
        uiWMSaveNowWMInfoFile(hDlg, stamps);
        return 0;
    case PSN_APPLY:
        uiWMSaveNowWMInfoFile(hDlg, stamps);
        // Stamps that cannot be stored fail the Apply: the sheet stays open
        // on this page with the stored stamps as they were.
        if (stamps && uiRegistStampList(info->devmode, stamps) < 0) {
            uiErrMsgWindow(hDlg, IDS_SETTINGS_NOT_STORED);
            return PSNRET_INVALID;
        }
        return 0;
    default:
        return 0;
    }
}

int uiButtonWMRegist(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                     const UiIdTbl* row) {
    if (!info || !row) return 0;
    HWND hDlg = info->hDlg;
    if (showsState(message, lParam)) {
        // Enabled for every entry after the default one, so both the user entry and stamps can be
        // registered.
        enableButton(hDlg, row->controlId, uiWMGetSelection(hDlg) > WM_SEL_DEFAULT, IDC_WM_DELETE);
        return 0;
    }
    if (!clicked(message, wParam)) return 0;
    int selection = uiWMGetSelection(hDlg);
    StampList* stamps = stampsOf(info);
    if (selection <= WM_SEL_DEFAULT || !stamps) return 0;
    RegStampData record{};
    if (!uiWMGetWMInfoFile(hDlg, &record)) return 0;
    // The free-id check comes before the empty-text check, so a full list reports its warning even
    // for an empty text.
    int id = uiWMGetRegIDSpace(stamps);
    if (id < 0) {
        uiErrMsgWindow(hDlg, IDS_WM_NO_STAMP_ID);
        return 0;
    }
    if (!record.wm.text[0]) return 0;
    record.id = (WORD)id;
    // `position` is the new stamp's index in the sorted list; index 0 becomes selection
    // WM_SEL_FIRST_STAMP.
    int position = uiWMInsertListAndSort(stamps, &record);
    if (position < 0) return 0;
    // Registering from the user entry also writes the record into the user copy, so that entry
    // still holds it after the selection moves.
    if (selection == WM_SEL_USER) uiWMSetWMUInfoFile(hDlg, &record);
    if (!uiWMSetSelection(hDlg, position + WM_SEL_FIRST_STAMP)) return 0;
    refreshSelection(row, info);
    return 0;
}

int uiButtonWMDelRegist(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                        const UiIdTbl* row) {
    if (!info || !row) return 0;
    HWND hDlg = info->hDlg;
    if (showsState(message, lParam)) {
        enableButton(hDlg, row->controlId, uiWMGetSelection(hDlg) >= WM_SEL_FIRST_STAMP,
                     IDC_WM_REGIST);
        return 0;
    }
    if (!clicked(message, wParam)) return 0;
    int selection = uiWMGetSelection(hDlg);
    StampList* stamps = stampsOf(info);
    if (selection < WM_SEL_FIRST_STAMP || !stamps) return 0;
    // The stamp is deleted by its id, found from its list position.
    StampNode* node = uiWMGetAtList(stamps, selection - WM_SEL_FIRST_STAMP);
    if (!node || !uiWMDeleteStampForList(stamps, node->record->id)) return 0;
    // The selection moves to the entry just above the deleted one, and that entry's record becomes
    // current; the load's result is not checked.
    --selection;
    if (!uiWMSetSelection(hDlg, selection)) return 0;
    uiWMChangeWMInfoFile(hDlg, stamps, selection);
    refreshSelection(row, info);
    return 0;
}

int uiWMButtonDefault(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                      const UiIdTbl* row) {
    if (!info || !row) return 0;
    if (clicked(message, wParam)) {
        StampList* stamps = stampsOf(info);
        if (!stamps) return 0;
        // Default stamps are read in order until the first missing one; any other load failure
        // returns at once, skipping the field resets and uiButton.
        for (int n = 0; n < WM_STAMP_MAX; ++n) {
            RegStampData record{};
            BOOL missing = FALSE;
            if (!loadWMFile(n, &record, &missing)) {
                if (missing) break;
                return 0;
            }
            bool listed = false;
            for (StampNode* node = stamps->head; node && !listed; node = node->next)
                listed = CompareWMInfoFile(node->record, &record) == 0;
            if (listed) continue;
            int id = uiWMGetRegIDSpace(stamps);
            // With no free id left, the merge stops and returns, so neither the field resets nor
            // uiButton run.
            if (id < 0) return 0;
            record.id = (WORD)id;
            if (uiWMInsertListAndSort(stamps, &record) < 0) return 0;
        }
        DddHandle* ddd = uiGetFileInfo(info->hDlg);
        for (DDMID id : kDefaultResets)
            cdmSetDefaultData(ddd, info->devmode, id, info->printerData);
    }
    // The framework's own Default handling runs for every message, after the click's merge and
    // resets.
    return uiButton(info, message, wParam, lParam, row);
}
