// The common bodies of the dialog procedures and the dispatch of a message
// to every row or to the row of one control.
#include "frame/ui_frame_body.h"
#include "frame/ui_frame.h"
#include "frame/ui_frame_state.h"
#include "controls/ui_marker.h"

#include "common/ddm_field.h"

#include "win/help.h"

namespace {

// Looks up the bit that a two-entry message table gives the message. Returns 0 when neither entry
// matches, so any mask test against the result fails.
WORD bitOf(const UiMsgBit (&table)[2], UINT message) {
    for (const UiMsgBit& b : table)
        if (b.message == message) return b.bit;
    return 0;
}

// The row's own handler wins. Otherwise the first uiControlFunc entry with the row's type is used,
// searching up to the entry with a null handler. When neither gives a handler the result is null
// and the caller passes the row over.
UiRowHandler handlerOf(const UiIdTbl& row) {
    if (row.handler) return row.handler;
    for (const UiControlFuncRow* t = uiControlFunc; t->handler; ++t)
        if (t->type == row.type) return t->handler;
    return nullptr;
}

// True when any field of the row has a ddmid in the zero-terminated changed list. A row with no
// fields, or with a null field array, is never bound.
bool boundToAny(const UiIdTbl& row, const WORD* changed) {
    for (int i = 0; i < row.fieldCount && row.fields; ++i)
        for (const WORD* id = changed; *id; ++id)
            if (row.fields[i].ddmid == *id) return true;
    return false;
}

// On the watermark page a refresh reaches only the rows bound to a changed
// field, never the edit that is being typed in.
bool watermarkRefreshSkips(const UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                           const UiIdTbl& row) {
    // Skipping applies only to UIM_REFRESH on the watermark page with both an edit id and a
    // changed list. Any other message or page, or a refresh with zero wParam or a null list,
    // reaches every row.
    if (!info || info->dlgNo != UI_DLG_WATERMARK || message != UIM_REFRESH || !lParam || !wParam)
        return false;
    const auto* changed = (const WORD*)lParam;
    // An empty changed list, whose first entry is 0, skips every row.
    if (!changed[0]) return true;
    if (row.controlId == (int)wParam) return true;
    return !boundToAny(row, changed);
}

// Compares the window of each row's control in hDlg with the given window; rows with id -1 have no
// control and are passed over. Null for a null window or when nothing matches.
const UiIdTbl* findByWindow(HWND hDlg, HWND control, const UiIdTbl* rows, int count) {
    if (!control) return nullptr;
    for (int i = 0; rows && i < count; ++i)
        if (rows[i].controlId != -1 && GetDlgItem(hDlg, rows[i].controlId) == control)
            return &rows[i];
    return nullptr;
}

struct Tables {
    const UiIdTbl* rows;
    int count;
};

// Returns the control table of dialog n and its row count as one pair.
Tables tablesOf(int n) {
    return {uiGetControlInfo(n), uiGetControlInfoNum(n)};
}

// The parent window recorded in the page's session; null until the page has a session.
HWND sessionParent(HWND hDlg) {
    UiLParam* session = uiTabGetUiLParamTblPtr(hDlg);
    return session ? session->parent : nullptr;
}

// Controls the dialog does not have are passed over.
void disable(HWND hDlg, std::initializer_list<int> ids) {
    for (int id : ids)
        if (HWND control = GetDlgItem(hDlg, id)) EnableWindow(control, FALSE);
}

} // namespace

// Sends the message through each row in order and returns the last handler result that differs
// from defaultResult, or defaultResult when none does. For example, with defaultResult 0, handlers
// returning 0, 2, 0, 1 give 1.
int uiAllControl(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* rows,
                 int count, int defaultResult) {
    // mask is 0 for a message that UiMsgFlg lacks, so no sub callback runs and every row's handler
    // is called directly.
    WORD mask = bitOf(UiMsgFlg, message);
    int result = defaultResult;
    for (int r = 0; rows && r < count; ++r) {
        const UiIdTbl& row = rows[r];
        if (watermarkRefreshSkips(info, message, wParam, lParam, row)) continue;
        UiRowHandler handler = handlerOf(row);
        if (!handler) continue;
        const SubFunc* sub = row.sub ? row.sub->func : nullptr;
        // A row's sub callback runs first when its message mask holds the message's bit. For
        // WM_NOTIFY with a notify mask, it runs only when the notification code maps to a bit in
        // that mask. A callback that returns 0 consumes the message, and the row's handler is not
        // called.
        if (sub && (sub->messageMask & mask) && sub->callback) {
            bool runs = true;
            if (sub->notifyMask && message == WM_NOTIFY && lParam)
                runs = (bitOf(UiSubMsgFlg, ((const NMHDR*)lParam)->code) & sub->notifyMask) != 0;
            if (runs && sub->callback(info, message, wParam, lParam, &row, sub->userData) == 0)
                continue;
        }
        int r2 = handler(info, message, wParam, lParam, &row);
        if (r2 != defaultResult) result = r2;
    }
    return result;
}

const UiIdTbl* uiFindControlRow(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam,
                                const UiIdTbl* rows, int count) {
    // WM_PAINT belongs to no single row; uiCallFunc sends it to all rows instead.
    switch (message) {
    case WM_PAINT:
        return nullptr;
    case WM_DRAWITEM:
    // For these messages wParam carries the control id.
    case WM_MEASUREITEM: {
        const UiIdTbl* row = uiSameIdTbl(rows, count, (int)wParam);
        return row ? row : uiSameIdTbl(UiIdTblComButton, UI_COM_BUTTON_ROWS, (int)wParam);
    }
    // For these messages lParam carries the control's window, so the row is found by comparing
    // windows instead of ids.
    case WM_VKEYTOITEM:
    case WM_HSCROLL:
    case WM_VSCROLL: {
        const UiIdTbl* row = findByWindow(hDlg, (HWND)lParam, rows, count);
        return row ? row : findByWindow(hDlg, (HWND)lParam, UiIdTblComButton, UI_COM_BUTTON_ROWS);
    }
    // Other messages, WM_COMMAND among them, carry the control id in the low word of wParam.
    default: {
        int id = LOWORD(wParam);
        const UiIdTbl* row = uiSameIdTbl(rows, count, id);
        return row ? row : uiSameIdTbl(UiIdTblComButton, UI_COM_BUTTON_ROWS, id);
    }
    }
}

// Common body of the tab pages. Every message first gets a UiMsgInfo and a fetch of lists not yet
// loaded. Messages that the switch answers by returning never reach the rows; the rest go on to
// uiCallFunc.
INT_PTR uiDlgMessage(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam, int n) {
    auto [rows, count] = tablesOf(n);
    UiMsgInfo info;
    uiInitMsgInfo(hDlg, GetParent(hDlg), n, &info);
    uiFetchUnloadedSelectInfo(hDlg, n, rows, count);
    UiFrameState& s = uiFrameState();
    // Only a tab-page number has a tooltip slot in the frame state; any other n leaves toolTip
    // null.
    HWND* toolTip = n >= 0 && n < UI_TAB_PAGE_COUNT ? &s.toolTip[n] : nullptr;
    switch (message) {
    // Removes the markers and clears the tooltip slot; the rows never see WM_DESTROY.
    case WM_DESTROY:
        uiMarkerDeleteAll();
        if (toolTip) *toolTip = nullptr;
        return 1;
    case WM_ERASEBKGND:
        uiCheckConstMsg(hDlg);
        return 0;
    case WM_DRAWITEM:
        // Only the pages that get markers at init draw them. After drawing, the message still goes
        // on to the rows.
        if (n == UI_DLG_PAPER || n == UI_DLG_GRAPHICS || n == UI_DLG_INIT)
            uiMarkerDrawItem(hDlg, (const DRAWITEMSTRUCT*)lParam);
        break;
    case WM_NOTIFY:
        // kind 1 marks a tab page. The page's tooltip is passed so that reset and leaving the page
        // can pop it.
        return uiNotify(&info, hDlg, message, wParam, lParam, rows, count, 1,
                        toolTip ? *toolTip : nullptr);
    case WM_HELP:
    case WM_CONTEXTMENU:
        return uiHelp(hDlg, message, wParam, lParam, n);
    case WM_INITDIALOG: {
        // A property-sheet page receives its PROPSHEETPAGEW in lParam. The session travels in that
        // page's lParam and is stored in DWLP_USER before the rows initialise.
        auto* page = (const PROPSHEETPAGEW*)lParam;
        auto* session = page ? (UiLParam*)page->lParam : nullptr;
        SetWindowLongPtrW(hDlg, DWLP_USER, (LONG_PTR)session);
        int result = uiInitDialog(&info, hDlg, message, wParam, lParam, rows, n, session, count);
        // The marker tooltip is created only after the rows have initialised, and only for the
        // paper and graphics pages.
        if (toolTip && (n == UI_DLG_PAPER || n == UI_DLG_GRAPHICS))
            *toolTip = uiMarkerHintCreateOnDlg(hDlg, n);
        return result;
    }
    default:
        // Shows the pending constraint message; the rows never see this message.
        if (message == UIM_SHOW_CONST_MSG) {
            uiDisplayConstMsg(hDlg);
            return 1;
        }
        break;
    }
    // Before the page has its session no row has data to work on.
    if (!uiTabGetUiLParamTblPtr(hDlg)) return 0;
    return uiCallFunc(&info, hDlg, message, wParam, lParam, rows, count);
}

// Common body of the child dialogs. UI_DLG_NONE answers 0 to every message.
INT_PTR uiDlgDialogMessage(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam, int n) {
    if (n == UI_DLG_NONE) return 0;
    auto [rows, count] = tablesOf(n);
    UiMsgInfo info;
    uiInitMsgInfo(hDlg, sessionParent(hDlg), n, &info);
    uiFetchUnloadedSelectInfo(hDlg, n, rows, count);
    switch (message) {
    case WM_HELP:
    case WM_CONTEXTMENU:
        return uiHelp(hDlg, message, wParam, lParam, n);
    case WM_INITDIALOG: {
        // A child dialog receives its session directly as the WM_INITDIALOG lParam, not inside a
        // page. The parent is taken from that session because sessionParent found none when info
        // was built.
        auto* session = (UiLParam*)lParam;
        SetWindowLongPtrW(hDlg, DWLP_USER, (LONG_PTR)session);
        info.parent = session ? session->parent : nullptr;
        int result = uiInitDialog(&info, hDlg, message, wParam, lParam, rows, n, session, count);
        // This body has no WM_NOTIFY case, so the set-active pass that pages get through uiNotify
        // runs here, right after init.
        uiSetActivePass(&info, rows, count);
        // On the orientation dialog, the result of uiCheckMsiOrient and the slip-sheet field
        // decide which of the listed controls are disabled once init is done.
        if (n == UI_DLG_MSI_ORIENT && session) {
            WORD fit = uiCheckMsiOrient(hDlg, session->devmode, session->printerData);
            if (fit == 2 || fit == 4) disable(hDlg, {1844, 1803, 1804, 1091, 1090});
            if (ddm_GetNumber(DDMID_SLIP_SHEET, session->devmode, session->printerData) == 1)
                disable(hDlg, {1091, 1090});
        }
        return result;
    }
    default:
        break;
    }
    if (!uiTabGetUiLParamTblPtr(hDlg)) return 0;
    return uiCallFunc(&info, hDlg, message, wParam, lParam, rows, count);
}

// Common body of the pages of a nested sheet, passed to uiNotify as kind 2. Unlike the other
// bodies, it handles WM_INITDIALOG before the list fetch and stores the session even for
// UI_DLG_NONE.
INT_PTR uiDlgTabMessage(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam, int n) {
    auto [rows, count] = tablesOf(n);
    UiMsgInfo info;
    uiInitMsgInfo(hDlg, sessionParent(hDlg), n, &info);
    if (message == WM_INITDIALOG) {
        auto* page = (const PROPSHEETPAGEW*)lParam;
        auto* session = page ? (UiLParam*)page->lParam : nullptr;
        SetWindowLongPtrW(hDlg, DWLP_USER, (LONG_PTR)session);
        // A page with no control table stops after storing its session.
        if (n == UI_DLG_NONE) return 0;
        info.parent = session ? session->parent : nullptr;
        return uiInitDialog(&info, hDlg, message, wParam, lParam, rows, n, session, count);
    }
    // A page without a table still hands notifications to uiNotify, with no rows. Every other
    // message gets 0.
    if (n == UI_DLG_NONE)
        return message == WM_NOTIFY
                   ? uiNotify(&info, hDlg, message, wParam, lParam, nullptr, 0, 2, nullptr)
                   : 0;
    uiFetchUnloadedSelectInfo(hDlg, n, rows, count);
    switch (message) {
    case WM_NOTIFY:
        return uiNotify(&info, hDlg, message, wParam, lParam, rows, count, 2, nullptr);
    case WM_HELP:
    case WM_CONTEXTMENU:
        return uiHelp(hDlg, message, wParam, lParam, n);
    default:
        break;
    }
    if (!uiTabGetUiLParamTblPtr(hDlg)) return 0;
    return uiCallFunc(&info, hDlg, message, wParam, lParam, rows, count);
}
