// Logical palettes: made, selected into a DC and realised. The devices here
// have no hardware palette, so realising maps nothing.
#include "gdi32_internal.h"

#include <algorithm>

using namespace gdi;

QOVA_API HPALETTE CreatePalette(const LOGPALETTE* lp) {
    // The version must be 0x300 and there must be at least one entry. The entries are copied, so
    // the caller's LOGPALETTE need not outlive the call.
    if (!lp || lp->palVersion != 0x300 || lp->palNumEntries == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto p = std::make_shared<Palette>();
    p->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
    return reinterpret_cast<HPALETTE>(add(p));
}

QOVA_API HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL forceBackground) {
    Sweep sweep;
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return nullptr;
    Call call(dc.get(), "SelectPalette", "%s, %d", hex(palette).c_str(), forceBackground);
    auto p = get<Palette>(palette, Kind::Palette);
    if (!p) return call(HPALETTE(nullptr));
    // Selecting swaps only the DC's palette; nothing is realised until RealizePalette, which maps
    // nothing.
    HPALETTE previous = reinterpret_cast<HPALETTE>(dc->st.palette->handle);
    dc->st.palette = p;
    return call(previous);
}

QOVA_API UINT RealizePalette(HDC hdc) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return GDI_ERROR;
    Call call(dc.get(), "RealizePalette");
    return call(0u);
}

// A null entries asks for the total count, and a start past the end gives 0. Otherwise count is
// clipped to what remains: with 20 entries, start 18 and count 5, two entries are copied.
QOVA_API UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
    auto p = get<Palette>(palette, Kind::Palette);
    if (!p) return 0;
    UINT have = (UINT)p->entries.size();
    if (!entries) return have;
    if (start >= have) return 0;
    UINT n = count < have - start ? count : have - start;
    std::copy(p->entries.begin() + start, p->entries.begin() + start + n, entries);
    return n;
}
