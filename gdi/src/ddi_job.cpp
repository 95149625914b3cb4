// The document calls of the DDI: the record's document and page state.
#include "gdi/ddi.h"
#include "gdi/xlpdev.h"

#include <cstring>

namespace {

PXLPDEV pdevOf(SURFOBJ* so) {
    if (so && bValidatePDEV(so->dhpdev)) return (PXLPDEV)so->dhpdev;
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

} // namespace

// TODO(seam): job sequencing; this keeps only the record's document state.
extern "C" BOOL DrvStartDoc(SURFOBJ* so, LPWSTR docName, DWORD jobId) {
    (void)jobId;
    PXLPDEV pdev = pdevOf(so);
    if (!pdev) return FALSE;
    pdev->xl.flStatus |= XLPDEV_IN_DOCUMENT;
    // A record made by ResetDC goes on with the job it took over.
    if (pdev->xl.flStatus & XLPDEV_FROM_RESET) return TRUE;
    pdev->logicalPage = 0;
    pdev->physicalPage = 1;
    pdev->xl.flStatus &= ~(ULONG)(XLPDEV_SESSION_STARTED | XLPDEV_PAGE_OPEN);
    if (docName) {
        size_t n = 0;
        while (docName[n])
            ++n;
        auto* copy = (WCHAR*)HEAPALLOC(pdev->heap, (n + 1) * sizeof(WCHAR));
        if (!copy) return FALSE;
        std::memcpy(copy, docName, n * sizeof(WCHAR));
        HEAPFREE(pdev->heap, pdev->docName);
        pdev->docName = copy;
    }
    return TRUE;
}

// TODO(seam): session and sheet-side output; this keeps only the page state.
extern "C" BOOL DrvStartPage(SURFOBJ* so) {
    PXLPDEV pdev = pdevOf(so);
    if (!pdev || xl_OutputFailed(&pdev->xl)) return FALSE;
    if (pdev->xl.flStatus & XLPDEV_PAGE_OPEN) return TRUE;
    ++pdev->logicalPage;
    pdev->xl.flStatus |= XLPDEV_PAGE_OPEN;
    pdev->xl.flStatus &= ~(ULONG)XLPDEV_FROM_RESET;
    return TRUE;
}

// TODO(seam): the end of a sheet side; this keeps only the page state.
extern "C" BOOL DrvSendPage(SURFOBJ* so) {
    PXLPDEV pdev = pdevOf(so);
    if (!pdev) return FALSE;
    pdev->xl.flStatus &= ~(ULONG)XLPDEV_PAGE_OPEN;
    return TRUE;
}

// TODO(seam): the end of the session; this flushes and ends the document state.
extern "C" BOOL DrvEndDoc(SURFOBJ* so, FLONG fl) {
    (void)fl;
    PXLPDEV pdev = pdevOf(so);
    if (!pdev) return FALSE;
    psflush(&pdev->xl);
    pdev->xl.flStatus &= ~(ULONG)(XLPDEV_IN_DOCUMENT | XLPDEV_SESSION_STARTED | XLPDEV_FROM_RESET);
    return TRUE;
}
