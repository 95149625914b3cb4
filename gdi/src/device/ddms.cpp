// Field access on the record's DEVMODE copy and printer-data block, and the
// halftone pattern size for a resolution.
#include "gdi/xlpdev.h"

#include "common/ddm_field.h"

// Reads the field through the field model from the DEVMODE copy and the printer-data block, then
// keeps only the low 16 bits read as signed, so a stored 0xFFFF comes back as -1. A null record
// gives 0.
SHORT DDMS_GetShort(const XLPDEV* pdev, DDMID id) {
    return pdev ? (SHORT)(WORD)ddm_GetNumber(id, &pdev->devmode, pdev->printerData) : 0;
}

// The same 16 bits seen unsigned: a -1 from DDMS_GetShort becomes 0xFFFF.
WORD DDMS_GetWord(const XLPDEV* pdev, DDMID id) {
    return (WORD)DDMS_GetShort(pdev, id);
}

ULONG DDMS_GetUlong(const XLPDEV* pdev, DDMID id) {
    return pdev ? ddm_GetNumber(id, &pdev->devmode, pdev->printerData) : 0;
}

BOOL DDMS_GetBool(const XLPDEV* pdev, DDMID id) {
    return pdev && ddm_GetBool(id, &pdev->devmode, pdev->printerData);
}

const WCHAR* DDMS_GetPStr(const XLPDEV* pdev, DDMID id) {
    return pdev ? (const WCHAR*)ddm_GetText(id, &pdev->devmode, pdev->printerData) : nullptr;
}

WORD DDMS_SetShort(PXLPDEV pdev, DDMID id, SHORT value) {
    if (!pdev) return DDM_ERR_POINTER;
    // The value goes by address with its size of 2 bytes; the result is the field model's status.
    return ddm_SetValue(id, &pdev->devmode, pdev->printerData, CDM_TYPE_SHORT, 2, &value);
}

WORD DDMS_SetWord(PXLPDEV pdev, DDMID id, WORD value) {
    if (!pdev) return DDM_ERR_POINTER;
    return ddm_SetValue(id, &pdev->devmode, pdev->printerData, CDM_TYPE_WORD, 2, &value);
}

// Takes the coarser of the two resolutions. For example, 600 x 1200 dpi gives 600, which falls in
// the 400 band and yields 7, or 5 when `smaller` is set.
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
