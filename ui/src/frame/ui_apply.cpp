// Apply and Cancel of the pages: the whole-record check and the one-time
// conversions of the top-level sheet, the save into the slot of the current level and the restore
// from it, once per pass (the end-copy flag), and the result reported for each page under its own
// handle.
#include "frame/ui_apply.h"
#include "controls/ui_buttons_nest.h"

#include "entry/ui_internal.h"

#include "common/cdm_apply.h"
#include "common/cnst_check.h"
#include "ui/uires.h"
#include "win/kernel32.h"

#include "win/compstui.h"

namespace {

// The position of the page that failed the pass of the top-level sheet, -1
// while no pass failed. The pages apply in page order, so a page at or
// before that position starts a new pass. One sheet at a time per process.
int g_failedPosition = -1;

// The position of the page among the pages that were added to the sheet:
// the rows of the page list of the sheet's kind, without the monitor page
// when it is not shown. -1 when the page is not one of them.
int pagePosition(const UiMsgInfo* info, const UiData* data) {
    int kind = uiGetKeepTabType();
    int position = 0;
    for (const UiTabSheet& row : uiTabSheet) {
        if (!(row.kindMask & kind)) continue;
        if (row.dlgNo == UI_DLG_MONITOR && !data->monitorPage) continue;
        if (row.dlgNo == info->dlgNo) return position;
        ++position;
    }
    return -1;
}

enum class Checked { Consistent, Declined, Failed };

// The record the sheet hands out holds no pair the model forbids, whatever
// order the user chose the settings in: the whole-record check settles it,
// and the user sees what it changed as on a page's activation, and may
// decline, which puts the working data back as the user left it.
Checked checkRecord(HWND page, UiData* data, VrmDevmode* devmode, PrinterDataBlock* printerData) {
    const VrmDevmode dmBefore = *devmode;
    const PrinterDataBlock pdBefore = *printerData;
    WCHAR* text = nullptr;
    WORD r = const_CheckAndSolveDEVMODE(FALSE, ghInstance, data->printer, data->ddd, devmode,
                                        printerData, &text);
    if (r == CNST_NOCHANGE) return Checked::Consistent;
    if (r != CNST_CHANGED) {
        if (text) GlobalFree(text);
        *devmode = dmBefore;
        *printerData = pdBefore;
        return Checked::Failed;
    }
    WCHAR caption[256] = {};
    LoadStringW(ghInstance, IDS_WARNING_CAPTION, caption, 256);
    int answer = MessageBoxW(page, text, caption, MB_ICONWARNING | MB_OKCANCEL);
    GlobalFree(text);
    if (answer == IDOK) return Checked::Consistent;
    *devmode = dmBefore;
    *printerData = pdBefore;
    return Checked::Declined;
}

// The conversions that run once before the result reaches the caller.
bool convertOnce(UiData* data, VrmDevmode* devmode, PrinterDataBlock* printerData) {
    return cdmApplyConversions(data->ddd, data->printer, devmode, printerData);
}

void reportOk(UiData* data, int position) {
    if (!data->pfnComPropSheet || position < 0 || position >= data->pageCount || !data->pageHandles)
        return;
    data->pfnComPropSheet(data->hComPropSheet, CPSFUNC_SET_RESULT,
                          (LPARAM)data->pageHandles[position], CPSUI_OK);
}

void freeConstData(const UiIdTbl* rows, int count) {
    for (int r = 0; rows && r < count; ++r)
        for (int f = 0; rows[r].fields && f < rows[r].fieldCount; ++f)
            if (rows[r].fields[f].ddmid != UI_NO_DDMID) cdmConstDataFree(rows[r].fields[f].ddmid);
}

} // namespace

int uiParentApply(UiMsgInfo* info, UiLParam* session) {
    if (!info || !session || !session->uiData) return PSNRET_INVALID;
    UiData* data = session->uiData;
    int position = pagePosition(info, data);
    // A later page of a pass that failed neither converts partly converted
    // data again nor reports success.
    if (g_failedPosition >= 0 && position > g_failedPosition) return PSNRET_INVALID;
    g_failedPosition = -1;
    if (!uiGetEndCopy()) {
        DevPrt* slot = session->level >= 0 && session->level < UI_SAVE_SLOTS
                           ? session->slots[session->level]
                           : nullptr;
        Checked checked =
            session->devmode && session->printerData
                ? checkRecord(info->hDlg, data, session->devmode, session->printerData)
                : Checked::Failed;
        if (checked != Checked::Consistent) {
            g_failedPosition = position < 0 ? 0 : position;
            // Declined: the sheet stays open on the page the user is on.
            return checked == Checked::Declined ? PSNRET_INVALID_NOCHANGEPAGE : PSNRET_INVALID;
        }
        if (!convertOnce(data, session->devmode, session->printerData) ||
            !uiMemcpyDevPrtData(slot, session->devmode, session->printerData)) {
            g_failedPosition = position < 0 ? 0 : position;
            return PSNRET_INVALID;
        }
        uiSetEndCopy(TRUE);
        data->applied = TRUE;
    }
    reportOk(data, position);
    return PSNRET_NOERROR;
}

int uiChildApply(UiMsgInfo* info) {
    UiLParam* session = info ? uiTabGetUiLParamTblPtr(info->hDlg) : nullptr;
    if (!session) return PSNRET_INVALID;
    if (!uiGetEndCopy()) {
        if (!uiCopyOrgDevPrt(info, uiGetChildCancelBuf(info))) return PSNRET_INVALID;
        uiSetEndCopy(TRUE);
    }
    if (HWND opener = session->parent)
        SendMessageW(GetParent(opener), PSM_CHANGED, (WPARAM)opener, 0);
    return PSNRET_NOERROR;
}

int uiApply(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* rows,
            int count, int kind) {
    if (!info) return PSNRET_INVALID;
    int result = PSNRET_NOERROR;
    if (kind == 1)
        result = uiParentApply(info, uiTabGetUiLParamTblPtr(info->hDlg));
    else if (kind == 2)
        result = uiChildApply(info);
    if (result != PSNRET_NOERROR) return result;
    if (info->dlgNo == UI_DLG_NONE) return 0;
    return uiAllControl(info, message, wParam, lParam, rows, count, 0);
}

BOOL uiChildCancel(UiMsgInfo* info) {
    return uiCopyCancelDevPrt(info, uiGetChildCancelBuf(info));
}

int uiReset(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* rows,
            int count, int kind) {
    if (!info) return 0;
    freeConstData(rows, count);
    if (kind == 1) g_failedPosition = -1;
    if (!uiGetEndCopy()) {
        BOOL restored =
            kind == 2 ? uiChildCancel(info) : uiCopyCancelDevPrt(info, uiGetChildCancelBuf(info));
        if (restored) uiSetEndCopy(TRUE);
    }
    if (info->dlgNo == UI_DLG_NONE) return 0;
    uiAllControl(info, UIM_RESET, 0, 0, rows, count, 0);
    return uiAllControl(info, message, wParam, lParam, rows, count, 0);
}
