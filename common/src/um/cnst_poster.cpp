// The poster test: whether the picture of the paper size, scaled, fills the
// tiles on the output paper, or fewer tiles would do.
#include "cnst_internal.h"

#include "common/cdm_userpaper.h"
#include "common/cnst_check.h"
#include "common/cnst_msg.h"
#include "common/ddd_query.h"
#include "common/ddm_field.h"
#include "common/ddmid.h"

#include <cstdint>

namespace {

// The layout value for which cnst_HardCheckPOSTER runs the poster test; under any other layout the
// test is skipped.
constexpr DWORD kLayoutPoster = 3;

// Keeps v in [lower, upper] using signed comparison, so a negative difference (margins wider than
// the paper) becomes lower instead of wrapping; lower is tested first, so it wins if lower exceeds
// upper. Example: v -5, lower 10, upper 500 gives 10.
DWORD clamp(LONG v, WORD lower, WORD upper) {
    if (v < LONG(lower)) return lower;
    if (v > LONG(upper)) return upper;
    return DWORD(v);
}

// True when ddm_ReadNumber did not answer FALSE.
bool number(DDMID id, const VrmDevmode* devmode, const PrinterDataBlock* printerData, DWORD* out) {
    return ddm_ReadNumber(id, devmode, printerData, out) != FALSE;
}

} // namespace

// Outputs are zeroed right after the argument check, so every later failure leaves them at 0.
WORD cnstUtil_GetRealImageableArea(DddHandle* handle, const PrinterDataBlock* printerData,
                                   WORD paper, DWORD* width, DWORD* length) {
    if (!handle || !handle->main || !handle->linked || !width || !length) return CNST_ERROR;
    *width = *length = 0;
    CnstRecord rec;
    // Reads the paper record keyed by the paper id; a reader failure is mapped to an engine
    // status.
    WORD st = ddma_GetDataX(1, handle->main, handle->linked, DDMID_PAPER, &paper, rec.category(),
                            rec.out());
    if (st != DDD_OK) return cnstFromReader(st);
    if (rec.cat() != DDD_CAT_PAPER) return CNST_ERROR;
    const auto* p = rec.as<DddPaper>();
    // User papers occupy CDM_USER_PAPERS ids starting at CDM_USER_PAPER_FIRST_ID, the last one
    // excluded by the upper bound.
    bool user =
        paper >= CDM_USER_PAPER_FIRST_ID && paper < CDM_USER_PAPER_FIRST_ID + CDM_USER_PAPERS;
    // A standard paper's area is simply the lower imageable bound of its record.
    if (!user) {
        *width = p->imageableLower.x;
        *length = p->imageableLower.y;
        return CNST_DONE;
    }
    WORD w = 0, l = 0;
    // A user paper's area is its stored size minus both margins, clamped into the record's
    // imageable range. Example: width 2100, margins 50 and 50 give 2000, then clamped.
    if (cnstUtil_getUserPaperSize(printerData, paper, &w, &l) != 0) return CNST_ERROR;
    *width = clamp(LONG(w) - p->marginFirst.x - p->marginSecond.x, p->imageableLower.x,
                   p->imageableUpper.x);
    *length = clamp(LONG(l) - p->marginFirst.y - p->marginSecond.y, p->imageableLower.y,
                    p->imageableUpper.y);
    return CNST_DONE;
}

// Compares the scaled picture (scale times the source area) with n tiles of the output area times
// 100; 64-bit products keep large values from overflowing. Example: tiles 2, scale 200, w1 1000,
// w2 1000: 200000 is not above 200000 and is above 100000, so the width fits.
WORD cnst_HardCheckPosterSize(DWORD tiles, DWORD scale, DWORD w1, DWORD h1, DWORD w2, DWORD h2) {
    int64_t s = scale, n = tiles;
    int64_t pw = s * w1, ph = s * h1;
    if (pw > n * w2 * 100 || ph > n * h2 * 100) return CNST_POSTER_BIG;
    // Runs only after the big test, so overflowing in either dimension is reported as big even if
    // the other dimension would need fewer tiles.
    if (pw <= (n - 1) * w2 * 100 || ph <= (n - 1) * h2 * 100) return CNST_POSTER_SMALL;
    return CNST_POSTER_FITS;
}

WORD cnst_HardCheckPOSTERCheck(DddHandle* handle, const VrmDevmode* devmode,
                               const PrinterDataBlock* printerData) {
    DWORD tiles = 0, scale = 0, paper = 0, output = 0;
    if (!number(DDMID_POSTER_SIZE, devmode, printerData, &tiles) ||
        !number(DDMID_SCALE_PERCENT, devmode, printerData, &scale) ||
        !number(DDMID_PAPER_SIZE, devmode, printerData, &paper) ||
        !number(DDMID_OUTPUT_PAPER, devmode, printerData, &output))
        return CNST_ERROR;
    // The output paper follows the paper size, so both areas come from the same paper.
    if (output == PAPER_SAME_AS_DOCUMENT) output = paper;
    DWORD w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    // Any nonzero status from the area lookup is passed back unchanged.
    if (WORD r = cnstUtil_GetRealImageableArea(handle, printerData, WORD(paper), &w1, &h1))
        return r;
    if (WORD r = cnstUtil_GetRealImageableArea(handle, printerData, WORD(output), &w2, &h2))
        return r;
    return cnst_HardCheckPosterSize(tiles, scale, w1, h1, w2, h2);
}

// ddmid, type and value do not affect the test; they are only handed on to the message.
WORD cnst_HardCheckPOSTER(HWND owner, DddHandle* handle, VrmDevmode* devmode,
                          PrinterDataBlock* printerData, DDMID ddmid, WORD type,
                          const void* value) {
    DWORD layout = 0, zoom = 0;
    if (!number(DDMID_LAYOUT, devmode, printerData, &layout) ||
        !number(DDMID_FIXED_ZOOM, devmode, printerData, &zoom))
        return CNST_ERROR;
    // Without the poster layout, or with a fixed zoom of 0, there is nothing to test.
    if (layout != kLayoutPoster || zoom == 0) return CNST_DONE;
    WORD r = cnst_HardCheckPOSTERCheck(handle, devmode, printerData);
    if (r == CNST_POSTER_FITS) return CNST_DONE;
    // Any result other than the three poster outcomes is an error.
    if (r != CNST_POSTER_BIG && r != CNST_POSTER_SMALL) return CNST_ERROR;
    WORD flags = CNST_POSTER_INFO_ONLY | (r == CNST_POSTER_BIG ? CNST_POSTER_TOO_BIG : 0);
    // Informational: the change stands also when the text cannot be built.
    cnstMsg_POSTERMessage(owner, flags, handle, devmode, printerData, ddmid, type, value);
    return CNST_DONE;
}
