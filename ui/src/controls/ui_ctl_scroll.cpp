// Scroll-bar rows: a bar over a numeric field's range. A negative minimum
// moves the bar's own range to start at 0, since a bar's thumb position
// arrives as an unsigned 16-bit word.
#include "controls/ui_controls.h"
#include "tables/ui_tables.h"

#include <algorithm>

// Turns a scroll request into the next value, clamped to the field's range; e.g. a vertical bar at
// 5 with page 10 and SB_PAGEDOWN gives -5 before clamping. A thumb position is shifted back by a
// negative min: with min -50, thumb 30 gives -20. The bounds are ordered first because std::clamp
// needs the low bound not above the high one.
BOOL uiScrollRequest(BOOL horizontal, int request, LONG value, LONG min, LONG max, LONG page,
                     int thumb, LONG* out) {
    if (!out) return FALSE;
    // Horizontal bars grow to the right; vertical ones grow upwards, so a
    // line or page up is a step towards the maximum.
    LONG line = horizontal ? -1 : 1;
    LONG next = value;
    switch (request) {
    case SB_LINEUP: // SB_LINELEFT
        next = value + line;
        break;
    case SB_LINEDOWN: // SB_LINERIGHT
        next = value - line;
        break;
    case SB_PAGEUP: // SB_PAGELEFT
        next = value + line * page;
        break;
    case SB_PAGEDOWN: // SB_PAGERIGHT
        next = value - line * page;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        next = min < 0 ? thumb + min : thumb;
        break;
    case SB_TOP: // SB_LEFT
        // The top of a vertical bar is its maximum, the left end of a horizontal one its minimum.
        next = horizontal ? min : max;
        break;
    case SB_BOTTOM: // SB_RIGHT
        next = horizontal ? max : min;
        break;
    default:
        // Other requests, such as SB_ENDSCROLL, return FALSE and leave *out untouched.
        return FALSE;
    }
    *out = std::clamp(next, std::min(min, max), std::max(min, max));
    return TRUE;
}

namespace {

bool horizontal(const UiIdTbl* row) {
    const auto* d = static_cast<const UiScrollTbl*>(row ? row->aux : nullptr);
    return d && d->orientation == UI_SCROLL_HORIZONTAL;
}

// Without a description the page step is 0, so page requests leave the value where it is.
LONG pageOf(const UiIdTbl* row) {
    const auto* d = static_cast<const UiScrollTbl*>(row ? row->aux : nullptr);
    return d ? (LONG)d->pageStep : 0;
}

int onScroll(UiMsgInfo* info, WPARAM wParam, const UiIdTbl* row) {
    const DevSel* field = uiGetNowDmData(row);
    LONG min = 0, max = 0, value = 0, next = 0;
    if (!field || field->ddmid == UI_NO_DDMID || !uiGetMinMax(row, &min, &max) ||
        !uiSpinGetNowData(field, &value))
        return 0;
    if (!uiScrollRequest(horizontal(row), LOWORD(wParam), value, min, max, pageOf(row),
                         HIWORD(wParam), &next))
        return 0;
    WORD* changed = nullptr;
    int answer = uiSetRightNumber(info, field, next, &changed);
    // A stored value with a change list redraws the affected rows; any answer other than a plain
    // acceptance otherwise puts the thumb back at the stored value.
    if ((answer == UI_SET_ACCEPTED || answer == UI_SET_FOLLOW_UP_FAILED) && changed)
        uiUpdateDisplay(row, changed, info);
    else if (answer != UI_SET_ACCEPTED)
        uiScrollUpdate(info, row);
    return 0;
}

} // namespace

int uiScrollInit(UiMsgInfo* info, const UiIdTbl* row) {
    LONG min = 0, max = 0;
    HWND control = GetDlgItem(info->hDlg, row->controlId);
    if (!control || !uiGetMinMax(row, &min, &max)) return 0;
    // With min -50 and max 50 the bar's range becomes 0 to 100.
    if (min < 0)
        SetScrollRange(control, SB_CTL, 0, max - min, TRUE);
    else
        SetScrollRange(control, SB_CTL, min, max, TRUE);
    return 0;
}

// The thumb is offset by the same amount as the range, e.g. a stored -20 with min -50 sits at 30.
int uiScrollUpdate(UiMsgInfo* info, const UiIdTbl* row) {
    LONG min = 0, max = 0, value = 0;
    HWND control = GetDlgItem(info->hDlg, row->controlId);
    if (!control || !uiGetMinMax(row, &min, &max) || !uiSpinGetNowData(uiGetNowDmData(row), &value))
        return 0;
    WORD action = 0;
    // With permission the constraint state is applied to the bar and reported; without it, the
    // action is only read.
    if (info->permission)
        uiCheckFuncConst(info->hDlg, row, &action);
    else
        uiGetNowFuncConst(row, &action, nullptr);
    // A bar dimmed by the constraint state keeps its thumb where it was.
    if (action != CNST_ACT_DIMOUT)
        SetScrollPos(control, SB_CTL, min < 0 ? value - min : value, TRUE);
    return 0;
}

int uiScroll(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row) {
    if (!info || !row) return 0;
    switch (message) {
    case WM_NOTIFY: {
        const auto* hdr = (const NMHDR*)lParam;
        if (hdr && hdr->code == (UINT)PSN_SETACTIVE) {
            // The range is set before the position, which depends on it.
            uiScrollInit(info, row);
            uiScrollUpdate(info, row);
        }
        return 0;
    }
    case UIM_REFRESH:
        uiScrollUpdate(info, row);
        return 0;
    case WM_HSCROLL:
        // Each bar answers only the scroll message of its own orientation.
        return horizontal(row) ? onScroll(info, wParam, row) : 0;
    case WM_VSCROLL:
        return horizontal(row) ? 0 : onScroll(info, wParam, row);
    default:
        return 0;
    }
}
