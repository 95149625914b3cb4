// The user paper dialog (template 514): the five user-defined paper sizes
// with their widths, lengths and display names, shown in millimetres or
// inches. OK writes the sizes into the spooler's forms and the names into
// the stored printer data at once; the exact sizes and the unit go into the
// working printer data, stored when the sheet applies its changes.
#include "controls/ui_buttons_nest.h"
#include "entry/ui_internal.h"
#include "dialogs/ui_modal.h"
#include "dialogs/ui_dlg_userpaper.h"

#include "common/cddd.h"
#include "common/cdm_forms.h"
#include "common/cdm_userpaper.h"
#include "common/cdm_value.h"
#include "common/cmn_user.h"
#include "common/ddd_query.h"
#include "common/ddmid.h"
#include "common/pd_printerdata.h"
#include "common/textconv.h"
#include "ui/uires.h"

#include "win/kernel32.h"
#include "win/user32.h"
#include "win/winspool.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kMm = 1611, kInch = 1612, kList = 1286, kWidth = 1010, kLength = 1011,
              kWidthSpin = 1029, kLengthSpin = 1030, kWidthLabel = 1275, kLengthLabel = 1276,
              kWidthUnit = 1278, kLengthUnit = 1279, kMinWidth = 1280, kMaxWidth = 1282,
              kMinLength = 1283, kMaxLength = 1284, kNameCheck = 1014, kNameLabel = 1274,
              kName = 1204, kDefaults = 1304, kOk = 1306, kCancel = 1305, kHelp = 1332;
constexpr UINT kWiderText = 379, kShorterText = 377;
constexpr DWORD kHelpContext = 5300;
constexpr int kTabStops[] = {70, 120};
constexpr int kSizeChars = 10; // characters a typed size may take
constexpr int kUnitChars = 32; // a unit name
constexpr int kEditChars = 64; // what is read back from an edit
constexpr int kUpDownMax = 10000;
constexpr WORD kA4 = 9;
constexpr size_t kStoredNameChars = 15; // a display name in the printer data, with its NUL

struct Dialog {
    UiLParam* session;
    UiData* data;
    DefineInfo* head;
};

// Reads the session kept for the modal dialog. A missing session or UiData leaves `head` null, and
// the command handler then ignores every control except Cancel and Help.
Dialog dialogOf(HWND dlg) {
    UiLParam* s = uiModalSession(dlg);
    UiData* data = s ? s->uiData : nullptr;
    return {s, data, data ? data->userPaperSizes : nullptr};
}

// Walks `index` links from the head. An index past the fifth node gives null. So does a negative
// index, since it drops further below zero and never matches.
DefineInfo* nodeAt(DefineInfo* head, int index) {
    for (DefineInfo* n = head; n; n = n->next, --index)
        if (index == 0) return n;
    return nullptr;
}

// LB_GETCURSEL returns LB_ERR, which is negative, when nothing is selected. That case is treated
// as the first size, so callers always get a valid list position.
int selectedIndex(HWND dlg) {
    LRESULT at = SendDlgItemMessageW(dlg, kList, LB_GETCURSEL, 0, 0);
    return at < 0 ? 0 : (int)at;
}

// Zero-fills all `room` characters, then copies at most min(`max`, `room` - 1) characters. The
// result is therefore always terminated. For example, `max` 14 into 33 slots copies up to 14
// characters. A null source leaves an empty name.
void copyName(WCHAR* to, size_t room, const WCHAR* from, size_t max) {
    std::memset(to, 0, room * sizeof(WCHAR));
    if (!from) return;
    size_t n = cmn_WcsLen(from, max < room - 1 ? max : room - 1);
    std::memcpy(to, from, n * sizeof(WCHAR));
}

// Releases every GlobalAlloc'd node and clears the head. A second call is therefore harmless,
// which matters because OK or Cancel frees the list and WM_DESTROY frees it again.
void freeNodes(UiData* data) {
    if (!data) return;
    for (DefineInfo* n = data->userPaperSizes; n;) {
        DefineInfo* next = n->next;
        GlobalFree(n);
        n = next;
    }
    data->userPaperSizes = nullptr;
}

// The smallest lower and largest upper size over every paper of the model.
void paperLimits(DddHandle* ddd, LONG* minW, LONG* minL, LONG* maxW, LONG* maxL) {
    // `any` makes the first paper with both bounds seed all four results. Later papers only widen
    // them. For example, lowers (900, 1400) and (1000, 1270) give minimum width 900 and minimum
    // length 1270.
    bool any = false;
    WORD count = ddd ? ddd_GetNumOfData(ddd->main, DDD_CAT_PAPER) : 0;
    // Paper records are numbered from 1. A record that cannot be read is skipped, and each record
    // that was read is freed, even one without bounds.
    for (WORD index = 1; index <= count; ++index) {
        void* record = nullptr;
        if (ddd_GetDataByIndexX(0, ddd->main, ddd->linked, DDD_CAT_PAPER, index, &record) != DDD_OK)
            continue;
        const DddPOINT* lower = ddd_GetPaperLower(record);
        const DddPOINT* upper = ddd_GetPaperUpper(record);
        if (lower && upper) {
            if (!any || lower->x < *minW) *minW = lower->x;
            if (!any || lower->y < *minL) *minL = lower->y;
            if (!any || upper->x > *maxW) *maxW = upper->x;
            if (!any || upper->y > *maxL) *maxL = upper->y;
            any = true;
        }
        ddd_Free(&record, DDD_CAT_PAPER);
    }
    // With no paper bounds at all, every limit is 0.
    if (!any) *minW = *minL = *maxW = *maxL = 0;
}

// The size's spooler form, in micrometres; FALSE without one.
bool formSize(HANDLE printer, DddHandle* ddd, const WCHAR* name, DWORD* width, DWORD* length) {
    DWORD needed = 0;
    // Probes with no buffer first. Only a failure with ERROR_INSUFFICIENT_BUFFER and a size that
    // can hold a FORM_INFO_1W leads to the real read. A probe that succeeds outright counts as no
    // form.
    if (XlGetForm(printer, name, 1, nullptr, 0, &needed, ddd->main, ddd->linked) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed < sizeof(FORM_INFO_1W))
        return false;
    std::vector<BYTE> buffer(needed);
    if (!XlGetForm(printer, name, 1, buffer.data(), needed, &needed, ddd->main, ddd->linked))
        return false;
    const auto* form = (const FORM_INFO_1W*)buffer.data();
    // Negative form sizes are rejected so the DWORD casts below cannot wrap.
    if (form->Size.cx < 0 || form->Size.cy < 0) return false;
    *width = (DWORD)form->Size.cx;
    *length = (DWORD)form->Size.cy;
    return true;
}

// Rebuilds the five nodes from scratch. Names come from the device data, sizes from the spooler
// forms, and display names and the unit from the session's working printer data. On an allocation
// failure nothing is left, not even a partial list.
bool buildNodes(UiLParam* session) {
    UiData* data = session->uiData;
    DddHandle* ddd = data->ddd;
    if (!ddd) return false;
    freeNodes(data);
    LONG minW = 0, minL = 0, maxW = 0, maxL = 0;
    paperLimits(ddd, &minW, &minL, &maxW, &maxL);
    const PrinterDataBlock* pd = session->printerData;
    // Any stored unit other than inches is shown as millimetres.
    WORD unit = pd->userUnit == UI_UNIT_INCH ? UI_UNIT_INCH : UI_UNIT_MM;
    // Appending through `tail` keeps the nodes in paper order 1 to 5, matching the list rows and
    // the printer data slots.
    DefineInfo** tail = &data->userPaperSizes;
    for (WORD n = 1; n <= CDM_USER_PAPERS; ++n) {
        auto* node = (DefineInfo*)GlobalAlloc(GPTR, sizeof(DefineInfo));
        if (!node) {
            freeNodes(data);
            return false;
        }
        copyName(node->formName, UI_DEFINE_NAME_CHARS,
                 cdmGetUserPaperName(ddd->main, ddd->linked, n), UI_DEFINE_NAME_CHARS - 1);
        // Every node gets the same limits, taken over all the model's papers.
        node->minWidth = minW, node->minLength = minL, node->maxWidth = maxW,
        node->maxLength = maxL;
        if (!formSize(data->printer, ddd, node->formName, &node->widthExact, &node->lengthExact)) {
            LONG w = 0, l = 0;
            // Without a form, the default size in tenths of a millimetre is scaled to micrometres.
            // For example, 2100 becomes 210000.
            uiUserPaperDefaultSize(ddd, &w, &l);
            node->widthExact = (DWORD)w * 100;
            node->lengthExact = (DWORD)l * 100;
        }
        // The coarse tenths drop the sub-tenth remainder. For example, 215900 µm gives 2159.
        node->width = (WORD)(node->widthExact / 100);
        node->length = (WORD)(node->lengthExact / 100);
        // A stored display name holds at most 14 characters before its terminator.
        copyName(node->displayName, UI_DEFINE_NAME_CHARS, pd->userPaperName[n - 1],
                 kStoredNameChars - 1);
        node->unit = unit;
        *tail = node;
        tail = &node->next;
    }
    return true;
}

std::u16string unitName(WORD unit) {
    WCHAR text[kUnitChars] = {};
    // LoadStringW cuts the unit name to fit 32 characters, including the terminator.
    LoadStringW(ghInstance, unit == UI_UNIT_INCH ? IDS_UNIT_INCH : IDS_UNIT_MM, text, kUnitChars);
    return text;
}

std::u16string editText(HWND dlg, int id) {
    WCHAR text[kEditChars] = {};
    GetDlgItemTextW(dlg, id, text, kEditChars);
    return text;
}

// Rebuilds every row as form name, tab, size text, tab, display name, then reselects `select`. The
// unit name is read from the head alone because every node shares one unit.
void fillList(HWND dlg, DefineInfo* head, int select) {
    HWND list = GetDlgItem(dlg, kList);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    std::u16string unit = head ? unitName(head->unit) : std::u16string();
    for (DefineInfo* n = head; n; n = n->next) {
        std::u16string line =
            std::u16string(n->formName) + u"\t" +
            uiDefineSizeText(n->widthExact, n->lengthExact, n->unit, unit.c_str()) + u"\t" +
            n->displayName;
        SendMessageW(list, LB_ADDSTRING, 0, (LPARAM)line.c_str());
    }
    SendMessageW(list, LB_SETCURSEL, (WPARAM)select, 0);
}

void setUpDown(HWND dlg, int id, LONG value) {
    // The position goes in the low word, so it must fit the 0 to 10000 range set at
    // initialisation.
    SendDlgItemMessageW(dlg, id, UDM_SETPOS, 0, MAKELPARAM((WORD)value, 0));
}

// The edit of one side from the stored value, and its up-down.
void showSide(HWND dlg, const DefineInfo* node, bool width) {
    // The exact size is converted to unit steps. For example, 210000 µm is 2100 steps in
    // millimetres and shows as "210.0". In inches, 215900 / 254 is 850 and shows as "8.50". The
    // edit and the up-down are given the same step value.
    LONG v = uiMicronsToUnit(width ? node->widthExact : node->lengthExact, node->unit);
    SetDlgItemTextW(dlg, width ? kWidth : kLength, uiFormatUnitValue(v, node->unit).c_str());
    setUpDown(dlg, width ? kWidthSpin : kLengthSpin, v);
}

// The name check box and edit of a size; for a user without permission
// the name stays dimmed whatever it holds.
void uiSetDefineName(HWND dlg, const DefineInfo* node) {
    // An empty display name means the size is unnamed, so the box is unchecked.
    BOOL named = node->displayName[0] != 0;
    CheckDlgButton(dlg, kNameCheck, named ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemTextW(dlg, kName, node->displayName);
    BOOL editable = named && uiGetUserPermission();
    EnableWindow(GetDlgItem(dlg, kName), editable);
    EnableWindow(GetDlgItem(dlg, kNameLabel), editable);
}

// Refreshes both sides and the name of one size. The unit radio buttons and limits are left alone
// because they are the same for every size.
void showSize(HWND dlg, const DefineInfo* node) {
    showSide(dlg, node, true);
    showSide(dlg, node, false);
    uiSetDefineName(dlg, node);
}

void showUnit(HWND dlg, const DefineInfo* node) {
    CheckRadioButton(dlg, kMm, kInch, node->unit == UI_UNIT_INCH ? kInch : kMm);
    std::u16string unit = unitName(node->unit);
    SetDlgItemTextW(dlg, kWidthUnit, unit.c_str());
    SetDlgItemTextW(dlg, kLengthUnit, unit.c_str());
    const std::pair<int, LONG> limits[] = {{kMinWidth, node->minWidth},
                                           {kMaxWidth, node->maxWidth},
                                           {kMinLength, node->minLength},
                                           {kMaxLength, node->maxLength}};
    // Limits are stored in tenths of a millimetre. For example, a minimum of 900 shows as "90.0"
    // in millimetres, or as 90000 / 254 ≈ 354.3, which rounds to 354 and shows as "3.54" in
    // inches.
    for (auto [id, tenths] : limits)
        SetDlgItemTextW(dlg, id,
                        uiFormatUnitValue(uiLimitToUnit(tenths, node->unit), node->unit).c_str());
}

// Does nothing when `select` is past the list. Otherwise it draws the unit first, then the list,
// then the size fields.
void showAll(HWND dlg, DefineInfo* head, int select) {
    DefineInfo* node = nodeAt(head, select);
    if (!node) return;
    showUnit(dlg, node);
    fillList(dlg, head, select);
    showSize(dlg, node);
}

// Cancel and Help are not in this list, so they stay usable without permission. The name edit also
// needs its check box ticked, so this must run after the check box has been set.
void enableByPermission(HWND dlg) {
    BOOL permission = uiGetUserPermission() ? TRUE : FALSE;
    for (int id : {kWidth, kLength, kWidthLabel, kLengthLabel, kWidthSpin, kLengthSpin, kNameCheck,
                   kDefaults, kOk})
        EnableWindow(GetDlgItem(dlg, id), permission);
    BOOL named = permission && IsDlgButtonChecked(dlg, kNameCheck) == BST_CHECKED;
    EnableWindow(GetDlgItem(dlg, kName), named);
    EnableWindow(GetDlgItem(dlg, kNameLabel), named);
}

// The box of a failed size check.
void sizeBox(HWND dlg, const DefineInfo* node, bool width, int result) {
    // Width-above-length and length-below-width get fixed texts. Every other failure gets the
    // range text with the limits converted to the current unit.
    if (result == UI_DEFINE_WIDER) return uiModalWarn(dlg, kWiderText);
    if (result == UI_DEFINE_SHORTER) return uiModalWarn(dlg, kShorterText);
    LONG min = uiLimitToUnit(width ? node->minWidth : node->minLength, node->unit);
    LONG max = uiLimitToUnit(width ? node->maxWidth : node->maxLength, node->unit);
    std::u16string text = uiDefineRangeText(ghInstance, width, min, max, node->unit);
    uiModalWarn(dlg, 0, text.c_str());
}

// Checks the typed width (or length) of the selected size: stored and shown
// again on success; on failure the box, the stored value back in the edit
// and the focus on it. A failed check by OK (not `focusLoss`) suppresses
// the next focus-loss check once.
int uiUpdateDefineSide(HWND dlg, bool width, bool focusLoss) {
    // Takes its node from the list selection at the time of the call. With no node it reports a
    // range failure without showing a box.
    Dialog d = dialogOf(dlg);
    int index = selectedIndex(dlg);
    DefineInfo* node = nodeAt(d.head, index);
    if (!node) return UI_DEFINE_RANGE;
    // The suppression flag lives on the head only. It is shared by both edits and all sizes, and
    // one focus-loss check of either edit consumes it.
    if (focusLoss && d.head->skipNextCheck) {
        d.head->skipNextCheck = 0;
        return UI_DEFINE_OK;
    }
    std::u16string typed = editText(dlg, width ? kWidth : kLength);
    LONG value = 0;
    int result = uiCheckDefineSize(node, width, typed.c_str(), &value);
    // On success the check has already stored the exact size. Only the edit, the up-down and the
    // list row need redrawing.
    if (result == UI_DEFINE_OK) {
        showSide(dlg, node, width);
        fillList(dlg, d.head, index);
        return result;
    }
    if (!focusLoss) d.head->skipNextCheck = 1;
    sizeBox(dlg, node, width, result);
    // The stored value, which the failed check did not change, replaces the rejected text.
    showSide(dlg, node, width);
    SetFocus(GetDlgItem(dlg, width ? kWidth : kLength));
    return result;
}

} // namespace

int uiUpdateDefineWidth(HWND dlg, bool focusLoss) {
    return uiUpdateDefineSide(dlg, true, focusLoss);
}

int uiUpdateDefineLength(HWND dlg, bool focusLoss) {
    return uiUpdateDefineSide(dlg, false, focusLoss);
}

namespace {

// Handles WM_VSCROLL from the two up-downs. The list is refreshed when scrolling ends, and any
// other notification first moves the focus into the matching edit.
void upDown(HWND dlg, WPARAM wParam, HWND control) {
    Dialog d = dialogOf(dlg);
    int index = selectedIndex(dlg);
    DefineInfo* node = nodeAt(d.head, index);
    int id = GetDlgCtrlID(control);
    if (!node || (id != kWidthSpin && id != kLengthSpin) || !uiGetUserPermission()) return;
    bool width = id == kWidthSpin;
    int code = LOWORD(wParam);
    if (code == SB_ENDSCROLL) {
        fillList(dlg, d.head, index);
        return;
    }
    SetFocus(GetDlgItem(dlg, width ? kWidth : kLength));
    // Only SB_THUMBPOSITION carries a position to apply.
    if (code != SB_THUMBPOSITION) return;
    // The position is read as a signed 16-bit value from the high word.
    LONG position = (SHORT)HIWORD(wParam);
    LONG shown = uiMicronsToUnit(width ? node->widthExact : node->lengthExact, node->unit);
    std::u16string typed = editText(dlg, width ? kWidth : kLength);
    LONG value = 0;
    // The step is measured against the stored value but applied to the typed text. For example,
    // stored 2100, position 2101 and typed "210.0" give 2101, shown as "210.1". An unconfirmed
    // edit is the base of the step.
    int result = uiStepDefineSize(node, width, typed.c_str(), position - shown, &value);
    if (result != UI_DEFINE_OK) sizeBox(dlg, node, width, result);
    // The side is redrawn even after a failure, since a clamp or a WIDER/SHORTER result still
    // changes the exact size.
    showSide(dlg, node, width);
}

void setUnit(HWND dlg, WORD unit) {
    Dialog d = dialogOf(dlg);
    int index = selectedIndex(dlg);
    // Every node takes the new unit, keeping the one-unit-for-all rule that the list and limit
    // drawing rely on.
    for (DefineInfo* n = d.head; n; n = n->next)
        n->unit = unit;
    // Only the selected size is snapped to its limits in the new unit, with its up-downs moved to
    // match. The other sizes keep their exact micrometres.
    if (DefineInfo* node = nodeAt(d.head, index)) {
        uiDefineWidthRoundUpDown(GetDlgItem(dlg, kWidthSpin), node, unit);
        uiDefineLengthRoundUpDown(GetDlgItem(dlg, kLengthSpin), node, unit);
    }
    showAll(dlg, d.head, index);
}

// Every size becomes the device's default paper, named after its form, in
// millimetres.
void defaults(HWND dlg) {
    Dialog d = dialogOf(dlg);
    SetFocus(GetDlgItem(dlg, kDefaults));
    DddHandle* ddd = d.data->ddd;
    WORD w = 0, l = 0, paper = kA4, type = CDM_TYPE_WORD;
    // Tries the default paper size first, then the size of the paper setting. If both fail, the
    // fallback sizes are used. All of these are in tenths of a millimetre.
    if (!cdddGetDefaultPaperSize(ddd, DDMID_PAPER_SIZE, &w, &l, nullptr) &&
        !cdddGetPaperSize(ddd, DDMID_PAPER_SIZE, &paper, &w, &l, nullptr, nullptr, &type,
                          nullptr)) {
        w = (WORD)UI_USER_SIZE_FALLBACK_WIDTH;
        l = (WORD)UI_USER_SIZE_FALLBACK_LENGTH;
    }
    for (DefineInfo* n = d.head; n; n = n->next) {
        n->widthExact = (DWORD)w * 100;
        n->lengthExact = (DWORD)l * 100;
        n->width = w;
        n->length = l;
        n->unit = UI_UNIT_MM;
        // At most 14 characters of the form name are copied here, before the byte-length trim
        // below.
        copyName(n->displayName, UI_DEFINE_NAME_CHARS, n->formName, UI_DEFINE_NAME_BYTES);
        // A form name longer than the stored name is cut until it fits.
        for (size_t len = cmn_WcsLen(n->displayName); len && !uiDefineNameFits(n->displayName);)
            n->displayName[--len] = 0;
    }
    // The selection returns to the first size.
    showAll(dlg, d.head, 0);
}

void nameCheck(HWND dlg) {
    Dialog d = dialogOf(dlg);
    int index = selectedIndex(dlg);
    DefineInfo* node = nodeAt(d.head, index);
    if (!node) return;
    BOOL on = IsDlgButtonChecked(dlg, kNameCheck) == BST_CHECKED;
    if (!on) {
        // Unticking erases the name itself. Ticking the box again therefore shows an empty edit,
        // not the old name.
        node->displayName[0] = 0;
        SetDlgItemTextW(dlg, kName, u"");
    } else {
        SetDlgItemTextW(dlg, kName, node->displayName);
    }
    EnableWindow(GetDlgItem(dlg, kName), on);
    EnableWindow(GetDlgItem(dlg, kNameLabel), on);
    fillList(dlg, d.head, index);
}

void nameChanged(HWND dlg) {
    Dialog d = dialogOf(dlg);
    int index = selectedIndex(dlg);
    DefineInfo* node = nodeAt(d.head, index);
    if (!node) return;
    std::u16string typed = editText(dlg, kName);
    // Setting the edit's text below raises EN_CHANGE again. This equality test ends that second
    // round, so it must stay ahead of the checks.
    if (typed == node->displayName) return;
    // The edit is limited to 14 characters, but a double-byte name can still pass 14 bytes. For
    // example, 8 such characters take 16 bytes, so the last accepted name is put back.
    if (typed.size() >= UI_DEFINE_NAME_CHARS || !uiDefineNameFits(typed.c_str())) {
        SetDlgItemTextW(dlg, kName, node->displayName);
        return;
    }
    copyName(node->displayName, UI_DEFINE_NAME_CHARS, typed.c_str(), UI_DEFINE_NAME_CHARS - 1);
    fillList(dlg, d.head, index);
}

// The forms, then the names in the stored block: FALSE at the first write
// that fails (forms written before it stay written).
bool storeForms(const Dialog& d, HANDLE writer) {
    DddHandle* ddd = d.data->ddd;
    for (DefineInfo* n = d.head; n; n = n->next) {
        FORM_INFO_1W form{};
        form.Flags = 0;
        form.pName = n->formName;
        // Whole tenths of a millimetre, as the forms have always been kept.
        form.Size = {(LONG)(n->widthExact / 100 * 100), (LONG)(n->lengthExact / 100 * 100)};
        // The printable area is the whole sheet.
        form.ImageableArea = {0, 0, form.Size.cx, form.Size.cy};
        if (!XlSetForm(writer, n->formName, 1, &form, ddd->main, ddd->linked)) return false;
    }
    return true;
}

// Copies the display names into the block's name slots in list order, stopping after
// CDM_USER_PAPERS entries.
void setNames(PrinterDataBlock* block, const DefineInfo* head) {
    int i = 0;
    for (const DefineInfo* n = head; n && i < CDM_USER_PAPERS; n = n->next, ++i)
        copyName(block->userPaperName[i], kStoredNameChars, n->displayName, kStoredNameChars - 1);
}

void ok(HWND dlg) {
    Dialog d = dialogOf(dlg);
    if (!d.head || !uiGetUserPermission()) return;
    // Both typed sides must pass first; the length is not checked when the width fails. A failure
    // leaves the dialog open. Because these calls pass `focusLoss` as false, a failure also arms
    // the one-time skip.
    if (uiUpdateDefineWidth(dlg, false) != UI_DEFINE_OK ||
        uiUpdateDefineLength(dlg, false) != UI_DEFINE_OK)
        return;
    // With inches, the selected size is snapped to its limits in millimetres without moving any
    // up-down.
    if (d.head->unit == UI_UNIT_INCH)
        if (DefineInfo* node = nodeAt(d.head, selectedIndex(dlg))) {
            uiDefineWidthRoundUpDown(nullptr, node, UI_UNIT_MM);
            uiDefineLengthRoundUpDown(nullptr, node, UI_UNIT_MM);
        }
    HANDLE writer = pd_OpenPrinterForWriting(d.data->printer);
    bool stored = writer && storeForms(d, writer);
    if (stored) {
        PrinterDataBlock block{};
        // The stored block is read afresh, so only the names change in it. A failed read still
        // gets names filled in, but then blocks the write.
        stored = pd_GetPrinterData(d.data->printer, &block, d.data->ddd) == 1;
        setNames(&block, d.head);
        stored = stored && pd_SetPrinterData(writer, &block) == 1;
    }
    // The writer is closed on every path, including after a partial store.
    if (writer) ClosePrinter(writer);
    // On failure the nodes are kept, so the user can retry or cancel.
    if (!stored) {
        uiModalNotStored(dlg);
        return;
    }
    // The working data receives the names again along with the exact sizes, the tenths and the
    // unit. The sheet stores it when it applies its changes.
    PrinterDataBlock* work = d.session->printerData;
    setNames(work, d.head);
    int i = 0;
    for (const DefineInfo* n = d.head; n && i < CDM_USER_PAPERS; n = n->next, ++i) {
        work->userWidthTrans[i] = n->widthExact;
        work->userLengthTrans[i] = n->lengthExact;
        // The coarse sizes the rest of the session reads.
        work->userWidth[i] = (WORD)(n->widthExact / 100);
        work->userLength[i] = (WORD)(n->lengthExact / 100);
    }
    work->userUnit = d.head->unit;
    freeNodes(d.data);
    EndDialog(dlg, kOk);
}

void close(HWND dlg, int id) {
    // Ends with whichever ID was pressed, kCancel or IDCANCEL.
    freeNodes(dialogOf(dlg).data);
    EndDialog(dlg, id);
}

void initDialog(HWND dlg, UiLParam* session) {
    // The session pointer is kept in the dialog's user data.
    SetWindowLongPtrW(dlg, DWLP_USER, (LONG_PTR)session);
    // EM_LIMITTEXT counts characters here, so the 14-byte name rule is still checked in
    // nameChanged.
    SendDlgItemMessageW(dlg, kName, EM_LIMITTEXT, UI_DEFINE_NAME_BYTES, 0);
    SendDlgItemMessageW(dlg, kWidth, EM_LIMITTEXT, kSizeChars, 0);
    SendDlgItemMessageW(dlg, kLength, EM_LIMITTEXT, kSizeChars, 0);
    for (int id : {kWidthSpin, kLengthSpin})
        SendDlgItemMessageW(dlg, id, UDM_SETRANGE, 0, MAKELPARAM(kUpDownMax, 0));
    // The tab stops are in dialog units and split each list row into its three columns.
    SendDlgItemMessageW(dlg, kList, LB_SETTABSTOPS, sizeof kTabStops / sizeof kTabStops[0],
                        (LPARAM)kTabStops);
    // Without a session, data or a successful build, the list stays empty and the head null.
    if (session && session->uiData && session->printerData && buildNodes(session))
        showAll(dlg, session->uiData->userPaperSizes, 0);
    // Runs after showAll because it reads the name check box that showAll sets.
    enableByPermission(dlg);
}

void command(HWND dlg, int id, int code) {
    // Cancel and Help are handled before the node check, so they work even when building the list
    // failed.
    switch (id) {
    case kCancel:
    case IDCANCEL:
        return close(dlg, id);
    case kHelp:
        uiModalHelpContext(dlg, kHelpContext);
        return;
    }
    Dialog d = dialogOf(dlg);
    if (!d.head) return;
    switch (id) {
    case kWidth:
    case kLength:
        // The focus-loss check runs only for users with permission, whose edits are enabled.
        if (code == EN_KILLFOCUS && uiGetUserPermission())
            uiUpdateDefineSide(dlg, id == kWidth, true);
        return;
    case kList:
        if (code == LBN_SELCHANGE)
            if (DefineInfo* node = nodeAt(d.head, selectedIndex(dlg))) showSize(dlg, node);
        return;
    case kNameCheck:
        if (code == BN_CLICKED) nameCheck(dlg);
        return;
    case kName:
        if (code == EN_CHANGE) nameChanged(dlg);
        return;
    case kMm:
    case kInch:
        if (code == BN_CLICKED) setUnit(dlg, id == kInch ? UI_UNIT_INCH : UI_UNIT_MM);
        return;
    // Defaults and OK act on any notification code of their buttons.
    case kDefaults:
        if (uiGetUserPermission()) defaults(dlg);
        return;
    case kOk:
        ok(dlg);
        return;
    }
}

} // namespace

// Pairs of control ID and help context, ended by a zero pair, are passed to uiModalHelp for
// WM_HELP and WM_CONTEXTMENU.
const DWORD userDefineDialogHelpID[] = {
    1610, 5302, 1611, 5302, 1612, 5302, 1273, 5301, 1286, 5301, 1320, 5303, 1275, 5303, 1010, 5303,
    1029, 5303, 1278, 5303, 1321, 5303, 1280, 5303, 1322, 5303, 1282, 5303, 1323, 5303, 1276, 5303,
    1011, 5303, 1030, 5303, 1279, 5303, 1324, 5303, 1283, 5303, 1325, 5303, 1284, 5303, 1326, 5303,
    1014, 5304, 1274, 5304, 1204, 5304, 1304, 9003, 1306, 9001, 1305, 9002, 1332, 9004, 0,    0,
};

// Routes each message to its handler and returns TRUE for the messages it handles. Unhandled
// messages and WM_DESTROY return FALSE.
INT_PTR uiDlgUserDefine(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        initDialog(hDlg, (UiLParam*)lParam);
        return TRUE;
    case WM_COMMAND:
        command(hDlg, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_VSCROLL:
        upDown(hDlg, wParam, (HWND)lParam);
        return TRUE;
    case WM_HELP:
    case WM_CONTEXTMENU:
        uiModalHelp(hDlg, message, wParam, lParam, userDefineDialogHelpID);
        return TRUE;
    case WM_DESTROY:
        // However the dialog goes, its records go with it.
        freeNodes(dialogOf(hDlg).data);
        return FALSE;
    default:
        return FALSE;
    }
}
