// The document calls of the DDI: the session at the first page, a sheet side
// whenever a logical page starts one, and the end of the session.
#include "gdi/ddi.h"
#include "gdi/escape.h"
#include "gdi/imagelink.h"
#include "gdi/job.h"
#include "gdi/layout.h"
#include "gdi/xl_ntcmd.h"
#include "gdi/xl_path.h"
#include "gdi/xlfont_cache.h"
#include "gdi/xlpdev.h"

#include "common/ddd_query.h"

#include <cstring>

namespace {

PXLPDEV pdevOf(SURFOBJ* so) {
    if (so && bValidatePDEV(so->dhpdev)) return (PXLPDEV)so->dhpdev;
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

// The banner keeps the form of the job's start with a paper item of its own,
// so that a later ResetDC that changes the output form leaves it alone.
void takeBannerForm(PXLPDEV pdev) {
    XLFORM form = pdev->outForm;
    form.paper = nullptr;
    if (pdev->outForm.paper) {
        WORD id = pdev->outForm.paper->head.id, cat = 0;
        void* rec = nullptr;
        if (ddma_GetDataX(1, pdev->dddMain, pdev->dddLinked, DDMID_PAPER, &id, &cat, &rec) == 0 &&
            cat == DDD_CAT_PAPER)
            form.paper = (DddPaper*)rec;
        else if (rec)
            ddd_Free(&rec, DDD_CAT_ANY);
    }
    if (pdev->bannerForm.paper) {
        void* old = pdev->bannerForm.paper;
        ddd_Free(&old, DDD_CAT_PAPER);
    }
    pdev->bannerForm = form;
}

BOOL startSession(PXLPDEV pdev) {
    PXLENC xl = &pdev->xl;
    // A cache left by a job that failed before its end is not this job's.
    fts_release(pdev->fontStreamCache);
    pdev->fontStreamCache = nullptr;
    const DWORD cacheSize = ddd_GetFontStreamCacheSize(pdev->dddMain);
    if (cacheSize != 0 && DDMS_GetWord(pdev, DDMID_FONT_SUBST_MODE) != 255 &&
        fts_init(&pdev->fontStreamCache, cacheSize) != FTS_OK)
        return FALSE;
    xlfont_InitCache(pdev);
    if (pdev->pageColorEscape) DDMS_SetShort(pdev, DDMID_RENDER_MODE, 0);
    DDMS_SetShort(pdev, DDMID_COPIES, (SHORT)pdev->copyCount);
    if (xl_nt_senddevmode(xl, sizeof(VrmDevmode), &pdev->devmode)) return FALSE;
    size_t n = 0;
    if (pdev->docName)
        while (pdev->docName[n])
            ++n;
    if (xl_nt_senddocname(xl, (ULONG)(n * sizeof(WCHAR)), n ? pdev->docName : nullptr))
        return FALSE;
    if (!XlStartJob(pdev)) return FALSE;
    xl->flStatus |= XLPDEV_SESSION_STARTED;
    WORD side = DDMS_GetWord(pdev, DDMID_SIDE_ORIENTATION);
    pdev->sheetOrientation = side == 1 || side == 2 ? side : DDMS_GetWord(pdev, DDMID_ORIENTATION);
    if (DDMS_GetWord(pdev, DDMID_BANNER_POSITION) != 0) takeBannerForm(pdev);
    // The banner's own result does not stop the job: the document matters more.
    (void)OutputBannerPage(pdev, XL_BANNER_JOB_START);
    if (DDMS_GetWord(pdev, DDMID_LAYOUT) == 4 && xl_nt_opentmpbuf(xl)) return FALSE;
    return TRUE;
}

BOOL startSheetSide(PXLPDEV pdev, WORD layout) {
    PXLENC xl = &pdev->xl;
    XlInitCgs(pdev);
    pdev->colorSeen = 0;
    InitPageColorMode(pdev, TRUE);
    if (layout == 0 || layout == 1) {
        InitPageColorMode(pdev, FALSE);
        if (pdev->pageColorMode != XL_PCM_AUTO) {
            if (!XlPageInit(pdev)) return FALSE;
        } else if (xl_nt_opentmpbuf(xl) || xl_nt_startspooltmpbuf(xl, 0)) {
            // Until its colour is known the sheet side is recorded.
            return FALSE;
        }
    }
    return xl_nt_initcgs(xl) == 0;
}

BOOL startLogicalPage(PXLPDEV pdev, WORD layout) {
    PXLENC xl = &pdev->xl;
    switch (layout) {
    case 0:
    case 1:
        return PageLayout(pdev, 0) && XlSetClipToPage(pdev);
    case 2:
    case 3:
        // The cells or tiles get their transforms when the page is replayed.
        return xl_nt_opentmpbuf(xl) == 0 && xl_nt_startspooltmpbuf(xl, 0) == 0 &&
               MemoryCurPageCTM(pdev, nullptr, nullptr);
    case 4: {
        ULONG c = ++pdev->bookletPageCount;
        PAGEINFO info;
        ULONG record[XL_PAGEINFO_RECORD_WORDS] = {};
        if (!InitPageInfo(pdev, &info, pdev->physicalPage, 0) ||
            !MemoryCurPageCTM(pdev, nullptr, &info))
            return FALSE;
        std::memcpy(record, &info, sizeof info);
        return SetPageInfoToTable(pdev, record, c - 1) && xl_nt_startspooltmpbuf(xl, c - 1) == 0;
    }
    default:
        return TRUE;
    }
}

} // namespace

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

extern "C" BOOL DrvStartPage(SURFOBJ* so) {
    PXLPDEV pdev = pdevOf(so);
    if (!pdev || xl_OutputFailed(&pdev->xl)) return FALSE;
    if (pdev->xl.flStatus & XLPDEV_PAGE_OPEN) return TRUE;
    if (pdev->logicalPage == 0 && !startSession(pdev)) return FALSE;
    WORD layout = DDMS_GetWord(pdev, DDMID_LAYOUT);
    if (IsNupFirstPage(pdev, pdev->logicalPage + 1) && !startSheetSide(pdev, layout)) return FALSE;
    ++pdev->logicalPage;
    pdev->xl.flStatus |= XLPDEV_PAGE_OPEN;
    pdev->xl.flStatus &= ~(ULONG)XLPDEV_FROM_RESET;
    return startLogicalPage(pdev, layout);
}

extern "C" BOOL DrvSendPage(SURFOBJ* so) {
    PXLPDEV pdev = pdevOf(so);
    if (!pdev) return FALSE;
    if (!pesc_FinishImage(pdev)) return FALSE;
    // Only an open page has an end to write: a second EndPage would end a
    // sheet side that was never begun.
    if (!(pdev->xl.flStatus & XLPDEV_PAGE_OPEN)) return TRUE;
    if (!SendMergeImage(pdev)) return FALSE;
    if (xl_nt_timestamp(&pdev->xl, "EndPage(Log)")) return FALSE;
    if (IsNupFirstPage(pdev, pdev->logicalPage + 1)) {
        if (!XlPageEnd(pdev)) return FALSE;
        if (DDMS_GetShort(pdev, DDMID_DUPLEX) != 1) ++pdev->physicalPage;
    }
    pdev->xl.flStatus &= ~(ULONG)XLPDEV_PAGE_OPEN;
    return TRUE;
}

extern "C" BOOL DrvEndDoc(SURFOBJ* so, FLONG fl) {
    (void)fl;
    PXLPDEV pdev = pdevOf(so);
    if (!pdev) return FALSE;
    if (!pesc_FinishImage(pdev)) return FALSE;
    if (pdev->xl.flStatus & XLPDEV_SESSION_STARTED) {
        if (!IsNupFirstPage(pdev, pdev->logicalPage + 1) && !XlPageEnd(pdev)) return FALSE;
        if (DDMS_GetWord(pdev, DDMID_LAYOUT) == 4 && !BookletOutput(pdev)) return FALSE;
        (void)OutputBannerPage(pdev, XL_BANNER_JOB_END);
        if (!XlEndJob(pdev) || fts_release(pdev->fontStreamCache) != FTS_OK) return FALSE;
        pdev->fontStreamCache = nullptr;
    }
    // A document whose stream did not reach the spooler has failed, also when
    // only this last flush failed.
    BOOL written = psflush(&pdev->xl) && !xl_OutputFailed(&pdev->xl);
    pdev->xl.flStatus &= ~(ULONG)(XLPDEV_IN_DOCUMENT | XLPDEV_SESSION_STARTED | XLPDEV_FROM_RESET);
    return written;
}
