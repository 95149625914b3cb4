// The renderer's side of the dither-pattern reader: the cache lives in the
// XLPDEV, the item comes from the record's two open device-data files.
#include "gdi/dither.h"
#include "gdi/xlpdev.h"

#include "common/ddd_query.h"

#include "win/win32k.h"

DitherCache* DitherCacheOf(XLPDEV* pdev) {
    return &pdev->dither;
}

const VrmDevmode* DitherDevmodeOf(XLPDEV* pdev) {
    return &pdev->devmode;
}

BYTE* GetDitherBinaryData(XLPDEV* pdev, DWORD* size) {
    *size = 0;
    if (!pdev->dddMain || !pdev->dddLinked) return nullptr;
    void* data = nullptr;
    if (ddd_GetBinaryData(pdev->dddMain, pdev->dddLinked, DDD_BIN_DITHER, &data, size) != DDD_OK)
        return nullptr;
    return static_cast<BYTE*>(data);
}

void FREEDITHER(XLPDEV* pdev, void* block) {
    (void)pdev;
    if (block) EngFreeMem(block);
}
