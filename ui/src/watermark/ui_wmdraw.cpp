// The watermark drawing core: the font, the colour, the text filled as its
// outline, the frames and the bounds, for the printed page and the preview
// alike. Built without floating-point contraction, as the trigonometry is:
// positions are truncations of products.
#include "watermark/ui_watermark.h"

#include "win/kernel32.h"
#include "win/user32.h"

#include <cmath>
#include <cstring>

namespace {

// The factor radians() multiplies whole degrees by; every angle in this file goes through it.
constexpr double kRadian = 0.017453292519943295;

// Each of red, green and blue halfway to white.
COLORREF lighten(COLORREF c) {
    // The channel is halved, then 128 is added: 0 becomes 128 and 255 becomes 255, so black
    // becomes RGB(128,128,128).
    BYTE r = (BYTE)(128 + (c & 0xFF) / 2);
    BYTE g = (BYTE)(128 + ((c >> 8) & 0xFF) / 2);
    BYTE b = (BYTE)(128 + ((c >> 16) & 0xFF) / 2);
    return RGB(r, g, b);
}

// The colour of text and frame in this mode, with the preview's palette
// realised for it (released with releasePalette).
COLORREF drawColor(HDC hdc, const WMInfoFile* wm, WMDrawMode mode, HPALETTE* palette,
                   HPALETTE* previous) {
    COLORREF color = wm->color;
    *palette = *previous = nullptr;
    // Only the preview changes the colour. Both print modes return wm->color as stored and realise
    // no palette.
    if (mode == WM_DRAW_PREVIEW) {
        if (wm->transparent) color = lighten(color);
        MakeWMPalette(hdc, &color, palette, previous);
    }
    return color;
}

void releasePalette(HDC hdc, HPALETTE palette, HPALETTE previous) {
    // The print modes, or a CreatePalette that failed, leave no palette, so there is nothing to
    // undo.
    if (!palette) return;
    SelectPalette(hdc, previous, FALSE);
    DeleteObject(palette);
}

struct FontPick {
    bool have = false;
    LOGFONTW lf{};
};

// Keeps the plainest style of the family: the lightest, upright, unturned,
// neither underlined nor struck out.
int pickFace(const LOGFONTW* lf, const TEXTMETRICW*, DWORD, LPARAM data) {
    FontPick* pick = reinterpret_cast<FontPick*>(data);
    const LOGFONTW& kept = pick->lf;
    // The tests are joined by "or", so a later style replaces the kept one when it is plainer in
    // any one respect, even if it is less plain in another.
    if (!pick->have || kept.lfWeight > lf->lfWeight || (kept.lfItalic && !lf->lfItalic) ||
        kept.lfEscapement > lf->lfEscapement || (kept.lfUnderline && !lf->lfUnderline) ||
        (kept.lfStrikeOut && !lf->lfStrikeOut)) {
        pick->lf = *lf;
        pick->have = true;
    }
    // Returning 1 keeps the enumeration going through every style of the family.
    return 1;
}

double radians(int angle) {
    return angle * kRadian;
}

} // namespace

BOOL uiWMGetLogFont(const WMInfoFile* wm, int pixelsPerInchY, LOGFONTW* out) {
    if (!wm || !out) return FALSE;
    std::memset(out, 0, sizeof *out);
    WMTexts texts(wm);
    FontPick pick;
    // The face is looked up among the screen's fonts, whatever device the font is later made for.
    HDC screen = GetDC(nullptr);
    if (!screen) return FALSE;
    EnumFontFamiliesW(screen, texts.face, pickFace, reinterpret_cast<LPARAM>(&pick));
    ReleaseDC(nullptr, screen);
    // No family was enumerated under that face, so the caller draws nothing and answers FALSE.
    if (!pick.lf.lfFaceName[0]) return FALSE;
    *out = pick.lf;

    if (wm->style & WM_STYLE_ITALIC) out->lfItalic = 1;
    if (wm->style & WM_STYLE_BOLD) {
        // For example, 400 becomes 700, and 800 is capped at 1000.
        out->lfWeight += 300;
        if (out->lfWeight > 1000) out->lfWeight = 1000;
    }
    // 360 is added once only: -400 stays -40.
    int angle = wm->angle;
    // For example, -30 becomes 330 (lfEscapement 3300), and 370 becomes 10.
    if (angle < 0) angle += 360;
    if (angle >= 360) angle %= 360;
    out->lfEscapement = angle * 10;
    // The size is in tenths of a point, 720 to the inch. Size 360 at 600 dpi gives -300: negative
    // asks for the character height rather than the cell height.
    out->lfHeight = -MulDiv(wm->size, pixelsPerInchY, 720);
    out->lfWidth = 0;
    return TRUE;
}

void MakeWMPalette(HDC hdc, COLORREF* color, HPALETTE* palette, HPALETTE* previous) {
    *palette = *previous = nullptr;
    LOGPALETTE lp{};
    lp.palVersion = 0x300;
    lp.palNumEntries = 1;
    lp.palPalEntry[0].peRed = (BYTE)(*color & 0xFF);
    lp.palPalEntry[0].peGreen = (BYTE)((*color >> 8) & 0xFF);
    lp.palPalEntry[0].peBlue = (BYTE)((*color >> 16) & 0xFF);
    // This is a one-entry palette holding only the watermark colour, so the preview can show it
    // exactly.
    HPALETTE p = CreatePalette(&lp);
    if (!p) return;
    *previous = SelectPalette(hdc, p, FALSE);
    RealizePalette(hdc);
    *palette = p;
    *color &= 0x00FFFFFFu;
}

int WMGetPenWidth(HDC hdc, const WMInfoFile* wm) {
    int height = MulDiv(wm->size, GetDeviceCaps(hdc, LOGPIXELSY), 720);
    // The pen is 6% of the character height in pixels, or 7% when bold. Size 720 at 600 dpi gives
    // a height of 600, so the pen is 36, or 42 when bold.
    return height * ((wm->style & WM_STYLE_BOLD) ? 7 : 6) / 100;
}

void CalcTextPos(POINT* out, POINT centre, int h, int angle) {
    double a = radians(angle);
    int h2 = h / 2;
    // With TA_CENTER | TA_TOP, the text's reference point is its top centre. It lies half a height
    // from the box centre along the turned vertical: at 0 degrees it is h/2 above, at 90 degrees
    // h/2 to the left.
    out->x = centre.x - (LONG)(h2 * lsin(a));
    out->y = centre.y - (LONG)(h2 * lcos(a));
}

void CalcBoundsRectSize(HDC hdc, const WMInfoFile* wm, int w, int h, SIZE* out) {
    double a = radians(wm->angle);
    double ca = std::fabs(lcos(a)), sa = std::fabs(lsin(a));
    int pen = WMGetPenWidth(hdc, wm);
    if (wm->frame == WM_FRAME_CIRCLE) {
        // The circle is not turned with the text.
        LONG d = (LONG)std::sqrt((double)w * w + (double)h * h) + 3 * pen;
        out->cx = out->cy = d;
        return;
    }
    int bw = w, bh = h;
    if (wm->frame == WM_FRAME_SQUARE) {
        // The frame's line runs at 6/5 + pen, and half a pen lies outside it on each side.
        bw = w * 6 / 5 + 2 * pen;
        bh = h * 6 / 5 + 2 * pen;
    }
    // This is the upright box of the turned rectangle. At 90 degrees, cx is bh and cy is bw.
    out->cx = (LONG)(bw * ca + bh * sa);
    out->cy = (LONG)(bw * sa + bh * ca);
}

void CalcBoundsRect(HDC hdc, const WMInfoFile* wm, POINT centre, int w, int h, RECT* out) {
    SIZE size{};
    CalcBoundsRectSize(hdc, wm, w, h, &size);
    // For an odd size, the extra pixel goes right or below: cx 101 spans centre-50 to centre+51.
    out->left = centre.x - size.cx / 2;
    out->top = centre.y - size.cy / 2;
    out->right = out->left + size.cx;
    out->bottom = out->top + size.cy;
}

namespace {

// A frame's pen and the null brush selected around `draw`; without the pen
// the frame is left out, and FALSE answered.
template <typename Draw>
BOOL withFramePen(HDC hdc, const WMInfoFile* wm, WMDrawMode mode, Draw draw) {
    HPALETTE palette, previous;
    // In the preview, a second palette is selected over DrawWaterMark's. It is released before
    // returning, which puts that one back.
    COLORREF color = drawColor(hdc, wm, mode, &palette, &previous);
    BOOL drawn = FALSE;
    if (HPEN pen = CreatePen(PS_SOLID, WMGetPenWidth(hdc, wm), color)) {
        HGDIOBJ oldPen = SelectObject(hdc, pen);
        // The null brush keeps the frame's inside from being painted over the text.
        // DrawWaterMark's brush comes back afterwards.
        HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
        drawn = draw();
        SelectObject(hdc, oldBrush);
        SelectObject(hdc, oldPen);
        DeleteObject(pen);
    }
    releasePalette(hdc, palette, previous);
    return drawn;
}

} // namespace

void uiWMFrameCorners(HDC hdc, const WMInfoFile* wm, POINT centre, int w, int h, POINT out[4]) {
    int pen = WMGetPenWidth(hdc, wm);
    int fw = w * 6 / 5 + pen, fh = h * 6 / 5 + pen;
    // Splitting as fw/-2 and fw - fw/2 keeps odd sizes whole: fw 101 gives -50 and 51.
    const int xs[4] = {fw / -2, fw - fw / 2, fw - fw / 2, fw / -2};
    const int ys[4] = {fh / -2, fh / -2, fh - fh / 2, fh - fh / 2};
    double a = radians(wm->angle);
    double c = lcos(a), s = lsin(a);
    for (int i = 0; i < 4; ++i) {
        out[i].x = centre.x + (LONG)(xs[i] * c - ys[i] * s);
        // The y term is subtracted because device y grows downward, while the angle turns
        // counter-clockwise.
        out[i].y = centre.y - (LONG)(xs[i] * s + ys[i] * c);
    }
}

BOOL DrawWaterMarkRect(HDC hdc, const WMInfoFile* wm, POINT centre, int w, int h, WMDrawMode mode) {
    POINT corners[4];
    uiWMFrameCorners(hdc, wm, centre, w, h, corners);
    return withFramePen(hdc, wm, mode, [&] { return Polygon(hdc, corners, 4); });
}

BOOL DrawWaterMarkCircle(HDC hdc, const WMInfoFile* wm, POINT centre, int w, int h,
                         WMDrawMode mode) {
    int pen = WMGetPenWidth(hdc, wm);
    // The circle encloses the unturned text box's diagonal, so the angle does not change it.
    LONG d = (LONG)std::sqrt((double)w * w + (double)h * h) + 2 * pen;
    LONG left = centre.x - d / 2, top = centre.y - d / 2;
    return withFramePen(hdc, wm, mode, [&] { return Ellipse(hdc, left, top, left + d, top + d); });
}

BOOL DrawWaterMarkSub(HDC hdc, const WMInfoFile* wm, POINT centre, int w, int h, WMDrawMode mode) {
    WMTexts texts(wm);
    POINT at{};
    CalcTextPos(&at, centre, h, wm->angle);
    // The ROP2 set here also applies to the frames drawn below, and it is not restored afterwards.
    SetROP2(hdc, (wm->transparent && mode != WM_DRAW_COPYPEN) ? R2_MASKPEN : R2_COPYPEN);
    // WINDING fills overlapping glyph contours whole. A return of 0 means the call failed, so
    // there is nothing to restore.
    int oldFill = SetPolyFillMode(hdc, WINDING);
    // The glyph outlines are filled with the brush, never stroked.
    // Every step is taken even after one failed, so that the path is
    // closed and filled or thrown away, never left open on the DC.
    bool drawn = BeginPath(hdc) != 0;
    drawn = TextOutW(hdc, at.x, at.y, texts.text, lstrlenW(texts.text)) && drawn;
    drawn = EndPath(hdc) && drawn;
    drawn = FillPath(hdc) && drawn;
    if (wm->frame == WM_FRAME_SQUARE)
        drawn = DrawWaterMarkRect(hdc, wm, centre, w, h, mode) && drawn;
    else if (wm->frame == WM_FRAME_CIRCLE)
        drawn = DrawWaterMarkCircle(hdc, wm, centre, w, h, mode) && drawn;
    if (oldFill) SetPolyFillMode(hdc, oldFill);
    return drawn ? TRUE : FALSE;
}

BOOL DrawWaterMark(HDC hdc, const WMInfoFile* wm, const SIZE* page, RECT* bounds, WMDrawMode mode) {
    // This alignment is the one CalcTextPos assumes, and it stays set on the DC.
    SetTextAlign(hdc, TA_CENTER | TA_TOP);
    LOGFONTW lf{};
    // The font height comes from the DC's own resolution, so the printed page and the preview
    // scale alike.
    if (!uiWMGetLogFont(wm, GetDeviceCaps(hdc, LOGPIXELSY), &lf)) return FALSE;
    HFONT font = CreateFontIndirectW(&lf);
    if (!font) return FALSE;
    HPALETTE palette, previous;
    COLORREF color = drawColor(hdc, wm, mode, &palette, &previous);
    HBRUSH brush = CreateSolidBrush(color);
    if (!brush) {
        releasePalette(hdc, palette, previous);
        DeleteObject(font);
        return FALSE;
    }
    HGDIOBJ oldFont = SelectObject(hdc, font);
    HGDIOBJ oldBrush = SelectObject(hdc, brush);
    SetTextColor(hdc, color);

    WMTexts texts(wm);
    RECT r{};
    // The text is measured unturned with the selected font. A failure here still lets the drawing
    // go ahead but makes the answer FALSE.
    bool drawn = DrawTextW(hdc, texts.text, -1, &r, DT_CALCRECT | DT_NOCLIP) != 0;
    int w = r.right - r.left, h = r.bottom - r.top;

    if (wm->corner) {
        // Each copy's turned box touches two edges of the page; the offsets
        // do not count.
        SIZE box{};
        CalcBoundsRectSize(hdc, wm, w, h, &box);
        const LONG W = page->cx, H = page->cy;
        // The far copies sit cx - cx/2 from the edge: for cx 101 and width W, the right copy's
        // centre is W-51 and its box spans W-101 to W.
        const POINT centres[4] = {{box.cx / 2, box.cy / 2},
                                  {box.cx / 2 - box.cx + W, box.cy / 2},
                                  {box.cx / 2, box.cy / 2 - box.cy + H},
                                  {box.cx / 2 - box.cx + W, box.cy / 2 - box.cy + H}};
        for (const POINT& c : centres)
            drawn = DrawWaterMarkSub(hdc, wm, c, w, h, mode) && drawn;
        // With corners, the bounds are those of one copy at the page centre, not of the four
        // copies.
        if (bounds) CalcBoundsRect(hdc, wm, POINT{W / 2, H / 2}, w, h, bounds);
    } else {
        // 64-bit products: the offsets come with the application's DEVMODE.
        LONG dx = (LONG)(((long long)GetDeviceCaps(hdc, LOGPIXELSX) * wm->x + 127) / 254);
        // Up is positive, so the product is subtracted. At 600 dpi, y 100 gives (127-60000)/254,
        // which truncates to -235.
        LONG dy = (LONG)((127 - (long long)GetDeviceCaps(hdc, LOGPIXELSY) * wm->y) / 254);
        POINT centre{page->cx / 2 + dx, page->cy / 2 + dy};
        drawn = DrawWaterMarkSub(hdc, wm, centre, w, h, mode) && drawn;
        if (bounds) CalcBoundsRect(hdc, wm, centre, w, h, bounds);
    }

    // Font and brush are deselected first, so that the DeleteObject calls below act on objects the
    // DC no longer holds.
    SelectObject(hdc, oldBrush);
    SelectObject(hdc, oldFont);
    releasePalette(hdc, palette, previous);
    DeleteObject(font);
    DeleteObject(brush);
    return drawn ? TRUE : FALSE;
}
