// Field access on the record's DEVMODE copy and printer-data block, and the
// halftone pattern size for a resolution.
#include "gdi/xlpdev.h"

#include "common/ddm_field.h"

namespace {

// The field's value as 32 bits; 16-bit fields arrive in the low half.
bool readNumber(const XLPDEV* pdev, DDMID id, WORD* type, DWORD* value) {
    if (!pdev) return false;
    CdmValue cell{};
    DWORD size = 0;
    *type = 0;
    if (ddm_GetValue(id, &pdev->devmode, pdev->printerData, type, &size, &cell) != DDM_OK ||
        *type == CDM_TYPE_STRING)
        return false;
    *value = size == 2 ? (DWORD)cell.w : cell.dw;
    return true;
}

} // namespace

SHORT DDMS_GetShort(const XLPDEV* pdev, DDMID id) {
    WORD type;
    DWORD v = 0;
    return readNumber(pdev, id, &type, &v) ? (SHORT)(WORD)v : 0;
}

WORD DDMS_GetWord(const XLPDEV* pdev, DDMID id) {
    return (WORD)DDMS_GetShort(pdev, id);
}

ULONG DDMS_GetUlong(const XLPDEV* pdev, DDMID id) {
    WORD type;
    DWORD v = 0;
    if (!readNumber(pdev, id, &type, &v)) return 0;
    // 16-bit fields widen as their type says.
    if (type == CDM_TYPE_SHORT) return (ULONG)(LONG)(SHORT)(WORD)v;
    return v;
}

BOOL DDMS_GetBool(const XLPDEV* pdev, DDMID id) {
    return (BOOL)DDMS_GetUlong(pdev, id);
}

const WCHAR* DDMS_GetPStr(const XLPDEV* pdev, DDMID id) {
    if (!pdev) return nullptr;
    CdmValue cell{};
    WORD type = 0;
    DWORD size = 0;
    if (ddm_GetValue(id, &pdev->devmode, pdev->printerData, &type, &size, &cell) != DDM_OK ||
        type != CDM_TYPE_STRING)
        return nullptr;
    return (const WCHAR*)cell.str;
}

WORD DDMS_SetShort(PXLPDEV pdev, DDMID id, SHORT value) {
    if (!pdev) return DDM_ERR_POINTER;
    return ddm_SetValue(id, &pdev->devmode, pdev->printerData, CDM_TYPE_SHORT, 2, &value);
}

WORD DDMS_SetWord(PXLPDEV pdev, DDMID id, WORD value) {
    if (!pdev) return DDM_ERR_POINTER;
    return ddm_SetValue(id, &pdev->devmode, pdev->printerData, CDM_TYPE_WORD, 2, &value);
}

ULONG PickDefaultHTPatSize(ULONG xdpi, ULONG ydpi, BOOL smaller) {
    ULONG dpi = xdpi < ydpi ? xdpi : ydpi;
    ULONG size = dpi >= 2400   ? 15
                 : dpi >= 1800 ? 13
                 : dpi >= 1200 ? 11
                 : dpi >= 900  ? 9
                 : dpi >= 400  ? 7
                 : dpi >= 180  ? 5
                               : 3;
    return smaller ? size - 2 : size;
}
