// The watermark on the editor's page image: the preview, and the width check
// that refuses a text wider than 50 inches on paper. Both map the printable
// page onto the image rectangle of the control.
#include "watermark/ui_watermark.h"

#include "win/kernel32.h"

namespace {

// Text wider than this (1/600 inch) cannot be printed.
constexpr LONG kMaxTextWidth = 30000;

// The page of `paper` in the screen's resolution, shown in `image` shrunk by
// one pixel on each side. False, with the DC as it was, when the image or the
// page has no size (nothing to draw) or the mapping cannot be set (`failed`).
bool mapPage(HDC hdc, const RECT* pageImage, const WMPaperInfo* paper, bool halfPixelOrigin,
             SIZE* page, bool* failed) {
    *failed = false;
    RECT view{pageImage->left + 1, pageImage->top + 1, pageImage->right - 1, pageImage->bottom - 1};
    LONG vw = view.right - view.left, vh = view.bottom - view.top;
    LONG ww = MulDiv(paper->width, GetDeviceCaps(hdc, LOGPIXELSX), paper->xResolution);
    LONG wh = MulDiv(paper->height, GetDeviceCaps(hdc, LOGPIXELSY), paper->yResolution);
    // A tiny control or a paper without a resolution draws nothing.
    if (vw <= 0 || vh <= 0 || ww <= 0 || wh <= 0) return false;
    if (!SetMapMode(hdc, MM_ANISOTROPIC)) {
        *failed = true;
        return false;
    }
    SetWindowExtEx(hdc, ww, wh, nullptr);
    // Half a viewport pixel in window units.
    if (halfPixelOrigin)
        SetWindowOrgEx(hdc, (ww / vw) / 2, (wh / vh) / 2, nullptr);
    else
        SetWindowOrgEx(hdc, 0, 0, nullptr);
    SetViewportOrgEx(hdc, view.left, view.top, nullptr);
    SetViewportExtEx(hdc, vw, vh, nullptr);
    page->cx = ww;
    page->cy = wh;
    return true;
}

} // namespace

int WMPreview(HDC hdc, const WMInfoFile* wm, const RECT* pageImage, RECT* bounds,
              const WMPaperInfo* paper) {
    if (!wm->text[0] || !wm->size) return 1;
    int saved = SaveDC(hdc);
    SIZE page{};
    bool failed = false;
    if (!mapPage(hdc, pageImage, paper, true, &page, &failed)) {
        RestoreDC(hdc, saved);
        return failed ? 0 : 1;
    }
    RECT view{pageImage->left + 1, pageImage->top + 1, pageImage->right - 1, pageImage->bottom - 1};
    HRGN clip = CreateRectRgnIndirect(&view);
    if (!clip || SelectClipRgn(hdc, clip) == RGN_ERROR) {
        if (clip) DeleteObject(clip);
        RestoreDC(hdc, saved);
        return 0;
    }
    SetBkMode(hdc, TRANSPARENT);
    RECT drawn{};
    DrawWaterMark(hdc, wm, &page, &drawn, WM_DRAW_PREVIEW);
    // The editor hit-tests the text in the control's pixels.
    LPtoDP(hdc, reinterpret_cast<POINT*>(&drawn), 2);
    if (bounds) *bounds = drawn;
    RestoreDC(hdc, saved);
    DeleteObject(clip);
    return 1;
}

LONG MeasureText(HDC hdc, const WMInfoFile* wm, const WMPaperInfo* paper) {
    (void)paper;
    SetTextAlign(hdc, TA_CENTER | TA_TOP);
    LOGFONTW lf{};
    if (!uiWMGetLogFont(wm, GetDeviceCaps(hdc, LOGPIXELSY), &lf)) return 0;
    HFONT font = CreateFontIndirectW(&lf);
    if (!font) return 0;
    HGDIOBJ old = SelectObject(hdc, font);
    WMTexts texts(wm);
    RECT r{};
    DrawTextW(hdc, texts.text, -1, &r, DT_CALCRECT | DT_NOCLIP);
    SelectObject(hdc, old);
    DeleteObject(font);
    LONG width = MulDiv(r.right - r.left, 600, GetDeviceCaps(hdc, LOGPIXELSX));
    if (width > kMaxTextWidth || width < 0) return -1;
    return width;
}

LONG WMMeasureText(HDC hdc, const WMInfoFile* wm, const RECT* pageImage, const WMPaperInfo* paper) {
    if (!wm->text[0] || !wm->size) return 0;
    int saved = SaveDC(hdc);
    SIZE page{};
    bool failed = false;
    LONG width = 0;
    if (mapPage(hdc, pageImage, paper, false, &page, &failed)) width = MeasureText(hdc, wm, paper);
    RestoreDC(hdc, saved);
    return width;
}
