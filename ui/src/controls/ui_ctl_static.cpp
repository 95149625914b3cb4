// Static-text rows: they follow the constraint state of their field, and the
// version dialogs' statics show the version, the model and the system.
#include "controls/ui_controls.h"
#include "tables/ui_tables.h"
#include "entry/ui_internal.h"

#include "common/ddm_field.h"

#include <string>

namespace {

// The buffer below holds this many characters plus a terminator.
constexpr int kStaticTextMax = 100; // characters of a string id's text

} // namespace

int uiStaticStringUpdate(UiMsgInfo* info, const UiIdTbl* row) {
    // The constraint check sets the static's state and its reported action is discarded; nothing
    // runs without a field or permission.
    if (!info || !row || !uiGetNowDmData(row) || !info->permission) return 0;
    WORD action = 0;
    uiCheckFuncConst(info->hDlg, row, &action);
    return 0;
}

int uiStaticString(UiMsgInfo* info, UINT message, WPARAM, LPARAM lParam, const UiIdTbl* row) {
    if (message == UIM_REFRESH ||
        (message == WM_NOTIFY && lParam && ((const NMHDR*)lParam)->code == (UINT)PSN_SETACTIVE))
        return uiStaticStringUpdate(info, row);
    return 0;
}

int uiStaticStringSetString(UiMsgInfo* info, UINT, WPARAM, LPARAM, const UiIdTbl* row,
                            const void*) {
    if (!info || !row) return 0;
    HWND control = GetDlgItem(info->hDlg, row->controlId);
    if (!control) return 0;
    const auto* rec = static_cast<const StaticStringRec*>(row->aux);
    WCHAR text[kStaticTextMax + 1] = {};
    // Literal text takes precedence over a string id.
    if (rec && rec->text) {
        SetWindowTextW(control, rec->text);
        return 1;
    }
    // A string id that fails to load returns 0 and leaves the control's text as it was; with
    // neither text nor id the zeroed buffer is written.
    if (rec && rec->stringId &&
        LoadStringW(ghInstance, (UINT)rec->stringId, text, kStaticTextMax + 1) <= 0)
        return 0;
    SetWindowTextW(control, text);
    return 1;
}

int uiStaticVersionNum(UiMsgInfo* info, UINT message, WPARAM, LPARAM lParam, const UiIdTbl* row) {
    if (!info || !row || message != WM_NOTIFY || !lParam ||
        ((const NMHDR*)lParam)->code != (UINT)PSN_SETACTIVE)
        return 0;
    WCHAR text[32];
    // The text is a fixed three-part number, set each time the page becomes active.
    wsprintfW(text, u"%d.%d.%d", 1, 0, 1);
    SetDlgItemTextW(info->hDlg, row->controlId, text);
    return 0;
}

int uiStaticBDVDriver(UiMsgInfo* info, UINT message, WPARAM, LPARAM lParam, const UiIdTbl* row) {
    if (!info || !row || message != WM_NOTIFY || !lParam ||
        ((const NMHDR*)lParam)->code != (UINT)PSN_SETACTIVE)
        return 0;
    DWORD size = 0;
    const auto* name =
        (const WCHAR*)ddm_GetText(DDMID_MODEL_NAME, info->devmode, info->printerData, &size);
    if (!name) return 0;
    // The name as it stands in its field, never read past it.
    size_t n = 0;
    // The length stops at the first NUL or at size/sizeof(WCHAR), whichever comes first; e.g. a
    // 10-byte field with no NUL gives 5 characters.
    while (n < size / sizeof(WCHAR) && name[n])
        ++n;
    std::u16string text(name, n);
    // The copy is terminated, so SetDlgItemTextW reads no further than n characters.
    SetDlgItemTextW(info->hDlg, row->controlId, text.c_str());
    return 0;
}
