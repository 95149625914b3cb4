// The simple attributes of a DC: mix mode, background, colours, fill mode,
// text alignment and spacing, arc direction and stretching mode.
#include "gdi32_internal.h"

using namespace gdi;

namespace {

// Sets one attribute when `valid`; the answer is the previous value, or
// `failure` with the error set.
template <class T, class F>
T setAttribute(HDC hdc, const char* name, const char* format, T value, bool valid, T failure,
               F field) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return failure;
    // From here on, every result passes through call, which is given the name, the format and the
    // argument.
    Call call(dc.get(), name, format, value);
    // A rejected value sets the error and leaves the DC's state as it was.
    if (!valid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return call(failure);
    }
    // field picks the member of the DC's State, so one template serves every setter; the lambdas
    // must return a reference for the write to land.
    T& current = field(dc->st);
    T previous = current;
    current = value;
    return call(previous);
}

// The getter reads through the same kind of field function, by value, and formats no argument.
template <class T, class F> T getAttribute(HDC hdc, const char* name, T failure, F field) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return failure;
    Call call(dc.get(), name);
    return call((T)field(dc->st));
}

} // namespace

QOVA_API int SetROP2(HDC hdc, int rop2) {
    // R2_BLACK through R2_WHITE inclusive are accepted; the failure value 0 lies below that range.
    return setAttribute(hdc, "SetROP2", "%d", rop2, rop2 >= R2_BLACK && rop2 <= R2_WHITE, 0,
                        [](State& s) -> int& { return s.rop2; });
}
QOVA_API int GetROP2(HDC hdc) {
    return getAttribute(hdc, "GetROP2", 0, [](State& s) { return s.rop2; });
}

QOVA_API int SetBkMode(HDC hdc, int mode) {
    return setAttribute(hdc, "SetBkMode", "%d", mode, mode == TRANSPARENT || mode == OPAQUE, 0,
                        [](State& s) -> int& { return s.bkMode; });
}
QOVA_API int GetBkMode(HDC hdc) {
    return getAttribute(hdc, "GetBkMode", 0, [](State& s) { return s.bkMode; });
}

// A colour is a COLORREF, or a palette index or palette-relative colour
// (0x01 or 0x02 in the top byte).
static bool validColor(COLORREF c) {
    // Only the top byte is checked: 0x00, 0x01 and 0x02 pass, while 0x03000000 fails and returns
    // CLR_INVALID.
    return (c >> 24) <= 2;
}

QOVA_API COLORREF SetBkColor(HDC hdc, COLORREF color) {
    return setAttribute(hdc, "SetBkColor", "0x%06X", color, validColor(color),
                        (COLORREF)CLR_INVALID, [](State& s) -> COLORREF& { return s.bkColor; });
}
QOVA_API COLORREF GetBkColor(HDC hdc) {
    return getAttribute(hdc, "GetBkColor", (COLORREF)CLR_INVALID,
                        [](State& s) { return s.bkColor; });
}

QOVA_API COLORREF SetTextColor(HDC hdc, COLORREF color) {
    return setAttribute(hdc, "SetTextColor", "0x%06X", color, validColor(color),
                        (COLORREF)CLR_INVALID, [](State& s) -> COLORREF& { return s.textColor; });
}
QOVA_API COLORREF GetTextColor(HDC hdc) {
    return getAttribute(hdc, "GetTextColor", (COLORREF)CLR_INVALID,
                        [](State& s) { return s.textColor; });
}

QOVA_API int SetPolyFillMode(HDC hdc, int mode) {
    return setAttribute(hdc, "SetPolyFillMode", "%d", mode, mode == ALTERNATE || mode == WINDING, 0,
                        [](State& s) -> int& { return s.polyFillMode; });
}
QOVA_API int GetPolyFillMode(HDC hdc) {
    return getAttribute(hdc, "GetPolyFillMode", 0, [](State& s) { return s.polyFillMode; });
}

QOVA_API UINT SetTextAlign(HDC hdc, UINT align) {
    // Every set of alignment flags is accepted, so this setter fails only on an unknown DC.
    return setAttribute(hdc, "SetTextAlign", "0x%X", align, true, (UINT)GDI_ERROR,
                        [](State& s) -> UINT& { return s.textAlign; });
}
QOVA_API UINT GetTextAlign(HDC hdc) {
    return getAttribute(hdc, "GetTextAlign", (UINT)GDI_ERROR, [](State& s) { return s.textAlign; });
}

QOVA_API int SetTextCharacterExtra(HDC hdc, int extra) {
    // Any extra spacing is accepted, and 0x80000000 marks a failure for both this call and its
    // getter.
    return setAttribute(hdc, "SetTextCharacterExtra", "%d", extra, true, (int)0x80000000,
                        [](State& s) -> int& { return s.charExtra; });
}
QOVA_API int GetTextCharacterExtra(HDC hdc) {
    return getAttribute(hdc, "GetTextCharacterExtra", (int)0x80000000,
                        [](State& s) { return s.charExtra; });
}

QOVA_API int SetArcDirection(HDC hdc, int direction) {
    return setAttribute(hdc, "SetArcDirection", "%d", direction,
                        direction == AD_COUNTERCLOCKWISE || direction == AD_CLOCKWISE, 0,
                        [](State& s) -> int& { return s.arcDirection; });
}
QOVA_API int GetArcDirection(HDC hdc) {
    return getAttribute(hdc, "GetArcDirection", 0, [](State& s) { return s.arcDirection; });
}

QOVA_API int SetStretchBltMode(HDC hdc, int mode) {
    // BLACKONWHITE through HALFTONE, the four stretch modes, are accepted.
    return setAttribute(hdc, "SetStretchBltMode", "%d", mode,
                        mode >= BLACKONWHITE && mode <= HALFTONE, 0,
                        [](State& s) -> int& { return s.stretchMode; });
}
QOVA_API int GetStretchBltMode(HDC hdc) {
    return getAttribute(hdc, "GetStretchBltMode", 0, [](State& s) { return s.stretchMode; });
}
