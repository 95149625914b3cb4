// The road of one print job through the renderer: the session, each sheet
// side (one PCL XL page) and each logical page (what the application draws
// between StartPage and SendPage).
#pragma once

#include "gdi/xlpdev.h"

// Page colour modes; codes 1..3 of a sheet side go out as "JVPC=%02d".
constexpr LONG XL_PCM_UNDECIDED = -999;
constexpr LONG XL_PCM_AUTO = -1;
constexpr LONG XL_PCM_NOT_JUDGED = 0;

// 1 for success, 0 for failure.
BOOL XlStartJob(PXLPDEV pdev);
BOOL XlEndJob(PXLPDEV pdev);
BOOL XlPageInit(PXLPDEV pdev);
BOOL XlPageEnd(PXLPDEV pdev);
BOOL XlPageEnd_Simple(PXLPDEV pdev);
BOOL XlBannerPageInit(PXLPDEV pdev);
BOOL XlBannerPageEnd(PXLPDEV pdev);
BOOL XlBookletPageInit(PXLPDEV pdev, ULONG backSide, int pageColorCode);

BOOL GetBinArg(DddFile* main, DddFile* linked, WORD feature, WORD value, BYTE* out);
// n counted from 1: TRUE when logical page n starts a sheet side.
BOOL IsNupFirstPage(const XLPDEV* pdev, LONG n);

void InitPageColorMode(PXLPDEV pdev, BOOL reset);
LONG GetPageColorMode(PXLPDEV pdev);
BOOL FlushAutoColorSpool(PXLPDEV pdev);

// Page-info table: entries of XL_PAGEINFO_ENTRY_WORDS u32, the page record
// followed by the page colour code.
BOOL AllocPageInfoTable(PXLPDEV pdev, ULONG index);
BOOL SetPageInfoToTable(PXLPDEV pdev, const ULONG* record, ULONG index);
const ULONG* GetPageInfoFromTable(const XLPDEV* pdev, ULONG index);
BOOL SetPageColorModeToTable(PXLPDEV pdev, ULONG code, ULONG index);
LONG GetPageColorModeFromTable(const XLPDEV* pdev, ULONG index);
