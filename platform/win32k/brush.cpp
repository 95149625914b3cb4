// Engine brushes: a solid device colour, or a pattern that the driver
// realises into its own record on first use.
#include "engine.h"

#include "standin/win32k_draw.h"
#include "win/kernel32.h"

#include <cstdlib>

namespace {

// A registered brush. The engine hands out `&bo`, and every lookup maps that `BRUSHOBJ` pointer
// back to this record through the registry, so the record must stay at one address for the brush's
// whole life.
struct Brush {
    BRUSHOBJ bo{};
    void* block = nullptr; // the last BRUSHOBJ_pvAllocRbrush block
    // Run by `BRUSHOBJ_pvGetRbrush` only when no realisation is cached. It must call
    // `BRUSHOBJ_pvAllocRbrush` to leave a block behind; a TRUE result without a block still counts
    // as failure.
    std::function<BOOL(BRUSHOBJ*)> realize;
    // Run once by `Standin_BrushDelete` before the block is freed, to dispose of whatever the
    // creator tied to the brush.
    std::function<void()> release;
    // Not owned here: `Standin_BrushDelete` never frees `pattern` or `patternXlate`;
    // `brushPattern` hands both back.
    SURFOBJ* pattern = nullptr;
    XLATEOBJ* patternXlate = nullptr;
};

eng::Registry<Brush>& brushes() {
    // Heap-allocated and never deleted, so the registry is not destroyed at exit.
    static auto* r = new eng::Registry<Brush>;
    return *r;
}

// Shared by the exported entry points: a pointer that is not a registered brush answers null with
// `ERROR_INVALID_PARAMETER`.
Brush* live(const BRUSHOBJ* pbo) {
    Brush* b = brushes().find(pbo);
    if (!b) SetLastError(ERROR_INVALID_PARAMETER);
    return b;
}

} // namespace

namespace eng {

bool isBrush(const BRUSHOBJ* pbo) {
    return brushes().find(pbo) != nullptr;
}

BRUSHOBJ* createBrush(ULONG solidColor, std::function<BOOL(BRUSHOBJ*)> realize,
                      std::function<void()> release, SURFOBJ* pattern, XLATEOBJ* patternXlate) {
    auto* b = new Brush;
    b->bo.iSolidColor = solidColor;
    b->realize = std::move(realize);
    b->release = std::move(release);
    b->pattern = pattern;
    b->patternXlate = patternXlate;
    brushes().add(b);
    return &b->bo;
}

bool brushPattern(const BRUSHOBJ* pbo, SURFOBJ** pattern, XLATEOBJ** xlate) {
    Brush* b = brushes().find(pbo);
    // Solid brushes (no pattern) answer false and leave both outputs untouched.
    if (!b || !b->pattern) return false;
    *pattern = b->pattern;
    *xlate = b->patternXlate;
    return true;
}

} // namespace eng

QOVA_API PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj) {
    Brush* b = live(pbo);
    if (!b) return nullptr;
    // A zero-byte request is refused before anything is freed, so the previous block survives.
    if (cj == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // `calloc` hands the driver a zero-filled block.
    void* p = std::calloc(1, cj);
    if (!p) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // If the cached realisation is the block about to be freed, it is dropped so `pvGetRbrush`
    // never returns freed memory. A driver that allocates twice during one realisation keeps only
    // the second block.
    if (b->bo.pvRbrush == b->block) b->bo.pvRbrush = nullptr;
    std::free(b->block);
    b->block = p;
    return p;
}

QOVA_API PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo) {
    Brush* b = live(pbo);
    if (!b) return nullptr;
    // A cached realisation is returned without calling the driver again.
    if (b->bo.pvRbrush) return b->bo.pvRbrush;
    if (!b->realize) {
        // A solid colour has nothing to realise.
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    BOOL ok = b->realize(&b->bo);
    // Success needs both a TRUE result and a block allocated during `realize`. For example, a
    // driver that returns TRUE without calling `pvAllocRbrush` gets null here.
    if (ok && b->block) {
        b->bo.pvRbrush = b->block;
        return b->block;
    }
    // Nothing of a failed realisation is kept, so the next use tries again.
    std::free(b->block);
    b->block = nullptr;
    b->bo.pvRbrush = nullptr;
    return nullptr;
}

QOVA_API BRUSHOBJ* Standin_BrushCreateSolid(ULONG deviceColor) {
    return eng::createBrush(deviceColor, nullptr, nullptr);
}

QOVA_API BRUSHOBJ* Standin_BrushCreatePattern(PFN_DrvRealizeBrush realize, SURFOBJ* target,
                                              SURFOBJ* pattern, XLATEOBJ* xlate, ULONG index) {
    if (!realize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // 0xFFFFFFFF as `iSolidColor` marks the brush as not solid. The lambda captures the driver
    // entry and its arguments by value, and no release is given, so the caller keeps `pattern` and
    // `xlate`.
    return eng::createBrush(
        0xFFFFFFFF,
        [=](BRUSHOBJ* bo) { return realize(bo, target, pattern, nullptr, xlate, index); }, nullptr,
        pattern, xlate);
}

QOVA_API BOOL Standin_BrushDelete(BRUSHOBJ* pbo) {
    Brush* b = live(pbo);
    // The release callback and frees run only after the brush has left the registry.
    if (!b || !brushes().remove(b)) return FALSE;
    if (b->release) b->release();
    std::free(b->block);
    delete b;
    return TRUE;
}

QOVA_API long Standin_EngLiveBrushes(void) {
    return brushes().size();
}
