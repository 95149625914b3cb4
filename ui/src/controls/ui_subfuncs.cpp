// The sub-functions of single rows, run before a row's own handler: the
// graphics mode kept in step with the document-type preset, the change
// markers that follow a row, rows shown for one setting or layout kind, and
// the current field taken from a list's row; and the help-text rows.
#include "entry/ui_internal.h"
#include "controls/ui_controls.h"
#include "controls/ui_page_text.h"
#include "tables/ui_tables.h"
#include "tables/ui_tables_handlers.h"
#include "controls/ui_marker.h"

#include "common/ddm_field.h"

namespace {

// Shows and enables, or hides and disables, a row's control and its label.
void showRow(HWND hDlg, const UiIdTbl* row, bool show) {
    // The control and its label get the same treatment. An id of -1 marks a row without that
    // window, and an id with no window in the dialog is skipped.
    for (int id : {(int)row->controlId, (int)row->labelControl}) {
        if (id == -1) continue;
        if (HWND control = GetDlgItem(hDlg, id)) {
            ShowWindow(control, show ? SW_SHOW : SW_HIDE);
            EnableWindow(control, show ? TRUE : FALSE);
        }
    }
}

const UiIdTbl* rowOfControl(const UiMsgInfo* info, int controlId) {
    // This is the row, in the control table of the page's dialog number, whose control id is
    // controlId; null when none matches.
    return uiSameIdTbl(uiGetControlInfo(info->dlgNo), uiGetControlInfoNum(info->dlgNo), controlId);
}

// The value of a binding as a number of its type.
bool numberOf(const DevSel* field, DWORD* out) {
    // A missing field or value gives false and leaves out untouched, as do types other than 5, 6,
    // 1, 10 and 11. Type 5 is read through s as signed, so -1 is stored as 0xFFFFFFFF and comes
    // back as -1 through the (LONG) cast in showForSetting.
    const CdmValue* value = field ? uiGetDmDevData(field) : nullptr;
    if (!value) return false;
    WORD type = uiGetDmDataType(field);
    if (type == 5)
        *out = (DWORD)(LONG)value->s;
    else if (type == 6)
        *out = value->w;
    else if (type == 1 || type == 10 || type == 11)
        *out = value->dw;
    else
        return false;
    return true;
}

// The shown-for-one-setting test of both show-window sub-functions.
int showForSetting(UiMsgInfo* info, const UiIdTbl* row, const void* userData, bool onEqual) {
    if (!info || !row) return 1;
    const auto* desc = (const UiShowWindowTbl*)userData;
    bool show = false;
    // The row shows only while the list's current field is the one the descriptor names. A zero
    // compare shows it whatever the value. Otherwise, with desc->value 2 and a current value of 2,
    // uiShowWindow shows the row and uiShowWindowBannerTitle hides it. A missing descriptor or a
    // non-numeric value hides it.
    if (desc) {
        const UiIdTbl* list = rowOfControl(info, desc->list);
        const DevSel* field = list ? uiGetNowDmData(list) : nullptr;
        if (field && field->ddmid == desc->ddmid) {
            DWORD value = 0;
            if (!desc->compare)
                show = true;
            else if (numberOf(field, &value))
                show = ((LONG)value == desc->value) == onEqual;
        }
    }
    showRow(info->hDlg, row, show);
    return 1;
}

// The row's current field becomes its binding of the current field of the
// list control's row.
void followList(UiMsgInfo* info, const UiIdTbl* row, int listControl) {
    const UiIdTbl* list = rowOfControl(info, listControl);
    const DevSel* field = list ? uiGetNowDmData(list) : nullptr;
    int index = 0;
    // When the row has no binding with the list field's id, its current position stays as it was.
    if (field && uiSerchDevSelNum(row, field->ddmid, &index)) uiSetNowDevSelPos(row, index);
}

std::u16string modelName(const UiMsgInfo* info) {
    const auto* text =
        (const WCHAR*)ddm_GetText(DDMID_MODEL_NAME, info->devmode, info->printerData);
    return text ? std::u16string(text) : std::u16string();
}

} // namespace

int uiColorDTFCnst(UiMsgInfo* info, UINT, WPARAM, LPARAM, const UiIdTbl* row, const void*) {
    if (!info || !row) return 1;
    UiLParam* session = uiTabGetUiLParamTblPtr(info->hDlg);
    const UiData* data = session ? session->uiData : nullptr;
    const DocTypeFileW* preset = uiSelectedPreset(info, nullptr);
    DWORD mode = 0;
    // Nothing changes when the session data, the selected preset or the graphics kind is missing.
    if (!data || !preset ||
        !ddm_ReadNumber(DDMID_GRAPHICS_KIND, info->devmode, info->printerData, &mode))
        return 1;
    // A colour preset under a grey mode, or a grey preset under a colour
    // mode: the first preset that fits the mode, or the mode back to
    // automatic.
    int otherA = 0, otherB = 0, missing = 0;
    // Only two pairs act. Preset kind 2 under mode 2 looks for a preset of kind 1 or 3, and preset
    // kind 3 under mode 1 looks for kind 1 or 2. `missing` is the resource string shown when none
    // fits. Every other pair returns at once.
    if (preset->graphicsKind == 2 && mode == 2) {
        otherA = 1;
        otherB = 3;
        missing = 2000;
    } else if (preset->graphicsKind == 3 && mode == 1) {
        otherA = 1;
        otherB = 2;
        missing = 2001;
    } else {
        return 1;
    }
    const std::u16string caption = modelName(info);
    // The first fitting preset in table order wins, and then only the preset index is rewritten,
    // not the graphics mode.
    for (int i = 0; i < data->docTypeCount; ++i) {
        const DocTypeFileW& p = data->docTypes[i];
        if (p.graphicsKind != otherA && p.graphicsKind != otherB) continue;
        // The zeroed buffer is one character longer than the field, so a name that fills all
        // DTF_NAME_CHARS still ends with a terminator.
        WCHAR name[DTF_NAME_CHARS + 1] = {};
        std::copy(p.name, p.name + DTF_NAME_CHARS, name);
        std::u16string text = uiFillOneString(uiLoadResString(2002), name);
        MessageBoxW(info->hDlg, text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
        uiWriteDmNumber(DDMID_DOC_TYPE_PRESET, info->devmode, info->printerData, (DWORD)i);
        return 1;
    }
    std::u16string text = uiLoadResString(missing);
    MessageBoxW(info->hDlg, text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
    uiWriteDmNumber(DDMID_GRAPHICS_KIND, info->devmode, info->printerData, 0);
    return 1;
}

int uiMarkerOHPCnst(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*, const void*) {
    // Each marker sub-function only invalidates markers by number and touches no setting.
    uiMarkerInvalidate(1001);
    return 1;
}

int uiMarkerMarginCnst(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*, const void*) {
    uiMarkerInvalidate(1002);
    return 1;
}

int uiMarkerNupCnst(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*, const void*) {
    // Marker 1002 is also invalidated by uiMarkerMarginCnst; 1004 only here.
    uiMarkerInvalidate(1002);
    uiMarkerInvalidate(1004);
    return 1;
}

int uiShowWindow(UiMsgInfo* info, UINT, WPARAM, LPARAM, const UiIdTbl* row, const void* userData) {
    return showForSetting(info, row, userData, true);
}

int uiShowWindowBannerTitle(UiMsgInfo* info, UINT, WPARAM, LPARAM, const UiIdTbl* row,
                            const void* userData) {
    // This is the same test as uiShowWindow with the comparison inverted: the row hides when the
    // value equals desc->value.
    return showForSetting(info, row, userData, false);
}

int uiShowWindowExLayout(UiMsgInfo* info, UINT, WPARAM, LPARAM, const UiIdTbl* row,
                         const void* userData) {
    if (!info || !row) return 1;
    DWORD layout = 0;
    // An unreadable layout returns 0 and leaves the row as it was, while a missing info or row
    // returns 1. A missing descriptor hides the row.
    if (!ddm_ReadNumber(DDMID_LAYOUT, info->devmode, info->printerData, &layout)) return 0;
    const auto* desc = (const UiExLayoutTbl*)userData;
    showRow(info->hDlg, row, desc && layout == desc->layout);
    return 1;
}

int uiConstSelectFuncID(UiMsgInfo* info, UINT, WPARAM, LPARAM, const UiIdTbl* row,
                        const void* userData) {
    const auto* desc = (const UiConstSelectTbl*)userData;
    if (info && row && desc) followList(info, row, desc->list);
    return 1;
}

// ---- Help texts ----

int uiHelpText(UiMsgInfo* info, UINT message, WPARAM, LPARAM lParam, const UiIdTbl* row) {
    if (!info || !row) return 0;
    // This acts only on a refresh or when the page becomes active; every other message returns 0
    // and leaves the text alone.
    const bool active =
        message == UIM_REFRESH ||
        (message == WM_NOTIFY && lParam && ((const NMHDR*)lParam)->code == (UINT)PSN_SETACTIVE);
    if (!active) return 0;
    const auto* desc = (const UiHelpStr*)row->aux;
    // A control of -1 means the row follows no list. Otherwise the row's current field is taken
    // from the list first, so the item read below belongs to that field.
    if (desc && desc->control != -1) followList(info, row, desc->control);
    std::u16string text;
    // fit starts at 3, so only the row of control 1496 consults the orientation check. Results 2
    // and 4 show a fixed resource string instead of the item's help.
    WORD fit = 3;
    if (row->controlId == 1496)
        fit = uiCheckMsiOrient(info->hDlg, info->devmode, info->printerData);
    if (fit == 2 || fit == 4) {
        text = uiLoadResString(fit == 2 ? 3004 : 3008);
    } else {
        CdmSelectInfo* list = uiGetNowSelInfo(row);
        int item = uiGetNowSelItemPos(row);
        // With no list or a negative position there is no name. The help is the part of the name
        // after its last newline, and empty text clears the control.
        const WCHAR* name = list && item >= 0 ? cdmGetSelectItemName(list, (WORD)item) : nullptr;
        if (name) text = std::u16string(uiSplitItemName(name).help);
    }
    SetDlgItemTextW(info->hDlg, row->controlId, text.c_str());
    WORD action = 0;
    uiCheckFuncConst(info->hDlg, row, &action);
    return 1;
}
