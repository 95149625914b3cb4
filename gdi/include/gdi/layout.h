// Page layout of logical pages on the sheet, and the layouts that replay
// recorded areas (repeat, poster, booklet) and the banner sheet.
#pragma once

#include "gdi/xlpdev.h"

constexpr ULONG XL_PAGEINFO_RECORD_WORDS = 56;

// Where the banner sheet is printed.
enum : ULONG { XL_BANNER_JOB_START = 1, XL_BANNER_JOB_END = 2 };

// ---- Page-layout geometry ---------------------------------------------------------
// Everything below is in points as FLOATOBJ values. Areas have their origin
// at the top-left corner of the paper, y downward.
struct XLAREA {
    FLOATOBJ left, top, right, bottom;
};

// A paper and its imageable area.
struct XLSHEET {
    FLOATOBJ width, height;
    XLAREA area;
};

// Layout kinds (the layout setting).
enum : SHORT {
    XL_LAYOUT_NORMAL = 0,
    XL_LAYOUT_CUSTOM = 1,
    XL_LAYOUT_REPEAT = 2,
    XL_LAYOUT_POSTER = 3,
    XL_LAYOUT_BOOKLET = 4
};

// Binding edges of a sheet area.
enum : int { XL_EDGE_LEFT = 0, XL_EDGE_TOP = 1, XL_EDGE_BOTTOM = 2, XL_EDGE_RIGHT = 3 };

// What a logical page and its sheet look like: everything the page
// transform is computed from. Kept in the page-info table for the booklet,
// so it fits one entry's record words.
struct PAGEINFO {
    XLAREA logArea;        // the current form's imageable area (the application's page)
    SHORT logOrientation;  // 1 portrait, 2 landscape
    XLSHEET sheet;         // the output form, portrait
    LONG sheetOrientation; // always 1: `sheet` is portrait
    XLSHEET sheetTurned;   // the output form in the output orientation
    SHORT outOrientation;  // 1 portrait, 2 landscape
    SHORT sideOrientation; // sheet-side orientation of the job
    SHORT scale;           // per cent
    SHORT duplex;          // 1 simplex, 2 long edge, 3 short edge
    ULONG landscapeTurned; // landscape pages turned the other way
    SHORT nup;             // N-up code
    FLOATOBJ frontShift;   // binding-margin shift of the front side
    FLOATOBJ backShift;    // and of the back side
    WORD marginSide;       // 0 none, 1..4
    ULONG keepWidth;       // a shift narrows the area instead of moving it
    ULONG fixedZoom;       // print at `scale` instead of fitting
    SHORT layout;          // XL_LAYOUT_*
    SHORT columns, rows, customOrder;
    SHORT repeatCount; // n x n copies of the page
    SHORT cellIndex;   // the repeat cell to compute, -1 for the poster marks
    ULONG centre;      // centre the page in its cell
    ULONG turned180;   // the whole sheet turned half round
    FLOATOBJ creep;    // booklet creep
    ULONG creepOn;
    ULONG creepInside;
    ULONG rightBinding;
    SHORT posterSize; // n x n tiles
    SHORT tileIndex;  // the poster tile to compute, -1 for the poster marks
};
static_assert(sizeof(PAGEINFO) <= XL_PAGEINFO_RECORD_WORDS * sizeof(ULONG),
              "a page record fits its page-info table entry");

// The cells of a sheet side: columns x rows, and the order (0..7) in which
// logical pages fill them.
struct NUPSTYLE {
    WORD columns, rows, order;
};

// Fills the record from the DEVMODE, the current and the output form; the
// index is the repeat cell or poster tile to compute (-1 for the poster
// marks). Always succeeds for a record and an output.
BOOL InitPageInfo(PXLPDEV pdev, PAGEINFO* info, WORD physicalPage, SHORT index);
// The page transform of logical page n (from 1) of the record, on physical
// page p. Writes nothing.
BOOL comm_Page_Layout(XLPAGECTM* ctm, const PAGEINFO* info, LONG n, WORD physicalPage);

// The steps of comm_Page_Layout, in their order. The style step turns the
// record's centring, fixed zoom and keep width off where they do not apply.
void GetXlNupStyle(PAGEINFO* info, NUPSTYLE* style);
void GetXlNormalNupStyle(const PAGEINFO* info, NUPSTYLE* style);
void GetXlMNupStyle(const PAGEINFO* info, NUPSTYLE* style);
void GetXlRenshaStyle(const PAGEINFO* info, NUPSTYLE* style);
void GetXlPosterStyle(const PAGEINFO* info, NUPSTYLE* style);
void GetXlBookletStyle(const PAGEINFO* info, NUPSTYLE* style);
// The margin side of the margin-shift setting: 0 none, else 1..4.
WORD GetPhysicalMarginSide(WORD setting);
void GetXlNupPhyPageArea(const PAGEINFO* info, WORD physicalPage, XLAREA* area);
// Column x and row y of cell k.
void NupCellOrder(const NUPSTYLE* style, ULONG k, ULONG* x, ULONG* y);
void GetXlNupLogPageArea(const PAGEINFO* info, const NUPSTYLE* style, const XLAREA* area, LONG n,
                         XLAREA* cell);
SHORT GetXlNupLogOri(const PAGEINFO* info);
ULONG GetXlNupAngle(const PAGEINFO* info, SHORT cellOrientation);
// The zoom of the page into its cell; centring shrinks the cell to the page.
void GetXlZoom(const PAGEINFO* info, SHORT cellOrientation, XLAREA* cell, FLOATOBJ* zoom);
void GetPosterOrigin(const PAGEINFO* info, ULONG angle, FLOATOBJ* x, FLOATOBJ* y);
void GetXlNupOutPageArea(const PAGEINFO* info, SHORT cellOrientation, const XLAREA* cell,
                         const FLOATOBJ* zoom, XLAREA* placed);
void GetXlCtm(const PAGEINFO* info, const XLAREA* placed, ULONG angle, const FLOATOBJ* zoom,
              const FLOATOBJ* posterX, const FLOATOBJ* posterY, XLPAGECTM* ctm);

// ---- The page transform in the stream ---------------------------------------------
// The transform of the current logical page for a cell or tile index: kept as
// the current page transform and written.
BOOL PageLayout(PXLPDEV pdev, SHORT index);
// Computes the transform of logical page n of the record, keeps it (and
// hands it out through ctm when given) and writes SetPageDefaultCTM,
// SetPageOrigin, SetPageScale and SetPageRotation.
BOOL PageLayoutSub(XLPAGECTM* ctm, PXLPDEV pdev, const PAGEINFO* info, LONG n);
// Keeps a page transform without writing it: the one given, else the one of
// the record, else the one of a new record for cell 0.
BOOL MemoryCurPageCTM(PXLPDEV pdev, const XLPAGECTM* ctm, const PAGEINFO* info);

// ---- The layouts that replay recorded pages ------------------------------------------
// Repeat: the recorded page in every cell of one sheet side.
BOOL RenshaOutput(PXLPDEV pdev);
// Poster: the recorded page on every tile's sheet side, with the overlap
// marks when they are asked for.
BOOL PosterOutput(PXLPDEV pdev);
// The twelve dashed overlap marks of a poster sheet (nothing when they are
// off); they leave the clip at the page.
BOOL NorishiroOutput(PXLPDEV pdev);
// One dashed mark of 10 mm from (x, y) in the direction (dx, dy), each -1..1.
BOOL NorishiroOutput_Line(PXLPDEV pdev, LONG x, LONG y, LONG dx, LONG dy);
// The collected booklet pages, two a side in booklet order; the booklet page
// count becomes 0.
BOOL BookletOutput(PXLPDEV pdev);
// Booklet page `page` (from 0) of `count` into its half of the side; an
// index at or past the count is an empty half and writes nothing.
BOOL BookletOutput_LogPage(PXLPDEV pdev, ULONG count, LONG page);
// The page colour code of a side of two booklet pages (-1 for a missing one).
LONG BookletOutput_GetColorMode(PXLPDEV pdev, ULONG count, LONG first, LONG second);

// ---- The banner sheet --------------------------------------------------------------
// The banner for the job start or end (XL_BANNER_JOB_*), when it is printed
// there. A banner that cannot be made writes nothing.
BOOL OutputBannerPage(PXLPDEV pdev, ULONG when);
// Whether the banner goes out at the start or the end (XL_BANNER_JOB_*) of
// the job, from the banner position (0 none, 1 first, 2 last), a
// reverse-order output bin, the driver's collation of several copies and
// the printer's own collation.
BOOL IsBannerPrintedAt(ULONG when, WORD position, BOOL reverseBin, BOOL driverCollates,
                       BOOL printerCollates);
// The banner form's portrait imageable area as page, sheet and turned sheet.
BOOL InitBannerPageInfo(PXLPDEV pdev, PAGEINFO* info);
// Writes the banner's page transform.
BOOL BannerPageLayout(PXLPDEV pdev);
