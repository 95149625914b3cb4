// Spin rows: an up-down control over a numeric field, paired with the edit
// row bound to the same fields. A step starts from what is typed in that
// edit, so a number typed and not yet committed is stepped from.
#include "controls/ui_controls.h"
#include "tables/ui_tables.h"

#include "common/ddm_field.h"

#include <algorithm>

namespace {

bool inTens(const UiIdTbl* row) {
    const auto* d = static_cast<const SpinTbl*>(row ? row->aux : nullptr);
    return d && (d->flags & UI_SPIN_TENS);
}

// The position shown for a value and back.
LONG toPosition(const UiIdTbl* row, LONG value) {
    // Tens rows show a tenth of the value, truncating: 125 is shown as 12 and read back as 120.
    return inTens(row) ? value / 10 : value;
}
LONG fromPosition(const UiIdTbl* row, LONG position) {
    return inTens(row) ? position * 10 : position;
}

void showStored(UiMsgInfo* info, const UiIdTbl* row, const UiIdTbl* buddy) {
    uiSpinUpdate(info, row);
    if (buddy) uiEditSetNowDataToControl(info, buddy);
}

} // namespace

// Short and word fields are read from the cell's s member, offset fields from l; any other type
// gives FALSE and leaves *value untouched.
BOOL uiSpinGetNowData(const DevSel* field, LONG* value) {
    if (!field || !value) return FALSE;
    const CdmValue* cell = uiGetDmDevData(field);
    switch (uiGetDmDataType(field)) {
    case CDM_TYPE_SHORT:
    case CDM_TYPE_WORD:
        *value = cell->s;
        return TRUE;
    case CDM_TYPE_OFFSET:
        *value = cell->l;
        return TRUE;
    default:
        return FALSE;
    }
}

// Returns the first edit row on this page whose field list is the same pointer as the spin row's;
// a row without fields has no buddy.
const UiIdTbl* uiSpinBuddyOf(const UiMsgInfo* info, const UiIdTbl* row) {
    if (!info || !row || !row->fields) return nullptr;
    const UiIdTbl* rows = uiGetControlInfo(info->dlgNo);
    int count = uiGetControlInfoNum(info->dlgNo);
    for (int i = 0; rows && i < count; ++i)
        if (rows[i].type == UI_CTL_EDIT && rows[i].fields == row->fields) return &rows[i];
    return nullptr;
}

int uiSpinInit(UiMsgInfo* info, const UiIdTbl* row) {
    LONG min = 0, max = 0;
    HWND control = GetDlgItem(info->hDlg, row->controlId);
    if (!control || !uiGetMinMax(row, &min, &max)) return 0;
    LONG lo = toPosition(row, min), hi = toPosition(row, max);
    // UDM_SETRANGE takes the maximum in the low word and the minimum in the high word; each bound
    // is cut to 16 bits.
    SendMessageW(control, UDM_SETRANGE, 0, MAKELONG((WORD)(SHORT)hi, (WORD)(SHORT)lo));
    return 0;
}

int uiSpinUpdate(UiMsgInfo* info, const UiIdTbl* row) {
    LONG value = 0;
    HWND control = GetDlgItem(info->hDlg, row->controlId);
    if (!control || !uiSpinGetNowData(uiGetNowDmData(row), &value)) return 0;
    SendMessageW(control, UDM_SETPOS, 0, MAKELONG((WORD)(SHORT)toPosition(row, value), 0));
    // The constraint check runs only with permission; the action it reports isn't used here.
    if (info->permission) {
        WORD action = 0;
        uiCheckFuncConst(info->hDlg, row, &action);
    }
    return 0;
}

int uiSpinVscroll(UiMsgInfo* info, WPARAM wParam, const UiIdTbl* row) {
    // A real up-down follows each step with SB_ENDSCROLL: only the step acts.
    if (LOWORD(wParam) != SB_THUMBPOSITION) return 0;
    // The per-row flag blocks a nested step for the same row until this one ends, and the buddy's
    // suppressed flag stays set for the same span.
    bool& busy = uiSpinBusyOf(row);
    if (busy) return 0;
    const DevSel* field = uiGetNowDmData(row);
    HWND control = GetDlgItem(info->hDlg, row->controlId);
    LONG min = 0, max = 0, current = 0;
    if (!field || !control || !uiGetMinMax(row, &min, &max) || !uiSpinGetNowData(field, &current))
        return 0;
    busy = true;
    const UiIdTbl* buddy = uiSpinBuddyOf(info, row);
    if (buddy) uiEditRunOf(buddy).suppressed = true;

    // The control's position is read back as a signed 16-bit value and scaled up for tens rows.
    LONG position = fromPosition(row, (SHORT)LOWORD(SendMessageW(control, UDM_GETPOS, 0, 0)));
    WORD unit = 0;
    bool margin = uiEditIsMarginRow(row) && uiMarginGetUnit(info, &unit);
    bool inches = margin && unit == UI_MARGIN_INCH;
    // In inches the margin's limits are compared in hundredths of an inch.
    LONG lo = inches ? (LONG)uiMarginTenthsToHundredths((DWORD)min) : min;
    LONG hi = inches ? (LONG)uiMarginTenthsToHundredths((DWORD)max) : max;

    LONG next = position;
    if (buddy) {
        if (HWND edit = GetDlgItem(info->hDlg, buddy->controlId)) SetFocus(edit);
        if (margin) uiEditRunOf(buddy).places = (WORD)uiMarginGetDotPos(unit);
        UiEditInput typed;
        // The typed number is used only when it parses, isn't empty and lies within lo and hi.
        if (uiEditGetInputData(info, buddy, &typed) == UI_INPUT_VALID && typed.hasValue &&
            !typed.empty && typed.number >= lo && typed.number <= hi) {
            // A move of the control is applied to the typed number: stored 100, position 110 and
            // typed 250 give 260. When the control didn't move, a step at max adds 1, a step at
            // min subtracts 1, else the typed number stands.
            if (position != current)
                next = typed.number + (position - current);
            else if (position == max)
                next = typed.number + 1;
            else if (position == min)
                next = typed.number - 1;
            else
                next = typed.number;
        }
    }
    // Clamping is in the field's units and uses ordered bounds.
    next = std::clamp(next, std::min(min, max), std::max(min, max));
    // When the control didn't move, the edit is rewritten with the stored value.
    if (position == current && buddy) uiEditSetNowDataToControl(info, buddy);
    // In inches the value is also held at or below the hundredths limit.
    if (inches) next = std::min(next, hi);

    WORD* changed = nullptr;
    int answer = uiSetRightNumber(info, field, next, &changed);
    if (answer == UI_SET_ACCEPTED || answer == UI_SET_FOLLOW_UP_FAILED) {
        if (margin) uiMarginSetTransData(info, field->ddmid, (DWORD)next, unit);
        if (changed) uiUpdateDisplay(row, changed, info);
    } else {
        // Any answer but a stored one puts both the spin and its edit back to the stored value.
        showStored(info, row, buddy);
    }
    if (buddy) uiEditRunOf(buddy).suppressed = false;
    uiSpinBusyOf(row) = false;
    return 0;
}

int uiSpin(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row) {
    if (!info || !row) return 0;
    switch (message) {
    case WM_INITDIALOG:
        uiSpinBusyOf(row) = false;
        return 1;
    case WM_NOTIFY: {
        const auto* hdr = (const NMHDR*)lParam;
        if (hdr && hdr->code == (UINT)PSN_SETACTIVE) {
            uiSpinInit(info, row);
            uiSpinUpdate(info, row);
        }
        return 0;
    }
    case UIM_REFRESH:
        uiSpinUpdate(info, row);
        return 0;
    case WM_VSCROLL:
        return uiSpinVscroll(info, wParam, row);
    default:
        return 0;
    }
}
