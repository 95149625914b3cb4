// Rectangles painted on a DC through GDI: fills, frames, inversions, the
// focus rectangle and three-dimensional edges.
#include "win/gdi32.h"
#include "win/kernel32.h"
#include "win/user32.h"

namespace {

// A brush handle, or a system colour given as COLOR_* + 1.
HBRUSH brushOf(HBRUSH brush) {
    const auto v = reinterpret_cast<ULONG_PTR>(brush);
    // Values 1 to COLOR_INFOBK + 1 are read as a colour index plus one, so COLOR_WINDOW + 1 gives
    // GetSysColorBrush(COLOR_WINDOW). Zero stays null, and any other value passes through as a
    // handle.
    if (v > 0 && v <= COLOR_INFOBK + 1) return GetSysColorBrush((int)v - 1);
    return brush;
}

// PatBlt of `rop` over the rectangle with `brush` selected for the while.
BOOL patRect(HDC hdc, int left, int top, int right, int bottom, HBRUSH brush, DWORD rop) {
    // An empty or inverted rectangle paints nothing and still counts as success, so callers need
    // no check of their own.
    if (right <= left || bottom <= top) return TRUE;
    HGDIOBJ old = brush ? SelectObject(hdc, brush) : nullptr;
    // A null brush selects nothing and paints with the DC's own brush. A failed selection paints
    // nothing.
    if (brush && !old) return FALSE;
    const BOOL ok = PatBlt(hdc, left, top, right - left, bottom - top, rop);
    // The caller's brush goes back into the DC, which also leaves the brush passed in free to be
    // deleted.
    if (old) SelectObject(hdc, old);
    return ok;
}

} // namespace

// Returns 0 with ERROR_INVALID_PARAMETER for a null rectangle or for a brush that maps to null.
QOVA_API int FillRect(HDC hdc, const RECT* r, HBRUSH brush) {
    if (!r || !(brush = brushOf(brush))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return patRect(hdc, r->left, r->top, r->right, r->bottom, brush, PATCOPY);
}

QOVA_API int FrameRect(HDC hdc, const RECT* r, HBRUSH brush) {
    if (!r || !(brush = brushOf(brush))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (r->right <= r->left || r->bottom <= r->top) return TRUE;
    // The frame is four one-pixel strips: top and bottom span the full width, and the sides stop
    // short of them, so no pixel is painted twice. For (0,0,4,3) the sides cover only row 1. The
    // chain stops at the first strip that fails.
    return patRect(hdc, r->left, r->top, r->right, r->top + 1, brush, PATCOPY) &&
           patRect(hdc, r->left, r->bottom - 1, r->right, r->bottom, brush, PATCOPY) &&
           patRect(hdc, r->left, r->top + 1, r->left + 1, r->bottom - 1, brush, PATCOPY) &&
           patRect(hdc, r->right - 1, r->top + 1, r->right, r->bottom - 1, brush, PATCOPY);
}

QOVA_API BOOL InvertRect(HDC hdc, const RECT* r) {
    if (!r) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // DSTINVERT only inverts the destination, so no brush is selected.
    return patRect(hdc, r->left, r->top, r->right, r->bottom, nullptr, DSTINVERT);
}

QOVA_API BOOL DrawFocusRect(HDC hdc, const RECT* r) {
    if (!r) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Every other pixel of the frame inverted: a checker of white (1) over
    // black (0), XORed onto the DC, so that a second call takes it away.
    static const WORD rows[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    HBITMAP checker = CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH brush = checker ? CreatePatternBrush(checker) : nullptr;
    // If either object cannot be made, nothing is drawn and the DC is left as it was.
    if (!brush) {
        if (checker) DeleteObject(checker);
        return FALSE;
    }
    // A one-bit pattern brush takes its colours from the DC's text and background colours. Both
    // are fixed here so the result does not depend on the caller's colours, and both are restored
    // below.
    const COLORREF text = SetTextColor(hdc, RGB(0, 0, 0)),
                   back = SetBkColor(hdc, RGB(255, 255, 255));
    const BOOL ok =
        r->right <= r->left || r->bottom <= r->top ||
        (patRect(hdc, r->left, r->top, r->right, r->top + 1, brush, PATINVERT) &&
         patRect(hdc, r->left, r->bottom - 1, r->right, r->bottom, brush, PATINVERT) &&
         patRect(hdc, r->left, r->top + 1, r->left + 1, r->bottom - 1, brush, PATINVERT) &&
         patRect(hdc, r->right - 1, r->top + 1, r->right, r->bottom - 1, brush, PATINVERT));
    SetTextColor(hdc, text);
    SetBkColor(hdc, back);
    // patRect has already put the DC's own brush back, so both objects can be deleted.
    DeleteObject(brush);
    DeleteObject(checker);
    return ok;
}

QOVA_API BOOL DrawEdge(HDC hdc, RECT* r, UINT edge, UINT flags) {
    if (!r) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Each ring: its top-left colour and its bottom-right colour.
    struct Ring {
        UINT raised, sunken;
        int raisedTopLeft, raisedBottomRight, sunkenTopLeft, sunkenBottomRight;
    };
    const Ring rings[2] = {
        {BDR_RAISEDOUTER, BDR_SUNKENOUTER, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_3DSHADOW,
         COLOR_3DHILIGHT},
        {BDR_RAISEDINNER, BDR_SUNKENINNER, COLOR_3DHILIGHT, COLOR_3DSHADOW, COLOR_3DDKSHADOW,
         COLOR_3DLIGHT},
    };
    // Works on a copy, so the caller's rectangle changes only with BF_ADJUST.
    RECT in = *r;
    BOOL ok = TRUE;
    // The outer ring is drawn first. After each ring, `in` shrinks by one pixel on every side
    // named in flags, so the inner ring lies inside the outer one. EDGE_RAISED on (0,0,10,10) with
    // all four sides paints 3DLIGHT/3DDKSHADOW, then 3DHILIGHT/3DSHADOW at (1,1,9,9), leaving
    // (2,2,8,8).
    for (const Ring& ring : rings) {
        int tl, br;
        if (flags & BF_MONO) {
            if (!(edge & (ring.raised | ring.sunken))) continue;
            tl = br = COLOR_WINDOWFRAME;
        } else if (flags & BF_FLAT) {
            if (!(edge & (ring.raised | ring.sunken))) continue;
            tl = br = &ring == &rings[0] ? COLOR_3DSHADOW : COLOR_3DFACE;
        } else if (edge & ring.raised) {
            tl = ring.raisedTopLeft, br = ring.raisedBottomRight;
        } else if (edge & ring.sunken) {
            tl = ring.sunkenTopLeft, br = ring.sunkenBottomRight;
        } else {
            continue;
        }
        HBRUSH a = GetSysColorBrush(tl), b = GetSysColorBrush(br);
        // Top and left are painted before bottom and right, so the top-right and bottom-left
        // corner pixels take the bottom-right colour. A failed side clears ok, but the other sides
        // are still drawn.
        if (flags & BF_TOP) ok &= patRect(hdc, in.left, in.top, in.right, in.top + 1, a, PATCOPY);
        if (flags & BF_LEFT)
            ok &= patRect(hdc, in.left, in.top, in.left + 1, in.bottom, a, PATCOPY);
        if (flags & BF_BOTTOM)
            ok &= patRect(hdc, in.left, in.bottom - 1, in.right, in.bottom, b, PATCOPY);
        if (flags & BF_RIGHT)
            ok &= patRect(hdc, in.right - 1, in.top, in.right, in.bottom, b, PATCOPY);
        if (flags & BF_LEFT) ++in.left;
        if (flags & BF_TOP) ++in.top;
        if (flags & BF_RIGHT) --in.right;
        if (flags & BF_BOTTOM) --in.bottom;
    }
    // The middle is whatever the rings left, filled with the window colour for BF_MONO and the
    // face colour otherwise.
    if (flags & BF_MIDDLE)
        ok &= patRect(hdc, in.left, in.top, in.right, in.bottom,
                      GetSysColorBrush(flags & BF_MONO ? COLOR_WINDOW : COLOR_3DFACE), PATCOPY);
    if (flags & BF_ADJUST) *r = in;
    return ok;
}
