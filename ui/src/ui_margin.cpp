// The small functions every row handler shares: a row's range, the binding
// of a field, the parts of an item's name, and the margin conversions.
#include "ui_controls.h"

#include "common/cdm_value.h"
#include "common/ddm_field.h"

BOOL uiGetMinMax(const UiIdTbl* row, LONG* min, LONG* max) {
    CdmSelectInfo* info = uiGetNowSelInfo(row);
    if (!info || !min || !max) return FALSE;
    WORD method = cdmGetSelMethod(info);
    if (method == CDM_SEL_LIST) {
        *min = 1;
        *max = cdmGetSelectItemNum(info);
        return TRUE;
    }
    // The models describe plain ranges (method 3) as ranges with step do:
    // minimum and maximum are the first two items.
    if (!uiIsRangeMethod(method)) return FALSE;
    const CdmSelectItem* lo = cdmGetSelectItemData(info, 0);
    const CdmSelectItem* hi = cdmGetSelectItemData(info, 1);
    // A limit must be a number: items that could not be fetched have no
    // value, and a text input may list texts.
    auto isNumber = [](const CdmSelectItem* item) {
        return item && item->type != 0 && item->type != CDM_TYPE_STRING;
    };
    if (!isNumber(lo) || !isNumber(hi)) return FALSE;
    *min = lo->value.s;
    *max = hi->value.s;
    return TRUE;
}

BOOL uiSerchDevSelNum(const UiIdTbl* row, DDMID id, int* index) {
    if (index) *index = 0;
    if (!row || !row->fields || !index) return FALSE;
    for (int i = 0; i < row->fieldCount; ++i)
        if (row->fields[i].ddmid == id) {
            *index = i;
            return TRUE;
        }
    return FALSE;
}

UiItemNameParts uiSplitItemName(const WCHAR* name) {
    if (!name) return {};
    std::u16string_view all(name);
    size_t lf = all.rfind(u'\n');
    if (lf == std::u16string_view::npos) return {all, {}};
    return {all.substr(0, lf), all.substr(lf + 1)};
}

namespace {

// The micrometre field of a margin; 0 for a field that is not a margin.
DDMID micrometreField(DDMID id) {
    if (id == DDMID_FRONT_BINDING_SHIFT) return DDMID_FRONT_MARGIN;
    if (id == DDMID_BACK_BINDING_SHIFT) return DDMID_BACK_MARGIN;
    return 0;
}

constexpr DWORD kMicronsPerTenthMm = 100;
constexpr DWORD kMicronsPerHundredthInch = 254;

bool isUnit(WORD unit) {
    return unit == UI_MARGIN_MM || unit == UI_MARGIN_INCH;
}

} // namespace

BOOL uiMarginGetUnit(const UiMsgInfo* info, WORD* unit) {
    if (!info || !unit) return FALSE;
    DWORD value = 0;
    if (!ddm_ReadNumber(DDMID_BINDING_SHIFT_UNIT, info->devmode, info->printerData, &value) ||
        value > 0xFFFF || !isUnit((WORD)value))
        return FALSE;
    *unit = (WORD)value;
    return TRUE;
}

int uiMarginGetDotPos(WORD unit) {
    return unit == UI_MARGIN_INCH ? 2 : 1;
}

BOOL uiMarginGetTransData(const UiMsgInfo* info, DDMID id, WORD unit, DWORD* value) {
    DDMID field = micrometreField(id);
    if (!info || !value || !field || !isUnit(unit)) return FALSE;
    DWORD microns = 0;
    if (!ddm_ReadNumber(field, info->devmode, info->printerData, &microns)) return FALSE;
    if (unit == UI_MARGIN_MM)
        *value = microns / kMicronsPerTenthMm;
    else
        *value = (DWORD)(((unsigned long long)microns + kMicronsPerHundredthInch / 2) /
                         kMicronsPerHundredthInch);
    return TRUE;
}

BOOL uiMarginSetTransData(UiMsgInfo* info, DDMID id, DWORD value, WORD unit) {
    DDMID field = micrometreField(id);
    if (!info || !field || !isUnit(unit)) return FALSE;
    unsigned long long microns =
        (unsigned long long)value *
        (unit == UI_MARGIN_MM ? kMicronsPerTenthMm : kMicronsPerHundredthInch);
    if (microns > 0xFFFFFFFFull) return FALSE;
    return uiWriteDmNumber(field, info->devmode, info->printerData, (DWORD)microns);
}

BOOL uiMarginNumToStr(WCHAR** text, int places, DWORD value) {
    if (places != 1 && places != 2) return FALSE;
    return uiNumtoStr(text, places, FALSE, CDM_TYPE_DWORD, &value);
}

DWORD uiMarginTenthsToHundredths(DWORD tenths) {
    return (DWORD)(((unsigned long long)tenths * 100 + kMicronsPerHundredthInch / 2) /
                   kMicronsPerHundredthInch);
}
