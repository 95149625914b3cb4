// Scroll-bar rows: a bar over a numeric field's range. A negative minimum
// moves the bar's own range to start at 0, since a bar's thumb position
// arrives as an unsigned 16-bit word.
#include "ui_controls_edit.h"

#include <algorithm>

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
        next = horizontal ? min : max;
        break;
    case SB_BOTTOM: // SB_RIGHT
        next = horizontal ? max : min;
        break;
    default:
        return FALSE;
    }
    *out = std::clamp(next, std::min(min, max), std::max(min, max));
    return TRUE;
}
