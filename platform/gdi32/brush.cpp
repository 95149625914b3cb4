// Brushes: solid, hatched, pattern brushes over a copy of a bitmap or a
// packed DIB, and the null brush.
#include "gdi32_internal.h"

namespace gdi {

// A brush described by a LOGBRUSH, as CreateBrushIndirect and geometric
// pens take it; null with error 87 for what cannot be.
std::shared_ptr<Brush> makeBrush(const LOGBRUSH& lb) {
    auto b = std::make_shared<Brush>();
    b->style = lb.lbStyle;
    switch (lb.lbStyle) {
    case BS_SOLID:
        b->color = lb.lbColor;
        return b;
    case BS_NULL:
        return b;
    case BS_HATCHED:
        if (lb.lbHatch > HS_DIAGCROSS) break;
        b->color = lb.lbColor;
        b->hatch = (ULONG)lb.lbHatch;
        return b;
    case BS_PATTERN: {
        auto bitmap = get<Bitmap>(reinterpret_cast<HGDIOBJ>(lb.lbHatch), Kind::Bitmap);
        if (!bitmap) return nullptr;
        b->pattern = std::make_shared<const Dib>(bitmap->dib);
        return b;
    }
    case BS_DIBPATTERNPT: {
        auto dib = std::make_shared<Dib>();
        if (!readPackedDib(reinterpret_cast<const void*>(lb.lbHatch), lb.lbColor & 0xFFFF, *dib))
            return nullptr;
        b->pattern = std::move(dib);
        return b;
    }
    default:
        break;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

} // namespace gdi

using namespace gdi;

namespace {

HBRUSH brushHandle(std::shared_ptr<Brush> b) {
    return b ? reinterpret_cast<HBRUSH>(add(std::move(b))) : nullptr;
}

} // namespace

QOVA_API HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
    if (!lb) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return brushHandle(makeBrush(*lb));
}

QOVA_API HBRUSH CreateSolidBrush(COLORREF color) {
    return brushHandle(makeBrush({BS_SOLID, color, 0}));
}

QOVA_API HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
    if (hatch < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return brushHandle(makeBrush({BS_HATCHED, color, (ULONG_PTR)hatch}));
}

QOVA_API HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    return brushHandle(makeBrush({BS_PATTERN, 0, reinterpret_cast<ULONG_PTR>(bitmap)}));
}

QOVA_API HBRUSH CreateDIBPatternBrushPt(const void* packedDib, UINT usage) {
    return brushHandle(makeBrush({BS_DIBPATTERNPT, usage, reinterpret_cast<ULONG_PTR>(packedDib)}));
}
