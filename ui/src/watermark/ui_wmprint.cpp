// The watermark of each printed page: GDI calls DrvDocumentEvent at every end
// of page, before the page goes to the renderer; the watermark is drawn on
// the application's DC like any drawing, between the renderer's watermark
// mode on and off so that it can make a transparent watermark a pattern.
#include "watermark/ui_watermark.h"

#include "common/cmn_bytes.h"

#include <cstring>

BOOL uiWMPrintPage(HDC hdc, const BYTE* devmode, DWORD page) {
    WMInfoFile wm;
    std::memcpy(&wm, devmode + WM_DEVMODE_OFFSET, sizeof wm);
    // The first-page test is for the value 1 exactly.
    if (!wm.text[0] || (wm.firstPage == 1 && page > 1)) return TRUE;

    int saved = SaveDC(hdc);
    if (!saved) return FALSE;
    SetMapMode(hdc, MM_TEXT);
    SetBkMode(hdc, TRANSPARENT);
    SetTextCharacterExtra(hdc, 0);
    SetViewportOrgEx(hdc, 0, 0, nullptr);
    SetWindowOrgEx(hdc, 0, 0, nullptr);
    SIZE size{GetDeviceCaps(hdc, HORZRES), GetDeviceCaps(hdc, VERTRES)};
    HRGN clip = CreateRectRgn(0, 0, size.cx, size.cy);
    if (!clip) {
        RestoreDC(hdc, saved);
        return FALSE;
    }
    BOOL drawn = SelectClipRgn(hdc, clip) != ERROR;
    if (wm.color == WM_CUSTOM_COLOR) wm.color = wm.userColor;
    DWORD extra = cmn_GetLE32(devmode + WM_EXTRA_FIELD_OFFSET);
    WMDrawMode mode = (extra & WM_EXTRA_TRANSPARENT_STAMP_ROP) ? WM_DRAW_MASKPEN : WM_DRAW_COPYPEN;
    RECT bounds{};
    // A watermark that is set and cannot be had whole, a face that no font
    // stands for among the causes, fails the page rather than print it bare.
    drawn = drawn && DrawWaterMark(hdc, &wm, &size, &bounds, mode);
    RestoreDC(hdc, saved);
    DeleteObject(clip);
    return drawn;
}

BOOL PrintWaterMark(HDC hdc) {
    DWORD on = 1, off = 0, previous = 0;
    ExtEscape(hdc, ESCAPE_WATERMARKMODE, sizeof on, reinterpret_cast<LPCSTR>(&on), sizeof previous,
              reinterpret_cast<LPSTR>(&previous));
    BYTE devmode[WM_DEVMODE_SIZE] = {};
    DWORD page = 0;
    int gotDevmode = ExtEscape(hdc, ESCAPE_GETDEVMODE, 0, nullptr, sizeof devmode,
                               reinterpret_cast<LPSTR>(devmode));
    int gotPage = ExtEscape(hdc, ESCAPE_GETPAGENUMBER, 0, nullptr, sizeof page,
                            reinterpret_cast<LPSTR>(&page));
    // Without the renderer's answers there is no watermark known to draw.
    BOOL drawn = gotDevmode > 0 && gotPage > 0 ? uiWMPrintPage(hdc, devmode, page) : TRUE;
    // Off again whether or not anything was drawn.
    ExtEscape(hdc, ESCAPE_WATERMARKMODE, sizeof off, reinterpret_cast<LPCSTR>(&off),
              sizeof previous, reinterpret_cast<LPSTR>(&previous));
    return drawn;
}

// Every event is answered with success but the end of a page whose
// watermark could not be drawn: GDI then fails EndPage, and the job is not
// reported printed.
QOVA_API INT DrvDocumentEvent(HANDLE printer, HDC hdc, INT event, ULONG cbIn, PVOID in, ULONG cbOut,
                              PVOID out) {
    (void)printer;
    (void)cbIn;
    (void)in;
    (void)cbOut;
    (void)out;
    if (event == DOCUMENTEVENT_ENDPAGE && !PrintWaterMark(hdc)) return DOCUMENTEVENT_FAILURE;
    return DOCUMENTEVENT_SUCCESS;
}
