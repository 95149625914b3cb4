// Page layout of logical pages on the sheet, and the layouts that replay
// recorded areas (repeat, poster, booklet) and the banner sheet.
#pragma once

#include "gdi/xlpdev.h"

constexpr ULONG XL_PAGEINFO_RECORD_WORDS = 56;

// Where the banner sheet is printed.
enum : ULONG { XL_BANNER_JOB_START = 1, XL_BANNER_JOB_END = 2 };

BOOL PageLayout(PXLPDEV pdev);
BOOL MemoryCurPageCTM(PXLPDEV pdev);
BOOL InitPageInfo(PXLPDEV pdev, ULONG physicalPage, ULONG record[XL_PAGEINFO_RECORD_WORDS]);
BOOL OutputBannerPage(PXLPDEV pdev, ULONG when);
BOOL RenshaOutput(PXLPDEV pdev);
BOOL PosterOutput(PXLPDEV pdev);
BOOL BookletOutput(PXLPDEV pdev);
