// Radio and check-box rows: the state of the stored value shown, a click
// stored through the write path, a refused change shown back.
#include "controls/ui_controls.h"
#include "tables/ui_tables.h"

#include "common/ddm_field.h"

#include "win/user32.h"

namespace {

// A follow-up failure still counts as stored, so both command handlers refresh the display for it
// instead of restoring the old state.
bool accepted(int answer) {
    return answer == UI_SET_ACCEPTED || answer == UI_SET_FOLLOW_UP_FAILED;
}

// The row's position in its radio group; -1 when it has none.
int groupPosition(const UiIdTbl* row) {
    // Returns the first index in the group's id list that matches the row's control id; e.g. ids
    // {101, 102, 103} with controlId 102 give 1. A null row, a missing group or a null id list all
    // give -1.
    const auto* group = row ? static_cast<const UiRadioTbl*>(row->aux) : nullptr;
    if (!group || !group->ids) return -1;
    for (int i = 0; i < group->count; ++i)
        if ((int)group->ids[i] == (int)row->controlId) return i;
    return -1;
}

bool isBypassPair(const UiIdTbl* row) {
    return row->controlId == UI_ID_BYPASS_SHORT_EDGE || row->controlId == UI_ID_BYPASS_LONG_EDGE;
}

} // namespace

// ---- Radio rows ----

BOOL uiRadioDspApply(UiMsgInfo* info, const UiIdTbl* row) {
    const auto* group = row ? static_cast<const UiRadioTbl*>(row->aux) : nullptr;
    CdmSelectInfo* sel = uiGetNowSelInfo(row);
    int selected = uiGetNowSelItemPos(row);
    int position = groupPosition(row);
    // Nothing is drawn unless the row has a group, a selection list, a current selection and a
    // place in the group; the caller then gets FALSE.
    if (!info || !group || !sel || selected < 0 || position < 0) return FALSE;
    HWND hDlg = info->hDlg;
    // Exactly one of the pair is checked: the row's own button when the stored selection equals
    // its group position, otherwise the other. This branch skips the dimming loop.
    if (isBypassPair(row)) {
        int other = row->controlId == UI_ID_BYPASS_SHORT_EDGE ? UI_ID_BYPASS_LONG_EDGE
                                                              : UI_ID_BYPASS_SHORT_EDGE;
        CheckDlgButton(hDlg, row->controlId, selected == position ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(hDlg, other, selected == position ? BST_UNCHECKED : BST_CHECKED);
    } else {
        // The stored selection index picks the button by its place in the id list, so items and
        // ids are paired by position.
        for (int i = 0; i < group->count; ++i)
            CheckDlgButton(hDlg, group->ids[i], i == selected ? BST_CHECKED : BST_UNCHECKED);
        bool ownDisabled = false;
        for (int i = 0; i < group->count; ++i) {
            WORD action = 0;
            // Each button is enabled or dimmed by its own item's constraint action; a button whose
            // action can't be read keeps its enabled state.
            if (!cdmGetItemConstAction(sel, (WORD)i, &action, nullptr)) continue;
            bool off = action == CNST_ACT_DIMOUT;
            if (HWND button = GetDlgItem(hDlg, group->ids[i])) EnableWindow(button, !off);
            if (off && i == position) ownDisabled = true;
        }
        // A button whose own item is dimmed stays dimmed.
        if (ownDisabled) return TRUE;
    }
    uiCheckFuncConst(hDlg, row, nullptr);
    return TRUE;
}

// Acts only when the clicked button ends up checked, and passes a local copy of the item's stored
// value to uiSetRightData, which reports the changed fields through changed.
BOOL uiRadioCommand(UiMsgInfo* info, const UiIdTbl* row) {
    int position = groupPosition(row);
    if (!info || position < 0 || IsDlgButtonChecked(info->hDlg, row->controlId) != BST_CHECKED)
        return FALSE;
    CdmSelectInfo* sel = uiGetNowSelInfo(row);
    const DevSel* field = uiGetNowDmData(row);
    const CdmSelectItem* item = cdmGetSelectItemData(sel, (WORD)position);
    const CdmValue* value = cdmGetSelectItemDevData(sel, (WORD)position);
    if (!field || !item || !value) return FALSE;
    CdmValue cell = *value;
    WORD type = item->type;
    WORD* changed = nullptr;
    int r = uiSetRightData(info, field, type, cdmSetValueData(type, &cell), &changed);
    if (accepted(r)) {
        WORD unit = 0;
        // After the binding shift unit changes, margin values are rounded to the new unit before
        // the display update.
        if (field->ddmid == DDMID_BINDING_SHIFT_UNIT && uiMarginGetUnit(info, &unit))
            uiMarginRoundUpDown(info, row, unit, info->dlgNo);
        uiUpdateDisplay(row, changed, info);
        return TRUE;
    }
    // An unchanged answer needs no redraw; any other failure redraws from the stored value so the
    // buttons revert, and only a refusal still returns TRUE.
    if (r == UI_SET_UNCHANGED) return TRUE;
    uiRadioDspApply(info, row);
    return r == UI_SET_REFUSED;
}

int uiRadio(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row) {
    if (!info || !row) return 0;
    switch (message) {
    case WM_NOTIFY:
        if (lParam && ((const NMHDR*)lParam)->code == (UINT)PSN_SETACTIVE)
            uiRadioDspApply(info, row);
        return 0;
    case UIM_REFRESH:
        uiRadioDspApply(info, row);
        return 0;
    case WM_COMMAND:
        if (HIWORD(wParam) != BN_CLICKED) return 0;
        return uiRadioCommand(info, row) ? 0 : 1;
    default:
        return 0;
    }
}

// ---- Check-box rows ----

namespace {

void checkBoxShow(UiMsgInfo* info, const UiIdTbl* row) {
    const DevSel* field = uiGetNowDmData(row);
    bool on = false;
    if (field && uiGetNowSelInfo(row)) {
        // Checked only when a numeric-typed value converts to exactly 1; e.g. a stored 2 shows
        // unchecked, as do string fields and fields of type 0.
        WORD type = uiGetDmDataType(field);
        const CdmValue* value = uiGetDmDevData(field);
        on = type != CDM_TYPE_STRING && type != 0 &&
             cdmDmConvertDWORD(type, cdmSetValueData(type, value)) == 1;
    }
    CheckDlgButton(info->hDlg, row->controlId, on ? BST_CHECKED : BST_UNCHECKED);
    if (row->controlId != UI_ID_SHOW_ALL_PRESETS) uiCheckFuncConst(info->hDlg, row, nullptr);
}

BOOL checkBoxCommand(UiMsgInfo* info, const UiIdTbl* row) {
    const DevSel* field = uiGetNowDmData(row);
    if (!field || !uiGetNowSelInfo(row)) return FALSE;
    WORD type = uiGetDmDataType(field);
    if (type == 0 || type == CDM_TYPE_STRING) return FALSE;
    DWORD on = IsDlgButtonChecked(info->hDlg, row->controlId) == BST_CHECKED ? 1 : 0;
    CdmValue cell{};
    // Short and word fields are given the 16-bit copy of the state, every other type the 32-bit
    // one.
    WORD w = (WORD)on;
    bool narrow = type == CDM_TYPE_SHORT || type == CDM_TYPE_WORD;
    if (!cdmSetData(type, &cell, narrow ? (const void*)&w : (const void*)&on)) return FALSE;
    WORD* changed = nullptr;
    int r = uiSetRightData(info, field, type, cdmSetValueData(type, &cell), &changed);
    if (accepted(r)) {
        // Storing show-all-presets marks the page's preset list to be rebuilt.
        if (row->controlId == UI_ID_SHOW_ALL_PRESETS)
            if (UiData* data = uiGetHwndUiData(info->hDlg)) data->presetListRebuild = TRUE;
        uiUpdateDisplay(row, changed, info);
        return TRUE;
    }
    if (r == UI_SET_UNCHANGED) return TRUE;
    checkBoxShow(info, row);
    return r == UI_SET_REFUSED;
}

} // namespace

int uiCheckBox(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row) {
    if (!info || !row) return 0;
    switch (message) {
    case WM_NOTIFY:
        if (lParam && ((const NMHDR*)lParam)->code == (UINT)PSN_SETACTIVE) checkBoxShow(info, row);
        return 0;
    case UIM_REFRESH:
        checkBoxShow(info, row);
        return 0;
    case WM_COMMAND:
        // Unlike uiRadio, a command that isn't a click also yields 1.
        if (HIWORD(wParam) != BN_CLICKED) return 1;
        return checkBoxCommand(info, row) ? 0 : 1;
    default:
        return 0;
    }
}
