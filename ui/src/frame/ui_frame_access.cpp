// What every handler asks of the framework: a row's bindings, their values
// and lists, the session behind a dialog, and the save slots.
#include "frame/ui_frame_access.h"
#include "frame/ui_frame.h"
#include "frame/ui_frame_state.h"

#include "common/ddm_field.h"

#include "win/kernel32.h"

#include <cstring>

// Null for a null row, a row without a binding array, or an index outside 0..fieldCount-1. That
// includes -1, the "no binding in force" index, so every accessor below built on this one returns
// its empty answer for such a row.
const DevSel* uiGetPosDevSel(const UiIdTbl* row, int i) {
    if (!row || !row->fields || i < 0 || i >= row->fieldCount) return nullptr;
    return &row->fields[i];
}

const DevSel* uiGetPosDmData(const UiIdTbl* row, int i) {
    return uiGetPosDevSel(row, i);
}

// The index comes from uiGetNowDevSelPos. When no binding is in force it is -1, and the bounds
// check above turns that into null.
const DevSel* uiGetNowDmData(const UiIdTbl* row) {
    return uiGetPosDevSel(row, uiGetNowDevSelPos(row));
}

namespace {

// The binding's list as the cache holds it now: locked, or null. The
// binding keeps the pointer so that handlers see what the framework saw.
CdmSelectInfo* bindingSelInfo(const DevSel* field) {
    if (!field || field->ddmid == UI_NO_DDMID) return nullptr;
    DevSelRun* run = uiDevSelRun(field);
    // Stored on every call, so run->selInfo follows the latest fetch. A null answer also
    // overwrites a pointer kept from earlier.
    run->selInfo = cdmGetSelectInfo(field->ddmid);
    return run->selInfo;
}

} // namespace

CdmSelectInfo* uiGetPosSelInfo(const UiIdTbl* row, int i) {
    return bindingSelInfo(uiGetPosDevSel(row, i));
}

CdmSelectInfo* uiGetNowSelInfo(const UiIdTbl* row) {
    return bindingSelInfo(uiGetNowDmData(row));
}

const WCHAR* uiGetPosFuncName(const UiIdTbl* row, int i) {
    CdmSelectInfo* info = uiGetPosSelInfo(row, i);
    return info ? info->name : nullptr;
}

// selItem is written by uiNowSelDevPosChange. It stays -1 for lists that are neither on/off nor
// pick-one lists.
int uiGetSelDevPosNowSelItemPos(const UiIdTbl* row, int i) {
    const DevSel* field = uiGetPosDevSel(row, i);
    return field ? uiDevSelRun(field)->selItem : -1;
}

int uiGetNowSelItemPos(const UiIdTbl* row) {
    return uiGetSelDevPosNowSelItemPos(row, uiGetNowDevSelPos(row));
}

void uiSetNowDevSelPos(const UiIdTbl* row, int i) {
    if (!row) return;
    // -1 (no binding in force) is the one index outside the bindings taken.
    if (i != -1 && !uiGetPosDevSel(row, i)) return;
    // The state is keyed by the row pointer, so the binding in force belongs to that table row in
    // the process-wide block.
    uiFrameState().current[row] = i;
}

int uiSelectSearchSelPos(const CdmSelectInfo* info, const CdmValue* value, WORD type, int count) {
    if (!info || !value || !info->items) return -1;
    // The search never reads past what the list holds. For example, count 5 with capacity 3 checks
    // items 0 to 2 only.
    int n = count < (int)info->capacity ? count : (int)info->capacity;
    for (int i = 0; i < n; ++i) {
        const CdmSelectItem& item = info->items[i];
        if (item.type == 0) continue; // an item that could not be fetched has no value
        if (cdmCompare(type, &item.value, value) == 0) return i;
    }
    return -1;
}

// A linear scan. If two rows share a control id, the first one wins. A count of zero or less gives
// null.
const UiIdTbl* uiSameIdTbl(const UiIdTbl* rows, int count, int controlId) {
    if (!rows) return nullptr;
    for (int i = 0; i < count; ++i)
        if (rows[i].controlId == controlId) return &rows[i];
    return nullptr;
}

BOOL uiGetNowFuncConst(const UiIdTbl* row, WORD* action, const CnstRelatedList** related) {
    CdmSelectInfo* info = uiGetNowSelInfo(row);
    // Without a list, cdmGetFuncConstAction is not called and the answer is FALSE.
    return info && cdmGetFuncConstAction(info, action, related);
}

BOOL uiCheckFuncConst(HWND hDlg, const UiIdTbl* row, WORD* action) {
    WORD a = 0;
    // When the action cannot be read, the control is left as it is and *action is not written.
    if (!row || !uiGetNowFuncConst(row, &a, nullptr)) return FALSE;
    if (action) *action = a;
    // A missing control still yields TRUE, because the action was read.
    if (HWND control = GetDlgItem(hDlg, row->controlId))
        EnableWindow(control, a != CNST_ACT_DIMOUT);
    return TRUE;
}

BOOL uiGetSelItemMaxMin(DDMID id, CdmValue* max, CdmValue* min) {
    CdmSelectInfo* info = cdmGetSelectInfo(id);
    // Item 0 holds the lower limit and item 1 the upper limit. Any method that uiIsRangeMethod
    // rejects returns FALSE and writes neither output.
    WORD method = cdmGetSelMethod(info);
    if (!uiIsRangeMethod(method)) return FALSE;
    const CdmValue* hi = cdmGetSelectItemDevData(info, 1);
    const CdmValue* lo = cdmGetSelectItemDevData(info, 0);
    if (!hi || !lo) return FALSE;
    if (max) *max = *hi;
    if (min) *min = *lo;
    return TRUE;
}

BOOL uiGetDmIdData(const DevSel* field, const VrmDevmode* devmode,
                   const PrinterDataBlock* printerData) {
    if (!field) return FALSE;
    // A binding without a DDMID has nothing to read. Its run state is left untouched and it counts
    // as success.
    if (field->ddmid == UI_NO_DDMID) return TRUE;
    DevSelRun* run = uiDevSelRun(field);
    CdmValue value{};
    WORD type = 0;
    DWORD size = 0;
    if (ddm_GetValue(field->ddmid, devmode, printerData, &type, &size, &value) != DDM_OK)
        return FALSE;
    // The run state is written only after a successful read, so a failed read keeps the previous
    // type, size and value.
    run->type = type;
    run->size = size;
    run->value = value;
    return TRUE;
}

BOOL uiWriteDmNumber(DDMID id, VrmDevmode* devmode, PrinterDataBlock* printerData, DWORD value) {
    WORD type = 0;
    DWORD size = 0;
    CdmValue cell{};
    // The current value is read first, only to learn the field's type and width. Strings are
    // refused.
    if (ddm_GetValue(id, devmode, printerData, &type, &size, &cell) != DDM_OK ||
        type == CDM_TYPE_STRING)
        return FALSE;
    // A 2-byte field gets the value cut to a WORD, so 70000 is stored as 4464. Any other size is
    // written as 4 bytes.
    if (size == 2) {
        WORD w = (WORD)value;
        return ddm_SetValue(id, devmode, printerData, type, 2, &w) == DDM_OK;
    }
    return ddm_SetValue(id, devmode, printerData, type, 4, &value) == DDM_OK;
}

WORD uiGetDmDataType(const DevSel* field) {
    return field ? uiDevSelRun(field)->type : 0;
}

CdmValue* uiGetDmDevData(const DevSel* field) {
    return field ? &uiDevSelRun(field)->value : nullptr;
}

DDMID uiGetDmDdmId(const DevSel* field) {
    return field ? DDMID(field->ddmid) : UI_NO_DDMID;
}

HINSTANCE uiGetDlgHInst(HWND hwnd) {
    return (HINSTANCE)GetWindowLongPtrW(hwnd, GWLP_HINSTANCE);
}

HWND uiGetDlgHWnd(const UiMsgInfo* info) {
    return info ? info->hDlg : nullptr;
}

int uiGetDlgNo(const UiMsgInfo* info) {
    return info ? info->dlgNo : UI_DLG_NONE;
}

BOOL uiGetDdmPrtData(const UiMsgInfo* info, VrmDevmode** devmode, PrinterDataBlock** printerData) {
    if (!info || !info->devmode || !info->printerData) return FALSE;
    if (devmode) *devmode = info->devmode;
    if (printerData) *printerData = info->printerData;
    return TRUE;
}

UiLParam* uiTabGetUiLParamTblPtr(HWND hwnd) {
    // The session pointer is kept in the dialog's DWLP_USER slot. A null window yields null.
    return hwnd ? (UiLParam*)GetWindowLongPtrW(hwnd, DWLP_USER) : nullptr;
}

BOOL uiGetDdmPrtDataByHDlg(HWND hwnd, VrmDevmode** devmode, PrinterDataBlock** printerData) {
    UiLParam* session = uiTabGetUiLParamTblPtr(hwnd);
    if (!session || !session->devmode || !session->printerData) return FALSE;
    if (devmode) *devmode = session->devmode;
    if (printerData) *printerData = session->printerData;
    return TRUE;
}

UiData* uiGetHwndUiData(HWND hwnd) {
    UiLParam* session = uiTabGetUiLParamTblPtr(hwnd);
    return session ? session->uiData : nullptr;
}

DddHandle* uiGetFileInfo(HWND hwnd) {
    UiData* data = uiGetHwndUiData(hwnd);
    return data ? data->ddd : nullptr;
}

VrmDevmode* uiGetDevmodeData(const UiMsgInfo* info) {
    return info ? info->devmode : nullptr;
}

PrinterDataBlock* uiGetPrinterData(const UiMsgInfo* info) {
    return info ? info->printerData : nullptr;
}

DevPrt* uiGetChildCancelBuf(const UiMsgInfo* info) {
    UiLParam* session = info ? uiTabGetUiLParamTblPtr(info->hDlg) : nullptr;
    // The slot is chosen by the session's level. A level outside 0..UI_SAVE_SLOTS-1, or no
    // session, gives null.
    if (!session || session->level < 0 || session->level >= UI_SAVE_SLOTS) return nullptr;
    return session->slots[session->level];
}

DevPrt* uiCopyOrgDevPrt(const UiMsgInfo* info, DevPrt* slot) {
    // The slot is returned only when the copy succeeds, so callers can test the result in place of
    // a separate flag.
    if (!info || !uiMemcpyDevPrtData(slot, info->devmode, info->printerData)) return nullptr;
    return slot;
}

BOOL uiCopyCancelDevPrt(const UiMsgInfo* info, const DevPrt* slot) {
    if (!info || !info->devmode || !info->printerData || !slot || !slot->devmode ||
        !slot->printerData)
        return FALSE;
    // Whole structures are copied back. Both the working data and the slot must carry both
    // pointers, otherwise nothing changes.
    std::memcpy(info->devmode, slot->devmode, sizeof(VrmDevmode));
    std::memcpy(info->printerData, slot->printerData, sizeof(PrinterDataBlock));
    return TRUE;
}

void uiInitMsgInfo(HWND hwnd, HWND parent, int dlgNo, UiMsgInfo* info) {
    if (!info) return;
    *info = UiMsgInfo{};
    info->hDlg = hwnd;
    info->parent = parent;
    info->dlgNo = dlgNo;
    UiLParam* session = uiTabGetUiLParamTblPtr(hwnd);
    if (!session) return;
    info->devmode = session->devmode;
    info->printerData = session->printerData;
    if (session->uiData) info->permission = session->uiData->permission;
}

BOOL uiWMCommentControl(const UiIdTbl* row, WORD* changed, UiMsgInfo* info) {
    if (!row || !info) return FALSE;
    // The changed row's control id goes in wParam and the caller's change array in lParam, to
    // every row of this dialog's table.
    uiAllControl(info, UIM_REFRESH, (WPARAM)row->controlId, (LPARAM)changed,
                 uiGetControlInfo(info->dlgNo), uiGetControlInfoNum(info->dlgNo), 0);
    return TRUE;
}
