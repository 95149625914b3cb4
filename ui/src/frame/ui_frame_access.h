// What every handler asks of the framework: a row's bindings, their values
// and lists, the session behind a dialog, and the save slots.
#pragma once

#include "frame/ui_frame_rows.h"

const DevSel* uiGetPosDevSel(const UiIdTbl* row, int i);
const DevSel* uiGetPosDmData(const UiIdTbl* row, int i);
const DevSel* uiGetNowDmData(const UiIdTbl* row);
CdmSelectInfo* uiGetPosSelInfo(const UiIdTbl* row, int i);
CdmSelectInfo* uiGetNowSelInfo(const UiIdTbl* row);
const WCHAR* uiGetPosFuncName(const UiIdTbl* row, int i);
int uiGetSelDevPosNowSelItemPos(const UiIdTbl* row, int i);
int uiGetNowSelItemPos(const UiIdTbl* row);
void uiSetNowDevSelPos(const UiIdTbl* row, int i);
// The first item equal to the value (cdmCompare with `type`) among the
// first `count` items of a list; -1 none.
int uiSelectSearchSelPos(const CdmSelectInfo* info, const CdmValue* value, WORD type, int count);
// The row with that control id; null none.
const UiIdTbl* uiSameIdTbl(const UiIdTbl* rows, int count, int controlId);
// The function-constraint action of the row's current field (0 enabled, 1
// disabled) and the settings it looks at. FALSE when it cannot be read.
BOOL uiGetNowFuncConst(const UiIdTbl* row, WORD* action, const CnstRelatedList** related);
// Enables or disables the row's control by that action.
BOOL uiCheckFuncConst(HWND hDlg, const UiIdTbl* row, WORD* action);
// A list whose items are limits rather than values to pick: a range, a range
// with step or a text input.
inline bool uiIsRangeMethod(WORD method) {
    return method == CDM_SEL_RANGE || method == CDM_SEL_RANGESTEP || method == CDM_SEL_TEXT;
}
// Items 1 and 0 of a range list. FALSE otherwise.
BOOL uiGetSelItemMaxMin(DDMID id, CdmValue* max, CdmValue* min);
// Reads the field's value into its run-time state; a field without a DDMID
// succeeds without reading.
BOOL uiGetDmIdData(const DevSel* field, const VrmDevmode* devmode,
                   const PrinterDataBlock* printerData);
// A number field of the working data written in its own type and width.
BOOL uiWriteDmNumber(DDMID id, VrmDevmode* devmode, PrinterDataBlock* printerData, DWORD value);
WORD uiGetDmDataType(const DevSel* field);
CdmValue* uiGetDmDevData(const DevSel* field);
DDMID uiGetDmDdmId(const DevSel* field);
HINSTANCE uiGetDlgHInst(HWND hwnd);
HWND uiGetDlgHWnd(const UiMsgInfo* info);
int uiGetDlgNo(const UiMsgInfo* info);
BOOL uiGetDdmPrtData(const UiMsgInfo* info, VrmDevmode** devmode, PrinterDataBlock** printerData);
BOOL uiGetDdmPrtDataByHDlg(HWND hwnd, VrmDevmode** devmode, PrinterDataBlock** printerData);
UiLParam* uiTabGetUiLParamTblPtr(HWND hwnd);
UiData* uiGetHwndUiData(HWND hwnd);
DddHandle* uiGetFileInfo(HWND hwnd);
VrmDevmode* uiGetDevmodeData(const UiMsgInfo* info);
PrinterDataBlock* uiGetPrinterData(const UiMsgInfo* info);
// The save slot of the session's current level; null without one.
DevPrt* uiGetChildCancelBuf(const UiMsgInfo* info);
// The working data into a slot; the slot, or null on failure.
DevPrt* uiCopyOrgDevPrt(const UiMsgInfo* info, DevPrt* slot);
// A slot into the working data.
BOOL uiCopyCancelDevPrt(const UiMsgInfo* info, const DevPrt* slot);
void uiInitMsgInfo(HWND hwnd, HWND parent, int dlgNo, UiMsgInfo* info);
// Sends UIM_REFRESH with the row's control id to every row of the dialog.
BOOL uiWMCommentControl(const UiIdTbl* row, WORD* changed, UiMsgInfo* info);
