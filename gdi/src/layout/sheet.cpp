// Sheet sides: their start (BeginPage with media, tray, bin and duplex),
// their end, the page colour mode and the session around them.
#include "gdi/imagelink.h"
#include "gdi/job.h"
#include "gdi/layout.h"
#include "gdi/xl_ntcmd.h"
#include "gdi/xlfont_cache.h"

#include "common/cmn_platform.h"
#include "common/ddd_query.h"

#include <cstring>

namespace {

// On a normal side, a paper with this portrait argument is sent by the outForm width and height
// rather than as a media code, even when its bounds are fixed.
constexpr WORD PAPER_NO_FIXED_SIZE = 81;

// The kind picks the page-start value, the label, the paper and the duplex fields in sheetStart.
enum class Side { Normal, Banner, Booklet };

// A failed sheet start leaves no way to draw inside a page; the whole job
// stops here rather than write drawing outside one.
BOOL failJob(PXLPDEV pdev) {
    pdev->xl.flStatus |= XLPDEV_OUTPUT_FAILED;
    return FALSE;
}

// The tray a sheet is fed from, or the bin it goes to: the one asked for
// when the model has it, else the model's default for the setting, as for
// any source or bin it lacks.
WORD modelChoice(PXLPDEV pdev, WORD feature, DDMID setting, WORD asked) {
    WORD cat = 0;
    void* rec = nullptr;
    WORD st = ddma_GetDataX(1, pdev->dddMain, pdev->dddLinked, feature, &asked, &cat, &rec);
    if (rec) ddd_Free(&rec, DDD_CAT_ANY);
    if (st != DDD_NOTFOUND) return asked;
    void* value = nullptr;
    WORD type = 0;
    if (ddma_GetDefaultPDEV(pdev->dddMain, pdev->dddLinked, setting, &value, &type) || !value)
        return asked;
    WORD choice = asked;
    std::memcpy(&choice, value, sizeof choice);
    cmn_Free(value);
    return choice;
}

// Writes the page start, its label and an optional colour comment, then resolves the tray, media,
// bin and duplex for BeginPage. A failure before BeginPage marks the whole job failed. backSide
// matters only for booklet sides.
BOOL sheetStart(PXLPDEV pdev, Side kind, ULONG backSide, int colorCode) {
    PXLENC xl = &pdev->xl;
    // Parity of the physical page: on normal sides an even page is a back side. Page 4 gives
    // pageStart 1 and duplexSide 1; page 3 gives 0.
    BOOL evenPage = (pdev->physicalPage % 2) == 0;
    ULONG pageStart = kind == Side::Normal   ? (evenPage ? 1 : 0)
                      : kind == Side::Banner ? 0
                                             : backSide;
    static const char* const labels[] = {"BeginPage", "BeginPage(Banner)", "BeginPage(Booklet)"};
    if (xl_nt_pagestart(xl, pageStart) || xl_nt_timestamp(xl, labels[(int)kind]))
        return failJob(pdev);
    // A comment is written only for codes 1 to 3; -1 or 0 adds nothing.
    if (colorCode >= 1 && colorCode <= 3 && xl_colorcomment(xl, colorCode)) return failJob(pdev);

    WORD source = DDMS_GetWord(pdev, DDMID_INPUT_TRAY);
    // Banner sheets keep an automatic tray request, while other sides take the model's default
    // source in its place.
    if (kind != Side::Banner && source == TRAY_AUTO)
        source = DDMS_GetWord(pdev, DDMID_DEFAULT_SOURCE);
    BYTE tray = 0, bin = 0;
    // modelChoice first swaps a tray the model lacks for the model default; GetBinArg then turns
    // it into the byte sent.
    if (!GetBinArg(pdev->dddMain, pdev->dddLinked, DDMID_TRAY,
                   modelChoice(pdev, DDMID_TRAY, DDMID_INPUT_TRAY, source), &tray))
        return failJob(pdev);

    const DddPaper* paper = kind == Side::Banner ? pdev->bannerForm.paper : pdev->outForm.paper;
    if (!paper) return failJob(pdev);
    SHORT mediaSize = -1;
    FLOATOBJ w{}, h{};
    WORD arg = ddd_GetPortraitArg(paper);
    // Paper counts as fixed when its lower and upper bounds match. Its media code is then the low
    // byte of the portrait argument; otherwise mediaSize stays -1 and a width and height in
    // millimetres are sent.
    BOOL fixed =
        paper->paperLower.x == paper->paperUpper.x && paper->paperLower.y == paper->paperUpper.y;
    if (fixed && (kind != Side::Normal || arg != PAPER_NO_FIXED_SIZE)) {
        mediaSize = (SHORT)(arg & 0xFF);
    } else {
        PSReal2FloatObjMm(&w, pdev->outForm.width);
        PSReal2FloatObjMm(&h, pdev->outForm.height);
    }

    if (!GetBinArg(
            pdev->dddMain, pdev->dddLinked, DDMID_BIN,
            modelChoice(pdev, DDMID_BIN, DDMID_OUTPUT_BIN, DDMS_GetWord(pdev, DDMID_OUTPUT_BIN)),
            &bin))
        return failJob(pdev);

    // Each of the three duplex fields stays -1 unless this side's case sets it. Duplex setting 1
    // gives simplex, 2 gives duplex mode 1, and any other value gives mode 0. Booklet sides always
    // use mode 0, with the side taken from backSide.
    SHORT duplex = DDMS_GetShort(pdev, DDMID_DUPLEX);
    SHORT simplexMode = -1, duplexMode = -1, duplexSide = -1;
    if (kind == Side::Booklet) {
        duplexMode = 0;
        duplexSide = backSide ? 1 : 0;
    } else if (duplex == 1) {
        simplexMode = 0;
    } else {
        duplexMode = duplex == 2 ? 1 : 0;
        duplexSide = kind == Side::Normal && evenPage ? 1 : 0;
    }
    // Width and height pointers are passed only when no media code was found.
    if (xl_beginpage(xl, 0, tray, mediaSize, mediaSize < 0 ? &w : nullptr,
                     mediaSize < 0 ? &h : nullptr, XL_CUSTOMUNITS_MM, nullptr, bin, simplexMode,
                     duplexMode, duplexSide))
        return FALSE;
    return TRUE;
}

BOOL sheetEnd(PXLPDEV pdev, const char* label, WORD copies) {
    // The downloaded-font cache is cleared before EndPage unless the switch is set.
    if (!DDMS_GetBool(pdev, EXTRA_CLEAR_DL_FONTS) && xlfont_DeleteCache(pdev)) return FALSE;
    if (xl_nt_timestamp(&pdev->xl, label)) return FALSE;
    return xl_endpage(&pdev->xl, copies) == 0;
}

} // namespace

// Looks up the record for value under feature and reads its tray argument, keeping the low byte.
// *out is left untouched when there is no record or the read fails.
BOOL GetBinArg(DddFile* main, DddFile* linked, WORD feature, WORD value, BYTE* out) {
    if (!main || !out) return FALSE;
    WORD cat = 0;
    void* rec = nullptr;
    if (ddma_GetDataX(1, main, linked, feature, &value, &cat, &rec) || !rec) return FALSE;
    WORD arg = 0;
    BOOL ok = ddd_GetTrayVRMArg(rec, &arg) == DDD_OK;
    ddd_Free(&rec, DDD_CAT_ANY);
    if (ok) *out = (BYTE)(arg & 0xFF);
    return ok;
}

// n is taken as 1-based: with 4 pages per sheet, pages 1, 5 and 9 are first. N-up settings map to
// 2, 4, 8, 16 or 32 pages per sheet; otherwise a custom layout uses columns times rows. When no
// count above 1 is found, every page counts as first.
BOOL IsNupFirstPage(const XLPDEV* pdev, LONG n) {
    WORD nup = DDMS_GetWord(pdev, DDMID_NUP);
    LONG per = 0;
    if (nup >= 1 && nup <= 2)
        per = 2;
    else if (nup >= 3 && nup <= 6)
        per = 4;
    else if (nup >= 7 && nup <= 10)
        per = 8;
    else if (nup >= 11 && nup <= 14)
        per = 16;
    else if (nup >= 15 && nup <= 18)
        per = 32;
    else if (DDMS_GetWord(pdev, DDMID_LAYOUT) == 1) {
        LONG c = (LONG)DDMS_GetWord(pdev, DDMID_LAYOUT_COLUMNS) *
                 (LONG)DDMS_GetWord(pdev, DDMID_LAYOUT_ROWS);
        if (c > 1) per = c;
    }
    return per ? n % per == 1 : TRUE;
}

// A reset sets the mode back to undecided. Otherwise the mode is decided once and kept until the
// next reset.
void InitPageColorMode(PXLPDEV pdev, BOOL reset) {
    if (reset) {
        pdev->pageColorMode = XL_PCM_UNDECIDED;
        return;
    }
    if (pdev->pageColorMode != XL_PCM_UNDECIDED) return;
    if (!DDMS_GetBool(pdev, EXTRA_COLOR_JUDGMENT)) {
        pdev->pageColorMode = XL_PCM_NOT_JUDGED;
    } else if (pdev->pageColorEscape) {
        WORD code = pdev->pageColorCode;
        // Escape codes 1 and 2 are used as given, and any other escape code means auto.
        pdev->pageColorMode = code == 1 || code == 2 ? (LONG)code : XL_PCM_AUTO;
    } else {
        WORD mode = DDMS_GetWord(pdev, DDMID_RENDER_MODE);
        pdev->pageColorMode = mode == 1 || mode == 2 ? XL_PCM_NOT_JUDGED : XL_PCM_AUTO;
    }
}

LONG GetPageColorMode(PXLPDEV pdev) {
    InitPageColorMode(pdev, FALSE);
    // A decided mode of 0 or more is returned as it is. A negative mode resolves to 3 when colour
    // has been seen on the page, else 1.
    if (pdev->pageColorMode >= 0) return pdev->pageColorMode;
    return pdev->colorSeen ? 3 : 1;
}

// The page was spooled while its colour was still open. Ending the spool before XlPageInit puts
// the sheet start ahead of the spooled page when the buffer is output. Layouts other than 0 and 1
// do nothing here.
BOOL FlushAutoColorSpool(PXLPDEV pdev) {
    WORD layout = DDMS_GetWord(pdev, DDMID_LAYOUT);
    if (layout != 0 && layout != 1) return TRUE;
    // The spool side ends an image link where a recorded area ends. The
    // picture whose colour ends the recording is drawn behind the replay:
    // its link ends inside the area and starts again there, or its bands
    // would reach the spool side outside any link and go uncorrected.
    const bool linked = pdev->imageLink && pdev->imageLink->open;
    if ((linked && !LinkImageEnd(pdev)) || xl_nt_endspooltmpbuf(&pdev->xl) || !XlPageInit(pdev) ||
        xl_nt_outputtmpbuf(&pdev->xl, 0) || xl_nt_closetmpbuf(&pdev->xl))
        return FALSE;
    return !linked || LinkImageStart(pdev);
}

BOOL XlStartJob(PXLPDEV pdev) {
    PXLENC xl = &pdev->xl;
    // The error-page switch sends error report 3 to the session, otherwise 0.
    BYTE errorReport = DDMS_GetBool(pdev, EXTRA_OUTPUT_ERROR_PAGE) ? 3 : 0;
    if (xl_beginsession(xl, DDMS_GetWord(pdev, DDMID_X_RESOLUTION),
                        DDMS_GetWord(pdev, DDMID_Y_RESOLUTION), XL_MEASURE_INCH, errorReport) ||
        xl_opendatasource(xl, XL_SOURCETYPE_DEFAULT, XL_DATAORG_BINARY_LOW_FIRST) ||
        xl_nt_timestamp(xl, nullptr))
        return FALSE;
    return TRUE;
}

BOOL XlEndJob(PXLPDEV pdev) {
    PXLENC xl = &pdev->xl;
    // Fonts are deleted while the data source is still open, which undoes XlStartJob in reverse.
    if (xlfont_DeleteCache(pdev) || xl_closedatasource(xl) || xl_nt_timestamp(xl, "EndSession"))
        return FALSE;
    return xl_endsession(xl) == 0;
}

BOOL XlPageInit(PXLPDEV pdev) {
    return sheetStart(pdev, Side::Normal, 0, (int)GetPageColorMode(pdev));
}

BOOL XlBannerPageInit(PXLPDEV pdev) {
    return sheetStart(pdev, Side::Banner, 0, 1);
}

BOOL XlBookletPageInit(PXLPDEV pdev, ULONG backSide, int pageColorCode) {
    return sheetStart(pdev, Side::Booklet, backSide, pageColorCode);
}

BOOL XlPageEnd_Simple(PXLPDEV pdev) {
    // The count is never below 1. When the driver collates, each page goes out once, and the value
    // is capped at 0xFFFF, so 70000 sends 65535.
    LONG copies = pdev->copyCount > 0 ? pdev->copyCount : 1;
    if (DDMS_GetBool(pdev, DDMID_PRIVATE_COLLATE) && copies > 1) copies = 1;
    return sheetEnd(pdev, "EndPage", (WORD)(copies > 0xFFFF ? 0xFFFF : copies));
}

BOOL XlBannerPageEnd(PXLPDEV pdev) {
    return sheetEnd(pdev, "EndPage(Banner)", 1);
}

BOOL XlPageEnd(PXLPDEV pdev) {
    const WORD layout = DDMS_GetWord(pdev, DDMID_LAYOUT);
    // A recorded page is replayed on its own: the fonts it downloads are
    // removed inside its recording, whatever the switch says, so that no
    // replay finds them already loaded.
    const bool replayed = layout >= 2 && layout <= 4;
    if ((replayed || !DDMS_GetBool(pdev, EXTRA_CLEAR_DL_FONTS)) && xlfont_DeleteCache(pdev))
        return FALSE;
    switch (layout) {
    case 0:
    case 1:
        InitPageColorMode(pdev, FALSE);
        // In auto mode with no colour seen, the spooled page is flushed behind its sheet start
        // before the page ends.
        if (pdev->pageColorMode == XL_PCM_AUTO && !pdev->colorSeen && !FlushAutoColorSpool(pdev))
            return FALSE;
        return XlPageEnd_Simple(pdev);
    case 2:
        return RenshaOutput(pdev);
    case 3:
        return PosterOutput(pdev);
    case 4: {
        // c counts booklet pages so far, so entry c - 1 gets this page's colour code.
        ULONG c = pdev->bookletPageCount;
        if (xl_nt_endspooltmpbuf(&pdev->xl)) return FALSE;
        if (c && !SetPageColorModeToTable(pdev, (ULONG)GetPageColorMode(pdev), c - 1)) return FALSE;
        WORD perBooklet = DDMS_GetWord(pdev, DDMID_SHEETS_PER_BOOKLET);
        // The booklet goes out only when c is exactly 4 × perBooklet, for example at page 8 for 2;
        // a new temp buffer is then opened for the pages after it.
        if (DDMS_GetBool(pdev, DDMID_SUB_BOOKLETS) && c && c % 4 == 0 && perBooklet &&
            c / 4 == perBooklet) {
            if (!BookletOutput(pdev) || xl_nt_opentmpbuf(&pdev->xl)) return FALSE;
        }
        return TRUE;
    }
    default:
        return TRUE;
    }
}
