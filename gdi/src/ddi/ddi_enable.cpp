// The driver's entry point: the function table handed to the graphics engine
// and the process-wide state made when the engine enables the driver.
#include "gdi/ddi.h"
#include "gdi/devfont.h"
#include "gdi/xlpdev.h"

HSEMAPHORE hDddSemaphore = nullptr;

#define XL_FN(name)                                                                                \
    { INDEX_##name, (PFN)(void*)&name }

// In the order the engine is told about them; there is no DrvDisableDriver.
const DRVFN gadrvfn[XL_DDI_FUNCTIONS] = {
    XL_FN(DrvEnablePDEV),    XL_FN(DrvResetPDEV),
    XL_FN(DrvCompletePDEV),  XL_FN(DrvDisablePDEV),
    XL_FN(DrvEnableSurface), XL_FN(DrvDisableSurface),
    XL_FN(DrvBitBlt),        XL_FN(DrvStretchBlt),
    XL_FN(DrvCopyBits),      XL_FN(DrvTextOut),
    XL_FN(DrvQueryFont),     XL_FN(DrvQueryFontTree),
    XL_FN(DrvQueryFontData), XL_FN(DrvQueryAdvanceWidths),
    XL_FN(DrvSendPage),      XL_FN(DrvStrokePath),
    XL_FN(DrvFillPath),      XL_FN(DrvStrokeAndFillPath),
    XL_FN(DrvRealizeBrush),  XL_FN(DrvStartPage),
    XL_FN(DrvStartDoc),      XL_FN(DrvEscape),
    XL_FN(DrvEndDoc),        XL_FN(DrvGetGlyphMode),
};

QOVA_API BOOL DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
    if (iEngineVersion < XL_DRIVER_VERSION || cj < sizeof(DRVENABLEDATA) || !pded) {
        EngSetLastError(ERROR_INVALID_CATEGORY);
        return FALSE;
    }
    pded->iDriverVersion = XL_DRIVER_VERSION;
    pded->c = XL_DDI_FUNCTIONS;
    pded->pdrvfn = const_cast<DRVFN*>(gadrvfn);
    // Made once for the process; an engine that enables the driver again
    // finds them in place.
    if (!hDddSemaphore) hDddSemaphore = EngCreateSemaphore();
    return EnableDriverDeviceFonts();
}
