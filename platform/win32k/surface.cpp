// Device surfaces and palettes: the engine objects a printer driver makes for
// its PDEV. The engine only records them; the driver draws the surface itself.
// Bitmaps share the surface registry (bitmap.cpp).
#include "engine.h"

#include "win/kernel32.h"

#include <cstdlib>
#include <mutex>
#include <unordered_set>
#include "standin/ddihost.h"

namespace {

// In this file g_lock is taken only around the palette set; surface lookups and changes go through
// the registry without it.
std::mutex g_lock;
// Allocated once and never deleted, so the registry stays usable even while other statics are
// being destroyed.
eng::Registry<eng::Surface>& surfaces() {
    static auto* r = new eng::Registry<eng::Surface>;
    return *r;
}
std::unordered_set<eng::Palette*>& palettes() {
    static auto* s = new std::unordered_set<eng::Palette*>;
    return *s;
}

} // namespace

namespace eng {

Surface* surface(HSURF h) {
    return surfaces().find(h);
}

Surface* surfaceOf(const SURFOBJ* so) {
    return surfaces().find(so);
}

// The handle is the Surface's own address, written into its SURFOBJ before the surface joins the
// registry, so the SURFOBJ carries it from the start.
HSURF addSurface(Surface* s) {
    s->so.hsurf = reinterpret_cast<HSURF>(s);
    surfaces().add(s);
    return s->so.hsurf;
}

// Copies the palette out while g_lock is held, so the caller keeps a snapshot that a later
// EngDeletePalette cannot free underneath it. False means the handle is not in the set.
bool palette(HPALETTE h, Palette& out) {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = palettes().find(reinterpret_cast<Palette*>(h));
    if (it == palettes().end()) return false;
    out = **it;
    return true;
}

} // namespace eng

QOVA_API HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat) {
    // Both sides must be positive and the format must lie from BMF_1BPP to BMF_32BPP; for example,
    // a 0 x 100 size fails with ERROR_INVALID_PARAMETER and no surface is made.
    if (sizl.cx <= 0 || sizl.cy <= 0 || iFormatCompat < BMF_1BPP || iFormatCompat > BMF_32BPP) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* s = new eng::Surface;
    s->so.dhsurf = dhsurf;
    s->so.sizlBitmap = sizl;
    s->so.iBitmapFormat = iFormatCompat;
    s->so.iType = STYPE_DEVICE;
    return eng::addSurface(s);
}

QOVA_API BOOL EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks) {
    // The device is checked before the surface, so an unknown hdev reports ERROR_INVALID_PARAMETER
    // even when hsurf is also unknown.
    if (!eng::isDevice(hdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DHPDEV pdev = eng::devicePdev(hdev);
    eng::Surface* s = surfaces().find(hsurf);
    if (!s) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A second association overwrites the device, PDEV and hooks of the first.
    s->so.hdev = hdev;
    s->so.dhpdev = pdev;
    s->hooks = flHooks;
    s->associated = true;
    return TRUE;
}

QOVA_API BOOL EngDeleteSurface(HSURF hsurf) {
    eng::Surface* s = surfaces().find(hsurf);
    // The surface is freed only once the registry's remove succeeds. ownBits is released with
    // free, so whatever sets it must allocate it with the malloc family.
    if (!s || !surfaces().remove(s)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::free(s->ownBits);
    delete s;
    return TRUE;
}

QOVA_API SURFOBJ* EngLockSurface(HSURF hsurf) {
    eng::Surface* s = surfaces().find(hsurf);
    if (!s) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The count only records how many locks are outstanding; it does not make a lock exclusive.
    // Each lock needs one EngUnlockSurface with the returned SURFOBJ.
    ++s->locks;
    return &s->so;
}

QOVA_API void EngUnlockSurface(SURFOBJ* pso) {
    eng::Surface* s = eng::surfaceOf(pso);
    // An unlock on a surface with no locks is refused, so the count never wraps below zero.
    if (!s || s->locks == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return;
    }
    --s->locks;
}

QOVA_API HPALETTE EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed,
                                   FLONG flGreen, FLONG flBlue) {
    // The handle returned is this object's address, and it is checked against the palette set on
    // every later use.
    auto* p = new eng::Palette;
    p->mode = iMode;
    switch (iMode) {
    case PAL_INDEXED:
        // No indexed format addresses more than 16 bits of entries.
        if (cColors == 0 || cColors > 65536 || !pulColors) {
            delete p;
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        // The colours are copied, so the caller may free its array after the call.
        p->colors.assign(pulColors, pulColors + cColors);
        break;
    case PAL_BITFIELDS:
        if (!flRed || !flGreen || !flBlue) {
            delete p;
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        p->red = flRed;
        p->green = flGreen;
        p->blue = flBlue;
        break;
    case PAL_RGB:
        // PAL_RGB puts red in the low byte and PAL_BGR puts it in the high byte. For example, pure
        // red is 0x0000FF under PAL_RGB and 0xFF0000 under PAL_BGR.
        p->red = 0x0000FF, p->green = 0x00FF00, p->blue = 0xFF0000;
        break;
    case PAL_BGR:
        p->red = 0xFF0000, p->green = 0x00FF00, p->blue = 0x0000FF;
        break;
    default:
        delete p;
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Only the insertion needs the lock; the palette is fully built before it becomes findable.
    std::lock_guard<std::mutex> g(g_lock);
    palettes().insert(p);
    return reinterpret_cast<HPALETTE>(p);
}

QOVA_API BOOL EngDeletePalette(HPALETTE hpal) {
    eng::Palette* p;
    {
        std::lock_guard<std::mutex> g(g_lock);
        auto it = palettes().find(reinterpret_cast<eng::Palette*>(hpal));
        if (it == palettes().end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        p = *it;
        // Once the entry is erased, no palette() call can find it. It is deleted after the lock is
        // released, so other callers are not held up by the delete.
        palettes().erase(it);
    }
    delete p;
    return TRUE;
}

QOVA_API long Standin_EngLiveSurfaces(void) {
    return surfaces().size();
}

QOVA_API long Standin_EngLivePalettes(void) {
    std::lock_guard<std::mutex> g(g_lock);
    return (long)palettes().size();
}
