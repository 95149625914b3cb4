// Reading a dialog's bindings back from the working data: values, the
// binding in force and the selected items, the constraint state of the
// lists, the labels, the pending constraint message and the bypass-tray fit.
#include "frame/ui_frame_bind.h"
#include "frame/ui_frame.h"
#include "frame/ui_frame_state.h"
#include "entry/ui_internal.h"

#include "common/cddd.h"
#include "common/cdm_userpaper.h"
#include "common/cnst_check.h"
#include "common/cnst_engine.h"
#include "common/ddm_field.h"

#include "ui/uires.h"

#include "win/kernel32.h"

#include <cstring>

namespace {

// Visits each row's bindings in table order and passes the row, the binding and its index. Rows
// without a binding array are skipped.
template <class F> void forEachBinding(const UiIdTbl* rows, int count, F&& f) {
    if (!rows) return;
    for (int r = 0; r < count; ++r)
        for (int i = 0; i < rows[r].fieldCount && rows[r].fields; ++i)
            f(rows[r], rows[r].fields[i], i);
}

// Both "done" and "unchanged" count as success for the engine calls below.
bool engineSucceeded(WORD result) {
    return result == CNST_DONE || result == CNST_UNCHANGED;
}

// Stops at the terminator or at max. A null string counts as 0.
size_t boundedLength(const WCHAR* s, size_t max) {
    size_t n = 0;
    while (s && n < max && s[n])
        ++n;
    return n;
}

// Only ASCII letters are raised; every other character passes through unchanged.
WCHAR upperAscii(WCHAR c) {
    return c >= u'a' && c <= u'z' ? (WCHAR)(c - u'a' + u'A') : c;
}

bool rowIsAdmin(const UiIdTbl& row) {
    return row.sub && row.sub->admin == 1;
}

} // namespace

BOOL uiGetAllDmIdData(const UiIdTbl* rows, int count, const VrmDevmode* devmode,
                      const PrinterDataBlock* printerData) {
    BOOL ok = TRUE;
    forEachBinding(rows, count, [&](const UiIdTbl&, const DevSel& field, int) {
        // After the first failure the remaining bindings are still visited but no longer read, and
        // the result stays FALSE.
        if (ok && !uiGetDmIdData(&field, devmode, printerData)) ok = FALSE;
    });
    return ok;
}

void uiNowSelDevPosChange(const UiIdTbl* rows, int count) {
    if (!rows) return;
    for (int r = 0; r < count; ++r) {
        const UiIdTbl* row = &rows[r];
        for (int i = 0; i < row->fieldCount && row->fields; ++i) {
            const DevSel* field = &row->fields[i];
            DevSelRun* run = uiDevSelRun(field);
            // This also refreshes run->selInfo. A binding without a list cannot stay the one in
            // force.
            CdmSelectInfo* info = uiGetPosSelInfo(row, i);
            if (!info) {
                if (uiGetNowDevSelPos(row) == i) uiSetNowDevSelPos(row, -1);
                continue;
            }
            // A list without its state counts as enabled.
            WORD action = CNST_ACT_NONE;
            if (!cdmGetFuncConstAction(info, &action, nullptr)) action = CNST_ACT_NONE;
            // A disabled binding gives up being current. The first enabled binding takes over when
            // none is current. For example, with binding 0 disabled, binding 1 enabled and 0
            // current, i=0 sets -1 and i=1 sets 1.
            if (action != CNST_ACT_NONE) {
                if (uiGetNowDevSelPos(row) == i) uiSetNowDevSelPos(row, -1);
            } else if (uiGetNowDevSelPos(row) == -1) {
                uiSetNowDevSelPos(row, i);
            }
            WORD method = cdmGetSelMethod(info);
            // Only on/off and pick-one lists have a selected item. It is the first item equal to
            // the value read back by uiGetDmIdData.
            run->selItem =
                method == CDM_SEL_ONOFF || method == CDM_SEL_LIST
                    ? uiSelectSearchSelPos(info, &run->value, run->type, cdmGetSelectItemNum(info))
                    : -1;
        }
        // A row with a single binding always falls back to it, even when that binding is disabled
        // or has no list.
        if (row->fieldCount == 1 && uiGetNowDevSelPos(row) == -1) uiSetNowDevSelPos(row, 0);
    }
}

BOOL uiConstraintsUpdate(HWND hDlg, const DevSel* field, WORD mode, const WORD* changed) {
    DddHandle* ddd = uiGetFileInfo(hDlg);
    VrmDevmode* devmode = nullptr;
    PrinterDataBlock* printerData = nullptr;
    // The call needs the DDD, the session's working data and a list that carries constraint state.
    if (!field || !ddd || !uiGetDdmPrtDataByHDlg(hDlg, &devmode, &printerData)) return FALSE;
    CdmSelectInfo* info = cdmGetSelectInfo(field->ddmid);
    if (!info || !info->constInfo) return FALSE;
    DevSelRun* run = uiDevSelRun(field);
    // The engine is asked in its own mode for the user interface: the
    // candidates a control offers.
    if (!engineSucceeded(const_UpdateConstDataX(CNST_MODE_CANDIDATE, ddd, devmode, printerData,
                                                changed, field->ddmid, run->type, nullptr,
                                                info->constInfo, nullptr)))
        return FALSE;
    WORD method = cdmGetSelMethod(info);
    // By this point the list's own state has already been updated, even though a method of 0
    // reports failure.
    if (method == 0) return FALSE;
    // A range's items are its limits: the list's own state is all it has.
    if (uiIsRangeMethod(method)) return TRUE;
    auto updateItem = [&](int i) {
        const CdmSelectItem* item = cdmGetSelectItemData(info, (WORD)i);
        const CdmValue* value = cdmGetSelectItemDevData(info, (WORD)i);
        ConstInfo* state = cdmGetSelectItemConst(info, (WORD)i);
        if (!item || !value || !state) return false;
        return engineSucceeded(const_UpdateConstDataX(
            CNST_MODE_CANDIDATE, ddd, devmode, printerData, changed, field->ddmid, item->type,
            cdmSetValueData(item->type, value), state, nullptr));
    };
    // A change recomputes only the selected item and fails without one. Every other mode
    // recomputes each item and stops at the first failure.
    if (mode == UI_CONST_CHANGE) return run->selItem >= 0 && updateItem(run->selItem);
    for (int i = 0; i < cdmGetSelectItemNum(info); ++i)
        if (!updateItem(i)) return FALSE;
    return TRUE;
}

BOOL uiGetAllConstraintsUpdate(HWND hDlg, const UiIdTbl* changedRow, const UiIdTbl* rows, int count,
                               WORD mode, const WORD* changed) {
    (void)changedRow; // every binding whose mask asks for the mode is recomputed
    BOOL ok = TRUE;
    forEachBinding(rows, count, [&](const UiIdTbl&, const DevSel& field, int) {
        // Only bindings with a DDMID whose refresh mask has the mode's bit set take part. Those
        // without a list are skipped rather than counted as failures.
        if (!ok || field.ddmid == UI_NO_DDMID || !(field.refreshMask & mode)) return;
        if (!cdmGetSelectInfo(field.ddmid)) return;
        if (!uiConstraintsUpdate(hDlg, &field, mode, changed)) ok = FALSE;
    });
    return ok;
}

BOOL uiCheckSessionSettings(HWND hDlg, BOOL byFormName, BOOL keepPending) {
    UiLParam* session = uiTabGetUiLParamTblPtr(hDlg);
    UiData* data = session ? session->uiData : nullptr;
    if (!data) return FALSE;
    // On activation with a message already pending, the engine is not asked again.
    if (keepPending && data->constMsg[0]) return TRUE;
    WCHAR* text = nullptr;
    // The engine hands its text out in global memory.
    WORD r = const_CheckAndSolveDEVMODE(byFormName, ghInstance, data->printer, data->ddd,
                                        session->devmode, session->printerData, &text);
    if (r == CNST_CHANGED) {
        // The text's ownership passes to the session. For any other answer it is freed here.
        uiSetPendingConstMsg(data, text);
    } else {
        if (text) GlobalFree(text);
        // On activation a pending message is kept; elsewhere the answer decides.
        if (!keepPending) uiSetPendingConstMsg(data, nullptr);
    }
    // Only an engine error counts as failure. A change of the settings still returns TRUE.
    return r != CNST_ERROR;
}

BOOL uiConstReAlloc(UiMsgInfo* info) {
    if (!info) return FALSE;
    const UiIdTbl* rows = uiGetControlInfo(info->dlgNo);
    int count = uiGetControlInfoNum(info->dlgNo);
    forEachBinding(rows, count, [&](const UiIdTbl&, const DevSel& field, int) {
        if (field.ddmid == UI_NO_DDMID) return;
        // Each binding's constraint data is freed and allocated again. The session check then runs
        // without keeping a pending message, and all lists are recomputed in activation mode. The
        // check's own result is not used.
        cdmConstDataFree(field.ddmid);
        cdmConstDataAlloc(field.ddmid);
    });
    uiCheckSessionSettings(info->hDlg, FALSE, FALSE);
    return uiGetAllConstraintsUpdate(info->hDlg, nullptr, rows, count, UI_CONST_ACTIVE, nullptr);
}

BOOL uiMakeLabel(const WCHAR* name, const WCHAR* labelString, WCHAR* out) {
    constexpr size_t kMax = 256;
    if (!name || !out) return FALSE;
    if (!labelString) labelString = u"";
    size_t nameLen = boundedLength(name, kMax), strLen = boundedLength(labelString, kMax);
    // Two places are kept for the ':' and the terminator, or for the inserted '&'. Strings are
    // measured up to 256 characters.
    if (nameLen + 2 + strLen >= kMax) return FALSE;
    size_t n = 0;
    auto put = [&](const WCHAR* s, size_t len) {
        for (size_t i = 0; i < len; ++i)
            out[n++] = s[i];
    };
    // With a label string "&S" and the name "Paper Size", 'S' is found at index 6 and the result
    // is "Paper &Size:". With "(&K)" and "Color" there is no 'K', so the whole string is appended:
    // "Color(&K):". With no '&' at all, only the name is used.
    const WCHAR* amp = labelString;
    while (*amp && *amp != u'&')
        ++amp;
    if (!*amp) {
        put(name, nameLen);
    } else {
        WCHAR mnemonic = amp[1];
        size_t at = nameLen;
        for (size_t i = 0; mnemonic && i < nameLen; ++i)
            if (upperAscii(name[i]) == mnemonic) {
                at = i;
                break;
            }
        if (at == nameLen) {
            put(name, nameLen);
            put(labelString, strLen);
        } else {
            put(name, at);
            out[n++] = u'&';
            put(name + at, nameLen - at);
        }
    }
    out[n++] = u':';
    out[n] = 0;
    return TRUE;
}

void uiFuncNameSet(HWND hDlg, const UiIdTbl* rows, int count) {
    UiData* data = uiGetHwndUiData(hDlg);
    BOOL permission = data && data->permission;
    for (int r = 0; rows && r < count; ++r) {
        const UiIdTbl* row = &rows[r];
        if (row->labelControl == -1) continue;
        WORD action = CNST_ACT_NONE;
        const WCHAR* name =
            row->fieldCount > 0 ? uiGetPosFuncName(row, uiGetNowDevSelPos(row)) : nullptr;
        if (name) {
            WCHAR str[16] = {};
            // The label string is loaded into 16 characters. A missing or failed string leaves it
            // empty, so the label is the name alone.
            if (row->labelString == -1 ||
                LoadStringW(ghInstance, (UINT)row->labelString, str, 16) <= 0)
                str[0] = 0;
            WCHAR label[256];
            if (uiMakeLabel(name, str, label)) SetDlgItemTextW(hDlg, row->labelControl, label);
            if (!uiGetNowFuncConst(row, &action, nullptr)) action = CNST_ACT_NONE;
        }
        if (HWND control = GetDlgItem(hDlg, row->labelControl))
            EnableWindow(control, permission ? action != CNST_ACT_DIMOUT : rowIsAdmin(*row));
    }
}

void uiSetPendingConstMsg(UiData* data, WCHAR* text) {
    if (!data) {
        // Without a session the text has no owner, so it is freed at once.
        if (text) GlobalFree(text);
        return;
    }
    // Storing the pointer already pending does not free it. Any other text that was pending is
    // freed before it is replaced.
    if (data->constMsg[0] && data->constMsg[0] != text) GlobalFree(data->constMsg[0]);
    data->constMsg[0] = text;
}

void uiCheckConstMsg(HWND hDlg) {
    UiData* data = uiGetHwndUiData(hDlg);
    // The message is posted rather than shown here, so the box appears after the current message
    // has been handled.
    if (data && data->constMsg[0]) PostMessageW(hDlg, UIM_SHOW_CONST_MSG, 0, 0);
}

void uiDisplayConstMsg(HWND hDlg) {
    UiData* data = uiGetHwndUiData(hDlg);
    if (!data || !data->constMsg[0]) return;
    WCHAR* text = data->constMsg[0];
    // The pending message is cleared before the modal box. A UIM_SHOW_CONST_MSG that arrives while
    // the box is open finds nothing. The text is freed even when the caption cannot be loaded and
    // no box is shown.
    data->constMsg[0] = nullptr;
    WCHAR caption[256] = {};
    if (LoadStringW(ghInstance, IDS_WARNING_CAPTION, caption, 256) > 0)
        MessageBoxW(hDlg, text, caption, MB_ICONWARNING);
    GlobalFree(text);
}

WORD uiCheckMsiOrient(HWND page, const VrmDevmode* devmode, const PrinterDataBlock* printerData) {
    DWORD paper = 0;
    // Any failed read answers 2. "Same as document" falls back to the paper size setting.
    if (!ddm_ReadNumber(DDMID_OUTPUT_PAPER, devmode, printerData, &paper)) return 2;
    if (paper == PAPER_SAME_AS_DOCUMENT &&
        !ddm_ReadNumber(DDMID_PAPER_SIZE, devmode, printerData, &paper))
        return 2;
    WORD width = 0, length = 0;
    if (cnstUtil_getUserPaperSize(printerData, (WORD)paper, &width, &length) != 0) return 2;
    // The fallback limits stand when the DDD gives no user-paper range.
    WORD minW = USER_PAPER_FALLBACK_WIDTH, maxW = USER_PAPER_FALLBACK_WIDTH;
    WORD minL = USER_PAPER_FALLBACK_LENGTH, maxL = USER_PAPER_FALLBACK_LENGTH;
    WORD id = CDM_USER_PAPER_FIRST_ID, type = CDM_TYPE_WORD;
    WORD w0, l0, w1, l1;
    if (DddHandle* ddd = uiGetFileInfo(page);
        ddd && cdddGetPaperSize(ddd, DDMID_PAPER, &id, &w0, &l0, &w1, &l1, &type, nullptr)) {
        minW = w0, minL = l0, maxW = w1, maxL = l1;
    }
    // Either feed: each side between the shortest length and the widest width.
    if (width >= minL && width <= maxW && length >= minL && length <= maxW) return 3;
    if (width > maxW || length > maxL || width < minW || length < minL) return 4;
    return 2;
}
