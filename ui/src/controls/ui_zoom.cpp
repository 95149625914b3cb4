// The scale edit of the paper page: writable with the user's scale while
// the zoom is on, read-only with the scale from the paper to the output
// paper while it is off.
#include "controls/ui_controls.h"

#include "common/cddd.h"
#include "common/cdm_fields.h"
#include "common/cnst_engine.h"
#include "common/ddd_query.h"
#include "common/ddm_field.h"

#include "win/kernel32.h"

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

namespace {

constexpr WORD kUserPaperFirst = 262, kUserPaperLast = 266;
constexpr WORD kSameAsPaper = 267;
constexpr WORD kFallbackScale = 100;

// A paper record of the device data by its paper number; null without one.
void* paperRecord(DddHandle* ddd, WORD paper) {
    WORD type = CDM_TYPE_WORD;
    return ddd ? cdddGetPaperSizeInfo(ddd, DDMID_PAPER, &paper, &type, nullptr) : nullptr;
}

// Left plus right and top plus bottom of a paper's default margins.
bool marginsOf(const void* paper, LONG* across, LONG* along) {
    const DddPOINT* first = nullptr;
    const DddPOINT* second = nullptr;
    if (ddd_GetMarginDefault(paper, &first, &second) != DDD_OK || !first || !second) return false;
    *across = (LONG)first->x + second->x;
    *along = (LONG)first->y + second->y;
    return true;
}

// The imageable width and length of a paper in tenths of a millimetre.
bool imageableArea(UiMsgInfo* info, WORD paper, LONG* width, LONG* length) {
    *width = *length = 0;
    if (paper == kSameAsPaper) return true;
    DddHandle* ddd = uiGetFileInfo(info->hDlg);
    LONG across = 0, along = 0;
    if (paper >= kUserPaperFirst && paper <= kUserPaperLast) {
        WORD w = 0, l = 0;
        if (cnstUtil_getUserPaperSize(info->printerData, paper, &w, &l) != 0) return false;
        // The margins of the user sizes come from their records, all five of
        // which a model with user sizes has.
        bool found = true;
        for (WORD id = kUserPaperFirst; id <= kUserPaperLast && found; ++id) {
            void* rec = paperRecord(ddd, id);
            found = rec != nullptr;
            if (rec && id == paper) found = marginsOf(rec, &across, &along);
            if (rec) cdddGetPaperSizeInfoFree(rec);
        }
        if (!found) return false;
        *width = (LONG)w - across;
        *length = (LONG)l - along;
        return true;
    }
    void* rec = paperRecord(ddd, paper);
    if (!rec) return false;
    const DddPOINT* upper = ddd_GetPaperUpper(rec);
    bool ok = upper && marginsOf(rec, &across, &along);
    if (ok) {
        *width = (LONG)upper->x - across;
        *length = (LONG)upper->y - along;
    }
    cdddGetPaperSizeInfoFree(rec);
    return ok;
}

// The device data's default scale.
WORD defaultScale(UiMsgInfo* info) {
    DddHandle* ddd = uiGetFileInfo(info->hDlg);
    WORD type = 0;
    DWORD size = 0;
    CdmValue value{};
    if (!ddd || cdmGetDefaultData(ddd, DDMID_SCALE_PERCENT, &type, &size, &value) != 1)
        return kFallbackScale;
    WORD scale = (WORD)cdmDmConvertDWORD(type, cdmSetValueData(type, &value));
    cdmDmIdDefaultDataFree(DDMID_SCALE_PERCENT, &value, type);
    return scale;
}

} // namespace

WORD uiEditZoomGetScaleValue(UiMsgInfo* info, WORD from, WORD to) {
    WORD scale = 0;
    if (uiZoomSeriesScale(from, to, &scale)) return scale;
    LONG fw = 0, fl = 0, tw = 0, tl = 0;
    // Without an imageable area on either side there is nothing to scale by.
    if (!info || !imageableArea(info, from, &fw, &fl) || !imageableArea(info, to, &tw, &tl) ||
        !uiZoomAreaScale(fw, fl, tw, tl, &scale))
        return info ? defaultScale(info) : kFallbackScale;
    return scale;
}

BOOL uiEditZoomSetScale(UiMsgInfo* info, const UiIdTbl* row) {
    const DevSel* field = uiGetNowDmData(row);
    HWND control = GetDlgItem(info->hDlg, row->controlId);
    DWORD zoom = 0, scale = 0;
    if (!field || !control ||
        !ddm_ReadNumber(DDMID_FIXED_ZOOM, info->devmode, info->printerData, &zoom))
        return FALSE;
    bool readOnly = (GetWindowLongPtrW(control, GWL_STYLE) & ES_READONLY) != 0;
    if (zoom) {
        if (readOnly) {
            SendMessageW(control, EM_SETREADONLY, FALSE, 0);
            scale = defaultScale(info);
        } else if (!ddm_ReadNumber(DDMID_SCALE_PERCENT, info->devmode, info->printerData, &scale)) {
            return FALSE;
        }
    } else {
        SendMessageW(control, EM_SETREADONLY, TRUE, 0);
        DWORD from = 0, to = 0;
        if (!ddm_ReadNumber(DDMID_PAPER_SIZE, info->devmode, info->printerData, &from) ||
            !ddm_ReadNumber(DDMID_OUTPUT_PAPER, info->devmode, info->printerData, &to))
            return FALSE;
        scale = uiEditZoomGetScaleValue(info, (WORD)from, (WORD)to);
    }
    // Stored silently: the scale follows the papers and marks nothing changed.
    WORD* changed = nullptr;
    uiSetRightNumber(info, field, (LONG)scale, &changed);
    if (changed) GlobalFree(changed);
    // The binding shows the scale even where the check kept another.
    WORD type = uiGetDmDataType(field);
    WORD w = (WORD)scale;
    cdmSetData(type, uiGetDmDevData(field),
               type == CDM_TYPE_SHORT || type == CDM_TYPE_WORD ? (const void*)&w
                                                               : (const void*)&scale);
    return TRUE;
}

int uiEditZoom(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row) {
    if (!info || !row) return 0;
    bool shows = message == UIM_REFRESH || (message == WM_NOTIFY && lParam &&
                                            ((const NMHDR*)lParam)->code == (UINT)PSN_SETACTIVE);
    if (shows && !uiEditZoomSetScale(info, row)) return 0;
    return uiEdit(info, message, wParam, lParam, row);
}
