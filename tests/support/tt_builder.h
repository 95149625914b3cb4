// TrueType fonts and collections built in the tests: tables from bytes or
// from small helpers, assembled with their checksums, or assembled broken on
// purpose to test the readers of font files.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qt {

// Big-endian writer for table data.
class BeWriter {
  public:
    BeWriter& u8(uint32_t v);
    BeWriter& u16(uint32_t v);
    BeWriter& i16(int32_t v) { return u16((uint16_t)(int16_t)v); }
    BeWriter& u32(uint32_t v);
    BeWriter& tag(const char* t);
    BeWriter& bytes(const std::vector<uint8_t>& b);
    // Zeros up to a multiple of n bytes.
    BeWriter& pad(size_t n);
    std::vector<uint8_t> data;
};

struct TtPoint {
    int16_t x, y;
    bool onCurve = true;
};

struct TtComponent {
    uint16_t glyph;
    int16_t dx = 0, dy = 0;
};

// A simple glyph (contours), a composite glyph (components) or an empty one.
struct TtGlyph {
    std::vector<std::vector<TtPoint>> contours;
    std::vector<TtComponent> components;
    uint16_t advance = 0;
    int16_t lsb = 0;
    uint16_t advanceHeight = 0; // 'vmtx', when the font has vertical metrics
    int16_t tsb = 0;
};

// A rectangle contour, clockwise as TrueType outlines run.
std::vector<TtPoint> ttBox(int16_t x0, int16_t y0, int16_t x1, int16_t y1);

struct TtOs2 {
    uint16_t weight = 400;
    uint16_t fsSelection = 0x40; // regular
    int16_t avgWidth = 500;
    int16_t typoAscender = 800, typoDescender = -200, typoLineGap = 90;
    uint16_t winAscent = 900, winDescent = 250;
    int16_t familyClass = 0;
    uint8_t panose[10] = {2, 11, 6, 3, 0, 0, 0, 0, 0, 0}; // Latin text, sans serif
    uint16_t fsType = 0;
    int16_t strikeoutSize = 50, strikeoutPosition = 250;
    char vendor[5] = "QOVA";
};

struct TtBroken {
    std::string offsetPastEnd; // this table's offset lies past the file's end
    std::string lengthPastEnd; // this table's length reaches past the file's end
    std::string listedTwice;   // this table's entry appears twice in the directory
    uint16_t extraCount = 0;   // numTables claims this many entries more than written
};

class TtFont {
  public:
    // .notdef (a box), space (empty), 'A' and 'B' (boxes of their own) and
    // a composite of 'A' and 'B'; a Unicode map of " AB"; names "Qova Test".
    TtFont();

    TtFont& unitsPerEm(uint16_t upem);
    TtFont& glyphs(const std::vector<TtGlyph>& g);
    TtFont& longLoca(bool on);
    // Long horizontal metrics for the first n glyphs only (0: all).
    TtFont& hMetrics(uint16_t n);
    // Format-4 maps, character to glyph: Unicode (3,1) and symbol (3,0).
    // Each call replaces the map of its kind; an empty map removes it.
    TtFont& unicodeMap(const std::map<uint16_t, uint16_t>& m);
    TtFont& symbolMap(const std::map<uint16_t, uint16_t>& m);
    // A Windows name record (platform 3, encoding 1, US English).
    TtFont& name(uint16_t id, const std::u16string& text);
    TtFont& os2(const TtOs2& o);
    TtFont& italicAngle(double degrees);
    TtFont& fixedPitch(bool on);
    // 'vhea' and 'vmtx' from the glyphs' vertical metrics.
    TtFont& verticalMetrics(bool on);
    // A table as given bytes; it replaces a built table of that tag.
    TtFont& table(const std::string& tag, const std::vector<uint8_t>& data);
    TtFont& drop(const std::string& tag);

    // Every table by tag, with the built ones made from the settings.
    std::map<std::string, std::vector<uint8_t>> tables() const;
    // The font file; checksums and checkSumAdjustment filled in unless broken.
    std::vector<uint8_t> bytes(const TtBroken& broken = {}) const;

  private:
    uint16_t upem_ = 1000;
    std::vector<TtGlyph> glyphs_;
    bool longLoca_ = false;
    uint16_t hMetrics_ = 0;
    std::map<uint16_t, uint16_t> unicode_, symbol_;
    std::map<uint16_t, std::u16string> names_;
    TtOs2 os2_;
    double italic_ = 0;
    bool fixed_ = false;
    bool vertical_ = false;
    std::map<std::string, std::vector<uint8_t>> raw_;
    std::vector<std::string> dropped_;
};

// A collection of the given fonts, each with its own tables.
std::vector<uint8_t> ttCollection(const std::vector<TtFont>& members);

// The TrueType checksum: big-endian u32 words summed over the length
// rounded up to 4.
uint32_t ttChecksum(const uint8_t* data, size_t length);

} // namespace qt
