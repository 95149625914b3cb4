// The layouts that replay recorded logical pages: repeat (one page n x n
// times on its sheet), poster (one page over n x n sheets, with overlap
// marks) and booklet (the collected pages two a side in booklet order).
#include "gdi/job.h"
#include "gdi/layout.h"
#include "gdi/xl_ntcmd.h"
#include "gdi/xl_path.h"

#include "common/ddmid.h"

#include <cstring>

namespace {

bool ok(int r) {
    return r == 0;
}

// n x n cells or tiles. A count below 1 is taken as 1, as the page
// geometry takes it, so the recorded page is never dropped.
LONG gridOf(SHORT n) {
    return n > 1 ? (LONG)n * n : 1;
}

// The recorded page in the current cell or tile, in a graphics state of its
// own so that what it leaves set does not reach the next one.
BOOL replayInto(PXLPDEV pdev, SHORT index) {
    PXLENC xl = &pdev->xl;
    return ok(xl_pushgs(xl)) && PageLayout(pdev, index) && ok(xl_nt_outputtmpbuf(xl, 0)) &&
           ok(xl_popgs(xl));
}

LONG dpiOf(const XLPDEV* pdev) {
    return DDMS_GetShort(pdev, DDMID_X_RESOLUTION);
}

} // namespace

BOOL RenshaOutput(PXLPDEV pdev) {
    if (!pdev) return FALSE;
    PXLENC xl = &pdev->xl;
    if (!ok(xl_nt_endspooltmpbuf(xl)) || !XlPageInit(pdev) || !ok(xl_nt_initcgs(xl))) return FALSE;
    const LONG cells = gridOf(DDMS_GetShort(pdev, DDMID_REPEAT_COUNT));
    for (LONG i = 0; i < cells; ++i)
        if (!replayInto(pdev, (SHORT)i)) return FALSE;
    return XlPageEnd_Simple(pdev) && ok(xl_nt_closetmpbuf(xl));
}

BOOL PosterOutput(PXLPDEV pdev) {
    if (!pdev) return FALSE;
    PXLENC xl = &pdev->xl;
    if (!ok(xl_nt_endspooltmpbuf(xl))) return FALSE;
    const LONG tiles = gridOf(DDMS_GetShort(pdev, DDMID_POSTER_SIZE));
    for (LONG i = 0; i < tiles; ++i) {
        if (!XlPageInit(pdev) || !ok(xl_nt_initcgs(xl)) || !replayInto(pdev, (SHORT)i) ||
            !NorishiroOutput(pdev) || !XlPageEnd_Simple(pdev))
            return FALSE;
    }
    return ok(xl_nt_closetmpbuf(xl));
}

BOOL NorishiroOutput(PXLPDEV pdev) {
    if (!pdev) return FALSE;
    if (!DDMS_GetBool(pdev, DDMID_POSTER_MARKS)) return TRUE;
    PXLENC xl = &pdev->xl;
    // The replayed page changed what the renderer believes the printer
    // holds; behind its PopGS the sheet's own start state holds again.
    XlInitCgs(pdev);
    if (!ok(xl_nt_initcgs(xl)) || !PageLayout(pdev, -1) || !XlSetClipToPage(pdev)) return FALSE;
    if (!ok(xl_setlinejoin(xl, 2)) || !ok(xl_setlinecap(xl, 0)) || !ok(xl_setmiterlimit(xl, 1)) ||
        !ok(xl_setpenwidth(xl, 1)) || !ok(xl_setlinedash_solid(xl)) || !ok(xl_setrop(xl, 204)) ||
        !ok(xl_setpainttxmode(xl, 0)) || !ok(xl_setsourcetxmode(xl, 0)) ||
        !ok(xl_setcolorspace_simple(xl, XL_OBJ_GRAPHICS, XL_COLORSPACE_RGB)) ||
        !ok(xl_setpensource_rgb(xl, 0, 0, 0)) ||
        !ok(xl_setcolorspace_simple(xl, XL_OBJ_GRAPHICS, XL_COLORSPACE_RGB)) ||
        !ok(xl_setbrushsource_null(xl)))
        return FALSE;

    const LONG dpi = dpiOf(pdev);
    const XLFORM& out = pdev->outForm;
    LONG w = PSRealToPixel(out.right - out.left, dpi);
    LONG h = PSRealToPixel(out.top - out.bottom, dpi);
    const DEVMODEW& dm = pdev->devmode.dm;
    if ((dm.dmFields & DM_ORIENTATION) && dm.dmOrientation == 2) {
        LONG t = w;
        w = h;
        h = t;
    }
    const LONG m = 100 * dpi / 254; // 10 mm
    const LONG f = dpi > 300 ? 1 : 0;
    const LONG r = w - f - 1, b = h - f - 1;
    const struct {
        LONG x, y, dx, dy;
    } marks[] = {
        {f, f, 1, 0},           {f, f, 0, 1},           // top left
        {r, f, -1, 0},          {r, f, 0, 1},           // top right
        {f, b, 1, 0},           {f, b, 0, -1},          // bottom left
        {r, b, -1, 0},          {r, b, 0, -1},          // bottom right
        {f, (h - m) / 2, 0, 1}, {r, (h - m) / 2, 0, 1}, // the middle of the sides
        {(w - m) / 2, f, 1, 0}, {(w - m) / 2, b, 1, 0}, // the middle of top and bottom
    };
    for (const auto& mk : marks)
        if (!NorishiroOutput_Line(pdev, mk.x, mk.y, mk.dx, mk.dy)) return FALSE;
    return TRUE;
}

BOOL NorishiroOutput_Line(PXLPDEV pdev, LONG x, LONG y, LONG dx, LONG dy) {
    if (!pdev) return FALSE;
    PXLENC xl = &pdev->xl;
    const LONG dpi = dpiOf(pdev);
    const LONG dash = 16 * dpi / 254; // 1.6 mm
    const LONG gap = 5 * dpi / 254;   // 0.5 mm
    if (!ok(xl_newpath(xl))) return FALSE;
    for (int i = 0; i < 5; ++i) {
        if (!ok(xl_setcursor(xl, x, y)) ||
            !ok(xl_linepath_single(xl, x + dx * dash, y + dy * dash)))
            return FALSE;
        x += dx * (dash + gap);
        y += dy * (dash + gap);
    }
    return ok(xl_paintpath(xl));
}

LONG BookletOutput_GetColorMode(PXLPDEV pdev, ULONG count, LONG first, LONG second) {
    auto code = [&](LONG p) {
        return p >= 0 && (ULONG)p < count ? GetPageColorModeFromTable(pdev, (ULONG)p) : -1;
    };
    const LONG a = code(first), b = code(second);
    if (a == 0 || b == 0) return 0;
    if (a == 2 || b == 2) return 2;
    if (a == 3 || b == 3) return 3;
    return 1;
}

BOOL BookletOutput_LogPage(PXLPDEV pdev, ULONG count, LONG page) {
    if (!pdev) return FALSE;
    if (page < 0 || (ULONG)page >= count) return TRUE; // the empty half of a side
    const ULONG* record = GetPageInfoFromTable(pdev, (ULONG)page);
    if (!record) return FALSE;
    PAGEINFO info;
    std::memcpy(&info, record, sizeof info);
    PXLENC xl = &pdev->xl;
    return ok(xl_pushgs(xl)) && PageLayoutSub(nullptr, pdev, &info, page + 1) &&
           ok(xl_nt_outputtmpbuf(xl, (ULONG)page)) && ok(xl_popgs(xl));
}

BOOL BookletOutput(PXLPDEV pdev) {
    if (!pdev) return FALSE;
    PXLENC xl = &pdev->xl;
    const ULONG c = pdev->bookletPageCount;
    LONG i = (LONG)((c + 3) / 4 * 2), j = i - 1;
    BOOL good = TRUE;
    while (good && j >= 0) {
        for (ULONG side = 0; side < 2 && good; ++side) {
            if ((ULONG)i < c || (ULONG)j < c) {
                const int code = (int)BookletOutput_GetColorMode(pdev, c, i, j);
                if (!XlBookletPageInit(pdev, side, code)) {
                    good = FALSE;
                    break;
                }
                good = ok(xl_nt_initcgs(xl)) && BookletOutput_LogPage(pdev, c, i) &&
                       BookletOutput_LogPage(pdev, c, j);
                // A begun side is always ended, whatever its end reports: a
                // failed write stays recorded and fails the job below.
                (void)XlPageEnd_Simple(pdev);
            }
            ++i;
            --j;
        }
    }
    good = ok(xl_nt_closetmpbuf(xl)) && good;
    pdev->bookletPageCount = 0;
    return good && !xl_OutputFailed(xl);
}
