// Text in every script as a text editor prints it: a line split by the
// Unicode bidirectional algorithm into runs in visual order, each run in the
// face that holds its characters (the chosen face first, else the face the
// system's font fallback names), shaped by HarfBuzz on that face, and drawn
// as glyph indices with their advances.
#pragma once

#include "win/gdi32.h"

#include <hb.h>
#include <unicode/uscript.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qp {

// One face a line uses: the DC's font on it, and its shaping font.
struct ShapeFace;

// A run of glyphs of one face and direction, in visual order, positions in
// device pixels from the run's start.
struct GlyphRun {
    size_t face = 0;  // index into the shaper's faces
    bool rtl = false; // the run's direction
    std::vector<uint16_t> glyphs;
    std::vector<uint32_t> clusters; // the first UTF-16 unit of each glyph's cluster
    std::vector<int> x, y;          // each glyph's origin, y down the page
    std::vector<int> advances;      // each glyph's advance
    int advance = 0;                // the run's width
};

class Shaper {
  public:
    // The chosen face at `pixels` per em on `dc`. ready() tells whether it
    // could be read.
    Shaper(HDC dc, const std::u16string& face, int pixels);
    ~Shaper();
    Shaper(const Shaper&) = delete;
    Shaper& operator=(const Shaper&) = delete;

    bool ready() const { return !faces_.empty(); }
    // The chosen face's font, which sizes the lines.
    HFONT font() const;
    // The family of a face in use.
    std::u16string family(size_t face) const;

    // The runs of one line in visual order, left to right, in a paragraph
    // of the direction given (or, unset, of its first strong character).
    enum class Direction { kAuto, kLeftToRight, kRightToLeft };
    // They hold until the next line is shaped.
    const std::vector<GlyphRun>& shape(const std::u16string& line,
                                       Direction base = Direction::kAuto);
    // Keeps the runs of the last `lines` lines shaped (0, the default:
    // none), which a line shaped again is given back: a text measured and
    // then drawn a page at a time is shaped once.
    void keep(size_t lines);
    // The width each UTF-16 unit of a line adds: a cluster's width on its
    // first unit, 0 on the others.
    std::vector<int> widths(const std::u16string& line);
    // Draws a line of a paragraph that runs left to right with its left end
    // at `x`, of one that runs right to left (`rtl`) with its right end at
    // `right`, its baseline at `baseline`. False with the call that failed.
    bool draw(HDC dc, const std::u16string& line, bool rtl, int x, int right, int baseline,
              std::string& error);

    // The characters no installed face holds, met so far.
    const std::set<char32_t>& missing() const { return missing_; }

  private:
    // What is known of a character of the Basic Multilingual Plane, found
    // when first met.
    struct CharFacts {
        uint8_t known = 0; // kPropertiesKnown, kFaceKnown
        bool follows = false;
        uint8_t script = 0; // a UScriptCode, common for inherited
        uint16_t face = 0;
    };
    static constexpr uint8_t kPropertiesKnown = 1, kFaceKnown = 2;
    static constexpr char32_t kFactsSize = 0x10000;
    struct Piece {
        size_t start, length;
        bool rtl;
    };

    CharFacts& factsOf(char32_t c);
    // Whether a character goes with the one before it, and its script
    // (common for common, inherited or unknown).
    void properties(char32_t c, bool& follow, UScriptCode& script);
    size_t faceFor(char32_t c);
    size_t findFace(char32_t c);
    bool openFace(const std::u16string& family, const std::u16string& file, unsigned member);

    HDC dc_;
    int pixels_;
    std::vector<std::unique_ptr<ShapeFace>> faces_;
    std::map<char32_t, size_t> faceOf_; // characters the chosen face lacks
    std::set<char32_t> missing_;
    std::unique_ptr<CharFacts[]> facts_;
    // Kept from line to line.
    std::vector<size_t> faceAt_;
    std::vector<UScriptCode> scriptAt_;
    std::vector<Piece> pieces_;
    std::vector<GlyphRun> runs_;
    // A line kept with its runs: the direction asked for and, when the
    // paragraph's was found from its characters, the one found.
    struct Kept {
        std::u16string line;
        size_t hash = 0; // of `line`: most lines kept are passed over on it alone
        Direction asked = Direction::kAuto, found = Direction::kAuto;
        std::vector<GlyphRun> runs;
    };
    std::vector<Kept> kept_; // a ring, newest at next_ - 1
    size_t next_ = 0;
    hb_buffer_t* buffer_ = nullptr;
};

} // namespace qp
