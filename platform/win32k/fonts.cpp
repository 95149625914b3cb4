// Realised fonts over FreeType: a FONTOBJ for a TrueType face at one
// notional-to-device transform, its IFIMETRICS from the font's own tables,
// and its glyphs rendered in monochrome. Printer fonts of a driver are
// FONTOBJs too, with the metrics the driver gave and no file.
//
// Every FreeType call and the registry of live fonts share one lock: faces
// are not safe to share between threads, and fonts are few.
//
// A realised font keeps the glyphs it has loaded (metrics, bits, outline),
// so that the strings of a page load each character once; the cache is
// bounded by bytes, least recently used out first, and goes with the font.
//
// A TrueType font that is deleted is kept a while, face, metrics, character
// map and glyphs, for the next font realised from the same description (the
// same file unchanged, member, transform, simulations, character set,
// direction and resolution), which then costs no FreeType face, no pass over
// the character map and no glyph loaded again: applications realise the
// same few fonts for every DC and every text call. The kept fonts are few
// and bounded in glyph bytes, the least recently deleted going first, and
// are freed when the process ends; they are no live fonts
// (Standin_EngLiveFonts) and hold no engine object.
#include "engine.h"
#include "fonts.h"

#include "win/kernel32.h"
#include "standin/win32k_draw.h"
#include "standin/win32k_text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H
#include FT_OUTLINE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

constexpr ULONG kPoolTag = 0x6f746e46; // "Fnto"
// A name's text as the engine keeps it (its full-name size less the
// terminator); a vertical face adds "@" in front.
constexpr size_t kNameUnits = 63;
// Each name slot holds "@" and the text, or an override of as many units,
// and the terminator, rounded to 4 bytes.
constexpr size_t kSlotUnits = kNameUnits + 1;
constexpr size_t kSlotBytes = ((kSlotUnits + 1) * 2 + 3) & ~size_t(3);
constexpr size_t kIfiBytes = sizeof(IFIMETRICS) + 4 * kSlotBytes;
// The largest device size FreeType renders, in pixels per em.
constexpr double kMaxPpem = 65535.0;
// Slant of the italic simulation: tan of its angle, the same shear the
// printer applies to outline fonts.
constexpr double kItalicShear = 0.3162;
// Largest record accepted as a printer font's metrics.
constexpr ULONG kMaxDeviceIfi = 1u << 20;

// A glyph outline in 28.4 device units, y down, with cubic curves only.
struct Outline {
    std::vector<POINTFIX> pts;
    std::vector<BYTE> kinds;
    double lastX = 0, lastY = 0; // 26.6, FreeType's y up
    void add(double x, double y, BYTE kind) {
        pts.push_back({(FIX)std::lround(x / 4.0), (FIX)std::lround(-y / 4.0)});
        kinds.push_back(kind);
    }
};

// What a font has made of one glyph: its metrics always, its bits and its
// outline once asked for.
struct CachedGlyph {
    eng::GlyphImage img; // rows hold the bits when `bits`
    bool bits = false;
    bool outlined = false;
    Outline outline;
    std::list<HGLYPH>::iterator use;
    size_t bytes = 0;
};

struct GlyphCache {
    std::unordered_map<HGLYPH, CachedGlyph> glyphs;
    std::list<HGLYPH> order; // most recently used first
    size_t bytes = 0;
    CachedGlyph scratch; // the answer when nothing is kept
};

// Bytes of glyphs each font keeps; a setting for tests.
constexpr size_t kGlyphCacheBytes = 4u << 20;
std::atomic<size_t> g_cacheLimit{kGlyphCacheBytes};
std::atomic<unsigned long long> g_glyphLoads{0};

// What a TrueType font was realised from: a font made from an equal
// description may take over a kept font.
struct FontKey {
    std::u16string file;
    ULONG member = 0;
    FLOAT m[4] = {};
    FLONG sims = 0;
    BYTE charSet = 0;
    bool vertical = false;
    SIZE res{};
    bool operator==(const FontKey& o) const {
        return file == o.file && member == o.member && std::memcmp(m, o.m, sizeof m) == 0 &&
               sims == o.sims && charSet == o.charSet && vertical == o.vertical &&
               res.cx == o.res.cx && res.cy == o.res.cy;
    }
};

struct Font {
    FONTOBJ fo{};
    bool device = false;
    FontKey key;
    FONTOBJ made{};              // the FONTOBJ as made, less its iUniq and producer
    std::vector<BYTE> ifiAsMade; // the IFIMETRICS before any override
    bool overridden = false;     // its metrics were overridden: never kept
    eng::FontFile* file = nullptr;
    FT_Face face = nullptr;
    eng::FontXform xform;
    XFORMOBJ* xo = nullptr;    // the engine's transform object of the font
    IFIMETRICS* ifi = nullptr; // pool block
    bool symbolMap = false;    // characters through a (3,0) map
    bool fixedPitch = false;
    void* glyph = nullptr; // pool block: the last FONTOBJ_cGetGlyphs answer
    GlyphCache cache;
    // The character map's answers so far, in blocks of 256 characters made
    // as they are first asked for; kUnmapped where not asked yet.
    std::vector<std::unique_ptr<FT_UInt[]>> charGlyphs;
};

constexpr FT_UInt kUnmapped = ~FT_UInt(0);

std::mutex g_lock;
FT_Library g_library = nullptr;
std::atomic<ULONG> g_uniq{1};
std::atomic<unsigned long long> g_faceOpens{0};

// The live fonts, under g_lock: every look-up of a font is made holding it
// already, so the set needs no lock of its own.
class LiveFonts {
  public:
    void add(Font* f) { live_.insert(f); }
    void remove(Font* f) { live_.erase(f); }
    Font* find(const FONTOBJ* pfo) const {
        auto it = live_.find(static_cast<Font*>(const_cast<void*>(static_cast<const void*>(pfo))));
        return it == live_.end() ? nullptr : *it;
    }
    long size() const { return (long)live_.size(); }

  private:
    std::unordered_set<Font*> live_;
};

LiveFonts& fonts() {
    static auto* r = new LiveFonts;
    return *r;
}

// Under g_lock, which also keeps the font from going while it is used.
Font* live(const FONTOBJ* pfo) {
    return pfo ? fonts().find(pfo) : nullptr;
}

FT_Library library() {
    if (!g_library && FT_Init_FreeType(&g_library)) g_library = nullptr;
    return g_library;
}

// ---- names -------------------------------------------------------------

std::u16string bounded(std::u16string s, size_t units) {
    size_t nul = s.find(u'\0');
    if (nul != std::u16string::npos) s.resize(nul);
    if (s.size() > units) {
        size_t cut = units;
        // Never split a surrogate pair.
        if (cut > 0 && s[cut - 1] >= 0xD800 && s[cut - 1] < 0xDC00) --cut;
        s.resize(cut);
    }
    return s;
}

// A Windows name record (platform 3) of the font, US English first.
bool windowsName(FT_Face face, FT_UShort nameId, std::u16string& out) {
    FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    bool found = false, english = false;
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName nm;
        if (FT_Get_Sfnt_Name(face, i, &nm) || nm.platform_id != TT_PLATFORM_MICROSOFT ||
            nm.name_id != nameId)
            continue;
        if (nm.encoding_id != TT_MS_ID_SYMBOL_CS && nm.encoding_id != TT_MS_ID_UNICODE_CS &&
            nm.encoding_id != TT_MS_ID_UCS_4)
            continue;
        if (found && (english || nm.language_id != TT_MS_LANGID_ENGLISH_UNITED_STATES)) continue;
        std::u16string s;
        for (FT_UInt k = 0; k + 1 < nm.string_len; k += 2)
            s.push_back((char16_t)(nm.string[k] << 8 | nm.string[k + 1]));
        out = s;
        found = true;
        english = nm.language_id == TT_MS_LANGID_ENGLISH_UNITED_STATES;
    }
    return found;
}

std::u16string ascii(const char* s) {
    std::u16string w;
    for (; s && *s; ++s)
        w.push_back((unsigned char)*s < 0x80 ? (char16_t)*s : u'?');
    return w;
}

void putName(IFIMETRICS* ifi, PTRDIFF32 off, const std::u16string& name) {
    auto* dst = reinterpret_cast<WCHAR*>(reinterpret_cast<BYTE*>(ifi) + off);
    size_t n = std::min(name.size(), kSlotUnits);
    std::memcpy(dst, name.data(), n * 2);
    dst[n] = 0;
}

// ---- metrics -----------------------------------------------------------

BYTE familyOf(const TT_OS2* os2, bool fixed) {
    if (fixed) return FF_MODERN;
    if (!os2) return FF_DONTCARE;
    const FT_Byte* p = os2->panose;
    switch (p[0]) {
    case 2: // Latin text: sans-serif styles are 11 to 13
        if (p[1] >= 11 && p[1] <= 13) return FF_SWISS;
        if (p[1] >= 2 && p[1] <= 10) return FF_ROMAN;
        break;
    case 3:
        return FF_SCRIPT;
    case 4:
    case 5:
        return FF_DECORATIVE;
    }
    switch (os2->sFamilyClass >> 8) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 7:
        return FF_ROMAN;
    case 8:
        return FF_SWISS;
    case 9:
    case 12:
        return FF_DECORATIVE;
    case 10:
        return FF_SCRIPT;
    }
    return FF_DONTCARE;
}

// Picks the font's Windows character map: Unicode, then the full repertoire,
// then symbol; FreeType's own choice when there is no Windows map.
void chooseCharmap(Font& f) {
    FT_CharMap uni = nullptr, ucs4 = nullptr, sym = nullptr;
    for (FT_Int i = 0; i < f.face->num_charmaps; ++i) {
        FT_CharMap cm = f.face->charmaps[i];
        if (cm->platform_id != TT_PLATFORM_MICROSOFT) continue;
        if (cm->encoding_id == TT_MS_ID_UNICODE_CS && !uni) uni = cm;
        if (cm->encoding_id == TT_MS_ID_UCS_4 && !ucs4) ucs4 = cm;
        if (cm->encoding_id == TT_MS_ID_SYMBOL_CS && !sym) sym = cm;
    }
    FT_CharMap pick = uni ? uni : ucs4 ? ucs4 : sym;
    f.symbolMap = pick && FT_Set_Charmap(f.face, pick) == 0 && pick == sym;
}

FT_UInt mapChar(Font& f, FT_ULong c) {
    if (!f.face->charmap) return 0;
    FT_UInt g = FT_Get_Char_Index(f.face, c);
    // A symbol map keeps its characters at U+F000 and up.
    if (!g && f.symbolMap && c < 0x100) g = FT_Get_Char_Index(f.face, 0xF000 + c);
    return g;
}

// The glyph of a character, looked up in the map once per font (without
// the memory to keep it, every time).
FT_UInt charIndex(Font& f, FT_ULong c) {
    if (c > 0xFFFF) return mapChar(f, c);
    try {
        if (f.charGlyphs.empty()) f.charGlyphs.resize(256);
        std::unique_ptr<FT_UInt[]>& block = f.charGlyphs[c >> 8];
        if (!block) {
            block.reset(new FT_UInt[256]);
            std::fill(block.get(), block.get() + 256, kUnmapped);
        }
        FT_UInt& g = block[c & 0xFF];
        if (g == kUnmapped) g = mapChar(f, c);
        return g;
    } catch (const std::bad_alloc&) {
        return mapChar(f, c);
    }
}

BYTE toByte(WCHAR w, bool symbol) {
    if (symbol && w >= 0xF000 && w <= 0xF0FF) return (BYTE)(w - 0xF000);
    return (BYTE)std::min<unsigned>(w, 0xFF);
}

IFIMETRICS* buildIfi(Font& f, BYTE charSet, bool vertical) {
    FT_Face face = f.face;
    auto* head = static_cast<TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
    if (!head) return nullptr;
    auto* ifi = static_cast<IFIMETRICS*>(EngAllocMem(FL_ZERO_MEMORY, kIfiBytes, kPoolTag));
    if (!ifi) return nullptr;
    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
    if (os2 && os2->version == 0xFFFF) os2 = nullptr;

    ifi->cjThis = (ULONG)kIfiBytes;
    ifi->dpwszFamilyName = (PTRDIFF32)sizeof(IFIMETRICS);
    ifi->dpwszStyleName = ifi->dpwszFamilyName + (PTRDIFF32)kSlotBytes;
    ifi->dpwszFaceName = ifi->dpwszStyleName + (PTRDIFF32)kSlotBytes;
    ifi->dpwszUniqueName = ifi->dpwszFaceName + (PTRDIFF32)kSlotBytes;

    std::u16string family, style, full, unique;
    if (!windowsName(face, TT_NAME_ID_FONT_FAMILY, family)) family = ascii(face->family_name);
    if (!windowsName(face, TT_NAME_ID_FONT_SUBFAMILY, style)) style = ascii(face->style_name);
    if (!windowsName(face, TT_NAME_ID_FULL_NAME, full)) full = family;
    if (!windowsName(face, TT_NAME_ID_UNIQUE_ID, unique)) unique = full;
    std::u16string at = vertical ? u"@" : u"";
    putName(ifi, ifi->dpwszFamilyName, at + bounded(family, kNameUnits));
    putName(ifi, ifi->dpwszStyleName, bounded(style, kNameUnits));
    putName(ifi, ifi->dpwszFaceName, at + bounded(full, kNameUnits));
    putName(ifi, ifi->dpwszUniqueName, bounded(unique, kNameUnits));

    f.fixedPitch = FT_IS_FIXED_WIDTH(face) || (os2 && os2->panose[3] == 9);
    ifi->jWinCharSet = f.symbolMap ? (BYTE)SYMBOL_CHARSET : charSet;
    ifi->jWinPitchAndFamily =
        (BYTE)(familyOf(os2, f.fixedPitch) | (f.fixedPitch ? FIXED_PITCH : VARIABLE_PITCH));
    bool bold = face->style_flags & FT_STYLE_FLAG_BOLD,
         italic = face->style_flags & FT_STYLE_FLAG_ITALIC;
    ifi->usWinWeight = os2 ? os2->usWeightClass : (USHORT)(bold ? 700 : 400);
    ifi->fsSelection = os2 ? (USHORT)(os2->fsSelection & 0x7F)
                           : (USHORT)((italic ? FM_SEL_ITALIC : 0) | (bold ? FM_SEL_BOLD : 0) |
                                      (!italic && !bold ? FM_SEL_REGULAR : 0));
    ifi->fsType = os2 ? os2->fsType : 0;

    ifi->fwdUnitsPerEm = (FWORD)head->Units_Per_EM;
    ifi->fwdLowestPPEm = (FWORD)head->Lowest_Rec_PPEM;
    ifi->rclFontBox = {head->xMin, head->yMax, head->xMax, head->yMin};
    FWORD asc = hhea ? hhea->Ascender : 0, desc = hhea ? hhea->Descender : 0;
    ifi->fwdMacAscender = asc;
    ifi->fwdMacDescender = desc;
    ifi->fwdMacLineGap = hhea ? hhea->Line_Gap : 0;
    ifi->fwdMaxCharInc = hhea ? (FWORD)hhea->advance_Width_Max : 0;
    if (hhea && (hhea->caret_Slope_Run || hhea->caret_Slope_Rise))
        ifi->ptlCaret = {hhea->caret_Slope_Run, hhea->caret_Slope_Rise};
    else
        ifi->ptlCaret = {0, 1};
    if (os2) {
        ifi->fwdWinAscender = (FWORD)os2->usWinAscent;
        ifi->fwdWinDescender = (FWORD)os2->usWinDescent;
        ifi->fwdTypoAscender = os2->sTypoAscender;
        ifi->fwdTypoDescender = os2->sTypoDescender;
        ifi->fwdTypoLineGap = os2->sTypoLineGap;
        ifi->fwdAveCharWidth = os2->xAvgCharWidth;
        if (os2->version >= 2) {
            ifi->fwdCapHeight = os2->sCapHeight;
            ifi->fwdXHeight = os2->sxHeight;
        }
        ifi->fwdSubscriptXSize = os2->ySubscriptXSize;
        ifi->fwdSubscriptYSize = os2->ySubscriptYSize;
        ifi->fwdSubscriptXOffset = os2->ySubscriptXOffset;
        ifi->fwdSubscriptYOffset = os2->ySubscriptYOffset;
        ifi->fwdSuperscriptXSize = os2->ySuperscriptXSize;
        ifi->fwdSuperscriptYSize = os2->ySuperscriptYSize;
        ifi->fwdSuperscriptXOffset = os2->ySuperscriptXOffset;
        ifi->fwdSuperscriptYOffset = os2->ySuperscriptYOffset;
        ifi->fwdStrikeoutSize = os2->yStrikeoutSize;
        ifi->fwdStrikeoutPosition = os2->yStrikeoutPosition;
        std::memcpy(ifi->achVendId, os2->achVendID, 4);
        std::memcpy(&ifi->panose, os2->panose, sizeof ifi->panose);
    } else {
        ifi->fwdWinAscender = asc;
        ifi->fwdWinDescender = (FWORD)-desc;
        ifi->fwdTypoAscender = asc;
        ifi->fwdTypoDescender = desc;
        ifi->fwdTypoLineGap = ifi->fwdMacLineGap;
    }
    if (post) {
        ifi->fwdUnderscoreSize = post->underlineThickness;
        ifi->fwdUnderscorePosition = post->underlinePosition;
        ifi->lItalicAngle = (LONG)((double)post->italicAngle * 10.0 / 65536.0);
    }
    ifi->ptlBaseline = {1, 0};
    ifi->ptlAspect = {1, 1};

    // The character range of the map, within the 16 bits a WCHAR holds.
    ULONG first = 0, last = 0, mapped = 0;
    if (face->charmap) {
        FT_UInt gi = 0;
        FT_ULong c = FT_Get_First_Char(face, &gi);
        if (gi && c <= 0xFFFF) first = (ULONG)c;
        while (gi && c <= 0xFFFF) {
            last = (ULONG)c;
            ++mapped;
            c = FT_Get_Next_Char(face, c, &gi);
        }
    }
    ifi->wcFirstChar = (WCHAR)first;
    ifi->wcLastChar = (WCHAR)last;
    WCHAR space = f.symbolMap ? 0xF020 : 0x20;
    ifi->wcBreakChar = mapChar(f, space) ? space : (WCHAR)first;
    ifi->wcDefaultChar = ifi->wcBreakChar;
    ifi->chFirstChar = toByte(ifi->wcFirstChar, f.symbolMap);
    ifi->chLastChar = toByte(ifi->wcLastChar, f.symbolMap);
    ifi->chBreakChar = toByte(ifi->wcBreakChar, f.symbolMap);
    ifi->chDefaultChar = toByte(ifi->wcDefaultChar, f.symbolMap);

    ifi->flInfo = FM_INFO_TECH_TRUETYPE | FM_INFO_ARB_XFORMS | FM_INFO_1BPP |
                  FM_INFO_RETURNS_OUTLINES | FM_INFO_RETURNS_BITMAPS | FM_INFO_RIGHT_HANDED;
    if (mapped && mapped != last - first + 1) ifi->flInfo |= FM_INFO_NOT_CONTIGUOUS;
    if (f.fixedPitch) ifi->flInfo |= FM_INFO_CONSTANT_WIDTH | FM_INFO_OPTICALLY_FIXED_PITCH;
    ifi->cKerningPairs = 0;
    return ifi;
}

// ---- transforms ----------------------------------------------------------

bool xformOk(const STANDIN_FONT_XFORM& x) {
    double m[4] = {x.eM11, x.eM12, x.eM21, x.eM22};
    for (double v : m)
        if (!std::isfinite(v)) return false;
    return std::fabs(m[0] * m[3] - m[1] * m[2]) > 1e-12;
}

FT_Fixed fixed16(double v) {
    return (FT_Fixed)std::lround(v * 65536.0);
}

// FreeType scales font units first, then transforms: the transform is split
// into the lengths of the images of the two notional axes (the size at which
// FreeType hints) and what is left of it, which FreeType applies to the
// hinted outline. FreeType's y points up, the engine's down.
bool setSize(Font& f, bool italic) {
    const eng::FontXform& m = f.xform;
    double upem = f.face->units_per_EM;
    double sx = std::hypot(m.m11, m.m12), sy = std::hypot(m.m21, m.m22);
    if (sx * upem > kMaxPpem || sy * upem > kMaxPpem) return false;
    double r11 = m.m11 / sx, r12 = m.m12 / sx, r21 = m.m21 / sy, r22 = m.m22 / sy;
    if (italic) {
        // x' = x - k y in notional space (y down), moved behind the scaling.
        double k = kItalicShear * sx / sy;
        r21 -= k * r11;
        r22 -= k * r12;
    }
    FT_F26Dot6 w = std::max<FT_F26Dot6>(1, std::lround(sx * upem * 64));
    FT_F26Dot6 h = std::max<FT_F26Dot6>(1, std::lround(sy * upem * 64));
    if (FT_Set_Char_Size(f.face, w, h, 72, 72)) return false;
    FT_Matrix t{fixed16(r11), fixed16(-r21), fixed16(-r12), fixed16(r22)};
    FT_Set_Transform(f.face, &t, nullptr);
    return true;
}

LONG roundLength(double x, double y) {
    return (LONG)std::lround(std::hypot(x, y));
}

// ---- glyphs --------------------------------------------------------------

bool loadGlyph(Font& f, HGLYPH hg, bool bits, eng::GlyphImage& out) {
    if (hg >= (HGLYPH)f.face->num_glyphs) return false;
    ++g_glyphLoads;
    if (FT_Load_Glyph(f.face, hg, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP)) return false;
    FT_GlyphSlot s = f.face->glyph;
    out = eng::GlyphImage{};
    out.advX64 = (LONG)s->advance.x;
    out.advY64 = (LONG)-s->advance.y;
    const FT_Glyph_Metrics& gm = s->metrics;
    out.fxA = (FIX)(gm.horiBearingX / 4);
    out.fxAB = (FIX)((gm.horiBearingX + gm.width) / 4);
    out.fxInkTop = (FIX)(gm.horiBearingY / 4);
    out.fxInkBottom = (FIX)((gm.horiBearingY - gm.height) / 4);
    if (!bits) return true;
    if (s->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(s, FT_RENDER_MODE_MONO))
        return false;
    const FT_Bitmap& b = s->bitmap;
    if (b.width == 0 || b.rows == 0) {
        // Glyphs without ink are one blank pixel, as the engine hands them out.
        out.blank = true;
        out.size = {1, 1};
        out.rows.assign(1, 0);
        return true;
    }
    if (b.pixel_mode != FT_PIXEL_MODE_MONO || !b.buffer) return false;
    size_t stride = (b.width + 7) / 8, pitch = (size_t)std::abs(b.pitch);
    if (pitch < stride) return false;
    out.origin = {s->bitmap_left, -s->bitmap_top};
    out.size = {(LONG)b.width, (LONG)b.rows};
    out.rows.assign(stride * b.rows, 0);
    BYTE mask = (BYTE)(0xFF00 >> (((b.width - 1) & 7) + 1));
    for (size_t r = 0; r < b.rows; ++r) {
        // A negative pitch stores the bottom row first.
        const BYTE* src = b.buffer + (b.pitch > 0 ? r : b.rows - 1 - r) * pitch;
        BYTE* dst = out.rows.data() + r * stride;
        std::memcpy(dst, src, stride);
        dst[stride - 1] &= mask;
    }
    return true;
}

size_t entryBytes(const CachedGlyph& e) {
    return sizeof(CachedGlyph) + sizeof(HGLYPH) * 4 + e.img.rows.capacity() +
           e.outline.pts.capacity() * sizeof(POINTFIX) + e.outline.kinds.capacity();
}

// Drops the least recently used glyphs, all but `keep`, until the cache
// holds no more than its bound.
void trimCache(GlyphCache& c, HGLYPH keep) {
    size_t limit = g_cacheLimit.load();
    while (c.bytes > limit && !c.order.empty()) {
        HGLYPH last = c.order.back();
        if (last == keep) {
            if (c.order.size() == 1) break;
            c.order.splice(c.order.begin(), c.order, std::prev(c.order.end()));
            continue;
        }
        auto it = c.glyphs.find(last);
        c.bytes -= it->second.bytes;
        c.glyphs.erase(it);
        c.order.pop_back();
    }
}

// Re-counts an entry after it grew, and keeps the cache in its bound.
void recount(GlyphCache& c, HGLYPH hg, CachedGlyph& e) {
    c.bytes -= e.bytes;
    e.bytes = entryBytes(e);
    c.bytes += e.bytes;
    trimCache(c, hg);
}

// The font's entry of a glyph with its metrics, and its bits when asked;
// null when the font cannot give it. Valid until the font's next glyph call
// (under g_lock). A cache bound of 0 keeps nothing.
CachedGlyph* cachedGlyph(Font& f, HGLYPH hg, bool bits) {
    GlyphCache& c = f.cache;
    auto it = c.glyphs.find(hg);
    if (it != c.glyphs.end()) {
        CachedGlyph& e = it->second;
        c.order.splice(c.order.begin(), c.order, e.use);
        if (e.bits || !bits) return &e;
        if (!loadGlyph(f, hg, true, e.img)) return nullptr;
        e.bits = true;
        recount(c, hg, e);
        return &e;
    }
    if (g_cacheLimit.load() == 0) {
        c.scratch = CachedGlyph{};
        if (!loadGlyph(f, hg, bits, c.scratch.img)) return nullptr;
        c.scratch.bits = bits;
        return &c.scratch;
    }
    eng::GlyphImage img;
    if (!loadGlyph(f, hg, bits, img)) return nullptr;
    c.order.push_front(hg);
    CachedGlyph& e = c.glyphs[hg];
    e.img = std::move(img);
    e.bits = bits;
    e.use = c.order.begin();
    recount(c, hg, e);
    return &e;
}

void freeFont(Font* f) {
    if (f->xo) Standin_XformDelete(f->xo);
    if (f->face) FT_Done_Face(f->face);
    EngFreeMem(f->ifi);
    EngFreeMem(f->glyph);
    if (f->file) eng::releaseFontFile(f->file);
    delete f;
}

// ---- fonts kept after deletion -----------------------------------------

constexpr size_t kKeptFonts = 16;
constexpr size_t kKeptGlyphBytes = 16u << 20;

// Deleted TrueType fonts, the most recently deleted first, under g_lock.
struct Kept {
    std::list<Font*> fonts;
    size_t glyphBytes = 0;
    size_t limit = kKeptFonts;
    bool ended = false; // the process is ending: nothing more is kept
    void trim() {
        while (!fonts.empty() && (fonts.size() > limit || glyphBytes > kKeptGlyphBytes)) {
            Font* f = fonts.back();
            fonts.pop_back();
            glyphBytes -= f->cache.bytes;
            eng::fontFileKept(f->file, false);
            freeFont(f);
        }
    }
    ~Kept() {
        std::lock_guard<std::mutex> g(g_lock);
        limit = 0;
        ended = true;
        trim();
    }
};

Kept& kept() {
    static Kept k;
    return k;
}

// Under g_lock: keeps a deleted font for a later equal one, or frees it.
void keepOrFree(Font* f) {
    Kept& k = kept();
    if (f->device || f->overridden || k.ended || k.limit == 0) {
        freeFont(f);
        return;
    }
    // Only what the font is made of stays: no engine object, no answer.
    if (f->xo) Standin_XformDelete(f->xo);
    f->xo = nullptr;
    EngFreeMem(f->glyph);
    f->glyph = nullptr;
    try {
        k.fonts.push_front(f);
    } catch (const std::bad_alloc&) {
        freeFont(f);
        return;
    }
    eng::fontFileKept(f->file, true);
    k.glyphBytes += f->cache.bytes;
    k.trim();
}

// Under g_lock: the kept font of an equal description, taken out of the
// kept ones, as a font of its own (a new address: the deleted FONTOBJ stays
// stale); null when there is none or it cannot serve.
Font* takeKept(const FontKey& key) {
    Kept& k = kept();
    for (auto it = k.fonts.begin(); it != k.fonts.end(); ++it) {
        if (!((*it)->key == key)) continue;
        Font* old = *it;
        k.fonts.erase(it);
        k.glyphBytes -= old->cache.bytes;
        eng::fontFileKept(old->file, false);
        // A file changed since it was read answers for no font.
        if (!eng::fontFileUnchanged(old->file)) {
            freeFont(old);
            return nullptr;
        }
        auto* f = new (std::nothrow) Font(std::move(*old));
        if (!f) {
            freeFont(old);
            return nullptr;
        }
        delete old; // its resources are the new font's now
        XFORML m{f->key.m[0], f->key.m[1], f->key.m[2], f->key.m[3], 0, 0};
        f->xo = Standin_XformCreate(&m);
        if (!f->xo) {
            freeFont(f);
            return nullptr;
        }
        std::memcpy(f->ifi, f->ifiAsMade.data(), f->ifiAsMade.size());
        // The glyphs kept follow the bound as it stands now.
        trimCache(f->cache, ~HGLYPH(0));
        f->fo = f->made;
        f->fo.iUniq = g_uniq.fetch_add(1);
        f->fo.pvProducer = f;
        return f;
    }
    return nullptr;
}

// What every font has; false when its transform object cannot be made.
bool fillCommon(Font& f, const STANDIN_FONT_XFORM& x, FLONG sims, SIZE res) {
    f.xform = {x.eM11, x.eM12, x.eM21, x.eM22};
    XFORML m{x.eM11, x.eM12, x.eM21, x.eM22, 0, 0};
    f.xo = Standin_XformCreate(&m);
    f.fo.iUniq = g_uniq.fetch_add(1);
    f.fo.flFontType = sims & (FO_SIM_BOLD | FO_SIM_ITALIC);
    f.fo.sizLogResPpi = res;
    f.fo.pvProducer = &f;
    return f.xo != nullptr;
}

} // namespace

QOVA_API FONTOBJ* Standin_CreateFont(const STANDIN_FONT_DESC* desc) {
    if (!desc || !xformOk(desc->xform) || !desc->file) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    FontKey key;
    try {
        key.file = desc->file;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    key.member = desc->member;
    key.m[0] = desc->xform.eM11, key.m[1] = desc->xform.eM12;
    key.m[2] = desc->xform.eM21, key.m[3] = desc->xform.eM22;
    key.sims = desc->flSim;
    key.charSet = desc->charSet;
    key.vertical = desc->vertical != FALSE;
    key.res = desc->resolution;
    {
        std::lock_guard<std::mutex> g(g_lock);
        if (Font* f = takeKept(key)) {
            fonts().add(f);
            return &f->fo;
        }
    }
    eng::FontFile* file = eng::openFontFile(desc->file, desc->member);
    if (!file) return nullptr;
    auto* f = new (std::nothrow) Font;
    if (!f) {
        eng::releaseFontFile(file);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    f->file = file;
    f->key = std::move(key);
    std::lock_guard<std::mutex> g(g_lock);
    if (!fillCommon(*f, desc->xform, desc->flSim, desc->resolution)) {
        freeFont(f);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    FT_Library lib = library();
    const char* format = nullptr;
    ++g_faceOpens;
    if (!lib || FT_New_Face(lib, file->host.c_str(), (FT_Long)desc->member, &f->face)) {
        f->face = nullptr;
    } else {
        format = FT_Get_Font_Format(f->face);
    }
    // Only scalable TrueType outlines make a TrueType font.
    if (!f->face || !format || std::strcmp(format, "TrueType") != 0 || !FT_IS_SCALABLE(f->face) ||
        f->face->units_per_EM == 0 || !setSize(*f, desc->flSim & FO_SIM_ITALIC)) {
        freeFont(f);
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    chooseCharmap(*f);
    f->ifi = buildIfi(*f, desc->charSet, desc->vertical != FALSE);
    if (!f->ifi) {
        freeFont(f);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    f->fo.iFace = desc->member + 1;
    f->fo.flFontType |= FO_TYPE_TRUETYPE | (desc->vertical ? FO_VERT_FACE : 0);
    f->fo.iTTUniq = f->fo.iFile = file->id;
    f->fo.cxMax = (ULONG)roundLength(f->ifi->fwdMaxCharInc * f->xform.m11,
                                     f->ifi->fwdMaxCharInc * f->xform.m12);
    try {
        const BYTE* ifi = reinterpret_cast<const BYTE*>(f->ifi);
        f->ifiAsMade.assign(ifi, ifi + f->ifi->cjThis);
    } catch (const std::bad_alloc&) {
        f->overridden = true; // nothing to restore it from: not kept
    }
    f->made = f->fo;
    f->made.iUniq = 0;
    f->made.pvProducer = nullptr;
    fonts().add(f);
    return &f->fo;
}

QOVA_API FONTOBJ* Standin_CreateDeviceFont(ULONG iFace, const STANDIN_FONT_XFORM* xform,
                                           FLONG flSim, SIZE resolution, const IFIMETRICS* ifi) {
    if (!xform || !xformOk(*xform) ||
        (ifi && (ifi->cjThis < sizeof(IFIMETRICS) || ifi->cjThis > kMaxDeviceIfi))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* f = new (std::nothrow) Font;
    if (!f) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    f->device = true;
    if (!fillCommon(*f, *xform, flSim, resolution)) {
        freeFont(f);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (ifi) {
        f->ifi = static_cast<IFIMETRICS*>(EngAllocMem(0, ifi->cjThis, kPoolTag));
        if (!f->ifi) {
            freeFont(f);
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        std::memcpy(f->ifi, ifi, ifi->cjThis);
        f->fixedPitch = (ifi->flInfo & FM_INFO_CONSTANT_WIDTH) != 0;
        f->fo.cxMax = (ULONG)roundLength(ifi->fwdMaxCharInc * f->xform.m11,
                                         ifi->fwdMaxCharInc * f->xform.m12);
    }
    f->fo.iFace = iFace;
    f->fo.flFontType |= FO_TYPE_DEVICE;
    std::lock_guard<std::mutex> g(g_lock);
    fonts().add(f);
    return &f->fo;
}

QOVA_API BOOL Standin_DeleteFont(FONTOBJ* pfo) {
    std::lock_guard<std::mutex> g(g_lock);
    Font* f = live(pfo);
    if (!f) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    fonts().remove(f);
    keepOrFree(f);
    return TRUE;
}

QOVA_API BOOL Standin_OverrideFontMetrics(FONTOBJ* pfo, const STANDIN_IFI_OVERRIDE* ovr) {
    std::lock_guard<std::mutex> g(g_lock);
    Font* f = live(pfo);
    // A printer font's names are laid out by whoever made its record.
    if (!f || !f->ifi || !ovr || (f->device && (ovr->fields & STANDIN_IFI_FACENAME)) ||
        ((ovr->fields & STANDIN_IFI_FACENAME) && !ovr->faceName))
        return FALSE;
    IFIMETRICS* ifi = f->ifi;
    f->overridden = true;
    if (ovr->fields & STANDIN_IFI_FACENAME)
        putName(ifi, ifi->dpwszFaceName, bounded(ovr->faceName, kSlotUnits));
    if (ovr->fields & STANDIN_IFI_CHARSET) ifi->jWinCharSet = ovr->jWinCharSet;
    if (ovr->fields & STANDIN_IFI_SELECTION) ifi->fsSelection = ovr->fsSelection;
    if (ovr->fields & STANDIN_IFI_FIRSTCHAR) ifi->wcFirstChar = ovr->wcFirstChar;
    if (ovr->fields & STANDIN_IFI_LASTCHAR) ifi->wcLastChar = ovr->wcLastChar;
    if (ovr->fields & STANDIN_IFI_DEFAULTCHAR) ifi->wcDefaultChar = ovr->wcDefaultChar;
    return TRUE;
}

QOVA_API long Standin_EngLiveFonts(void) {
    std::lock_guard<std::mutex> g(g_lock);
    return fonts().size();
}

QOVA_API IFIMETRICS* FONTOBJ_pifi(FONTOBJ* pfo) {
    std::lock_guard<std::mutex> g(g_lock);
    Font* f = live(pfo);
    return f ? f->ifi : nullptr;
}

QOVA_API XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* pfo) {
    std::lock_guard<std::mutex> g(g_lock);
    Font* f = live(pfo);
    return f ? f->xo : nullptr;
}

QOVA_API PVOID FONTOBJ_pvTrueTypeFontFile(FONTOBJ* pfo, ULONG* pcjFile) {
    std::lock_guard<std::mutex> g(g_lock);
    Font* f = live(pfo);
    const BYTE* data = f && f->file ? eng::fontFileData(f->file) : nullptr;
    if (pcjFile) *pcjFile = data ? f->file->size : 0;
    return const_cast<BYTE*>(data);
}

QOVA_API ULONG FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg,
                                  PVOID* ppvGlyph) {
    std::lock_guard<std::mutex> g(g_lock);
    Font* f = live(pfo);
    if (!f || f->device || iMode != FO_GLYPHBITS || cGlyph != 1 || !phg || !ppvGlyph) return 0;
    // The previous answer goes now, whatever this one gives.
    EngFreeMem(f->glyph);
    f->glyph = nullptr;
    const CachedGlyph* e = nullptr;
    try {
        e = cachedGlyph(*f, *phg, true);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (!e) return 0;
    const eng::GlyphImage& img = e->img;
    size_t head = (sizeof(GLYPHDATA) + 7) & ~size_t(7);
    size_t bytes = head + offsetof(GLYPHBITS, aj) + std::max<size_t>(img.rows.size(), 4);
    if (bytes > 0xFFFFFFFFu) return 0;
    auto* block = static_cast<BYTE*>(EngAllocMem(FL_ZERO_MEMORY, (ULONG)bytes, kPoolTag));
    if (!block) return 0;
    f->glyph = block;
    auto* gd = reinterpret_cast<GLYPHDATA*>(block);
    auto* gb = reinterpret_cast<GLYPHBITS*>(block + head);
    gb->ptlOrigin = img.origin;
    gb->sizlBitmap = img.size;
    std::memcpy(gb->aj, img.rows.data(), img.rows.size());
    gd->gdf.pgb = gb;
    gd->hg = *phg;
    gd->fxD = (FIX)std::lround(std::hypot((double)img.advX64, (double)img.advY64) / 4.0);
    gd->fxA = img.fxA;
    gd->fxAB = img.fxAB;
    gd->fxInkTop = img.fxInkTop;
    gd->fxInkBottom = img.fxInkBottom;
    if (!img.blank)
        gd->rclInk = {img.origin.x, img.origin.y, img.origin.x + img.size.cx,
                      img.origin.y + img.size.cy};
    // 26.6 to 32.32.
    gd->ptqD.x.QuadPart = (LONGLONG)img.advX64 * (1LL << 26);
    gd->ptqD.y.QuadPart = (LONGLONG)img.advY64 * (1LL << 26);
    *ppvGlyph = gd;
    return 1;
}

namespace eng {

bool isFont(const FONTOBJ* pfo) {
    std::lock_guard<std::mutex> g(g_lock);
    return live(pfo) != nullptr;
}

bool fontFacts(FONTOBJ* pfo, FontFacts& out) {
    std::lock_guard<std::mutex> g(g_lock);
    Font* f = live(pfo);
    if (!f) return false;
    out.device = f->device;
    out.xform = f->xform;
    out.fixedPitch = f->fixedPitch;
    out.ascent = f->ifi ? f->ifi->fwdWinAscender : 0;
    out.descent = f->ifi ? f->ifi->fwdWinDescender : 0;
    out.aveWidth = f->ifi ? f->ifi->fwdAveCharWidth : 0;
    return true;
}

namespace {

bool copyGlyph(Font& f, HGLYPH hg, bool bits, GlyphImage& out) {
    const CachedGlyph* e = cachedGlyph(f, hg, bits);
    if (!e) return false;
    if (bits) {
        out = e->img;
        return true;
    }
    // Only what was asked for: a string without bits carries none.
    const GlyphImage& m = e->img;
    out = GlyphImage{};
    out.advX64 = m.advX64;
    out.advY64 = m.advY64;
    out.fxA = m.fxA;
    out.fxAB = m.fxAB;
    out.fxInkTop = m.fxInkTop;
    out.fxInkBottom = m.fxInkBottom;
    return true;
}

} // namespace

bool fontGlyphs(FONTOBJ* pfo, const WCHAR* text, size_t n, bool bits, HGLYPH* hg, GlyphImage* img) {
    std::lock_guard<std::mutex> g(g_lock);
    Font* f = live(pfo);
    if (!f) return false;
    for (size_t i = 0; i < n; ++i) {
        if (text) hg[i] = f->device ? text[i] : charIndex(*f, text[i]);
        if (!f->device && !copyGlyph(*f, hg[i], bits, img[i])) return false;
    }
    return true;
}

} // namespace eng

// ---- what GDI measures with ------------------------------------------------

namespace {

int moveTo(const FT_Vector* to, void* user) {
    auto* o = static_cast<Outline*>(user);
    o->add((double)to->x, (double)to->y, STANDIN_OUTLINE_START);
    o->lastX = (double)to->x, o->lastY = (double)to->y;
    return 0;
}
int lineTo(const FT_Vector* to, void* user) {
    auto* o = static_cast<Outline*>(user);
    o->add((double)to->x, (double)to->y, STANDIN_OUTLINE_LINE);
    o->lastX = (double)to->x, o->lastY = (double)to->y;
    return 0;
}
int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* o = static_cast<Outline*>(user);
    o->add((double)c1->x, (double)c1->y, STANDIN_OUTLINE_CURVE);
    o->add((double)c2->x, (double)c2->y, STANDIN_OUTLINE_CURVE);
    o->add((double)to->x, (double)to->y, STANDIN_OUTLINE_CURVE);
    o->lastX = (double)to->x, o->lastY = (double)to->y;
    return 0;
}
// A quadratic piece raised to the cubic that draws the same curve.
int conicTo(const FT_Vector* c, const FT_Vector* to, void* user) {
    auto* o = static_cast<Outline*>(user);
    double x0 = o->lastX, y0 = o->lastY, cx = (double)c->x, cy = (double)c->y;
    double x1 = (double)to->x, y1 = (double)to->y;
    o->add(x0 + 2.0 / 3.0 * (cx - x0), y0 + 2.0 / 3.0 * (cy - y0), STANDIN_OUTLINE_CURVE);
    o->add(x1 + 2.0 / 3.0 * (cx - x1), y1 + 2.0 / 3.0 * (cy - y1), STANDIN_OUTLINE_CURVE);
    o->add(x1, y1, STANDIN_OUTLINE_CURVE);
    o->lastX = x1, o->lastY = y1;
    return 0;
}

Font* liveTrueType(FONTOBJ* pfo) {
    Font* f = live(pfo);
    return f && !f->device ? f : nullptr;
}

bool decompose(Font& f, HGLYPH hg, Outline& o) {
    if (hg >= (HGLYPH)f.face->num_glyphs) return false;
    ++g_glyphLoads;
    if (FT_Load_Glyph(f.face, hg, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP)) return false;
    FT_GlyphSlot s = f.face->glyph;
    if (s->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    static const FT_Outline_Funcs funcs = {moveTo, lineTo, conicTo, cubicTo, 0, 0};
    return FT_Outline_Decompose(&s->outline, &funcs, &o) == 0;
}

// The glyph's outline, made once for the font; null when it has none.
const Outline* cachedOutline(Font& f, HGLYPH hg) {
    CachedGlyph* e = cachedGlyph(f, hg, false);
    if (!e) return nullptr;
    if (e->outlined) return &e->outline;
    Outline o;
    if (!decompose(f, hg, o)) return nullptr;
    e->outline = std::move(o);
    e->outlined = true;
    if (e != &f.cache.scratch) recount(f.cache, hg, *e);
    return &e->outline;
}

} // namespace

QOVA_API BOOL Standin_FontGlyphIndex(FONTOBJ* pfo, WCHAR c, HGLYPH* out) {
    std::lock_guard<std::mutex> g(g_lock);
    Font* f = liveTrueType(pfo);
    if (!f || !out) return FALSE;
    *out = charIndex(*f, c);
    return TRUE;
}

QOVA_API BOOL Standin_FontGlyphMetrics(FONTOBJ* pfo, HGLYPH hg, STANDIN_GLYPH_METRICS* out) {
    std::lock_guard<std::mutex> g(g_lock);
    Font* f = liveTrueType(pfo);
    if (!f || !out) return FALSE;
    const CachedGlyph* e = nullptr;
    try {
        e = cachedGlyph(*f, hg, false);
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    if (!e) return FALSE;
    const eng::GlyphImage& img = e->img;
    *out = {img.advX64, img.advY64, img.fxA, img.fxAB, img.fxInkTop, img.fxInkBottom};
    return TRUE;
}

QOVA_API BOOL Standin_FontCodePages(FONTOBJ* pfo, ULONG ranges[2]) {
    std::lock_guard<std::mutex> g(g_lock);
    Font* f = liveTrueType(pfo);
    if (!f || !ranges) return FALSE;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f->face, FT_SFNT_OS2));
    bool has = os2 && os2->version != 0xFFFF && os2->version >= 1;
    ranges[0] = has ? (ULONG)os2->ulCodePageRange1 : 0;
    ranges[1] = has ? (ULONG)os2->ulCodePageRange2 : 0;
    return TRUE;
}

QOVA_API ULONG Standin_FontGlyphOutline(FONTOBJ* pfo, HGLYPH hg, POINTFIX* points, BYTE* kinds,
                                        ULONG max) {
    std::lock_guard<std::mutex> g(g_lock);
    Font* f = liveTrueType(pfo);
    if (!f) return FD_ERROR;
    const Outline* outline = nullptr;
    try {
        outline = cachedOutline(*f, hg);
    } catch (const std::bad_alloc&) {
        return FD_ERROR;
    }
    if (!outline) return FD_ERROR;
    const Outline& o = *outline;
    ULONG n = (ULONG)o.pts.size();
    // A glyph without ink has no points to copy.
    if (n && points && kinds && n <= max) {
        std::memcpy(points, o.pts.data(), n * sizeof(POINTFIX));
        std::memcpy(kinds, o.kinds.data(), n);
    }
    return n;
}

QOVA_API void Standin_SetGlyphCacheBytes(size_t bytes) {
    g_cacheLimit = bytes;
}

QOVA_API ULONG Standin_SetKeptFonts(ULONG count) {
    std::lock_guard<std::mutex> g(g_lock);
    Kept& k = kept();
    const ULONG was = (ULONG)k.limit;
    k.limit = count;
    k.trim();
    return was;
}

QOVA_API unsigned long long Standin_EngFaceOpens(void) {
    return g_faceOpens.load();
}

QOVA_API unsigned long long Standin_EngGlyphLoads(void) {
    return g_glyphLoads.load();
}
