// The colour-balance rows of the colour page show the field of the object
// kind being adjusted: one row set serves text, graphics, images and all
// objects at once.
#include "controls/ui_controls.h"
#include "tables/ui_lcc_tables.h"

#include "common/ddm_field.h"

namespace {

// The control ids of each column of the colour-balance fields, in the order
// of the field tables (lightness, chroma, contrast, red, green, blue): the
// edit, the scroll bar, the two range statics and the label.
constexpr int kHVCRows[UI_LCC_FIELDS][5] = {
    {1094, 1097, 1146, 1147, 1173}, // lightness
    {1099, 1101, 1106, 1148, 1149}, // chroma
    {1103, 1104, 1107, 1150, 1151}, // contrast
    {1095, 1117, 1152, 1153, 1174}, // red
    {1110, 1111, 1112, 1154, 1155}, // green
    {1114, 1115, 1116, 1156, 1157}, // blue
};

int columnOf(int controlId) {
    for (int c = 0; c < UI_LCC_FIELDS; ++c)
        for (int id : kHVCRows[c])
            if (id == controlId) return c;
    return -1;
}

} // namespace

DDMID uiHVCFieldOf(DWORD eachObject, DWORD objectType, int controlId) {
    WORD selector =
        eachObject ? (objectType <= UI_LCC_IMAGE ? (WORD)objectType : 0xFFFF) : UI_LCC_ALL;
    const WORD* fields = uiLccFields(selector);
    int column = columnOf(controlId);
    if (!fields || column < 0) return 0;
    return fields[column];
}

int uiHVCSelectFuncID(UiMsgInfo* info, UINT, WPARAM, LPARAM, const UiIdTbl* row, const void*) {
    if (!info || !row) return 0;
    DWORD each = 0, object = 0;
    if (!ddm_ReadNumber(DDMID_ADJUST_EACH_OBJECT, info->devmode, info->printerData, &each) ||
        (each &&
         !ddm_ReadNumber(DDMID_ADJUST_OBJECT_CHOICE, info->devmode, info->printerData, &object)))
        return 0;
    DDMID id = uiHVCFieldOf(each, object, row->controlId);
    int index = 0;
    if (!id || !uiSerchDevSelNum(row, id, &index)) return 0;
    uiSetNowDevSelPos(row, index);
    return 1;
}
