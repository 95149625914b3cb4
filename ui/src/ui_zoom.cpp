// The scale edit of the paper page: writable with the user's scale while
// the zoom is on, read-only with the scale from the paper to the output
// paper while it is off.
#include "ui_controls_edit.h"

#include "common/cddd.h"
#include "common/cdm_fields.h"
#include "common/cnst_engine.h"
#include "common/ddd_query.h"
#include "common/ddm_field.h"

#include <algorithm>
#include <cstdint>

// By the difference of the size numbers, -3 first.
const WORD uioScaleTable_AA[7] = {35, 50, 70, 100, 141, 200, 282};
const WORD uioScaleTable_AB[6] = {43, 61, 86, 122, 173, 243};
const WORD uioScaleTable_BA[7] = {29, 40, 58, 81, 115, 163, 230};

namespace {

// ISO A3, A4, A5 and JIS B4, B5 as paper values.
constexpr WORD kPaperA3 = 8, kPaperA4 = 9, kPaperA5 = 11, kPaperB4 = 12, kPaperB5 = 13;

enum class Series { None, A, B };

Series seriesOf(WORD paper, int* size) {
    switch (paper) {
    case kPaperA3:
        *size = 3;
        return Series::A;
    case kPaperA4:
        *size = 4;
        return Series::A;
    case kPaperA5:
        *size = 5;
        return Series::A;
    case kPaperB4:
        *size = 4;
        return Series::B;
    case kPaperB5:
        *size = 5;
        return Series::B;
    default:
        return Series::None;
    }
}

} // namespace

BOOL uiZoomSeriesScale(WORD from, WORD to, WORD* scale) {
    int a = 0, b = 0;
    Series sa = seriesOf(from, &a), sb = seriesOf(to, &b);
    if (sa == Series::None || sb == Series::None || !scale) return FALSE;
    int d = a - b;
    if (sa == sb) {
        *scale = uioScaleTable_AA[d + 3];
    } else if (sa == Series::A) {
        // A to B: A3-A5 against B4-B5 gives -2..1.
        *scale = uioScaleTable_AB[d + 3];
    } else {
        *scale = uioScaleTable_BA[d + 3];
    }
    return TRUE;
}

BOOL uiZoomAreaScale(LONG fromWidth, LONG fromLength, LONG toWidth, LONG toLength, WORD* scale) {
    if (!scale || fromWidth <= 0 || fromLength <= 0 || toWidth <= 0 || toLength <= 0) return FALSE;
    int64_t byWidth = (int64_t)toWidth * 100 / fromWidth;
    int64_t byLength = (int64_t)toLength * 100 / fromLength;
    *scale = (WORD)std::min<int64_t>(std::min(byWidth, byLength), 0xFFFF);
    return TRUE;
}
