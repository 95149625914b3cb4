// The engine's own blits, which a driver calls for what it does not draw
// itself. On a device surface the engine would break the call down into
// simpler calls of the driver; here it records what it was handed.
#include "engine.h"

#include "standin/win32k_draw.h"
#include "win/kernel32.h"

namespace {

std::mutex g_lock;
std::vector<STANDIN_ENG_PUNT>& punts() {
    static auto* v = new std::vector<STANDIN_ENG_PUNT>;
    return *v;
}

template <class T> T copyOf(const T* p) {
    return p ? *p : T{};
}

// A target the engine can take the call for: a live device surface. Bitmaps
// are not drawn into yet.
bool deviceTarget(SURFOBJ* pso) {
    eng::Surface* s = eng::surfaceOf(pso);
    if (!s) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (s->so.iType == STYPE_BITMAP) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return false;
    }
    return true;
}

void record(const STANDIN_ENG_PUNT& p) {
    std::lock_guard<std::mutex> g(g_lock);
    punts().push_back(p);
}

} // namespace

// TODO(seam): carry the punt out as the engine does, through the driver's
// hooks on the device surface; until then the call is recorded and answered.
QOVA_API BOOL EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                        XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask,
                        BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
    if (!deviceTarget(psoTrg)) return FALSE;
    STANDIN_ENG_PUNT p{};
    p.iCall = STANDIN_PUNT_BITBLT;
    p.target = psoTrg;
    p.source = psoSrc;
    p.mask = psoMask;
    p.clip = pco;
    p.xlate = pxlo;
    p.brush = pbo;
    p.pDstRect = prclTrg;
    p.dstRect = copyOf(prclTrg);
    p.pSrcPoint = pptlSrc;
    p.srcPoint = copyOf(pptlSrc);
    p.pMaskPoint = pptlMask;
    p.maskPoint = copyOf(pptlMask);
    p.pBrushOrigin = pptlBrush;
    p.brushOrigin = copyOf(pptlBrush);
    p.rop4 = rop4;
    record(p);
    return TRUE;
}

// TODO(seam): carry the punt out as the engine does (see EngBitBlt).
QOVA_API BOOL EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                            XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg,
                            RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode) {
    if (!deviceTarget(psoDest)) return FALSE;
    STANDIN_ENG_PUNT p{};
    p.iCall = STANDIN_PUNT_STRETCHBLT;
    p.target = psoDest;
    p.source = psoSrc;
    p.mask = psoMask;
    p.clip = pco;
    p.xlate = pxlo;
    p.colorAdjustment = pca;
    p.pHalftoneOrigin = pptlHTOrg;
    p.halftoneOrigin = copyOf(pptlHTOrg);
    p.pDstRect = prclDest;
    p.dstRect = copyOf(prclDest);
    p.pSrcRect = prclSrc;
    p.srcRect = copyOf(prclSrc);
    p.pMaskPoint = pptlMask;
    p.maskPoint = copyOf(pptlMask);
    p.mode = iMode;
    record(p);
    return TRUE;
}

QOVA_API ULONG Standin_EngPunts(STANDIN_ENG_PUNT* out, ULONG max) {
    std::lock_guard<std::mutex> g(g_lock);
    for (ULONG i = 0; out && i < max && i < punts().size(); ++i)
        out[i] = punts()[i];
    return (ULONG)punts().size();
}

QOVA_API void Standin_EngClearPunts(void) {
    std::lock_guard<std::mutex> g(g_lock);
    punts().clear();
}
