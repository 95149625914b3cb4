// The text state of a run: angle, scale and shear from the engine's font
// transform, the char size, vertical writing, simulated italic and bold,
// and the PCL XL font name that tells one downloaded font from another.
#include "gdi/devfont.h"
#include "gdi/xlfont_tt.h"
#include "gdi/xltext.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Simulated italic: the shear of an 18-degree slant.
constexpr uint32_t kItalicShearBits = 0x3EA1E4F7;
// The converted face name never takes more than this of a name.
constexpr ULONG kFaceBytesMax = 94;
// Face names longer than this are cut before conversion; every holder of a
// name is shorter anyway.
constexpr ULONG kFaceUnitsMax = 128;

FLOATOBJ fo(FLOATL f) {
    FLOATOBJ o;
    FLOATOBJ_SetFloat(&o, f);
    return o;
}

uint32_t bitsOf(const FLOATOBJ& f) {
    const FLOATL v = FLOATOBJ_GetFloat(&f);
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// The face name in the ANSI code page, at most `max` bytes, cut at a
// character boundary, into `out`; its length.
ULONG ansiFace(const IFIMETRICS* ifi, ULONG max, CHAR* out) {
    ULONG units = 0;
    const WCHAR* face = xltext_FaceName(ifi, &units);
    if (!face || units == 0) return 0;
    if (units > kFaceUnitsMax) units = kFaceUnitsMax;
    WCHAR wide[kFaceUnitsMax];
    std::memcpy(wide, face, units * sizeof(WCHAR));
    CHAR mb[2 * kFaceUnitsMax + 2] = {};
    ULONG bytes = 0;
    EngUnicodeToMultiByteN(mb, sizeof mb, &bytes, wide, units * sizeof(WCHAR));
    if (bytes > sizeof mb) bytes = 0;
    const UINT cp = MyGetACP();
    ULONG cut = 0;
    while (cut < bytes && mb[cut]) {
        const ULONG w = MyIsDBCSLeadByteEx(cp, (BYTE)mb[cut]) ? 2 : 1;
        if (cut + w > max || cut + w > bytes) break;
        cut += w;
    }
    std::memcpy(out, mb, cut);
    return cut;
}

// The outline names last made on this thread: a name is a function of the
// face name, its style and the code page alone, and a job draws run after
// run in the same few faces.
struct OutlineName {
    bool used = false;
    UINT cp = 0;
    FLONG style = 0;
    ULONG units = 0;
    WCHAR face[kFaceUnitsMax] = {};
    CHAR name[XL_FONTNAME_MAX] = {};
};
constexpr int kOutlineNamesKept = 8;
struct OutlineNames {
    OutlineName kept[kOutlineNamesKept];
    int next = 0;
};

} // namespace

const WCHAR* xltext_FaceName(const IFIMETRICS* ifi, ULONG* length) {
    if (length) *length = 0;
    if (!ifi || ifi->dpwszFaceName <= 0 || (ULONG)ifi->dpwszFaceName >= ifi->cjThis) return nullptr;
    const auto* base = reinterpret_cast<const BYTE*>(ifi);
    const auto* face = reinterpret_cast<const WCHAR*>(base + ifi->dpwszFaceName);
    const ULONG room = (ifi->cjThis - (ULONG)ifi->dpwszFaceName) / sizeof(WCHAR);
    ULONG n = 0;
    while (n < room) {
        WCHAR c;
        std::memcpy(&c, face + n, sizeof c);
        if (!c) break;
        ++n;
    }
    if (length) *length = n;
    return face;
}

BOOL xltext_IsVerticalFace(const IFIMETRICS* ifi) {
    ULONG n = 0;
    const WCHAR* face = xltext_FaceName(ifi, &n);
    WCHAR first = 0;
    if (face && n) std::memcpy(&first, face, sizeof first);
    return first == u'@';
}

int xltext_CalcCharMatrix(FLOATOBJ m11, FLOATOBJ m12, FLOATOBJ m21, FLOATOBJ m22, FLOATOBJ dx,
                          FLOATOBJ dy, FontGS* gs) {
    (void)dx;
    (void)dy;
    if (!gs) return 0;
    const FLOATOBJ s1 = GetOblique(m11, m12), s2 = GetOblique(m21, m22);
    FLOATOBJ_Neg(&m12);
    FLOATOBJ_Neg(&m22);
    const LONG a1 = GetAngle(m11, m12), a2 = GetAngle(m21, m22);
    gs->charAngle = (SHORT)a1;
    gs->scaleX = s1;
    gs->shearY = fo(0);
    const LONG d = ((a1 - a2) % 360 + 360) % 360;
    gs->shearX = fo(0);
    if (d == 90) {
        gs->scaleY = s2;
    } else if (d == 270) {
        gs->scaleY = s2;
        FLOATOBJ_Neg(&gs->scaleY);
    } else if (d == 0 || d == 180) {
        gs->scaleY = fo(0);
    } else {
        const FLOATOBJ r = DegToRad(d);
        gs->scaleY = s2;
        FLOATOBJ s = foSin(r);
        FLOATOBJ_Mul(&gs->scaleY, &s);
        // A base axis of no length has no shear to speak of.
        if (!FLOATOBJ_EqualLong(&s1, 0)) {
            FLOATOBJ sh = s2;
            FLOATOBJ c = foCos(r);
            FLOATOBJ_Mul(&sh, &c);
            FLOATOBJ_Div(&sh, &s1);
            FLOATOBJ_Neg(&sh);
            gs->shearX = sh;
        }
    }
    return 0;
}

int xltext_SetXLFontName(PXLPDEV pdev, FONTOBJ* font, STROBJ* str, FontKind kind, WORD devFont,
                         const IFIMETRICS* ifi, FontGS* gs) {
    (void)str;
    if (!pdev || !font || !ifi || !gs) return -1;
    char suffix[64] = {};
    thread_local OutlineNames outline;
    OutlineName* fresh = nullptr;
    if (kind == XL_FONTKIND_TRUETYPE) {
        gs->symbolSet = XL_SYMSET_TRUETYPE;
        ULONG units = 0;
        const WCHAR* face = xltext_FaceName(ifi, &units);
        if (units > kFaceUnitsMax) units = kFaceUnitsMax;
        const UINT cp = MyGetACP();
        const FLONG style = ifi->fsSelection & (FM_SEL_BOLD | FM_SEL_ITALIC);
        for (const OutlineName& o : outline.kept)
            if (o.used && o.cp == cp && o.style == style && o.units == units &&
                (units == 0 || std::memcmp(o.face, face, units * sizeof(WCHAR)) == 0)) {
                static_assert(sizeof o.name == sizeof gs->fontName, "a kept name is a whole name");
                std::memcpy(gs->fontName, o.name, sizeof gs->fontName);
                return 0;
            }
        fresh = &outline.kept[outline.next];
        outline.next = (outline.next + 1) % kOutlineNamesKept;
        fresh->used = false;
        fresh->cp = cp;
        fresh->style = style;
        fresh->units = units;
        if (units) std::memcpy(fresh->face, face, units * sizeof(WCHAR));
        std::snprintf(suffix, sizeof suffix, ":OL%s%s", ifi->fsSelection & FM_SEL_BOLD ? ":B" : "",
                      ifi->fsSelection & FM_SEL_ITALIC ? ":I" : "");
    } else if (kind == XL_FONTKIND_BITMAP) {
        gs->symbolSet = XL_SYMSET_BITMAP;
        // A skewed or mirrored rendering must not share the bitmaps of an
        // upright one.
        char skew[24] = {};
        if (!FLOATOBJ_EqualLong(&gs->shearX, 0) || !FLOATOBJ_EqualLong(&gs->scaleY, 1))
            std::snprintf(skew, sizeof skew, ":%08X:%08X", (unsigned)bitsOf(gs->shearX),
                          (unsigned)bitsOf(gs->scaleY));
        std::snprintf(suffix, sizeof suffix, ":%08X:%04d:%08X%s:BM%s%s",
                      (unsigned)bitsOf(gs->charSize), (int)gs->charAngle,
                      (unsigned)bitsOf(gs->scaleX), skew,
                      font->flFontType & FO_SIM_BOLD ? ":B" : "",
                      font->flFontType & FO_SIM_ITALIC ? ":I" : "");
    } else {
        // A printer font goes by its own name and symbol set.
        if (!pdev->devFonts || devFont >= pdev->devFontCount || !pdev->devFonts[devFont]) return -1;
        const DEVFONTINFO* f = pdev->devFonts[devFont];
        static_assert(sizeof f->xlName <= sizeof gs->fontName, "a printer font's name fits");
        std::memset(gs->fontName, 0, sizeof gs->fontName);
        std::memcpy(gs->fontName, f->xlName, sizeof f->xlName);
        gs->fontName[sizeof f->xlName - 1] = 0;
        gs->symbolSet = f->symbolSet;
        return 0;
    }
    const ULONG suffixLength = (ULONG)std::strlen(suffix);
    const ULONG room = XLTEXT_NAME_MAX - suffixLength;
    static_assert(XLTEXT_NAME_MAX < sizeof gs->fontName, "the name and its terminator fit");
    std::memset(gs->fontName, 0, sizeof gs->fontName);
    const ULONG faceLength =
        ansiFace(ifi, room < kFaceBytesMax ? room : kFaceBytesMax, gs->fontName);
    std::memcpy(gs->fontName + faceLength, suffix, suffixLength);
    if (fresh) {
        std::memcpy(fresh->name, gs->fontName, sizeof fresh->name);
        fresh->used = true;
    }
    if (kind == XL_FONTKIND_BITMAP) {
        // The bitmaps are rendered at the angle and scale the name records,
        // mirrored already when the text is: the printer must not turn or
        // mirror them again.
        gs->charAngle = 0;
        gs->scaleX = fo(1);
        gs->scaleY = fo(1);
    }
    return 0;
}

int xltext_CreateFontGS(PXLPDEV pdev, FONTOBJ* font, STROBJ* str, FontKind* kind, WORD devFont,
                        FontGS* gs, TTTableInfo* info, BOOL* symbol, ULONG count,
                        const WORD* codes) {
    if (!pdev || !font || !kind || !gs || !symbol) return -1;
    *symbol = FALSE;
    const IFIMETRICS* ifi = FONTOBJ_pifi(font);
    XFORMOBJ* xo = FONTOBJ_pxoGetXform(font);
    if (!ifi || !xo) return -1;
    FLOATOBJ_XFORM m;
    if (XFORMOBJ_iGetFloatObjXform(xo, &m) == DDI_ERROR) return -1;
    xltext_CalcCharMatrix(m.eM11, m.eM12, m.eM21, m.eM22, m.eDx, m.eDy, gs);

    FLOATOBJ_SetLong(&gs->charSize, ifi->fwdUnitsPerEm);
    if (!FLOATOBJ_EqualLong(&gs->scaleY, 0)) {
        const FLOATOBJ v = foAbs(gs->scaleY);
        FLOATOBJ_Mul(&gs->charSize, &v);
        FLOATOBJ_Div(&gs->scaleY, &v);
        FLOATOBJ_Div(&gs->scaleX, &v);
    }

    const BOOL vertical = xltext_IsVerticalFace(ifi);
    if (*kind == XL_FONTKIND_TRUETYPE) {
        ULONG units = 0;
        const WCHAR* face = xltext_FaceName(ifi, &units);
        if ((vertical && DDMS_GetBool(pdev, DEBUG_BITMAP_VERTICAL_FONT)) ||
            xltext_CreateTableInfo(pdev, font, face, info) != 0) {
            *kind = XL_FONTKIND_BITMAP;
        } else {
            BOOL format4 = FALSE, sym = FALSE;
            if (xltext_CheckCmapSubtable4(pdev, info, &format4, &sym) != 0) {
                // A font without 'cmap' (a subset, say) still prints, as bitmaps.
                *kind = XL_FONTKIND_BITMAP;
            } else {
                *symbol = sym || ifi->jWinCharSet == SYMBOL_CHARSET;
                if (*symbol && !format4) *kind = XL_FONTKIND_BITMAP;
                for (ULONG i = 0; *symbol && codes && i < count; ++i)
                    if (codes[i] > 0xFF) {
                        *kind = XL_FONTKIND_BITMAP;
                        break;
                    }
            }
        }
    }

    if (xltext_SetXLFontName(pdev, font, str, *kind, devFont, ifi, gs)) return -1;
    gs->subMode = gs->writingMode = vertical ? 1 : 0;
    if (*kind == XL_FONTKIND_BITMAP) {
        // The bitmaps carry slant and weight themselves.
        gs->shearX = gs->shearY = gs->bold = fo(0);
    } else {
        if (font->flFontType & FO_SIM_ITALIC) {
            const uint32_t b = kItalicShearBits;
            FLOATL s;
            std::memcpy(&s, &b, sizeof s);
            FLOATOBJ_AddFloat(&gs->shearX, s);
        }
        gs->bold = (font->flFontType & FO_SIM_BOLD) ? GetBoldValue(pdev) : fo(0);
    }
    return 0;
}
