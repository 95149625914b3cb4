// Engine transform objects: a world-to-device matrix with its complexity,
// applied to points forward and backward.
#include "engine.h"

#include "standin/win32k_draw.h"
#include "win/kernel32.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Registry record of one transform: the XFORMOBJ handed to drivers, its matrix, and the complexity
// reported for it, which may be overridden after creation.
struct Xform {
    XFORMOBJ xo{};
    XFORML m{};
    ULONG complexity = GX_IDENTITY;
};

eng::Registry<Xform>& xforms() {
    static auto* r = new eng::Registry<Xform>;
    return *r;
}

// Every DDI entry resolves the XFORMOBJ here, so an unknown one sets ERROR_INVALID_PARAMETER once,
// in this place.
Xform* live(const XFORMOBJ* pxo) {
    Xform* x = xforms().find(pxo);
    if (!x) SetLastError(ERROR_INVALID_PARAMETER);
    return x;
}

// A unit diagonal with no shear is GX_IDENTITY, or GX_OFFSET when it also translates. For example,
// eM11 = eM22 = 2 with no shear is GX_SCALE. A negative diagonal such as eM11 = -1 mirrors the
// image and is GX_GENERAL.
ULONG complexityOf(const XFORML& m) {
    bool unit = m.eM11 == 1 && m.eM12 == 0 && m.eM21 == 0 && m.eM22 == 1;
    if (unit) return m.eDx == 0 && m.eDy == 0 ? GX_IDENTITY : GX_OFFSET;
    if (m.eM12 == 0 && m.eM21 == 0 && m.eM11 > 0 && m.eM22 > 0) return GX_SCALE;
    return GX_GENERAL;
}

bool toLong(double v, LONG& out) {
    double r = std::round(v); // halves away from zero
    // Written as a negated range test so that NaN, which fails every comparison, is also rejected.
    // For example, 2.5 becomes 3 and -2.5 becomes -3.
    if (!(r >= (double)INT32_MIN && r <= (double)INT32_MAX)) return false;
    out = (LONG)r;
    return true;
}

} // namespace

namespace eng {

bool isXform(const XFORMOBJ* pxo) {
    return xforms().find(pxo) != nullptr;
}

} // namespace eng

QOVA_API XFORMOBJ* Standin_XformCreate(const XFORML* matrix) {
    if (!matrix) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* x = new Xform;
    x->m = *matrix;
    x->complexity = complexityOf(*matrix);
    xforms().add(x);
    return &x->xo;
}

QOVA_API BOOL Standin_XformSetComplexity(XFORMOBJ* pxo, ULONG complexity) {
    Xform* x = live(pxo);
    if (!x) return FALSE;
    // Only the range is checked; the matrix is not compared with the complexity set here.
    if (complexity > GX_GENERAL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    x->complexity = complexity;
    return TRUE;
}

QOVA_API BOOL Standin_XformDelete(XFORMOBJ* pxo) {
    Xform* x = live(pxo);
    if (!x || !xforms().remove(x)) return FALSE;
    delete x;
    return TRUE;
}

QOVA_API long Standin_EngLiveXforms(void) {
    return xforms().size();
}

QOVA_API ULONG XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform) {
    Xform* x = live(pxo);
    if (!x) return DDI_ERROR;
    // A null pxform still returns the complexity, so a caller can ask for the class alone.
    if (pxform) *pxform = x->m;
    return x->complexity;
}

QOVA_API ULONG XFORMOBJ_iGetFloatObjXform(XFORMOBJ* pxo, FLOATOBJ_XFORM* pfxo) {
    Xform* x = live(pxo);
    if (!x) return DDI_ERROR;
    if (pfxo) {
        FLOATOBJ_SetFloat(&pfxo->eM11, x->m.eM11);
        FLOATOBJ_SetFloat(&pfxo->eM12, x->m.eM12);
        FLOATOBJ_SetFloat(&pfxo->eM21, x->m.eM21);
        FLOATOBJ_SetFloat(&pfxo->eM22, x->m.eM22);
        FLOATOBJ_SetFloat(&pfxo->eDx, x->m.eDx);
        FLOATOBJ_SetFloat(&pfxo->eDy, x->m.eDy);
    }
    return x->complexity;
}

QOVA_API BOOL XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn,
                                   PVOID pvOut) {
    Xform* x = live(pxo);
    if (!x) return FALSE;
    // With no points, null buffers are accepted and the call succeeds without writing anything.
    if (iMode > XF_INV_FXTOL || (cPoints && (!pvIn || !pvOut))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const double a = x->m.eM11, b = x->m.eM12, c = x->m.eM21, d = x->m.eM22;
    const double dx = x->m.eDx, dy = x->m.eDy;
    const bool inverse = iMode == XF_INV_LTOL || iMode == XF_INV_FXTOL;
    const double det = a * d - b * c;
    // A singular matrix has no inverse, so only the two inverse modes fail on it; forward modes
    // still work.
    if (inverse && det == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // POINTL and POINTFIX are both two LONGs; the mode says which units.
    const double inScale = iMode == XF_INV_FXTOL ? 1.0 / 16 : 1.0;
    // Fixed-point points are 1/16 units. For example, LTOFX under the identity maps (3, 4) to (48,
    // 64), and INV_FXTOL divides its input by 16 before inverting.
    const double outScale = iMode == XF_LTOFX ? 16.0 : 1.0;
    // Every point is computed before any is stored, so a point that does not
    // fit leaves the output as it was.
    auto* in = static_cast<const LONG*>(pvIn);
    std::vector<LONG> res(2 * (size_t)cPoints);
    for (ULONG i = 0; i < cPoints; ++i) {
        double px = in[2 * i] * inScale, py = in[2 * i + 1] * inScale, qx, qy;
        if (inverse) {
            px -= dx;
            py -= dy;
            // The translation is removed first, then the 2x2 inverse is applied. For example, with
            // a = d = 2 and offset (10, 10), the point (30, 50) becomes (10, 20).
            qx = (px * d - py * c) / det;
            qy = (py * a - px * b) / det;
        } else {
            qx = px * a + py * c + dx;
            qy = px * b + py * d + dy;
        }
        if (!toLong(qx * outScale, res[2 * i]) || !toLong(qy * outScale, res[2 * i + 1])) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    }
    // Results go to a separate vector first, so pvOut may be the same buffer as pvIn.
    std::copy(res.begin(), res.end(), static_cast<LONG*>(pvOut));
    return TRUE;
}
