// Reading a dialog's bindings back from the working data: values, the
// binding in force and the selected items, the constraint state of the
// lists, the labels, the pending constraint message and the bypass-tray
// fit.
#pragma once

#include "frame/ui_frame_rows.h"

BOOL uiGetAllDmIdData(const UiIdTbl* rows, int count, const VrmDevmode* devmode,
                      const PrinterDataBlock* printerData);
void uiNowSelDevPosChange(const UiIdTbl* rows, int count);
BOOL uiGetAllConstraintsUpdate(HWND hDlg, const UiIdTbl* changedRow, const UiIdTbl* rows, int count,
                               WORD mode, const WORD* changed);
BOOL uiConstraintsUpdate(HWND hDlg, const DevSel* field, WORD mode, const WORD* changed);
BOOL uiConstReAlloc(UiMsgInfo* info);
void uiFuncNameSet(HWND hDlg, const UiIdTbl* rows, int count);
// The label text of a field name and a label string (the mnemonic's source),
// into `out` (256 characters). FALSE when it does not fit.
BOOL uiMakeLabel(const WCHAR* name, const WCHAR* labelString, WCHAR* out);

// The whole-DEVMODE check of the constraint engine over the dialog's
// session's working data: an answer 4 makes its text the pending
// message; otherwise the pending message is cleared, unless `keepPending`
// (activation), which also skips the check while a message is pending.
BOOL uiCheckSessionSettings(HWND hDlg, BOOL byFormName, BOOL keepPending);

// The pending constraint message.
void uiCheckConstMsg(HWND hDlg);
void uiDisplayConstMsg(HWND hDlg);
// Stores a message text (which the session then owns) as the pending one,
// freeing what was pending; null clears it.
void uiSetPendingConstMsg(UiData* data, WCHAR* text);

// The bypass-tray fit of the output paper: 2 only the normal feed fits, 3
// both feeds fit, 4 the size does not fit the bypass tray.
WORD uiCheckMsiOrient(HWND page, const VrmDevmode* devmode, const PrinterDataBlock* printerData);
