// Page layout and the replaying layouts.
#include "gdi/layout.h"

#include "gdi/xl_encoder.h"

#include "common/ddmid.h"

namespace {

// A form's imageable area (origin at the lower-left corner, y upward) with
// its origin at the top-left corner of the paper, in points.
void areaOf(const XLFORM& form, XLAREA* area) {
    FLOATOBJ_SetPSReal(&area->left, form.left);
    FLOATOBJ_SetPSReal(&area->top, form.height - form.top);
    FLOATOBJ_SetPSReal(&area->right, form.right);
    FLOATOBJ_SetPSReal(&area->bottom, form.height - form.bottom);
}

// 1/10 mm in points.
FLOATOBJ tenthsToPoints(WORD v) {
    FLOATOBJ f;
    FLOATOBJ_SetLong(&f, v);
    FLOATOBJ_MulLong(&f, 72);
    FLOATOBJ_DivLong(&f, 254);
    return f;
}

// Page origins in pixels: what a SetPageOrigin can carry at once.
SHORT clamp16(LONG v) {
    return (SHORT)(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

LONG toPixels(const FLOATOBJ& points, LONG dpi) {
    FLOATOBJ f = points;
    FLOATOBJ_MulLong(&f, dpi);
    FLOATOBJ_DivLong(&f, 72);
    FLOATOBJ_AddFloat(&f, 0.5f);
    return FLOATOBJ_GetLong(&f);
}

// SetPageDefaultCTM, SetPageOrigin (in steps where one operator cannot
// carry it), SetPageScale and SetPageRotation of a page transform.
BOOL sendPageCtm(PXLPDEV pdev, const XLPAGECTM& t) {
    PXLENC xl = &pdev->xl;
    LONG dpi = DDMS_GetShort(pdev, DDMID_X_RESOLUTION);
    LONG x = toPixels(t.originX, dpi), y = toPixels(t.originY, dpi);
    if (xl_setpagedefaultctm(xl)) return FALSE;
    // An origin beyond what one operator carries moves in several steps.
    do {
        SHORT dx = clamp16(x), dy = clamp16(y);
        if (xl_setpageorigin(xl, dx, dy)) return FALSE;
        x -= dx;
        y -= dy;
    } while (x != 0 || y != 0);
    return xl_setpagescale(xl, &t.scaleX, &t.scaleY) == 0 &&
           xl_setpagerotation(xl, (LONG)t.angle) == 0;
}

} // namespace

BOOL InitPageInfo(PXLPDEV pdev, PAGEINFO* info, WORD physicalPage, SHORT index) {
    // The sheet side does not shape the record: the binding shift that suits
    // it is chosen when the transform is computed.
    (void)physicalPage;
    if (!pdev || !info) return FALSE;
    *info = PAGEINFO{};
    areaOf(pdev->curForm, &info->logArea);
    info->logOrientation = DDMS_GetShort(pdev, DDMID_ORIENTATION);

    const XLFORM& out = pdev->outForm;
    XLSHEET& sheet = info->sheet;
    FLOATOBJ_SetPSReal(&sheet.width, out.width);
    FLOATOBJ_SetPSReal(&sheet.height, out.height);
    areaOf(out, &sheet.area);
    info->sheetOrientation = 1;

    SHORT layout = DDMS_GetShort(pdev, DDMID_LAYOUT);
    info->layout = layout;
    info->sideOrientation = (SHORT)pdev->sheetOrientation;
    info->outOrientation = layout == XL_LAYOUT_CUSTOM
                               ? DDMS_GetShort(pdev, DDMID_LAYOUT_ORIENTATION)
                           : layout == XL_LAYOUT_BOOKLET ? 2
                                                         : info->sideOrientation;
    info->sheetTurned = sheet;
    if (info->outOrientation == 2) {
        // The portrait sheet seen turned a quarter: its left edge at the top
        // and its bottom edge on the left, as the page transform turns it back.
        XLSHEET& t = info->sheetTurned;
        t.width = sheet.height;
        t.height = sheet.width;
        t.area.left = sheet.height;
        FLOATOBJ_Sub(&t.area.left, &sheet.area.bottom);
        t.area.top = sheet.area.left;
        t.area.right = sheet.height;
        FLOATOBJ_Sub(&t.area.right, &sheet.area.top);
        t.area.bottom = sheet.area.right;
    }

    info->scale = DDMS_GetShort(pdev, DDMID_SCALE_PERCENT);
    info->duplex = DDMS_GetShort(pdev, DDMID_DUPLEX);
    info->landscapeTurned = DDMS_GetUlong(pdev, DDMID_LANDSCAPE_TURNED);
    info->nup = DDMS_GetShort(pdev, DDMID_NUP);
    info->marginSide = GetPhysicalMarginSide(DDMS_GetWord(pdev, DDMID_MARGIN_SHIFT));
    if (info->marginSide) {
        info->frontShift = tenthsToPoints(DDMS_GetWord(pdev, DDMID_FRONT_BINDING_SHIFT));
        info->backShift = tenthsToPoints(DDMS_GetWord(pdev, DDMID_BACK_BINDING_SHIFT));
    }
    info->keepWidth = DDMS_GetUlong(pdev, DDMID_KEEP_WIDTH);
    bool nup = info->nup >= 1 && info->nup <= 18;
    info->fixedZoom = nup ? 0 : DDMS_GetUlong(pdev, DDMID_FIXED_ZOOM);
    info->columns = DDMS_GetShort(pdev, DDMID_LAYOUT_COLUMNS);
    info->rows = DDMS_GetShort(pdev, DDMID_LAYOUT_ROWS);
    info->customOrder = DDMS_GetShort(pdev, DDMID_LAYOUT_ORDER);
    info->repeatCount = DDMS_GetShort(pdev, DDMID_REPEAT_COUNT);
    info->cellIndex = index;
    info->centre = 1;
    info->turned180 = DDMS_GetUlong(pdev, DDMID_PAGE_TURNED_180);
    info->creepOn = DDMS_GetUlong(pdev, DDMID_CREEP);
    if (info->creepOn) info->creep = tenthsToPoints(DDMS_GetWord(pdev, DDMID_CREEP_WIDTH));
    info->creepInside = DDMS_GetUlong(pdev, DDMID_CREEP_INSIDE);
    info->rightBinding = DDMS_GetWord(pdev, DDMID_RIGHT_BINDING) == 1;
    info->posterSize = DDMS_GetShort(pdev, DDMID_POSTER_SIZE);
    info->tileIndex = index;
    return TRUE;
}

BOOL PageLayoutSub(XLPAGECTM* ctm, PXLPDEV pdev, const PAGEINFO* info, LONG n) {
    if (!pdev || !info) return FALSE;
    XLPAGECTM t{};
    if (!comm_Page_Layout(&t, info, n, pdev->physicalPage)) return FALSE;
    pdev->curPageCtm = t;
    if (ctm) *ctm = t;
    return sendPageCtm(pdev, t);
}

BOOL PageLayout(PXLPDEV pdev, SHORT index) {
    if (!pdev) return FALSE;
    PAGEINFO info;
    if (!InitPageInfo(pdev, &info, pdev->physicalPage, index)) return FALSE;
    return PageLayoutSub(nullptr, pdev, &info, pdev->logicalPage);
}

BOOL MemoryCurPageCTM(PXLPDEV pdev, const XLPAGECTM* ctm, const PAGEINFO* info) {
    if (!pdev) return FALSE;
    if (ctm) {
        pdev->curPageCtm = *ctm;
        return TRUE;
    }
    PAGEINFO own;
    if (!info) {
        if (!InitPageInfo(pdev, &own, pdev->physicalPage, 0)) return FALSE;
        info = &own;
    }
    return comm_Page_Layout(&pdev->curPageCtm, info, pdev->logicalPage, pdev->physicalPage);
}

BOOL InitBannerPageInfo(PXLPDEV pdev, PAGEINFO* info) {
    if (!pdev || !info) return FALSE;
    *info = PAGEINFO{};
    const XLFORM& form = pdev->bannerForm;
    areaOf(form, &info->logArea);
    FLOATOBJ_SetPSReal(&info->sheet.width, form.width);
    FLOATOBJ_SetPSReal(&info->sheet.height, form.height);
    info->sheet.area = info->logArea;
    info->sheetTurned = info->sheet;
    info->logOrientation = 1;
    info->sheetOrientation = 1;
    info->outOrientation = 1;
    info->sideOrientation = 1;
    info->scale = 100;
    info->duplex = 1;
    info->layout = XL_LAYOUT_NORMAL;
    info->keepWidth = 1;
    info->centre = 1;
    info->turned180 = DDMS_GetUlong(pdev, DDMID_PAGE_TURNED_180);
    return TRUE;
}

BOOL BannerPageLayout(PXLPDEV pdev) {
    PAGEINFO info;
    XLPAGECTM t{};
    // The banner is no logical page of the document: the document's page
    // transform stays as it is.
    return InitBannerPageInfo(pdev, &info) && comm_Page_Layout(&t, &info, 1, pdev->physicalPage) &&
           sendPageCtm(pdev, t);
}
