// Device contexts: made for a printer, the screen or a recording, their
// capabilities, the stack of saved states, and their end.
#include "gdi32_internal.h"
#include "standin_windowdc.h"

#include <cmath>

namespace gdi {

namespace {

// The capabilities of a device of fixed size and resolution, used for screen, window and recording
// DCs. Sizes in millimetres round to the nearest: a width of 1024 at 96 dpi gives (1024*254 + 480)
// / 960 = 271.
Caps fixedDevice(LONG width, LONG height, LONG dpiX, LONG dpiY, int technology, int bits) {
    Caps c;
    c.version = 0x400;
    c.technology = technology;
    c.horzRes = c.physWidth = c.surfaceWidth = width;
    c.vertRes = c.physHeight = c.surfaceHeight = height;
    c.logPixelsX = c.aspectX = dpiX;
    c.logPixelsY = c.aspectY = dpiY;
    // The diagonal of the two aspect values: 96 and 96 give 136.
    c.aspectXY = (int)std::lround(std::hypot((double)dpiX, (double)dpiY));
    c.horzSize = (int)(((long long)width * 254 + dpiX * 5) / (dpiX * 10));
    c.vertSize = (int)(((long long)height * 254 + dpiY * 5) / (dpiY * 10));
    c.bitsPixel = bits;
    // -1 means no colour table, as for more than 8 bits a pixel.
    c.numColors = -1;
    return c;
}

// Millimetres of a GDIINFO size: negative sizes are in micrometres.
int millimetres(ULONG size) {
    // A size whose signed value is -210000 gives (210000 + 500) / 1000 = 210 mm; a positive size
    // is returned as it is.
    LONG v = (LONG)size;
    return v < 0 ? (int)((-(long long)v + 500) / 1000) : v;
}

// Gives the DC its default selections before it is registered and gets a handle.
HDC newDc(std::shared_ptr<Dc> dc) {
    defaultObjects(dc->st);
    return reinterpret_cast<HDC>(add(std::move(dc)));
}

} // namespace

std::shared_ptr<Dc> dcOf(HDC hdc) {
    return get<Dc>(reinterpret_cast<HGDIOBJ>(hdc), Kind::Dc);
}

// A memory DC with a bitmap takes its size and depth from the bitmap. Other non-printer DCs return
// the caps fixed at creation, and printers read the host's GDIINFO on every call.
Caps caps(const Dc& dc) {
    if (dc.type == Dc::Memory && dc.bitmap) {
        // A memory DC is as large and as deep as its bitmap.
        Caps c = dc.fixedCaps;
        c.horzRes = c.physWidth = c.surfaceWidth = dc.bitmap->dib.width;
        c.vertRes = c.physHeight = c.surfaceHeight = dc.bitmap->dib.height;
        c.bitsPixel = dc.bitmap->dib.bitCount;
        return c;
    }
    if (dc.type != Dc::Printer) return dc.fixedCaps;
    Caps c;
    const GDIINFO* gi = Standin_DdiHostGdiInfo(dc.host);
    // Without GDIINFO the caps stay at their defaults.
    if (!gi) return c;
    c.version = (int)gi->ulVersion;
    c.technology = (int)gi->ulTechnology;
    c.horzSize = millimetres(gi->ulHorzSize);
    c.vertSize = millimetres(gi->ulVertSize);
    c.horzRes = (int)gi->ulHorzRes;
    c.vertRes = (int)gi->ulVertRes;
    c.bitsPixel = (int)gi->cBitsPixel;
    c.planes = (int)gi->cPlanes;
    // A table of colours exists only up to 8 bits a pixel.
    c.numColors = gi->cBitsPixel * gi->cPlanes > 8 ? -1 : (int)gi->ulNumColors;
    c.textCaps = (int)gi->flTextCaps;
    c.aspectX = (int)gi->ulAspectX;
    c.aspectY = (int)gi->ulAspectY;
    c.aspectXY = (int)gi->ulAspectXY;
    c.logPixelsX = (int)gi->ulLogPixelsX;
    c.logPixelsY = (int)gi->ulLogPixelsY;
    c.sizePalette = (int)gi->ulNumPalReg;
    c.physWidth = gi->szlPhysSize.cx;
    c.physHeight = gi->szlPhysSize.cy;
    c.physOffsetX = gi->ptlPhysOffset.x;
    c.physOffsetY = gi->ptlPhysOffset.y;
    // The drawable surface can differ from the resolution. Without a host surface, its size stays
    // at the default.
    if (SURFOBJ* so = Standin_DdiHostSurface(dc.host)) {
        c.surfaceWidth = so->sizlBitmap.cx;
        c.surfaceHeight = so->sizlBitmap.cy;
    }
    return c;
}

// closePrinter runs when the last reference to the DC is released.
Dc::~Dc() {
    closePrinter(*this);
}

} // namespace gdi

using namespace gdi;

QOVA_API HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR port, const DEVMODEW* devmode) {
    (void)port;
    // The driver "DISPLAY" with no device names the screen, which gets fixed capabilities of 1024
    // x 768 at 96 dpi and 32 bits. Any other call needs a device and makes a printer DC.
    if (driver && !device && std::u16string_view(driver) == u"DISPLAY") {
        auto dc = std::make_shared<Dc>();
        dc->type = Dc::Screen;
        dc->fixedCaps = fixedDevice(1024, 768, 96, 96, DT_RASDISPLAY, 32);
        return newDc(std::move(dc));
    }
    if (!device) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return createPrinterDC(device, devmode);
}

// The window DC gets the screen's fixed capabilities. Until it has a bitmap, drawing on it fails,
// and its clip surface is that fixed size.
QOVA_API HDC Standin_GdiCreateWindowDC(HWND window) {
    if (!window) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto dc = std::make_shared<Dc>();
    dc->type = Dc::Window;
    dc->window = window;
    dc->fixedCaps = fixedDevice(1024, 768, 96, 96, DT_RASDISPLAY, 32);
    return newDc(std::move(dc));
}

QOVA_API HWND Standin_GdiWindowOfDC(HDC hdc) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    return dc && dc->type == Dc::Window ? dc->window : nullptr;
}

QOVA_API HDC Standin_GdiCreateRecordingDC(LONG width, LONG height, LONG dpiX, LONG dpiY) {
    // All four must be positive, because fixedDevice divides by the resolutions.
    if (width <= 0 || height <= 0 || dpiX <= 0 || dpiY <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto dc = std::make_shared<Dc>();
    dc->type = Dc::Recording;
    dc->recording = true;
    dc->fixedCaps = fixedDevice(width, height, dpiX, dpiY, DT_RASPRINTER, 24);
    return newDc(std::move(dc));
}

QOVA_API BOOL DeleteDC(HDC hdc) {
    Sweep sweep;
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return FALSE;
    // A printer DC ends its printing before its state is dropped.
    if (dc->type == Dc::Printer) endPrinterDC(*dc);
    // Its selections go with it.
    dc->st = State{};
    // Saved states hold selections too, so they are dropped as well.
    dc->saved.clear();
    dc->bitmap.reset();
    // Only the handle is removed; the Dc object lives until its last shared_ptr, including this
    // local one, is released.
    remove(dc->handle);
    return TRUE;
}

QOVA_API int SaveDC(HDC hdc) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return 0;
    Call call(dc.get(), "SaveDC");
    // The returned depth is the number RestoreDC takes to come back to this state.
    dc->saved.push_back(dc->st);
    return call((int)dc->saved.size());
}

QOVA_API BOOL RestoreDC(HDC hdc, int savedDc) {
    Sweep sweep;
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return FALSE;
    Call call(dc.get(), "RestoreDC", "%d", savedDc);
    const long long depth = (long long)dc->saved.size();
    // Positive values count from the first save, starting at 1, and negative values count back
    // from the latest. With three saves, 2 gives index 1 and -1 gives index 2.
    const long long index = savedDc < 0 ? depth + savedDc : (long long)savedDc - 1;
    if (savedDc == 0 || index < 0 || index >= depth) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return call(FALSE);
    }
    dc->st = dc->saved[(size_t)index];
    // The restored state and every state saved after it are popped, so index 1 leaves one saved
    // state.
    dc->saved.resize((size_t)index);
    return call(TRUE);
}

QOVA_API int GetDeviceCaps(HDC hdc, int index) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return 0;
    Call call(dc.get(), "GetDeviceCaps", "%d", index);
    // The caps are computed fresh on each call, so a printer reflects its host's current GDIINFO.
    Caps c = caps(*dc);
    switch (index) {
    case DRIVERVERSION:
        return call(c.version);
    case TECHNOLOGY:
        return call(c.technology);
    case HORZSIZE:
        return call(c.horzSize);
    case VERTSIZE:
        return call(c.vertSize);
    case HORZRES:
        return call(c.horzRes);
    case VERTRES:
        return call(c.vertRes);
    case BITSPIXEL:
        return call(c.bitsPixel);
    case PLANES:
        return call(c.planes);
    case NUMCOLORS:
        return call(c.numColors);
    case TEXTCAPS:
        return call(c.textCaps);
    // Clipping is reported as rectangles only, for every DC.
    case CLIPCAPS:
        return call(CP_RECTANGLE);
    case ASPECTX:
        return call(c.aspectX);
    case ASPECTY:
        return call(c.aspectY);
    case ASPECTXY:
        return call(c.aspectXY);
    case LOGPIXELSX:
        return call(c.logPixelsX);
    case LOGPIXELSY:
        return call(c.logPixelsY);
    case SIZEPALETTE:
        return call(c.sizePalette);
    case PHYSICALWIDTH:
        return call(c.physWidth);
    case PHYSICALHEIGHT:
        return call(c.physHeight);
    case PHYSICALOFFSETX:
        return call(c.physOffsetX);
    case PHYSICALOFFSETY:
        return call(c.physOffsetY);
    // Unknown indexes give 0.
    default:
        return call(0);
    }
}

// Returns null for an unknown handle; otherwise it returns the host pointer the DC holds.
QOVA_API STANDIN_DDI_DC* Standin_GdiHostDC(HDC hdc) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    return dc ? dc->host : nullptr;
}
