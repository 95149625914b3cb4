// Page layout and the replaying layouts.
#include "gdi/layout.h"

#include <cstring>

// TODO(seam): the page transform of the logical page (SetPageDefaultCTM,
// SetPageOrigin, SetPageScale, SetPageRotation); the page keeps the
// printer's own transform until it is built.
BOOL PageLayout(PXLPDEV pdev) {
    return pdev != nullptr;
}

// TODO(seam): keeping the page transform for the repeat, poster and booklet
// replays.
BOOL MemoryCurPageCTM(PXLPDEV pdev) {
    return pdev != nullptr;
}

// TODO(seam): the page-information record of the booklet page; until the
// layout geometry is built it holds only the physical page.
BOOL InitPageInfo(PXLPDEV pdev, ULONG physicalPage, ULONG record[XL_PAGEINFO_RECORD_WORDS]) {
    if (!pdev || !record) return FALSE;
    std::memset(record, 0, XL_PAGEINFO_RECORD_WORDS * sizeof(ULONG));
    record[0] = physicalPage;
    return TRUE;
}

// TODO(seam): the banner sheet; no banner is printed until it is built.
BOOL OutputBannerPage(PXLPDEV pdev, ULONG when) {
    (void)when;
    return pdev != nullptr;
}

// TODO(seam): replay of the recorded page into the repeat cells.
BOOL RenshaOutput(PXLPDEV pdev) {
    return pdev != nullptr;
}

// TODO(seam): replay of the recorded page into the poster tiles.
BOOL PosterOutput(PXLPDEV pdev) {
    return pdev != nullptr;
}

// TODO(seam): the booklet sheets in sheet order; until they are built the
// collected pages are only handed over, so the next sub-booklet counts anew.
BOOL BookletOutput(PXLPDEV pdev) {
    if (!pdev) return FALSE;
    pdev->bookletPageCount = 0;
    return TRUE;
}
