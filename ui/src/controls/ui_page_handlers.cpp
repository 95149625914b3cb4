// The own handlers of single rows: the version button, the paper lists with
// the sizes of the user-defined papers, the document-type comment, and the range text of the scale.
#include "entry/ui_internal.h"
#include "controls/ui_buttons_nest.h"
#include "controls/ui_controls.h"
#include "controls/ui_page_text.h"
#include "tables/ui_tables_handlers.h"

#include "common/cdm_usersize.h"
#include "common/ddm_field.h"
#include "common/dtf_presets.h"

#include "win/kernel32.h"

#include <cstring>
#include <iterator>
#include <string>

namespace {

UINT notifyCode(UINT message, LPARAM lParam) {
    // Any other message gives 0, which none of the compared page notification codes equal.
    return message == WM_NOTIFY && lParam ? ((const NMHDR*)lParam)->code : 0;
}

bool leaving(UINT message, LPARAM lParam) {
    UINT code = notifyCode(message, lParam);
    // Leaving the page, applying and resetting all put the list's original names back.
    return code == (UINT)PSN_KILLACTIVE || code == (UINT)PSN_APPLY || code == (UINT)PSN_RESET;
}

UiData* sessionData(const UiMsgInfo* info) {
    UiLParam* session = info ? uiTabGetUiLParamTblPtr(info->hDlg) : nullptr;
    return session ? session->uiData : nullptr;
}

} // namespace

// ---- Version ----

int uiPoVersion(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row) {
    // Only a click acts; the row is copied so the shared table stays unchanged while aux picks
    // which version button definition opens.
    if (!info || !row || message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 0;
    const UiData* data = sessionData(info);
    UiIdTbl opener = *row;
    opener.aux = data && data->monitorPage ? &ButtonPprBDVersion : &ButtonPprVersion;
    return uiButtonCommand(info, message, wParam, lParam, &opener);
}

// ---- Paper lists with the user-defined sizes ----

namespace {

// What a list's replaced names were, beside the session's array of the new
// names (which the session frees with itself).
struct PaperNameSlot {
    // The list whose names were swapped, each replaced name it had before, and the item index of
    // each.
    const CdmSelectInfo* list;
    const WCHAR* original[CDM_USER_PAPERS];
    WORD item[CDM_USER_PAPERS];
};
// Slot 0 serves the input paper list and slot 1 the output list.
PaperNameSlot gPaperSlots[2];

void restorePaperNames(UiData* data, int which) {
    WCHAR**& names = data->paperNames[which];
    if (!names) return;
    PaperNameSlot& slot = gPaperSlots[which];
    auto* list = (CdmSelectInfo*)slot.list;
    // Bounded by the array size as well; unused entries of the zero-filled array are null and are
    // skipped.
    for (WORD i = 0; i < cdmGetMaxDefineNum() && i < CDM_USER_PAPERS; ++i) {
        if (!names[i]) continue;
        // A list built again since then holds names of its own.
        if (list && cdmGetSelectItemName(list, slot.item[i]) == names[i])
            cdmSetSelectItemName(list, slot.item[i], slot.original[i]);
        // Each shown name is freed whether or not its list still points to it.
        GlobalFree(names[i]);
    }
    GlobalFree(names);
    names = nullptr;
    // The slot is reset so the next replacement starts with nothing left over.
    slot = PaperNameSlot{};
}

WCHAR* globalText(const std::u16string& text) {
    // GPTR zero-fills the block, so the copied text ends with a null without writing one.
    auto* out = (WCHAR*)GlobalAlloc(GPTR, (text.size() + 1) * sizeof(WCHAR));
    if (out) std::memcpy(out, text.data(), text.size() * sizeof(WCHAR));
    return out;
}

void replacePaperNames(UiMsgInfo* info, UiData* data, int which, const UiIdTbl* row) {
    if (data->paperNames[which]) return; // a replacement is in force
    CdmSelectInfo* list = uiGetNowSelInfo(row);
    DddHandle* ddd = uiGetFileInfo(info->hDlg);
    const WORD max = cdmGetMaxDefineNum();
    // More user papers than the slot arrays hold are refused, and so is a list or file that cannot
    // be found.
    if (!list || !ddd || max == 0 || max > CDM_USER_PAPERS) return;
    auto** names = (WCHAR**)GlobalAlloc(GPTR, max * sizeof(WCHAR*));
    if (!names) return;
    // The array is attached before it is filled, so a stop part-way still leaves it for
    // restorePaperNames to free and blocks a second replacement.
    data->paperNames[which] = names;
    PaperNameSlot& slot = gPaperSlots[which];
    slot = PaperNameSlot{};
    slot.list = list;
    const std::u16string between = uiLoadResString(5010);
    const WORD type = uiGetDmDataType(uiGetNowDmData(row));
    WORD used = 0;
    // Items that have no user-defined size are skipped; at most max items are replaced.
    for (WORD i = 0; i < cdmGetSelectItemNum(list) && used < max; ++i) {
        const CdmValue* value = cdmGetSelectItemDevData(list, i);
        CdmDefineInfo size{};
        if (!value || !cdmSearchDefineInfo(ddd, info->devmode, info->printerData, value, type,
                                           &size, nullptr))
            continue;
        // The name is cut to 14 characters. A width of 2100 and a length of 2970 tenths then show
        // as the name, then 210, the resource 5010 text and 297mm in parentheses.
        size.name[14] = 0;
        std::u16string text = size.name;
        text += u" (" + uiDecimal(size.width / 10) + between + uiDecimal(size.length / 10) + u"mm)";
        WCHAR* shown = globalText(text);
        // If an allocation fails, the names already replaced stay in force until restore.
        if (!shown) break;
        slot.item[used] = i;
        // The original pointer is saved before the swap so restorePaperNames can put it back.
        slot.original[used] = cdmGetSelectItemName(list, i);
        names[used++] = shown;
        cdmSetSelectItemName(list, i, shown);
    }
}

int uiPoPaperMessage(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                     const UiIdTbl* row, int list) {
    // list is 1 or 2 and picks slot list - 1; every message still goes on to the combo box handler
    // after the names are swapped or restored.
    if (!info || !row) return 0;
    if (UiData* data = sessionData(info)) {
        if (notifyCode(message, lParam) == (UINT)PSN_SETACTIVE)
            replacePaperNames(info, data, list - 1, row);
        else if (leaving(message, lParam))
            restorePaperNames(data, list - 1);
    }
    return uiComboBox(info, message, wParam, lParam, row);
}

} // namespace

int uiPoInputPaper(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                   const UiIdTbl* row) {
    return uiPoPaperMessage(info, message, wParam, lParam, row, 1);
}

int uiPoOutputPaper(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                    const UiIdTbl* row) {
    return uiPoPaperMessage(info, message, wParam, lParam, row, 2);
}

// ---- The document-type comment ----

const DocTypeFileW* uiSelectedPreset(const UiMsgInfo* info, int* index) {
    const UiData* data = sessionData(info);
    if (!data || !data->docTypes || data->docTypeCount <= 0) return nullptr;
    DWORD p = 0;
    // A stored index outside the session's preset array gives null instead of reading past it.
    if (!ddm_ReadNumber(DDMID_DOC_TYPE_PRESET, info->devmode, info->printerData, &p) ||
        p >= (DWORD)data->docTypeCount)
        return nullptr;
    if (index) *index = (int)p;
    return &data->docTypes[p];
}

int uiGrDTComment(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row) {
    (void)lParam;
    if (!info || !row) return 0;
    // The comment follows the preset on set-up, on commands from other controls, and on refresh
    // and reset.
    if (message != WM_INITDIALOG && message != WM_COMMAND && message != UIM_REFRESH &&
        message != UIM_RESET)
        return 0;
    // The edit's own notifications are not a change of preset: setting its
    // text notifies again, and answering those would never end.
    if (message == WM_COMMAND && (int)LOWORD(wParam) == row->controlId) return 0;
    // Without a readable preset the edit is left as it is.
    const DocTypeFileW* preset = uiSelectedPreset(info, nullptr);
    if (!preset) return 0;
    WCHAR comment[DTF_COMMENT_CHARS + 1] = {};
    std::memcpy(comment, preset->comment, sizeof preset->comment);
    WCHAR shown[DTF_COMMENT_CHARS + 2] = {};
    // The read buffer is longer than the comment buffer, so a longer edit text is not cut short
    // enough to look equal.
    GetDlgItemTextW(info->hDlg, row->controlId, shown, (int)std::size(shown));
    // The write, and the notification it raises, are skipped when the text already matches.
    if (lstrcmpW(shown, comment) != 0) SetDlgItemTextW(info->hDlg, row->controlId, comment);
    return 1;
}

// ---- The scale's range ----

int uiMargify(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row) {
    if (!info || !row) return 0;
    // The range is written when the page becomes active, with limits as signed 16-bit numbers: min
    // 25 and max 400 give 25, the resource 284 text, then 400 % in brackets.
    if (notifyCode(message, lParam) == (UINT)PSN_SETACTIVE) {
        CdmValue max{}, min{};
        if (uiGetSelItemMaxMin(DDMID_SCALE_PERCENT, &max, &min)) {
            std::u16string text = u"[" + uiDecimal((SHORT)min.w) + uiLoadResString(284) +
                                  uiDecimal((SHORT)max.w) + u" %]";
            SetDlgItemTextW(info->hDlg, row->controlId, text.c_str());
        }
    }
    // Every message, including activation, also goes to the static-string handler.
    return uiStaticString(info, message, wParam, lParam, row);
}
