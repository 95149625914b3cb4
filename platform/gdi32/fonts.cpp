// Logical fonts: made from a LOGFONTW, mapped onto an installed face the way
// Windows' font mapper weighs the request (face name, character set, pitch,
// family, then weight and slant), with bold and italic simulated when the
// family has no such style, and realised by the engine for a DC's device
// and size.
#include "fonts_internal.h"

#include "standin_names.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>

namespace gdi {

namespace {

// What a mismatch costs; the cheapest face wins, the first of equals.
constexpr long kCharSetCost = 65000;
// The costs are ordered so that one mismatch outweighs several smaller ones. A character-set
// mismatch (65000) costs more than fixed pitch, face name, family, variable pitch and default-face
// costs together (34352). A face-name mismatch (10000) costs more than family, variable pitch and
// default costs together (9352).
constexpr long kFixedPitchCost = 15000;
constexpr long kFaceNameCost = 10000;
constexpr long kFamilyCost = 9000;
constexpr long kFamilyUnknownCost = 8000;
constexpr long kVariablePitchCost = 350;
// With no face and no family asked for, the default face, else another
// proportional sans-serif face.
constexpr const char16_t* kDefaultFace = u"DejaVu Sans";
// Without a name or family, familyCost adds 0 for the default face, 1 for another proportional
// FF_SWISS face, and 2 for any other face.
constexpr long kDefaultFaceCost = 1;
// In styleCost, an italic mismatch outweighs a weight gap below 1000. For a request of weight 700,
// italic, a regular italic face costs |400-700| = 300, while a bold upright face costs 0 + 1000 =
// 1000, so the italic face wins.
constexpr long kItalicCost = 1000;
// Heights of lfHeight 0: 12 points.
constexpr double kDefaultPoints = 12.0;
// The weight from which a regular face is emboldened.
constexpr LONG kBoldFrom = FW_SEMIBOLD;
// Realised fonts a DC keeps: a page's text switches between a few fonts
// (a face and its fallbacks), each realised once.
constexpr size_t kDcFonts = 8;

bool sameName(const std::u16string& a, const std::u16string& b) {
    return standin::equalNoCase(a, b);
}

// Stops at the first zero or after LF_FACESIZE characters, so an lfFaceName with no terminator
// still gives a bounded name.
std::u16string faceName(const LOGFONTW& lf) {
    std::u16string n;
    for (size_t i = 0; i < LF_FACESIZE && lf.lfFaceName[i]; ++i)
        n.push_back(lf.lfFaceName[i]);
    return n;
}

// Sums every mismatch of one face against the request; style is weighed later and only within the
// winning family. Example: a fixed-pitch FF_ROMAN request named "X" against a proportional
// FF_SWISS face of another name that holds the asked set costs 15000 + 10000 + 9000 = 34000.
long familyCost(const Face& f, const LOGFONTW& lf, const std::u16string& name) {
    long cost = 0;
    // DEFAULT_CHARSET accepts any face. A zeroed LOGFONTW asks for ANSI_CHARSET, since that value
    // is 0.
    bool anySet = lf.lfCharSet == DEFAULT_CHARSET;
    if (!anySet && !f.holds(lf.lfCharSet)) cost += kCharSetCost;
    int pitch = lf.lfPitchAndFamily & 3;
    if (pitch == FIXED_PITCH && !f.fixedPitch) cost += kFixedPitchCost;
    if (pitch == VARIABLE_PITCH && f.fixedPitch) cost += kVariablePitchCost;
    if (!name.empty() && !sameName(f.family, name) && !sameName(f.full, name))
        cost += kFaceNameCost;
    int want = lf.lfPitchAndFamily & 0xF0, have = f.pitchAndFamily & 0xF0;
    if (want != FF_DONTCARE && want != have)
        cost += have == FF_DONTCARE ? kFamilyUnknownCost : kFamilyCost;
    // This applies only when neither a name nor a family is asked for. A fixed-pitch face pays the
    // second unit unless fixed pitch was asked for.
    if (name.empty() && want == FF_DONTCARE && !sameName(f.family, kDefaultFace)) {
        cost += kDefaultFaceCost;
        if (have != FF_SWISS || (pitch != FIXED_PITCH && f.fixedPitch)) cost += kDefaultFaceCost;
    }
    return cost;
}

// FW_DONTCARE (0) is weighed as FW_NORMAL. The cost is the weight distance plus kItalicCost on a
// slant mismatch.
long styleCost(const Face& f, const LOGFONTW& lf) {
    LONG weight = lf.lfWeight == FW_DONTCARE ? FW_NORMAL : lf.lfWeight;
    long cost = std::labs((long)f.weight - weight);
    if ((lf.lfItalic != 0) != f.italic) cost += kItalicCost;
    return cost;
}

// A face name that no installed face has stands for the closest installed
// face, as Windows' mapper never fails a name; its styles are then weighed
// as the named family's would be.
std::u16string installedName(const std::vector<Face>& faces, const LOGFONTW& lf,
                             std::u16string name) {
    // With no name, the family cost alone decides, led by the default face.
    if (name.empty()) return name;
    // A name that matches some face's family or full name is kept as given.
    for (const Face& f : faces)
        if (sameName(f.family, name) || sameName(f.full, name)) return name;
    FontRequest r;
    r.family = name;
    r.weight = lf.lfWeight == FW_DONTCARE ? FW_NORMAL : lf.lfWeight;
    r.italic = lf.lfItalic != 0;
    r.pitchAndFamily = lf.lfPitchAndFamily;
    r.chars = charsOf(lf.lfCharSet);
    // If closestFace finds no face of the table, the name stays unknown. Every face then pays
    // kFaceNameCost alike, so the other costs decide.
    const Face* f = closestFace(faces, r);
    // The family, not the full name, is returned, so the style step below chooses among that
    // family's faces.
    return f ? f->family : name;
}

} // namespace

Mapping mapFont(const std::vector<Face>& faces, const LOGFONTW& lf) {
    Mapping m;
    std::u16string name = installedName(faces, lf, faceName(lf));
    // The family first, then the style within it.
    const Face* best = nullptr;
    long bestCost = LONG_MAX;
    // The strict comparison keeps the first of equal costs, so table order breaks ties.
    for (const Face& f : faces) {
        long c = familyCost(f, lf, name);
        if (c < bestCost) best = &f, bestCost = c;
    }
    // An empty table gives a Mapping with a null face.
    if (!best) return m;
    // A full face name picks that very face.
    if (!name.empty() && sameName(best->full, name) && !sameName(best->family, name)) {
        m.face = best;
    } else {
        long cost = LONG_MAX;
        for (const Face& f : faces) {
            // The winning face is itself in its family and every styleCost is below LONG_MAX, so
            // m.face is non-null after this loop.
            if (f.family != best->family) continue;
            long c = styleCost(f, lf);
            if (c < cost) m.face = &f, cost = c;
        }
    }
    LONG weight = lf.lfWeight == FW_DONTCARE ? FW_NORMAL : lf.lfWeight;
    // Example: lfWeight 700 on a face of weight 400 gets FO_SIM_BOLD. A face of weight 600 already
    // counts as bold and gets no simulation.
    if (weight >= kBoldFrom && m.face->weight < kBoldFrom) m.sims |= FO_SIM_BOLD;
    if (lf.lfItalic && !m.face->italic) m.sims |= FO_SIM_ITALIC;
    // If the requested set is DEFAULT_CHARSET or the face lacks it, the face's first set in
    // Windows' enumeration order is used.
    m.charSet = lf.lfCharSet != DEFAULT_CHARSET && m.face->holds(lf.lfCharSet)
                    ? lf.lfCharSet
                    : m.face->charSets.front();
    return m;
}

RealFont::~RealFont() {
    if (fo) Standin_DeleteFont(fo);
}

void sizeFont(const Dc& dc, const LOGFONTW& lf, const Mapping& m, RealFont& rf) {
    const State& st = dc.st;
    const IFIMETRICS& ifi = m.face->metrics();
    // The extents may be negative, so only magnitudes are taken; orientation is kept separately in
    // yUp. A zero window extent gives an infinite or NaN ratio, which the next lines turn into 1.
    double scaleX = std::fabs((double)st.viewportExt.cx / st.windowExt.cx);
    double scaleY = std::fabs((double)st.viewportExt.cy / st.windowExt.cy);
    if (!std::isfinite(scaleX) || scaleX == 0) scaleX = 1;
    if (!std::isfinite(scaleY) || scaleY == 0) scaleY = 1;
    Caps c = caps(dc);
    double dpiX = c.logPixelsX > 0 ? c.logPixelsX : 96, dpiY = c.logPixelsY > 0 ? c.logPixelsY : 96;
    double upem = ifi.fwdUnitsPerEm > 0 ? ifi.fwdUnitsPerEm : 2048;
    double cell = (double)ifi.fwdWinAscender + ifi.fwdWinDescender;
    if (cell <= 0) cell = upem;
    double emY;
    // A negative lfHeight is the em height; a positive one is the cell height, scaled by
    // upem/cell. Example: lfHeight 16, upem 2048, ascender 1900 + descender 500 = 2400 gives 16 *
    // 2048 / 2400 = 13.65, so 14 pixels. Zero gives 12 points, so 16 pixels at 96 dpi.
    if (lf.lfHeight < 0)
        emY = -(double)lf.lfHeight * scaleY;
    else if (lf.lfHeight > 0)
        emY = lf.lfHeight * scaleY * upem / cell;
    else
        emY = kDefaultPoints * dpiY / 72.0;
    emY = std::max(1.0, std::round(emY));
    double emX;
    // A zero width keeps the glyphs' proportions, corrected for device aspect. Otherwise lfWidth
    // is the average character width: width 8, average 1000, upem 2048 gives 16.38, so 16.
    if (lf.lfWidth == 0 || ifi.fwdAveCharWidth <= 0)
        emX = emY * dpiX / dpiY;
    else
        emX = std::fabs((double)lf.lfWidth) * scaleX * upem / ifi.fwdAveCharWidth;
    emX = std::max(1.0, std::round(emX));

    rf.map = m;
    rf.lf = lf;
    rf.emX = emX;
    rf.emY = emY;
    rf.scaleX = scaleX;
    rf.scaleY = scaleY;
    rf.yUp = ((double)st.viewportExt.cy / st.windowExt.cy) < 0;
    rf.dpiX = (LONG)dpiX;
    rf.dpiY = (LONG)dpiY;
    // Quarter turns exactly, so that upright and turned text stay on the
    // pixel grid.
    LONG esc = lf.lfEscapement % 3600;
    // C++ % keeps the sign. Example: -900 % 3600 is -900, which becomes 2700, a three-quarter turn
    // that the table maps to cos 0, sin -1.
    if (esc < 0) esc += 3600;
    rf.angle = esc * M_PI / 1800.0;
    double cosA = std::cos(rf.angle), sinA = std::sin(rf.angle);
    if (esc % 900 == 0) {
        static const double quarter[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        cosA = quarter[esc / 900][0];
        sinA = quarter[esc / 900][1];
    }
    // Device y grows down, so a counter-clockwise escapement makes the baseline's y component
    // -sin. At 900, u is (0, -1) and v is (1, 0).
    rf.ux = cosA, rf.uy = -sinA, rf.vx = sinA, rf.vy = cosA;
    double kx = emX / upem, ky = emY / upem;
    rf.ascent = std::lround(ifi.fwdWinAscender * ky);
    rf.descent = std::lround(ifi.fwdWinDescender * ky);
    // Example: emY 14 with the metrics above gives ascent round(12.99) = 13 and descent
    // round(3.42) = 3, so internal leading is 13 + 3 - 14 = 2.
    rf.internalLeading = rf.ascent + rf.descent - (LONG)emY;
    double hhea = (double)ifi.fwdMacAscender - ifi.fwdMacDescender;
    // Any part of the hhea line gap already covered by the taller Windows cell is taken out; the
    // result is never below zero.
    rf.externalLeading = std::max(0L, std::lround((ifi.fwdMacLineGap - (cell - hhea)) * ky));
    rf.aveWidth = std::lround(ifi.fwdAveCharWidth * kx);
    rf.maxWidth = std::lround(ifi.fwdMaxCharInc * kx);
}

namespace {

// The last logical fonts mapped, for all DCs: a window's DCs, made for each
// paint, map the same few fonts again and again. Each keeps its face table,
// which its mapping points into.
struct MappedFont {
    // The mapping's face pointer points into this table, so holding the table keeps the pointer
    // valid.
    std::shared_ptr<const std::vector<Face>> table;
    LOGFONTW lf{};
    Mapping map;
};
constexpr size_t kMappedFonts = 8;
std::mutex g_mappedLock;
std::vector<MappedFont>& mappedFonts() {
    static auto* v = new std::vector<MappedFont>;
    return *v;
}

Mapping mappingOf(const std::shared_ptr<const std::vector<Face>>& table, const LOGFONTW& lf) {
    {
        std::lock_guard<std::mutex> g(g_mappedLock);
        for (const MappedFont& m : mappedFonts())
            if (m.table == table && std::memcmp(&m.lf, &lf, sizeof lf) == 0) return m.map;
    }
    // mapFont runs without g_mappedLock held, so closestFace's own lock is never taken under this
    // one.
    Mapping m = mapFont(*table, lf);
    // A failed mapping is not cached, so each later request tries again.
    if (!m.face) return m;
    std::lock_guard<std::mutex> g(g_mappedLock);
    std::vector<MappedFont>& v = mappedFonts();
    // The newest entry goes first, and beyond kMappedFonts the oldest is dropped.
    v.insert(v.begin(), MappedFont{table, lf, m});
    if (v.size() > kMappedFonts) v.pop_back();
    return m;
}

} // namespace

std::shared_ptr<RealFont> realise(Dc& dc) {
    const State& st = dc.st;
    auto table = faceTable();
    // With no font selected, a zeroed LOGFONTW gives 12 points, ANSI_CHARSET and no name, which
    // the mapper resolves to the default face.
    LOGFONTW lf = st.font ? st.font->lf : LOGFONTW{};
    std::vector<std::shared_ptr<RealFont>>& kept = dc.realFonts;
    for (size_t i = 0; i < kept.size(); ++i) {
        const std::shared_ptr<RealFont>& cached = kept[i];
        // A realisation answers for a request of the same logical font on
        // the same faces (whichever font object asks); its size holds while
        // the mapping does.
        if (cached->table != table || std::memcmp(&cached->lf, &lf, sizeof lf) != 0) continue;
        // Re-sizing the cached mapping for the DC's current extents and resolution tells whether
        // the cached size still holds. The probe has no engine font for its destructor to free.
        RealFont probe;
        sizeFont(dc, lf, cached->map, probe);
        if (probe.emX != cached->emX || probe.emY != cached->emY ||
            probe.scaleX != cached->scaleX || probe.scaleY != cached->scaleY ||
            probe.yUp != cached->yUp || probe.dpiX != cached->dpiX || probe.dpiY != cached->dpiY)
            continue;
        // A hit moves to the front, so the least recently used font is the one dropped at
        // kDcFonts.
        std::shared_ptr<RealFont> hit = cached;
        kept.erase(kept.begin() + (long)i);
        kept.insert(kept.begin(), hit);
        return hit;
    }

    Mapping m = mappingOf(table, lf);
    if (!m.face) {
        SetLastError(ERROR_FILE_NOT_FOUND); // no font installed at all
        return nullptr;
    }
    auto rf = std::make_shared<RealFont>();
    rf->table = table;
    sizeFont(dc, lf, m, *rf);
    double upem = m.face->metrics().fwdUnitsPerEm;
    double kx = rf->emX / upem, ky = rf->emY / upem;
    STANDIN_FONT_DESC d{};
    d.file = m.face->file.c_str();
    d.member = m.face->member;
    // Maps font units to device pixels: the baseline direction scaled by kx and the down direction
    // scaled by ky.
    d.xform = {(FLOAT)(kx * rf->ux), (FLOAT)(kx * rf->uy), (FLOAT)(ky * rf->vx),
               (FLOAT)(ky * rf->vy)};
    d.flSim = m.sims;
    d.charSet = m.charSet;
    d.resolution = {rf->dpiX, rf->dpiY};
    rf->fo = Standin_CreateFont(&d);
    // On failure the new RealFont is released and nothing is kept.
    if (!rf->fo) return nullptr;
    kept.insert(kept.begin(), rf);
    if (kept.size() > kDcFonts) kept.pop_back();
    return rf;
}

HGLYPH glyphOf(const RealFont& rf, WCHAR c) {
    HGLYPH g = 0;
    if (!Standin_FontGlyphIndex(rf.fo, c, &g)) return 0;
    return g;
}

bool advance(const RealFont& rf, HGLYPH hg, LONG& out) {
    auto it = rf.advances.find(hg);
    if (it != rf.advances.end()) {
        out = it->second;
        return true;
    }
    STANDIN_GLYPH_METRICS gm;
    if (!Standin_FontGlyphMetrics(rf.fo, hg, &gm)) return false;
    // The engine gives 26.6 fixed-point values. The vector's length is taken, so turned text gets
    // its upright advance: advX64 640, advY64 0 gives 10.
    out = std::lround(std::hypot((double)gm.advX64, (double)gm.advY64) / 64.0);
    rf.advances.emplace(hg, out);
    return true;
}

void textMetrics(const RealFont& rf, TEXTMETRICW& tm) {
    const Face& f = *rf.map.face;
    const IFIMETRICS& ifi = f.metrics();
    tm = TEXTMETRICW{};
    tm.tmAscent = toLogicalY(rf, rf.ascent);
    tm.tmDescent = toLogicalY(rf, rf.descent);
    tm.tmHeight = toLogicalY(rf, rf.ascent + rf.descent);
    tm.tmInternalLeading = toLogicalY(rf, rf.internalLeading);
    tm.tmExternalLeading = toLogicalY(rf, rf.externalLeading);
    tm.tmAveCharWidth = toLogicalX(rf, rf.aveWidth);
    tm.tmMaxCharWidth = toLogicalX(rf, rf.maxWidth);
    // A simulated bold reports FW_BOLD, whatever the face's own weight.
    tm.tmWeight = rf.map.sims & FO_SIM_BOLD ? FW_BOLD : f.weight;
    tm.tmDigitizedAspectX = rf.dpiX;
    tm.tmDigitizedAspectY = rf.dpiY;
    tm.tmFirstChar = ifi.wcFirstChar;
    tm.tmLastChar = ifi.wcLastChar;
    tm.tmDefaultChar = ifi.wcDefaultChar;
    tm.tmBreakChar = ifi.wcBreakChar;
    tm.tmItalic = (f.italic || (rf.map.sims & FO_SIM_ITALIC)) ? 255 : 0;
    tm.tmUnderlined = rf.lf.lfUnderline ? 255 : 0;
    tm.tmStruckOut = rf.lf.lfStrikeOut ? 255 : 0;
    // TMPF_FIXED_PITCH is set for proportional faces, following TEXTMETRIC's inverted meaning of
    // that bit.
    tm.tmPitchAndFamily = (BYTE)((f.pitchAndFamily & 0xF0) | TMPF_TRUETYPE | TMPF_VECTOR |
                                 (f.fixedPitch ? 0 : TMPF_FIXED_PITCH));
    tm.tmCharSet = rf.map.charSet;
}

LONG toLogicalX(const RealFont& rf, double device) {
    return std::lround(device / rf.scaleX);
}
LONG toLogicalY(const RealFont& rf, double device) {
    return std::lround(device / rf.scaleY);
}

} // namespace gdi

using namespace gdi;

QOVA_API HFONT CreateFontIndirectW(const LOGFONTW* lf) {
    if (!lf) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto f = std::make_shared<Font>();
    f->lf = *lf;
    // A face name is at most LF_FACESIZE - 1 characters.
    f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
    return reinterpret_cast<HFONT>(add(std::move(f)));
}

QOVA_API HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight,
                           DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                           DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                           DWORD pitchAndFamily, LPCWSTR faceName) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = (BYTE)italic;
    lf.lfUnderline = (BYTE)underline;
    lf.lfStrikeOut = (BYTE)strikeOut;
    lf.lfCharSet = (BYTE)charSet;
    lf.lfOutPrecision = (BYTE)outPrecision;
    lf.lfClipPrecision = (BYTE)clipPrecision;
    lf.lfQuality = (BYTE)quality;
    lf.lfPitchAndFamily = (BYTE)pitchAndFamily;
    // At most LF_FACESIZE - 1 characters are copied; the zero-initialised rest terminates the
    // name.
    for (size_t i = 0; faceName && i + 1 < LF_FACESIZE && faceName[i]; ++i)
        lf.lfFaceName[i] = faceName[i];
    return CreateFontIndirectW(&lf);
}

QOVA_API int GetTextFaceW(HDC hdc, int count, LPWSTR name) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return 0;
    Call call(dc.get(), "GetTextFaceW", "%d", count);
    std::shared_ptr<RealFont> rf = realise(*dc);
    if (!rf) return call(0);
    const std::u16string& face = rf->map.face->family;
    // With no buffer, returns the length needed, terminator included.
    if (!name) return call((int)face.size() + 1);
    if (count <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return call(0);
    }
    // Truncates to count - 1 characters plus a terminator and returns the characters written,
    // terminator included.
    size_t n = std::min(face.size(), (size_t)count - 1);
    std::memcpy(name, face.data(), n * sizeof(WCHAR));
    name[n] = 0;
    return call((int)n + 1);
}

namespace {

BOOL faceFile(const Face& f, STANDIN_GDI_FACE_FILE* out) {
    // Both strings need room for a terminator. The struct is zeroed before copying, so the
    // terminator is there.
    if (f.family.size() >= LF_FACESIZE || f.file.size() >= std::size(out->file)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    *out = STANDIN_GDI_FACE_FILE{};
    std::memcpy(out->family, f.family.data(), f.family.size() * sizeof(WCHAR));
    std::memcpy(out->file, f.file.data(), f.file.size() * sizeof(WCHAR));
    out->member = f.member;
    return TRUE;
}

} // namespace

QOVA_API BOOL Standin_GdiFaceFile(HDC hdc, STANDIN_GDI_FACE_FILE* face) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return FALSE;
    if (!face) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::shared_ptr<RealFont> rf = realise(*dc);
    return rf ? faceFile(*rf->map.face, face) : FALSE;
}

QOVA_API BOOL Standin_GdiFallbackFace(HDC hdc, UINT ch, STANDIN_GDI_FACE_FILE* face) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return FALSE;
    if (!face || ch > 0x10FFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::shared_ptr<RealFont> rf = realise(*dc);
    if (!rf) return FALSE;
    const Face& own = *rf->map.face;
    // The fallback asks for the realised face's family, weight and slant; pitch and characters are
    // left at their defaults, and fallbackFace puts `ch` in the characters.
    FontRequest r;
    r.family = own.family;
    r.weight = own.weight;
    r.italic = own.italic;
    // The DC's own table is used, so the answer points into the faces the realised font holds
    // alive.
    const Face* f = fallbackFace(*rf->table, r, (char32_t)ch);
    if (!f) {
        SetLastError(ERROR_NOT_FOUND);
        return FALSE;
    }
    return faceFile(*f, face);
}
