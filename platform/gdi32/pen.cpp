// Pens: the simple pens of CreatePen and the cosmetic and geometric pens of
// ExtCreatePen with their caps, joins, styles and brushes.
#include "gdi32_internal.h"

namespace gdi {
std::shared_ptr<Brush> makeBrush(const LOGBRUSH& lb);
}

using namespace gdi;

namespace {

HPEN invalid() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

} // namespace

QOVA_API HPEN CreatePen(int style, int width, COLORREF color) {
    if (style < PS_SOLID || style > PS_INSIDEFRAME) return invalid();
    auto p = std::make_shared<Pen>();
    p->style = (DWORD)style;
    // A negative width is taken as its size, as the width of a line has no sign.
    p->width = (DWORD)(width < 0 ? -(long long)width : width);
    p->brush = {BS_SOLID, color, 0};
    return reinterpret_cast<HPEN>(add(p));
}

QOVA_API HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* lb, DWORD styleCount,
                           const DWORD* styles) {
    if (!lb) return invalid();
    const DWORD type = style & PS_TYPE_MASK, dash = style & PS_STYLE_MASK;
    const DWORD cap = style & PS_ENDCAP_MASK, join = style & PS_JOIN_MASK;
    const DWORD known = PS_TYPE_MASK | PS_STYLE_MASK | PS_ENDCAP_MASK | PS_JOIN_MASK;
    if ((style & ~known) || (type != PS_COSMETIC && type != PS_GEOMETRIC) || dash > PS_ALTERNATE ||
        cap > PS_ENDCAP_FLAT || join > PS_JOIN_MITER)
        return invalid();
    if (type == PS_COSMETIC) {
        // One pixel, one colour; its caps and joins are not used.
        if (width != 1 || lb->lbStyle != BS_SOLID || dash == PS_INSIDEFRAME) return invalid();
    } else if (dash == PS_ALTERNATE) {
        return invalid();
    }
    std::vector<DWORD> dashes;
    if (dash == PS_USERSTYLE) {
        if (styleCount == 0 || styleCount > 16 || !styles) return invalid();
        dashes.assign(styles, styles + styleCount);
        bool any = false;
        for (DWORD d : dashes)
            any |= d != 0;
        if (!any) return invalid();
    } else if (styleCount != 0 || styles) {
        return invalid();
    }
    std::shared_ptr<Brush> brush = makeBrush(*lb);
    if (!brush) return nullptr;
    auto p = std::make_shared<Pen>();
    p->extended = true;
    p->style = style;
    p->width = width;
    p->brush = {lb->lbStyle, lb->lbColor, 0};
    p->pattern = brush->pattern;
    if (lb->lbStyle == BS_HATCHED) p->brush.lbHatch = lb->lbHatch;
    p->dashes = std::move(dashes);
    return reinterpret_cast<HPEN>(add(p));
}
