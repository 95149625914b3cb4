// The small functions every row handler shares: a row's range, the binding
// of a field and the parts of an item's name.
#include "controls/ui_controls.h"

#include "common/cdm_select.h"

#include <string_view>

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
