// Strings of glyphs as a text call hands them to the driver: glyph handles
// and device positions, the characters they came from, the background box,
// and the enumeration in batches that the driver walks with STROBJ_bEnum.
// Everything a string hands out lives in one pool block of its own, so the
// string outlives changes to the font's last glyph.
#include "engine.h"
#include "fonts.h"

#include "win/kernel32.h"
#include "standin/win32k_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace {

constexpr ULONG kPoolTag = 0x72747347; // "Gstr"

struct Str {
    STROBJ so{};
    ULONG batch = 0; // glyphs per batch, 0: all
    ULONG next = 0;
    BYTE* block = nullptr;
};

// Calls on one string come from one thread at a time, as GDI makes them.
eng::Registry<Str>& strings() {
    static auto* r = new eng::Registry<Str>;
    return *r;
}

Str* live(const STROBJ* p) {
    return p ? strings().find(p) : nullptr;
}

size_t align8(size_t v) {
    return (v + 7) & ~size_t(7);
}

size_t bitsBytes(const eng::GlyphImage& g) {
    return align8(offsetof(GLYPHBITS, aj) + std::max<size_t>(g.rows.size(), 4));
}

// 26.6 units to whole pixels, halves away from zero.
LONG pixels(LONG v64) {
    const int64_t v = v64;
    return (LONG)(v >= 0 ? (v + 32) >> 6 : -((-v + 32) >> 6));
}

struct Layout {
    bool horizontal = false, vertical = false, reversed = false;
};

// The baseline's direction: from the positions when there are two distinct
// ones, else from the font's transform.
Layout layoutOf(const std::vector<POINTL>& p, const eng::FontXform& m) {
    Layout l;
    bool sameY = true, sameX = true;
    for (size_t i = 1; i < p.size(); ++i) {
        sameY = sameY && p[i].y == p[0].y;
        sameX = sameX && p[i].x == p[0].x;
    }
    if (p.size() >= 2 && sameY != sameX) {
        l.horizontal = sameY;
        l.vertical = sameX;
        l.reversed = sameY ? p.back().x < p[0].x : p.back().y < p[0].y;
        return l;
    }
    if (p.size() >= 2 && !sameY) return l;
    l.horizontal = m.m12 == 0;
    l.vertical = m.m11 == 0;
    l.reversed = (l.horizontal && m.m11 < 0) || (l.vertical && m.m12 < 0);
    return l;
}

// The union of the glyph cells: along the baseline from the origin by the
// advance, across it from the ascent to the descent.
RECTL background(const std::vector<POINTL>& p, const std::vector<POINTL>& adv,
                 const eng::FontFacts& ff) {
    const eng::FontXform& m = ff.xform;
    double ax = -ff.ascent * m.m21, ay = -ff.ascent * m.m22;
    double dx = ff.descent * m.m21, dy = ff.descent * m.m22;
    // The cell's two offsets across the baseline are the same for every
    // glyph, so the extremes are those of the baseline's ends, offset.
    constexpr LONG kMost = std::numeric_limits<LONG>::max(),
                   kLeast = std::numeric_limits<LONG>::min();
    LONG loX = kMost, loY = kMost, hiX = kLeast, hiY = kLeast;
    for (size_t i = 0; i < p.size(); ++i) {
        const LONG x0 = p[i].x, x1 = p[i].x + adv[i].x, y0 = p[i].y, y1 = p[i].y + adv[i].y;
        loX = std::min({loX, x0, x1}), hiX = std::max({hiX, x0, x1});
        loY = std::min({loY, y0, y1}), hiY = std::max({hiY, y0, y1});
    }
    const double minX = std::min(loX + ax, loX + dx), maxX = std::max(hiX + ax, hiX + dx);
    const double minY = std::min(loY + ay, loY + dy), maxY = std::max(hiY + ay, hiY + dy);
    // Edges on the nearest pixel: the cell's ascent and descent are whole
    // pixels at the device size, whatever the transform's rounding.
    return {(LONG)std::lround(minX), (LONG)std::lround(minY), (LONG)std::lround(maxX),
            (LONG)std::lround(maxY)};
}

// What a string is made from, kept from string to string by the thread
// that makes them, so that a text call allocates no room but the string's
// block.
struct Scratch {
    std::vector<HGLYPH> hg;
    std::vector<eng::GlyphImage> img;
    std::vector<POINTL> adv, pos;
};
// Longer strings get room of their own, let go after them.
constexpr size_t kScratchGlyphs = 4096;

STROBJ* build(const STANDIN_STRING_DESC& d) {
    eng::FontFacts ff;
    if (!eng::fontFacts(d.font, ff) || d.count == 0 || (!d.text && !d.glyphs) ||
        (ff.device && (d.withBits || !d.positions))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const size_t n = d.count;
    const bool index = !d.text;
    thread_local Scratch kept;
    Scratch fresh;
    Scratch& sc = n <= kScratchGlyphs ? kept : fresh;
    std::vector<HGLYPH>& hg = sc.hg;
    std::vector<eng::GlyphImage>& img = sc.img;
    std::vector<POINTL>& adv = sc.adv;
    std::vector<POINTL>& pos = sc.pos;
    hg.resize(n);
    if (index) std::copy(d.glyphs, d.glyphs + n, hg.begin());
    // The glyphs of the whole string through the font's map and its cache;
    // each image is written whole.
    img.resize(ff.device ? 0 : n);
    if (!eng::fontGlyphs(d.font, index ? nullptr : d.text, n, d.withBits != FALSE, hg.data(),
                         img.data())) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    adv.assign(n, POINTL{});
    for (size_t i = 0; i < img.size(); ++i)
        adv[i] = {pixels(img[i].advX64), pixels(img[i].advY64)};
    pos.resize(n);
    if (d.positions)
        std::copy(d.positions, d.positions + n, pos.begin());
    else
        for (size_t i = 0; i < n; ++i)
            pos[i] =
                i ? POINTL{pos[i - 1].x + adv[i - 1].x, pos[i - 1].y + adv[i - 1].y} : d.origin;
    if (ff.device) {
        // A printer font's advances are what the positions say; the last
        // glyph takes the font's average width.
        for (size_t i = 0; i + 1 < n; ++i)
            adv[i] = {pos[i + 1].x - pos[i].x, pos[i + 1].y - pos[i].y};
        adv[n - 1] = {(LONG)std::lround(ff.aveWidth * ff.xform.m11),
                      (LONG)std::lround(ff.aveWidth * ff.xform.m12)};
    }

    size_t offDefs = align8(n * sizeof(GLYPHPOS));
    size_t offText = offDefs + (d.withBits ? n * sizeof(GLYPHDEF) : 0);
    size_t offBits = align8(offText + (n + 1) * sizeof(WCHAR));
    size_t total = offBits;
    if (d.withBits)
        for (const auto& g : img)
            total += bitsBytes(g);
    if (total > 0xFFFFFFFFu) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* s = new (std::nothrow) Str;
    BYTE* block =
        s ? static_cast<BYTE*>(EngAllocMem(FL_ZERO_MEMORY, (ULONG)total, kPoolTag)) : nullptr;
    if (!block) {
        delete s;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    s->block = block;
    s->batch = d.positionsAtOnce ? 0 : d.batch;
    auto* gp = reinterpret_cast<GLYPHPOS*>(block);
    auto* defs = reinterpret_cast<GLYPHDEF*>(block + offDefs);
    auto* text = reinterpret_cast<WCHAR*>(block + offText);
    for (size_t i = 0; i < n; ++i) {
        gp[i].hg = hg[i];
        gp[i].ptl = pos[i];
    }
    // The indices themselves, as Windows hands them, or the characters.
    if (index)
        for (size_t i = 0; i < n; ++i)
            text[i] = (WCHAR)hg[i];
    else
        std::memcpy(text, d.text, n * sizeof(WCHAR));
    size_t at = offBits;
    for (size_t i = 0; d.withBits && i < n; ++i) {
        auto* gb = reinterpret_cast<GLYPHBITS*>(block + at);
        gb->ptlOrigin = img[i].origin;
        gb->sizlBitmap = img[i].size;
        std::memcpy(gb->aj, img[i].rows.data(), img[i].rows.size());
        defs[i].pgb = gb;
        gp[i].pgdf = &defs[i];
        at += bitsBytes(img[i]);
    }

    Layout l = layoutOf(pos, ff.xform);
    STROBJ& so = s->so;
    so.cGlyphs = (ULONG)n;
    so.flAccel = (l.horizontal ? SO_HORIZONTAL : 0) | (l.vertical ? SO_VERTICAL : 0) |
                 (l.reversed ? SO_REVERSED : 0) | (d.positions ? 0 : SO_FLAG_DEFAULT_PLACEMENT) |
                 (index ? SO_GLYPHINDEX_TEXTOUT : 0);
    if (l.horizontal && ff.fixedPitch) {
        // One advance for the whole string, or none.
        LONG inc = n == 1 ? (ff.device ? 0 : std::abs(adv[0].x)) : std::abs(pos[1].x - pos[0].x);
        for (size_t i = 1; i + 1 < n && inc; ++i)
            if (std::abs(pos[i + 1].x - pos[i].x) != inc) inc = 0;
        so.ulCharInc = (ULONG)inc;
    }
    so.rclBkGround = background(pos, adv, ff);
    so.pgp = d.positionsAtOnce ? gp : nullptr;
    so.pwszOrg = text;
    strings().add(s);
    return &s->so;
}

} // namespace

namespace eng {

bool isString(const STROBJ* pstro) {
    return live(pstro) != nullptr;
}

} // namespace eng

QOVA_API STROBJ* Standin_CreateString(const STANDIN_STRING_DESC* desc) {
    if (!desc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    try {
        return build(*desc);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

QOVA_API BOOL Standin_DeleteString(STROBJ* pstro) {
    Str* s = live(pstro);
    if (!s || !strings().remove(s)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    EngFreeMem(s->block);
    delete s;
    return TRUE;
}

QOVA_API long Standin_EngLiveStrings(void) {
    return strings().size();
}

QOVA_API void STROBJ_vEnumStart(STROBJ* pstro) {
    if (Str* s = live(pstro)) s->next = 0;
}

QOVA_API BOOL STROBJ_bEnum(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos) {
    Str* s = live(pstro);
    if (pc) *pc = 0;
    if (ppgpos) *ppgpos = nullptr;
    if (!s || !pc || !ppgpos) return FALSE;
    ULONG n = s->so.cGlyphs;
    ULONG step = s->batch ? s->batch : n;
    ULONG count = std::min(step, n - s->next);
    if (count) *ppgpos = reinterpret_cast<GLYPHPOS*>(s->block) + s->next;
    *pc = count;
    s->next += count;
    return s->next < n;
}
