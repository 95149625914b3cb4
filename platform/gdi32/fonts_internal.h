// What the font pieces of the GDI stand-in share: the table of installed
// faces (fonttable.cpp), the mapping of a logical font onto one of them and
// its realisation for a DC (fonts.cpp).
#pragma once

#include "gdi32_internal.h"

#include "standin/win32k_text.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace gdi {

// One face of an installed TrueType file, with what the engine reports of it.
struct Face {
    std::u16string file; // host path
    ULONG member = 0;
    std::u16string family, style, full, unique;
    USHORT weight = FW_NORMAL;
    bool italic = false;
    bool fixedPitch = false;
    bool symbol = false;
    BYTE pitchAndFamily = 0;
    ULONG codePages[2] = {0, 0};
    std::vector<BYTE> charSets; // in the order Windows enumerates them
    std::vector<BYTE> ifi;      // the engine's IFIMETRICS of the face
    const IFIMETRICS& metrics() const { return *reinterpret_cast<const IFIMETRICS*>(ifi.data()); }
    bool holds(BYTE charSet) const;
};

// The faces in the order Windows lists them: the system's font folder, the
// host's installed fonts, then the files added with AddFontResourceW. The
// snapshot stays valid while held.
std::shared_ptr<const std::vector<Face>> faceTable();
// Has the next faceTable() look whether the system's font folder changed:
// at the start of a document and when fonts are listed, as Windows learns
// of new fonts, rather than on every text call.
void checkFontFolder();
// Lists the test's font set (fontset.cpp) when one is in place of the
// installed fonts, setting the enumeration's answer; false without one.
bool enumerateFontSet(const std::u16string& family, BYTE charSet, bool extended, FONTENUMPROCW proc,
                      LPARAM lParam, int& answer);
// The name of a character set as EnumFontFamiliesExW reports it.
const char16_t* scriptName(BYTE charSet);

// What a face must be like for the mapper to pick it (fontmatch.cpp).
struct FontRequest {
    std::u16string family; // may be empty
    LONG weight = FW_NORMAL;
    bool italic = false;
    BYTE pitchAndFamily = 0; // a LOGFONTW's lfPitchAndFamily
    std::u32string chars;    // characters the face must hold
};
// A character the faces of a Windows character set hold; none for the
// default and symbol sets.
std::u32string charsOf(BYTE charSet);
// The installed face of the table closest to the request through the
// host's font configuration; null when it names none of the table's faces.
const Face* closestFace(const std::vector<Face>& faces, const FontRequest& r);
// The first face of the table that holds `ch` among the faces fontconfig
// sorts for the request (its family first); null when none holds it.
const Face* fallbackFace(const std::vector<Face>& faces, const FontRequest& r, char32_t ch);
// The installed face the host's configuration puts in place of a family
// that is not installed ("Arial" for a metric-compatible sans), as Windows
// lists a font substitute; null for a name it does not know.
const Face* substituteFor(const std::vector<Face>& faces, const std::u16string& family);

// A logical font mapped onto a face: the face, the simulations, and the
// character set it is realised for.
struct Mapping {
    const Face* face = nullptr;
    FLONG sims = 0; // FO_SIM_BOLD, FO_SIM_ITALIC
    BYTE charSet = ANSI_CHARSET;
};
Mapping mapFont(const std::vector<Face>& faces, const LOGFONTW& lf);

// A DC's font realised for the device: the engine's font and the sizes
// GDI computes text with.
struct RealFont {
    ~RealFont();
    std::shared_ptr<const std::vector<Face>> table; // keeps `map.face` alive
    Mapping map;
    LOGFONTW lf{};
    FONTOBJ* fo = nullptr;
    double emX = 0, emY = 0;       // device pixels per em, across and along the height
    double angle = 0;              // escapement in radians, counter-clockwise on the page
    double scaleX = 1, scaleY = 1; // device pixels per logical unit (magnitudes)
    bool yUp = false;              // logical y grows up the page
    LONG dpiX = 96, dpiY = 96;
    // Device metrics.
    LONG ascent = 0, descent = 0, internalLeading = 0, externalLeading = 0;
    LONG aveWidth = 0, maxWidth = 0;
    // Direction of the baseline and of "down" across it, device space.
    double ux = 1, uy = 0, vx = 0, vy = 1;
    // Advances along the baseline, by glyph, as the engine gave them.
    mutable std::unordered_map<HGLYPH, LONG> advances;
};
// The sizes of a mapped font on a DC, without the engine's font.
void sizeFont(const Dc& dc, const LOGFONTW& lf, const Mapping& m, RealFont& rf);
// The DC's font realised now, or null with the error set.
std::shared_ptr<RealFont> realise(Dc& dc);
// Device advance of a glyph along the baseline, whole pixels; false when
// the font cannot give it.
bool advance(const RealFont& rf, HGLYPH hg, LONG& out);
HGLYPH glyphOf(const RealFont& rf, WCHAR c);
// The font's metrics in the DC's logical units.
void textMetrics(const RealFont& rf, TEXTMETRICW& tm);
// Logical lengths of device ones, rounded.
LONG toLogicalX(const RealFont& rf, double device);
LONG toLogicalY(const RealFont& rf, double device);

} // namespace gdi
