// Rectangles and points, with Windows' rules: right and bottom are outside,
// and an empty rectangle (no width or no height) takes part in nothing.
#include "win/user32.h"

#include <algorithm>

// Stores the four edges exactly as given, without ordering them, so a call with left > right
// leaves a rectangle that IsRectEmpty reports as empty.
QOVA_API BOOL SetRect(RECT* r, int left, int top, int right, int bottom) {
    if (!r) return FALSE;
    *r = RECT{left, top, right, bottom};
    return TRUE;
}

QOVA_API BOOL SetRectEmpty(RECT* r) {
    return SetRect(r, 0, 0, 0, 0);
}

QOVA_API BOOL CopyRect(RECT* dst, const RECT* src) {
    if (!dst || !src) return FALSE;
    *dst = *src;
    return TRUE;
}

// Each side moves outward by dx or dy. Negative amounts shrink the rectangle, so {0,0,10,10} with
// (-2,-2) becomes {2,2,8,8}.
QOVA_API BOOL InflateRect(RECT* r, int dx, int dy) {
    if (!r) return FALSE;
    r->left -= dx;
    r->top -= dy;
    r->right += dx;
    r->bottom += dy;
    return TRUE;
}

QOVA_API BOOL OffsetRect(RECT* r, int dx, int dy) {
    if (!r) return FALSE;
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
    return TRUE;
}

// A null pointer counts as empty, and so does an inverted rectangle. {5,0,5,10} has no width and
// is empty.
QOVA_API BOOL IsRectEmpty(const RECT* r) {
    return !r || r->right <= r->left || r->bottom <= r->top;
}

QOVA_API BOOL EqualRect(const RECT* a, const RECT* b) {
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right &&
           a->bottom == b->bottom;
}

QOVA_API BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b) {
    if (!dst || !a || !b) return FALSE;
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    // Touching rectangles such as {0,0,10,10} and {10,0,20,10} give left=10 and right=10, which is
    // empty, so dst is zeroed and the result is FALSE. {0,0,10,10} and {5,5,20,20} give
    // {5,5,10,10}.
    if (IsRectEmpty(a) || IsRectEmpty(b) || IsRectEmpty(&r)) {
        *dst = RECT{};
        return FALSE;
    }
    *dst = r;
    return TRUE;
}

QOVA_API BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b) {
    if (!dst || !a || !b) return FALSE;
    bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
    // An empty operand is skipped rather than joined, so it cannot stretch the union out to its
    // own coordinates.
    if (ea && eb) {
        *dst = RECT{};
        return FALSE;
    }
    if (ea) {
        *dst = *b;
    } else if (eb) {
        *dst = *a;
    } else {
        *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top),
                    std::max(a->right, b->right), std::max(a->bottom, b->bottom)};
    }
    return TRUE;
}

QOVA_API BOOL PtInRect(const RECT* r, POINT pt) {
    // Right and bottom are exclusive, so (10,5) is outside {0,0,10,10} while (9,5) is inside.
    return r && pt.x >= r->left && pt.x < r->right && pt.y >= r->top && pt.y < r->bottom;
}
