// Edit rows: numbers with sign, decimal places and tenfold scaling, texts
// with byte limits and warnings, and the two margin edits, which show the
// exact micrometre value in the dialog's unit.
//
// A row commits its text when the focus leaves it (live rows on every
// change too). SetWindowText, SetFocus and the paired spin control send
// notifications back into the row while it commits; its busy and suppressed
// flags keep each commit to one.
#include "controls/ui_controls.h"
#include "entry/ui_internal.h"

#include "common/cdm_value.h"
#include "common/ddm_field.h"
#include "common/movemem.h"
#include "ui/uires.h"

#include "win/kernel32.h"

#include <cstdint>
#include <vector>

namespace {

// The resource library's range warning: "%s must lie between %s and %s."
constexpr UINT kRangeOverString = 5500;

const EditTbl* descOf(const UiIdTbl* row) {
    return row ? static_cast<const EditTbl*>(row->aux) : nullptr;
}

bool isNumberRow(const EditTbl* d) {
    return d && (d->flags & UI_EDIT_NUMBER);
}
bool isLive(const EditTbl* d) {
    return d && (d->flags & UI_EDIT_LIVE);
}

bool acceptsEmpty(int controlId) {
    return controlId == UI_ID_USER_NAME || controlId == UI_ID_HOST_NAME ||
           controlId == UI_ID_BANNER_TITLE || controlId == UI_ID_WM_TEXT;
}

DDMID currentId(const UiIdTbl* row) {
    const DevSel* field = uiGetNowDmData(row);
    return field ? (DDMID)field->ddmid : UI_NO_DDMID;
}

std::u16string windowText(HWND control) {
    int n = GetWindowTextLengthW(control);
    if (n <= 0) return {};
    std::vector<WCHAR> buf((size_t)n + 1);
    int got = GetWindowTextW(control, buf.data(), n + 1);
    return std::u16string(buf.data(), got > 0 ? (size_t)got : 0);
}

// Sets a control's text unless it already reads so, with the row busy, so
// that neither the caret moves nor the notifications of the new text commit
// it again.
void showText(const UiIdTbl* row, HWND control, const std::u16string& text) {
    if (windowText(control) == text) return;
    UiEditRun& run = uiEditRunOf(row);
    bool busy = run.busy;
    run.busy = true;
    SetWindowTextW(control, text.c_str());
    run.busy = busy;
}

// Does a number fit the field's type?
bool fitsType(WORD type, int64_t v) {
    switch (type) {
    case CDM_TYPE_SHORT:
        return v >= INT16_MIN && v <= INT16_MAX;
    case CDM_TYPE_WORD:
        return v >= 0 && v <= UINT16_MAX;
    case CDM_TYPE_LONG:
    case CDM_TYPE_OFFSET:
        return v >= INT32_MIN && v <= INT32_MAX;
    case CDM_TYPE_DWORD:
        return v >= INT32_MIN && v <= UINT32_MAX;
    default:
        return false;
    }
}

// An invalid number: the field's maximum + 1, which the change check
// refuses; no value when that would not fit the field (a wrapped sentinel
// could land inside the range).
int invalidNumber(const UiIdTbl* row, LONG max, UiEditInput* input) {
    const DevSel* field = uiGetNowDmData(row);
    WORD type = field ? uiGetDmDataType(field) : 0;
    input->hasValue = fitsType(type, (int64_t)max + 1);
    input->number = input->hasValue ? max + 1 : 0;
    return UI_INPUT_INVALID;
}

// The checked characters of a number: an optional sign, then digits and,
// on decimal rows, one point with at most `places` digits after it.
bool numberCharacters(const char* text, WORD flags, int places) {
    const char* p = text;
    if (*p == '+' || *p == '-') ++p;
    bool point = false;
    int decimals = 0;
    for (; *p; ++p) {
        if (*p == '.' && (flags & UI_EDIT_DECIMAL) && !point) {
            point = true;
            continue;
        }
        if (*p < '0' || *p > '9') return false;
        if (point && ++decimals > places) return false;
    }
    return true;
}

bool textCharacters(const char* text, const EditStrInt* check) {
    if (!check || !check->high) return true;
    for (const char* p = text; *p; ++p) {
        bool inRange = *p >= check->low && *p <= check->high;
        bool extra = false;
        for (const char* a = check->allowed; a && *a && !extra; ++a)
            extra = *a == *p;
        if (!inRange && !extra) return false;
    }
    return true;
}

// Some white space and nothing else (an empty name is a name of its own).
bool onlyBlank(const char* text) {
    if (!*text) return false;
    for (const char* p = text; *p; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') return false;
    return true;
}

// The margin rows' places follow the unit the dialog shows.
bool marginPlaces(UiMsgInfo* info, const UiIdTbl* row, WORD* unit) {
    if (!uiEditIsMarginRow(row) || !uiMarginGetUnit(info, unit)) return false;
    uiEditRunOf(row).places = (WORD)uiMarginGetDotPos(*unit);
    return true;
}

// Sends a PSN_SETACTIVE notification to the row of the dialog with that
// control id, as the sheet would.
void refreshRowOf(UiMsgInfo* info, int controlId) {
    const UiIdTbl* rows = uiGetControlInfo(info->dlgNo);
    const UiIdTbl* row = uiSameIdTbl(rows, uiGetControlInfoNum(info->dlgNo), controlId);
    if (!row) return;
    NMHDR hdr{GetDlgItem(info->hDlg, controlId), (UINT_PTR)controlId, (UINT)PSN_SETACTIVE};
    uiAllControl(info, WM_NOTIFY, 0, (LPARAM)&hdr, row, 1, 0);
}

// The stored value of a number row as the control shows it.
bool numberText(const UiIdTbl* row, std::u16string* out) {
    const EditTbl* d = descOf(row);
    const DevSel* field = uiGetNowDmData(row);
    if (!field) return false;
    WORD type = uiGetDmDataType(field);
    const CdmValue* cell = uiGetDmDevData(field);
    int64_t v;
    switch (type) {
    case CDM_TYPE_LONG:
    case CDM_TYPE_OFFSET:
        v = cell->l;
        break;
    case CDM_TYPE_DWORD:
        v = cell->dw;
        break;
    case CDM_TYPE_SHORT:
        v = cell->s;
        break;
    case CDM_TYPE_WORD:
        v = cell->w;
        break;
    default:
        out->clear();
        return true;
    }
    if (d->flags & UI_EDIT_TENFOLD) v /= 10;
    WCHAR* text = nullptr;
    BOOL ok;
    if (type == CDM_TYPE_DWORD) {
        DWORD dw = (DWORD)v;
        ok = uiNumtoStr(&text, uiEditRunOf(row).places, FALSE, CDM_TYPE_DWORD, &dw);
    } else {
        LONG l = (LONG)v;
        ok = uiNumtoStr(&text, uiEditRunOf(row).places, (d->flags & UI_EDIT_SIGNED) != 0,
                        CDM_TYPE_OFFSET, &l);
    }
    if (!ok) return false;
    *out = text;
    cMoveMemFree(text);
    return true;
}

// Commits with the row busy, unless it is busy or its spin is changing it.
int guardedCommit(UiMsgInfo* info, const UiIdTbl* row, int mode, int idle) {
    UiEditRun& run = uiEditRunOf(row);
    if (run.busy || run.suppressed) return idle;
    run.busy = true;
    int r = uiEditKillChange(info, row, mode);
    uiEditRunOf(row).busy = false;
    return r;
}

// EN_UPDATE of a text row: a text past the byte limit is cut back before
// the character that does not fit, with a beep.
void truncateTyped(UiMsgInfo* info, const UiIdTbl* row) {
    const EditTbl* d = descOf(row);
    if (!d || !(d->flags & UI_EDIT_TRUNCATE) || d->maxLength < 1 || d->maxLength > 256) return;
    HWND control = GetDlgItem(info->hDlg, row->controlId);
    if (!control) return;
    std::u16string text = windowText(control);
    size_t kept = uiEditCutToBytes(text.c_str(), d->maxLength);
    if (kept >= text.size()) return;
    DWORD start = 0, end = 0;
    SendMessageW(control, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    std::u16string shown = text.substr(0, kept);
    const DevSel* field = uiGetNowDmData(row);
    if (isLive(d) && field && uiGetDmDataType(field) == CDM_TYPE_STRING) {
        const auto* stored = (const WCHAR*)uiGetDmDevData(field)->str;
        shown = stored ? stored : u"";
    }
    SetWindowTextW(control, shown.c_str());
    DWORD caret = start > 0 ? start - 1 : 0;
    if (caret > shown.size()) caret = (DWORD)shown.size();
    SendMessageW(control, EM_SETSEL, caret, caret);
    MessageBeep(MB_OK);
}

// Whether the text is a sign and nothing else.
bool ansiSign(HWND control) {
    std::u16string text = windowText(control);
    return text == u"+" || text == u"-";
}

// What a live number row stores while it is typed into: a number its range
// holds. An empty field, a lone sign, or a first digit short of the range
// (the "4" of 48) stands as typed, unchecked, until the field or the page
// is left.
bool inRange(const UiIdTbl* row, LONG number) {
    LONG min = 0, max = 0;
    return uiGetMinMax(row, &min, &max) && number >= min && number <= max;
}

bool typedInRange(const UiIdTbl* row, int read, const UiEditInput& input, bool loneSign) {
    if (input.empty || loneSign || read != UI_INPUT_VALID || !input.hasValue) return false;
    return inRange(row, input.number);
}

// A stored number as the row shows it.
std::u16string shownNumber(const UiIdTbl* row, LONG v) {
    const EditTbl* d = descOf(row);
    if (d->flags & UI_EDIT_TENFOLD) v /= 10;
    WCHAR* text = nullptr;
    if (!uiNumtoStr(&text, uiEditRunOf(row).places, (d->flags & UI_EDIT_SIGNED) != 0,
                    CDM_TYPE_OFFSET, &v))
        return {};
    std::u16string out = text;
    cMoveMemFree(text);
    return out;
}

// "Watermark Size must lie between 6 and 300.", in the row's unit.
void rangeWarning(UiMsgInfo* info, const UiIdTbl* row) {
    LONG min = 0, max = 0;
    const CdmSelectInfo* sel = uiGetNowSelInfo(row);
    if (!sel || !uiGetMinMax(row, &min, &max)) return;
    WCHAR format[256] = {}, caption[256] = {}, text[512] = {};
    if (LoadStringW(ghInstance, kRangeOverString, format, 256) <= 0) return;
    LoadStringW(ghInstance, IDS_WARNING_CAPTION, caption, 256);
    const std::u16string low = shownNumber(row, min), high = shownNumber(row, max);
    wsprintfW(text, format, sel->name ? sel->name : u"", low.c_str(), high.c_str());
    MessageBoxW(info->hDlg, text, caption, MB_ICONWARNING);
}

} // namespace

int uiSetRightNumber(UiMsgInfo* info, const DevSel* field, LONG value, WORD** changed) {
    WORD type = field ? uiGetDmDataType(field) : 0;
    WORD w = (WORD)value;
    const void* v =
        type == CDM_TYPE_SHORT || type == CDM_TYPE_WORD ? (const void*)&w : (const void*)&value;
    return uiSetRightData(info, field, type, v, changed);
}

BOOL uiEditIsMarginRow(const UiIdTbl* row) {
    DDMID id = currentId(row);
    return id == DDMID_FRONT_BINDING_SHIFT || id == DDMID_BACK_BINDING_SHIFT;
}

int uiEditGetInputData(UiMsgInfo* info, const UiIdTbl* row, UiEditInput* input) {
    const EditTbl* d = descOf(row);
    if (!info || !d || !input) return UI_INPUT_FAILED;
    *input = UiEditInput{};
    LONG min = 0, max = 0;
    if (!uiGetMinMax(row, &min, &max)) return UI_INPUT_FAILED;
    HWND control = GetDlgItem(info->hDlg, row->controlId);
    if (!control) return UI_INPUT_FAILED;
    std::u16string text = windowText(control);
    size_t bytes = uiEditAnsiLength(text.c_str());
    bool number = isNumberRow(d);
    input->empty = text.empty();
    if (acceptsEmpty(row->controlId)) {
        min = 0;
    } else if (text.empty()) {
        if (!isLive(d)) return number ? invalidNumber(row, max, input) : UI_INPUT_INVALID;
        if (number) {
            input->hasValue = fitsType(uiGetDmDataType(uiGetNowDmData(row)), (int64_t)max + 1);
            input->number = max + 1;
        }
        return UI_INPUT_VALID;
    }
    if (bytes > d->maxLength) return number ? invalidNumber(row, max, input) : UI_INPUT_INVALID;
    char* ansi = nullptr;
    if (!uiWideCharToMultiByte(text.c_str(), &ansi)) return UI_INPUT_FAILED;
    struct Free {
        char* p;
        ~Free() { cMoveMemFree(p); }
    } owned{ansi};

    if (number) {
        int places = uiEditRunOf(row).places;
        if (!*ansi) {
            input->hasValue = true;
            return UI_INPUT_VALID;
        }
        if (!numberCharacters(ansi, d->flags, places)) return invalidNumber(row, max, input);
        LONG v = 0;
        bool loneSign = (ansi[0] == '+' || ansi[0] == '-') && !ansi[1];
        if (loneSign && isLive(d)) {
            v = 0;
        } else if (d->flags & UI_EDIT_DECIMAL) {
            if (!uiEditGetFloatData(ansi, places, (d->flags & UI_EDIT_SIGNED) != 0, &v))
                return invalidNumber(row, max, input);
        } else if (!cAtoDW(ansi, &v)) {
            return invalidNumber(row, max, input);
        }
        int64_t value = v;
        if (d->flags & UI_EDIT_TENFOLD) value *= 10;
        const DevSel* field = uiGetNowDmData(row);
        if (!field || !fitsType(uiGetDmDataType(field), value))
            return invalidNumber(row, max, input);
        input->hasValue = true;
        input->number = (LONG)value;
        return UI_INPUT_VALID;
    }

    if (!textCharacters(ansi, d->textCheck)) return UI_INPUT_INVALID;
    // White space alone is refused only where the text check has a range.
    if ((d->flags & UI_EDIT_NO_BLANK) && d->textCheck && d->textCheck->high && onlyBlank(ansi))
        return UI_INPUT_INVALID;
    if ((LONG)bytes < min || (LONG)bytes > max) return UI_INPUT_INVALID;
    input->hasValue = true;
    input->text = text;
    return UI_INPUT_VALID;
}

BOOL uiEditSetNowDataToControl(UiMsgInfo* info, const UiIdTbl* row) {
    const EditTbl* d = descOf(row);
    if (!info || !d) return FALSE;
    HWND control = GetDlgItem(info->hDlg, row->controlId);
    const DevSel* field = uiGetNowDmData(row);
    if (!control || !field) return FALSE;
    std::u16string text;
    WORD unit = 0;
    bool margin = false;
    if (!isNumberRow(d)) {
        if (uiGetDmDataType(field) == CDM_TYPE_STRING && uiGetDmDevData(field)->str)
            text = (const WCHAR*)uiGetDmDevData(field)->str;
    } else if (marginPlaces(info, row, &unit)) {
        DWORD value = 0;
        WCHAR* shown = nullptr;
        if (!uiMarginGetTransData(info, field->ddmid, unit, &value) ||
            !uiMarginNumToStr(&shown, uiEditRunOf(row).places, value))
            return FALSE;
        text = shown;
        cMoveMemFree(shown);
        margin = true;
    } else if (!numberText(row, &text)) {
        return FALSE;
    }
    showText(row, control, text);
    if (margin) {
        for (int id : {UI_ID_MARGIN_LIMIT_FRONT, UI_ID_MARGIN_LIMIT_BACK, UI_ID_MARGIN_UNIT_FRONT,
                       UI_ID_MARGIN_UNIT_BACK})
            refreshRowOf(info, id);
    }
    if (info->permission) {
        WORD action = 0;
        uiCheckFuncConst(info->hDlg, row, &action);
    }
    return TRUE;
}

void uiEditErrMsgWindow(HWND owner, int warning) {
    if (warning == -1) return;
    WCHAR caption[256] = {}, text[512] = {};
    LoadStringW(ghInstance, IDS_WARNING_CAPTION, caption, 256);
    LoadStringW(ghInstance, (UINT)warning, text, 512);
    MessageBoxW(owner, text, caption, MB_ICONWARNING);
}

int uiEditKillChange(UiMsgInfo* info, const UiIdTbl* row, int mode) {
    const EditTbl* d = descOf(row);
    if (!info || !d) return UI_SET_FAILED;
    HWND control = GetDlgItem(info->hDlg, row->controlId);
    if (!control) return UI_SET_FAILED;
    if (!IsWindowEnabled(control)) return UI_SET_UNCHANGED;
    WORD unit = 0;
    bool margin = marginPlaces(info, row, &unit);
    bool live = isLive(d), number = isNumberRow(d);

    UiEditInput input;
    int read = uiEditGetInputData(info, row, &input);
    if (read == UI_INPUT_FAILED) return UI_SET_FAILED;
    if (read == UI_INPUT_INVALID && !number) {
        uiEditErrMsgWindow(info->hDlg, d->textCheck ? d->textCheck->warning : -1);
        SetFocus(control);
        uiEditSetNowDataToControl(info, row);
        return UI_SET_REFUSED;
    }
    if (live && number && mode == UI_COMMIT_TYPING &&
        !typedInRange(row, read, input, ansiSign(control)))
        return UI_SET_UNCHANGED;
    // Left out of its range: the setting's check keeps quiet for the rows
    // that commit on every change, so the row warns once here and keeps the
    // user on the field.
    std::u16string stored;
    if (live && number && mode == UI_COMMIT_LEAVING &&
        !(read == UI_INPUT_VALID && input.hasValue && !input.empty && inRange(row, input.number)) &&
        !(numberText(row, &stored) && stored == windowText(control))) {
        rangeWarning(info, row);
        SetFocus(control);
        uiEditSetNowDataToControl(info, row);
        return UI_SET_REFUSED;
    }
    const DevSel* field = uiGetNowDmData(row);
    if (!field || (live && !number && !input.hasValue)) return UI_SET_UNCHANGED;

    int answer = UI_SET_REFUSED; // a number whose sentinel would not fit its field
    WORD* changed = nullptr;
    WORD type = uiGetDmDataType(field);
    if (!number) {
        answer = uiSetRightData(info, field, type, input.text.c_str(), &changed);
    } else if (input.hasValue) {
        answer = uiSetRightNumber(info, field, input.number, &changed);
        // The same number in the other unit leaves the field as it was, but
        // its exact value is new.
        if (margin && answer == UI_SET_UNCHANGED && read == UI_INPUT_VALID &&
            (LONG)ddm_GetNumber(field->ddmid, info->devmode, info->printerData) == input.number)
            answer = UI_SET_ACCEPTED;
    }

    if (answer == UI_SET_ACCEPTED || answer == UI_SET_FOLLOW_UP_FAILED) {
        if (margin) uiMarginSetTransData(info, field->ddmid, (DWORD)input.number, unit);
        if (changed) uiUpdateDisplay(row, changed, info);
        // Left, a live row shows the number as stored ("48" for "048").
        if (live && number && mode == UI_COMMIT_LEAVING) uiEditSetNowDataToControl(info, row);
        return answer;
    }
    if (live && mode == UI_COMMIT_TYPING) {
        if (answer == UI_SET_UNCHANGED) return answer;
        if (answer == UI_SET_REFUSED) SetFocus(control);
        if (!(number && input.hasValue && input.number == 0)) uiEditSetNowDataToControl(info, row);
        return answer;
    }
    if (answer == UI_SET_REFUSED && !live) SetFocus(control);
    uiEditSetNowDataToControl(info, row);
    return answer;
}

int uiEditSetActive(UiMsgInfo* info, const UiIdTbl* row) {
    const EditTbl* d = descOf(row);
    HWND control = d ? GetDlgItem(info->hDlg, row->controlId) : nullptr;
    if (!control) return 0;
    SendMessageW(control, EM_LIMITTEXT, d->maxLength, 0);
    uiEditSetNowDataToControl(info, row);
    return 0;
}

int uiEditKillActive(UiMsgInfo* info, const UiIdTbl* row) {
    const EditTbl* d = descOf(row);
    if (!d || !uiGetNowDmData(row)) return 0;
    int answer = guardedCommit(info, row, UI_COMMIT_LEAVING, UI_SET_UNCHANGED);
    WORD unit = 0;
    if (uiEditIsMarginRow(row) && uiMarginGetUnit(info, &unit)) {
        // Snapped to their limits first (its answer is not used: a margin
        // further out was refused when it was typed), then back to tenths of
        // a millimetre, which the rest of the system reads.
        uiMarginRoundUpDown(info, row, unit, info->dlgNo);
        DDMID id = currentId(row);
        DDMID exact = id == DDMID_FRONT_BINDING_SHIFT ? DDMID_FRONT_MARGIN : DDMID_BACK_MARGIN;
        DWORD micrometres = 0;
        if (ddm_ReadNumber(exact, info->devmode, info->printerData, &micrometres))
            uiWriteDmNumber(id, info->devmode, info->printerData, micrometres / 100);
    }
    return answer == UI_SET_REFUSED ? 1 : 0;
}

int uiEditCommand(UiMsgInfo* info, WPARAM wParam, LPARAM, const UiIdTbl* row) {
    const EditTbl* d = descOf(row);
    if (!d) return 0;
    switch (HIWORD(wParam)) {
    case EN_KILLFOCUS:
        guardedCommit(info, row, UI_COMMIT_LEAVING, 0);
        return 0;
    case EN_CHANGE:
        if (isLive(d)) guardedCommit(info, row, UI_COMMIT_TYPING, 0);
        return 0;
    case EN_UPDATE:
        truncateTyped(info, row);
        return 0;
    default:
        return 0;
    }
}

int uiEdit(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row) {
    // A row without a description has nothing to do.
    if (!info || !descOf(row)) return 0;
    switch (message) {
    case WM_INITDIALOG: {
        UiEditRun& run = uiEditRunOf(row);
        run.busy = run.suppressed = false;
        return 0;
    }
    case WM_NOTIFY: {
        const auto* hdr = (const NMHDR*)lParam;
        if (!hdr) return 0;
        if (hdr->code == (UINT)PSN_SETACTIVE) return uiEditSetActive(info, row);
        if (hdr->code == (UINT)PSN_KILLACTIVE) return uiEditKillActive(info, row);
        return 0;
    }
    case WM_COMMAND:
        return uiEditCommand(info, wParam, lParam, row);
    case UIM_REFRESH:
        // A live row keeps what is being typed into it; its commit shows the
        // stored value again when the row is left.
        if (isLive(descOf(row)) && (int)wParam == row->controlId) return 0;
        uiEditSetNowDataToControl(info, row);
        return 0;
    case UIM_RESET:
        uiEditSetNowDataToControl(info, row);
        return 0;
    default:
        return 0;
    }
}
