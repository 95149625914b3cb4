// Coordinates: mapping modes, window and viewport, and logical points turned
// into device points the way the engine turns them for a driver.
#include "gdi32_internal.h"

#include <cstdio>
#include <cstdlib>

namespace gdi {
namespace {

// floor(a / b + 1/2) for b != 0: halves round up.
__int128 roundDiv(__int128 a, __int128 b) {
    // Adding b to 2a before dividing by 2b is adding a half to a/b, so the quotient rounds to
    // nearest with halves going up. For example, a=5, b=2 gives 12/4 = 3 (2.5 becomes 3), and
    // a=-5, b=2 gives -8/4 = -2 (-2.5 becomes -2).
    return floorDiv(2 * a + b, 2 * b);
}

// Logical units a metric mode counts in an inch.
LONG unitsPerInch(int mode) {
    // Zero marks every mode that is not metric: MM_TEXT, MM_ISOTROPIC, MM_ANISOTROPIC and any
    // other value. SetMapMode uses that zero to choose its branch.
    switch (mode) {
    case MM_LOMETRIC:
        return 254;
    case MM_HIMETRIC:
        return 2540;
    case MM_LOENGLISH:
        return 100;
    case MM_HIENGLISH:
        return 1000;
    case MM_TWIPS:
        return 1440;
    default:
        return 0;
    }
}

// In MM_ISOTROPIC a logical unit is as long on both axes: the viewport
// extent of the axis whose unit would be longer is shrunk, keeping its sign.
void makeIsotropic(State& st, const Caps& c) {
    // This runs after SetMapMode and after every extent change; in any other mode the extents stay
    // exactly as set.
    if (st.mapMode != MM_ISOTROPIC) return;
    // Magnitudes are taken in __int128 so that the triple products of LONG values below cannot
    // overflow; the signs are put back at the end.
    const __int128 vx = std::llabs(st.viewportExt.cx), vy = std::llabs(st.viewportExt.cy);
    const __int128 wx = std::llabs(st.windowExt.cx), wy = std::llabs(st.windowExt.cy);
    // A device that reports no positive resolution is treated as 1 pixel per inch, so the products
    // below are never zeroed by the device.
    const __int128 dx = c.logPixelsX > 0 ? c.logPixelsX : 1,
                   dy = c.logPixelsY > 0 ? c.logPixelsY : 1;
    // Inches per logical unit: x vx / (wx dx), y vy / (wy dy).
    __int128 ux = vx * wy * dy, uy = vy * wx * dx;
    // Comparing the cross products compares the two inch-per-unit ratios without dividing. For
    // example, with window 100x100, viewport 200x100 and 96 dpi on both axes, ux = 200*100*96 > uy
    // = 100*100*96, so cx becomes round(100*100*96 / (100*96)) = 100. Equal ratios leave both
    // extents untouched.
    if (ux > uy) {
        LONG v = clampLong(roundDiv(vy * wx * dx, wy * dy));
        st.viewportExt.cx = st.viewportExt.cx < 0 ? -v : v;
    } else if (uy > ux) {
        LONG v = clampLong(roundDiv(vx * wy * dy, wx * dx));
        st.viewportExt.cy = st.viewportExt.cy < 0 ? -v : v;
    }
}

// Only these two modes let SetWindowExtEx and SetViewportExtEx change the extents.
bool scalable(int mode) {
    return mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC;
}

} // namespace

// The result is 28.4 fixed point, device units times 16: (l - wo) * ve * 16 / we, rounded once,
// plus the viewport origin scaled by 16, then clamped to LONG. For example, in MM_LOMETRIC at 96
// dpi, x = 254 gives 254*96*16/254 = 1536, which is device 96; the negative y extent there flips
// y.
POINTFIX toFix(const State& st, POINT p) {
    auto axis = [](LONG l, LONG wo, LONG we, LONG vo, LONG ve) {
        __int128 f = roundDiv(((__int128)l - wo) * ve * 16, we) + (__int128)vo * 16;
        return clampLong(f);
    };
    return {axis(p.x, st.windowOrg.x, st.windowExt.cx, st.viewportOrg.x, st.viewportExt.cx),
            axis(p.y, st.windowOrg.y, st.windowExt.cy, st.viewportOrg.y, st.viewportExt.cy)};
}

// Adding 8 and shifting right by 4 rounds the sixteenths to the nearest whole unit, with halves
// going up. For example, f = 24 (1.5) gives 32 >> 4 = 2.
POINT toDevice(const State& st, POINT p) {
    POINTFIX f = toFix(st, p);
    return {(LONG)(((long long)f.x + 8) >> 4), (LONG)(((long long)f.y + 8) >> 4)};
}

// This is the inverse of toFix without the sixteenths: (d - vo) * we / ve rounded, plus wo. A
// round trip need not return the same point. For example, in MM_LOMETRIC at 96 dpi, logical 1 goes
// to fix round(1536/254) = 6, then to device (6+8) >> 4 = 0, and device 0 comes back as logical 0.
POINT toLogical(const State& st, POINT p) {
    auto axis = [](LONG d, LONG wo, LONG we, LONG vo, LONG ve) {
        return clampLong(roundDiv(((__int128)d - vo) * we, ve) + wo);
    };
    return {axis(p.x, st.windowOrg.x, st.windowExt.cx, st.viewportOrg.x, st.viewportExt.cx),
            axis(p.y, st.windowOrg.y, st.windowExt.cy, st.viewportOrg.y, st.viewportExt.cy)};
}

} // namespace gdi

using namespace gdi;

namespace {

// Only the first eight points go into the trace text, and a null array gives an empty string. Each
// entry fits in buf even with two 11-character LONGs.
std::string pointText(const POINT* p, int count) {
    std::string s;
    char buf[40];
    for (int i = 0; p && i < count && i < 8; ++i) {
        std::snprintf(buf, sizeof buf, "%s{%d,%d}", i ? " " : "", p[i].x, p[i].y);
        s.append(buf);
    }
    return s;
}

// Points are converted in place. pointText runs before validation but tolerates a null array and a
// negative count. A count of zero succeeds with points null and changes nothing.
template <class F> BOOL mapPoints(HDC hdc, const char* name, POINT* points, int count, F f) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return FALSE;
    Call call(dc.get(), name, "%s, %d", pointText(points, count).c_str(), count);
    if (count < 0 || (count > 0 && !points)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return call(FALSE);
    }
    for (int i = 0; i < count; ++i)
        points[i] = f(dc->st, points[i]);
    return call(TRUE);
}

} // namespace

// The range check relies on the mode constants running contiguously from MM_TEXT to
// MM_ANISOTROPIC. The origins are never touched here. The return value is the previous mode, or 0
// on failure.
QOVA_API int SetMapMode(HDC hdc, int mode) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return 0;
    Call call(dc.get(), "SetMapMode", "%d", mode);
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return call(0);
    }
    State& st = dc->st;
    int previous = st.mapMode;
    st.mapMode = mode;
    if (mode == MM_TEXT) {
        st.windowExt = {1, 1};
        st.viewportExt = {1, 1};
    } else if (LONG units = unitsPerInch(mode)) {
        Caps c = caps(*dc);
        st.windowExt = {units, units};
        st.viewportExt = {c.logPixelsX, -c.logPixelsY};
    } else {
        // Switching to MM_ANISOTROPIC keeps the extents as they were; MM_ISOTROPIC keeps them too
        // but then shrinks one viewport axis to match.
        makeIsotropic(st, caps(*dc));
    }
    return call(previous);
}

QOVA_API int GetMapMode(HDC hdc) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return 0;
    Call call(dc.get(), "GetMapMode");
    return call(dc->st.mapMode);
}

namespace {

// The old value is written to previous before any check, so it is reported even when the call then
// fails. In a mode that is not scalable, an extent change is ignored yet still returns TRUE.
// Origins take any value.
template <class T, class F>
BOOL setPair(HDC hdc, const char* name, int x, int y, T* previous, bool extent, F field) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return FALSE;
    Call call(dc.get(), name, "%d, %d", x, y);
    State& st = dc->st;
    T& value = field(st);
    if (previous) *previous = value;
    if (extent) {
        if (!scalable(st.mapMode)) return call(TRUE);
        if (x == 0 || y == 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return call(FALSE);
        }
    }
    value = T{x, y};
    // Setting either extent in MM_ISOTROPIC can change the viewport extent, so the viewport extent
    // read back may differ from the one passed.
    if (extent) makeIsotropic(st, caps(*dc));
    return call(TRUE);
}

template <class T, class F> BOOL getPair(HDC hdc, const char* name, T* out, F field) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return FALSE;
    Call call(dc.get(), name);
    if (!out) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return call(FALSE);
    }
    *out = field(dc->st);
    return call(TRUE);
}

} // namespace

QOVA_API BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* previous) {
    return setPair(hdc, "SetWindowOrgEx", x, y, previous, false,
                   [](State& s) -> POINT& { return s.windowOrg; });
}
QOVA_API BOOL SetWindowExtEx(HDC hdc, int x, int y, SIZE* previous) {
    return setPair(hdc, "SetWindowExtEx", x, y, previous, true,
                   [](State& s) -> SIZE& { return s.windowExt; });
}
QOVA_API BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* previous) {
    return setPair(hdc, "SetViewportOrgEx", x, y, previous, false,
                   [](State& s) -> POINT& { return s.viewportOrg; });
}
QOVA_API BOOL SetViewportExtEx(HDC hdc, int x, int y, SIZE* previous) {
    return setPair(hdc, "SetViewportExtEx", x, y, previous, true,
                   [](State& s) -> SIZE& { return s.viewportExt; });
}
QOVA_API BOOL GetWindowOrgEx(HDC hdc, POINT* out) {
    return getPair(hdc, "GetWindowOrgEx", out, [](State& s) { return s.windowOrg; });
}
QOVA_API BOOL GetWindowExtEx(HDC hdc, SIZE* out) {
    return getPair(hdc, "GetWindowExtEx", out, [](State& s) { return s.windowExt; });
}
QOVA_API BOOL GetViewportOrgEx(HDC hdc, POINT* out) {
    return getPair(hdc, "GetViewportOrgEx", out, [](State& s) { return s.viewportOrg; });
}
QOVA_API BOOL GetViewportExtEx(HDC hdc, SIZE* out) {
    return getPair(hdc, "GetViewportExtEx", out, [](State& s) { return s.viewportExt; });
}

QOVA_API BOOL LPtoDP(HDC hdc, POINT* points, int count) {
    return mapPoints(hdc, "LPtoDP", points, count, toDevice);
}

QOVA_API BOOL DPtoLP(HDC hdc, POINT* points, int count) {
    return mapPoints(hdc, "DPtoLP", points, count, toLogical);
}

// This is LPtoDP without the final rounding: it keeps the 28.4 values, writes them to a separate
// array and leaves no Call trace.
QOVA_API BOOL Standin_GdiLPtoFix(HDC hdc, const POINT* points, POINTFIX* out, int count) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return FALSE;
    if (count < 0 || (count > 0 && (!points || !out))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (int i = 0; i < count; ++i)
        out[i] = toFix(dc->st, points[i]);
    return TRUE;
}
