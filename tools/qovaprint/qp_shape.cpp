/*
 * Shapes lines of UTF-16 text into positioned glyph runs with HarfBuzz over FreeType faces, and
 * draws them as glyph indices with ExtTextOutW. A Shaper opens its first face from the file GDI
 * matched for the requested face name. It adds fallback faces as characters missing from that face
 * are met, caching each character's script, follow flag and face index. shape gives every UTF-16
 * unit a face and script, splits the line into bidi runs with ICU, cuts those runs where face or
 * script changes, and shapes each piece with a sub-font whose glyph and advance lookups are
 * memoised. When keep has sized a ring, recent results are reused; widths and draw both go through
 * shape.
 */
#include "qp_shape.h"

#include "qp_document.h"
#include "qp_text.h"

#include "wide_text.h"

#include "standin/gdi32.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <mutex>

namespace qp {

namespace {

// What a face's HarfBuzz font answered, kept: the glyph of a character (by
// the one and the many at a time lookups, which may differ) and a glyph's
// advance, each asked of the font once and then read from a small table.
template <typename Value> struct Answers {
    // A direct-mapped cache: a key lands in slot (key ^ (key >> 10)) % 1024, and a different key
    // landing there replaces the older answer. For example, 0x41 goes to slot 65, and 0x441 gives
    // 1089 ^ 1 = 1088, which is slot 64.
    static constexpr size_t kSize = 1024;
    struct Slot {
        uint32_t key = UINT32_MAX;
        Value value{};
    };
    std::vector<Slot> slots = std::vector<Slot>(kSize);

    // ask runs only on a miss, and its answer replaces whatever the slot held.
    template <typename Ask> Value get(uint32_t key, Ask&& ask) {
        Slot& s = slots[(key ^ (key >> 10)) % kSize];
        if (s.key != key) {
            s.value = ask();
            s.key = key;
        }
        return s.value;
    }
};

// found keeps the parent's yes or no, so a character the face lacks is remembered as lacking and
// is not asked again.
struct GlyphAnswer {
    hb_codepoint_t glyph = 0;
    bool found = false;
};

struct FontAnswers {
    // The single and batched glyph lookups are kept in separate tables because HarfBuzz asks them
    // separately and the parent answers each on its own.
    Answers<GlyphAnswer> one, many;
    Answers<hb_position_t> advance;
};

// Answers the single-character lookup from the `one` table, asking the parent font (the
// FreeType-backed HarfBuzz font) only on a miss.
hb_bool_t nominalGlyph(hb_font_t* font, void* data, hb_codepoint_t unicode, hb_codepoint_t* glyph,
                       void*) {
    const GlyphAnswer a = static_cast<FontAnswers*>(data)->one.get(unicode, [&] {
        GlyphAnswer r;
        r.found = hb_font_get_nominal_glyph(hb_font_get_parent(font), unicode, &r.glyph);
        return r;
    });
    *glyph = a.glyph;
    return a.found;
}

// Walks the strided input one code point at a time, stops at the first character the face lacks,
// and returns how many were mapped, so HarfBuzz knows where the batch ended.
unsigned nominalGlyphs(hb_font_t* font, void* data, unsigned count, const hb_codepoint_t* unicode,
                       unsigned unicodeStride, hb_codepoint_t* glyph, unsigned glyphStride, void*) {
    FontAnswers& answers = *static_cast<FontAnswers*>(data);
    unsigned done = 0;
    for (; done < count; ++done) {
        const hb_codepoint_t u = *unicode;
        const GlyphAnswer a = answers.many.get(u, [&] {
            GlyphAnswer r;
            r.found =
                hb_font_get_nominal_glyphs(hb_font_get_parent(font), 1, &u, 0, &r.glyph, 0) == 1;
            return r;
        });
        if (!a.found) break;
        *glyph = a.glyph;
        // The strides are in bytes, hence the stepping through char pointers.
        unicode = reinterpret_cast<const hb_codepoint_t*>(reinterpret_cast<const char*>(unicode) +
                                                          unicodeStride);
        glyph = reinterpret_cast<hb_codepoint_t*>(reinterpret_cast<char*>(glyph) + glyphStride);
    }
    return done;
}

void horizontalAdvances(hb_font_t* font, void* data, unsigned count, const hb_codepoint_t* glyph,
                        unsigned glyphStride, hb_position_t* advance, unsigned advanceStride,
                        void*) {
    FontAnswers& answers = *static_cast<FontAnswers*>(data);
    for (unsigned i = 0; i < count; ++i) {
        const hb_codepoint_t g = *glyph;
        *advance = answers.advance.get(g, [&] {
            hb_position_t a = 0;
            hb_font_get_glyph_h_advances(hb_font_get_parent(font), 1, &g, 0, &a, 0);
            return a;
        });
        glyph = reinterpret_cast<const hb_codepoint_t*>(reinterpret_cast<const char*>(glyph) +
                                                        glyphStride);
        advance =
            reinterpret_cast<hb_position_t*>(reinterpret_cast<char*>(advance) + advanceStride);
    }
}

// The functions of a font that answers from FontAnswers; what they do not
// answer its parent does.
hb_font_funcs_t* answeringFuncs() {
    // Built once and made immutable so that every face's sub-font can share it; only the data
    // pointer (its FontAnswers) differs per face.
    static hb_font_funcs_t* funcs = [] {
        hb_font_funcs_t* f = hb_font_funcs_create();
        hb_font_funcs_set_nominal_glyph_func(f, nominalGlyph, nullptr, nullptr);
        hb_font_funcs_set_nominal_glyphs_func(f, nominalGlyphs, nullptr, nullptr);
        hb_font_funcs_set_glyph_h_advances_func(f, horizontalAdvances, nullptr, nullptr);
        hb_font_funcs_make_immutable(f);
        return f;
    }();
    return funcs;
}

} // namespace

// One face of a Shaper: the GDI font used to draw, and the FreeType and HarfBuzz fonts that shape
// the same file and collection member at the same pixel size.
struct ShapeFace {
    std::u16string family;
    std::u16string file;
    unsigned member = 0;
    HFONT font = nullptr;
    FT_Face ft = nullptr;
    hb_font_t* hb = nullptr;
    // Shapes: a font over `hb` (same scale) that keeps its answers.
    hb_font_t* shaping = nullptr;
    FontAnswers answers;
    // The sub-font goes before its parent. When hb exists it owns the FreeType reference, so
    // FT_Done_Face is called directly only when no HarfBuzz font was made.
    ~ShapeFace() {
        if (shaping) hb_font_destroy(shaping);
        if (hb)
            hb_font_destroy(hb); // releases `ft` too
        else if (ft)
            FT_Done_Face(ft);
        if (font) DeleteObject(font);
    }
};

namespace {

// One FreeType library for every shaper; faces are opened and closed on it
// under the lock.
std::mutex& freetypeLock() {
    // Function-local statics, so their first creation is synchronised by the language.
    static std::mutex m;
    return m;
}
FT_Library freetype() {
    // Initialised once; a failed init leaves null, and openFace then fails for every face.
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        return FT_Init_FreeType(&l) == 0 ? l : nullptr;
    }();
    return lib;
}

// Characters that take the face of the one before them: marks and the
// invisible controls of shaping.
bool follows(char32_t c) {
    // The general category is read once; combining marks, default-ignorable code points and
    // controls all stay with the face before them.
    const int8_t type = u_charType((UChar32)c);
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK ||
           type == U_COMBINING_SPACING_MARK ||
           u_hasBinaryProperty((UChar32)c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ||
           type == U_CONTROL_CHAR;
}

// 26.6 units to pixels, halves away from zero.
int pixelsOf(hb_position_t p) {
    // A 26.6 value has 64 units per pixel. For example, 96 gives (96 + 32) >> 6 = 2, 95 gives 1,
    // and -96 gives -2.
    return p >= 0 ? (int)(((int64_t)p + 32) >> 6) : -(int)((-(int64_t)p + 32) >> 6);
}

// Closes the ICU bidi object on scope exit; ubidi_open may yield null, which shape checks before
// use.
struct Bidi {
    UBiDi* b = ubidi_open();
    ~Bidi() {
        if (b) ubidi_close(b);
    }
};

} // namespace

// A negative height asks GDI for that character height rather than the cell height. The font is
// selected only long enough for Standin_GdiFaceFile to report the file and member GDI matched. On
// any failure faces_ stays empty, so font() is null and shape returns no runs.
Shaper::Shaper(HDC dc, const std::u16string& face, int pixels) : dc_(dc), pixels_(pixels) {
    HFONT font =
        CreateFontW(-pixels, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0, face.c_str());
    if (!font) return;
    HGDIOBJ old = SelectObject(dc_, font);
    STANDIN_GDI_FACE_FILE file{};
    const bool known = old && Standin_GdiFaceFile(dc_, &file);
    if (old) SelectObject(dc_, old);
    if (!known || !openFace(file.family, file.file, file.member)) {
        DeleteObject(font);
        return;
    }
    // openFace has just pushed this face, so back() is it; ShapeFace now owns the HFONT and
    // deletes it.
    faces_.back()->font = font;
}

// Faces are closed under the lock because closing them touches the shared FreeType library.
Shaper::~Shaper() {
    if (buffer_) hb_buffer_destroy(buffer_);
    std::lock_guard<std::mutex> g(freetypeLock());
    faces_.clear();
}

HFONT Shaper::font() const {
    return faces_.empty() ? nullptr : faces_[0]->font;
}

std::u16string Shaper::family(size_t face) const {
    return face < faces_.size() ? faces_[face]->family : std::u16string();
}

bool Shaper::openFace(const std::u16string& family, const std::u16string& file, unsigned member) {
    auto f = std::make_unique<ShapeFace>();
    f->family = family;
    f->file = file;
    f->member = member;
    std::lock_guard<std::mutex> g(freetypeLock());
    FT_Library lib = freetype();
    // The path is passed to FreeType as UTF-8, and member selects the face within a collection
    // file.
    if (!lib || FT_New_Face(lib, qinst::toUtf8(file).c_str(), (FT_Long)member, &f->ft) != 0)
        return false;
    if (FT_Set_Pixel_Sizes(f->ft, 0, (FT_UInt)pixels_) != 0) return false;
    // hb_ft_font_create_referenced takes its own reference on the face, so dropping ours next
    // leaves the HarfBuzz font as the only owner. If it failed, that drop freed the face, which is
    // why ft is then nulled.
    f->hb = hb_ft_font_create_referenced(f->ft);
    FT_Done_Face(f->ft); // the HarfBuzz font holds its own reference
    if (!f->hb) {
        f->ft = nullptr;
        return false;
    }
    // Outline advances, as the printer's downloaded glyphs have them.
    hb_ft_font_set_load_flags(f->hb, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
    // The sub-font inherits the parent's scale, so the answers it caches are in the same units.
    f->shaping = hb_font_create_sub_font(f->hb);
    hb_font_set_funcs(f->shaping, answeringFuncs(), &f->answers, nullptr);
    faces_.push_back(std::move(f));
    return true;
}

Shaper::CharFacts& Shaper::factsOf(char32_t c) {
    // Allocated on first use with kFactsSize entries indexed directly by code point; every caller
    // checks c < kFactsSize first.
    if (!facts_) facts_ = std::make_unique<CharFacts[]>(kFactsSize);
    return facts_[c];
}

void Shaper::properties(char32_t c, bool& follow, UScriptCode& script) {
    CharFacts* f = c < kFactsSize ? &factsOf(c) : nullptr;
    if (f && f->known & kPropertiesKnown) {
        follow = f->follows;
        script = (UScriptCode)f->script;
        return;
    }
    follow = follows(c);
    UErrorCode status = U_ZERO_ERROR;
    script = uscript_getScript((UChar32)c, &status);
    // Common, inherited or unknown: the script before it.
    if (U_FAILURE(status) || script == USCRIPT_INHERITED) script = USCRIPT_COMMON;
    // The cache holds the script in a byte, so scripts outside 0..255 are worked out again on each
    // call.
    if (f && script >= 0 && script <= UINT8_MAX) {
        f->follows = follow;
        f->script = (uint8_t)script;
        f->known |= kPropertiesKnown;
    }
}

size_t Shaper::faceFor(char32_t c) {
    CharFacts* f = c < kFactsSize ? &factsOf(c) : nullptr;
    if (f && f->known & kFaceKnown) return f->face;
    const size_t face = findFace(c);
    // Face indexes above UINT16_MAX do not fit the cached field and are looked up through findFace
    // each time.
    if (f && face <= UINT16_MAX) {
        f->face = (uint16_t)face;
        f->known |= kFaceKnown;
    }
    return face;
}

// Tries the first face, then the faceOf_ memo (which also covers code points beyond the facts
// table), then GDI's fallback naming. A character no face can show gets index 0, so it is shaped
// with the first face and recorded in missing_.
size_t Shaper::findFace(char32_t c) {
    if (FT_Get_Char_Index(faces_[0]->ft, (FT_ULong)c) != 0) return 0;
    auto found = faceOf_.find(c);
    if (found != faceOf_.end()) return found->second;
    size_t index = 0;
    STANDIN_GDI_FACE_FILE file{};
    HGDIOBJ old = SelectObject(dc_, faces_[0]->font);
    const bool named = old && Standin_GdiFallbackFace(dc_, (UINT)c, &file);
    if (old) SelectObject(dc_, old);
    if (!named) {
        missing_.insert(c);
    } else {
        const std::u16string path = file.file;
        // A face already open for the same file and member is reused rather than opened twice.
        for (size_t i = 0; i < faces_.size(); ++i)
            if (faces_[i]->file == path && faces_[i]->member == file.member) index = i;
        if (index == 0) {
            HFONT font = CreateFontW(-pixels_, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET,
                                     OUT_TT_ONLY_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0,
                                     file.family);
            if (font && openFace(file.family, path, file.member)) {
                faces_.back()->font = font;
                index = faces_.size() - 1;
            } else {
                if (font) DeleteObject(font);
                missing_.insert(c);
            }
        }
    }
    // Misses are memoised as well, so GDI is asked about each missing character only once.
    faceOf_.emplace(c, index);
    return index;
}

namespace {

// A line of printable ASCII has only characters of strong or weak left to
// right or of neutral direction: in a left to right paragraph it is one
// run at level 0.
bool plainAscii(const std::u16string& line) {
    for (char16_t c : line)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

} // namespace

// Empties and resizes the ring of kept lines, and the next write starts at slot 0; a size of 0
// turns keeping off.
void Shaper::keep(size_t lines) {
    kept_.clear();
    kept_.resize(lines);
    next_ = 0;
}

namespace {
// Longer lines are shaped each time rather than kept.
constexpr size_t kKeptLine = 4096;
} // namespace

const std::vector<GlyphRun>& Shaper::shape(const std::u16string& line, Direction base) {
    if (line.empty() || faces_.empty()) {
        runs_.clear();
        return runs_;
    }
    // A line shaped of late, newest first. A line whose paragraph direction
    // was found from its characters is shaped as it is with that direction
    // asked for.
    const bool keeps = !kept_.empty() && line.size() <= kKeptLine;
    const size_t hash = keeps ? std::hash<std::u16string>()(line) : 0;
    if (keeps)
        for (size_t k = 0, at = next_; k < kept_.size(); ++k) {
            // Walks from newest to oldest. For example, with 4 slots and next_ = 1 it visits 0, 3,
            // 2, 1.
            at = (at ? at : kept_.size()) - 1;
            Kept& e = kept_[at];
            // A kept line matches when the same direction was asked, or when the direction found
            // for an automatic request is the one asked now.
            if (e.hash == hash && (e.asked == base || e.found == base) && e.line == line)
                return e.runs;
        }
    Kept* slot = nullptr;
    if (keeps) {
        slot = &kept_[next_];
        // Advancing next_ makes the oldest entry the one overwritten.
        next_ = (next_ + 1) % kept_.size();
        slot->line.clear(); // unmatched until shaped
        slot->asked = slot->found = Direction::kAuto;
    }
    // The runs of the line before are written over: their vectors keep
    // their room.
    std::vector<GlyphRun>& runs = slot ? slot->runs : runs_;
    Direction found = base;
    size_t used = 0;
    // The face and script of each unit; marks and controls go with the
    // character before them.
    const size_t n = line.size();
    // Member vectors are reused so that their storage survives from line to line.
    std::vector<size_t>& faceAt = faceAt_;
    std::vector<UScriptCode>& scriptAt = scriptAt_;
    faceAt.assign(n, 0);
    scriptAt.assign(n, USCRIPT_COMMON);
    size_t lastFace = 0;
    UScriptCode lastScript = USCRIPT_COMMON;
    for (size_t i = 0; i < n;) {
        size_t units = 1;
        bool follow = false;
        UScriptCode script = USCRIPT_COMMON;
        size_t f = 0;
        // A character met before, outside the surrogates, from its facts.
        const char16_t u = line[i];
        // The fast path needs a non-surrogate unit with cached properties, and either a follower
        // (which takes the previous face) or a cached face; surrogate units go through codePointAt
        // so a pair is read as one character.
        const CharFacts* seen = facts_ && (u < 0xD800 || u >= 0xE000) ? &facts_[u] : nullptr;
        if (seen && seen->known & kPropertiesKnown && (seen->follows || seen->known & kFaceKnown)) {
            follow = seen->follows;
            script = (UScriptCode)seen->script;
            f = follow ? lastFace : seen->face;
        } else {
            const char32_t c = codePointAt(line, i, units);
            properties(c, follow, script);
            f = follow ? lastFace : faceFor(c);
        }
        if (script == USCRIPT_COMMON) script = lastScript;
        // Both units of a surrogate pair get the same face and script.
        for (size_t k = 0; k < units; ++k) {
            faceAt[i + k] = f;
            scriptAt[i + k] = script;
        }
        lastFace = f;
        lastScript = script;
        i += units;
    }
    // Leading common characters take the script after them.
    for (size_t i = n; i-- > 0;)
        if (scriptAt[i] == USCRIPT_COMMON && i + 1 < n) scriptAt[i] = scriptAt[i + 1];

    std::vector<Piece>& pieces = pieces_;
    pieces.clear();
    // The run cut where its face or script changes, in visual order.
    auto cutRun = [&](size_t start, size_t length, bool rtl) {
        // Pieces are appended in logical order and, for a right-to-left run, reversed so the
        // pieces end up in visual order. For example, with faces A,A,B over 3 units the pieces are
        // [0,2) and [2,3), and in RTL [2,3) comes first.
        const size_t first = pieces.size();
        size_t from = start;
        for (size_t i = from + 1; i <= start + length; ++i)
            if (i == start + length || faceAt[i] != faceAt[from] || scriptAt[i] != scriptAt[from]) {
                pieces.push_back({from, i - from, rtl});
                from = i;
            }
        if (rtl) std::reverse(pieces.begin() + (std::ptrdiff_t)first, pieces.end());
    };
    // The ASCII shortcut skips ICU. found is set to left-to-right so a later automatic or
    // left-to-right request reuses the entry.
    if (base != Direction::kRightToLeft && plainAscii(line)) {
        cutRun(0, n, false);
        found = Direction::kLeftToRight;
    } else {
        Bidi bidi;
        UErrorCode status = U_ZERO_ERROR;
        // UBIDI_DEFAULT_LTR lets ICU take the level from the first strong character, left-to-right
        // if there is none.
        const UBiDiLevel level = base == Direction::kAuto          ? UBIDI_DEFAULT_LTR
                                 : base == Direction::kRightToLeft ? 1
                                                                   : 0;
        if (bidi.b) ubidi_setPara(bidi.b, line.data(), (int32_t)n, level, nullptr, &status);
        const int32_t count = bidi.b && U_SUCCESS(status) ? ubidi_countRuns(bidi.b, &status) : 0;
        if (count <= 0 || U_FAILURE(status)) {
            // If bidi analysis fails, the whole line becomes one left-to-right piece.
            pieces.push_back({0, n, false});
        } else {
            // One paragraph at the level found is laid out as that level
            // asked for.
            if (base == Direction::kAuto) {
                // With more than one paragraph, found stays automatic, so only another automatic
                // request matches this entry.
                if (ubidi_countParagraphs(bidi.b) == 1)
                    found = ubidi_getParaLevel(bidi.b) & 1 ? Direction::kRightToLeft
                                                           : Direction::kLeftToRight;
            }
            for (int32_t r = 0; r < count; ++r) {
                int32_t start = 0, length = 0;
                // ubidi_getVisualRun returns runs in visual order, which draw relies on when it
                // lays runs left to right.
                const bool rtl = ubidi_getVisualRun(bidi.b, r, &start, &length) == UBIDI_RTL;
                cutRun((size_t)start, (size_t)length, rtl);
            }
        }
    }

    if (!buffer_) buffer_ = hb_buffer_create();
    hb_buffer_t* buf = buffer_;
    for (const Piece& p : pieces) {
        // cutRun makes face and script uniform across a piece, so its first unit speaks for the
        // whole piece.
        const size_t face = faceAt[p.start];
        hb_buffer_clear_contents(buf);
        // The whole line as context, so that letters join across pieces.
        hb_buffer_add_utf16(buf, reinterpret_cast<const uint16_t*>(line.data()), (int)n,
                            (unsigned)p.start, (int)p.length);
        hb_buffer_set_direction(buf, p.rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_set_script(buf,
                             hb_script_from_string(uscript_getShortName(scriptAt[p.start]), -1));
        // Fills in any property not set above, such as the language, from the buffer's contents.
        hb_buffer_guess_segment_properties(buf);
        hb_shape(faces_[face]->shaping, buf, nullptr, 0);
        unsigned glyphs = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &glyphs);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &glyphs);
        // A piece that yields no glyphs adds no run.
        if (glyphs == 0) continue;
        // Runs are only ever appended; used counts those filled, and the resize after the loop
        // drops the stale ones of the line before.
        if (used == runs.size()) runs.emplace_back();
        GlyphRun& run = runs[used++];
        run.face = face;
        run.rtl = p.rtl;
        run.glyphs.resize(glyphs);
        run.clusters.resize(glyphs);
        run.x.resize(glyphs);
        run.y.resize(glyphs);
        run.advances.resize(glyphs);
        int pen = 0;
        for (unsigned g = 0; g < glyphs; ++g) {
            // Glyph ids are cut to 16 bits because ExtTextOutW takes them as WCHAR under
            // ETO_GLYPH_INDEX.
            run.glyphs[g] = (uint16_t)info[g].codepoint;
            run.clusters[g] = info[g].cluster;
            run.x[g] = pen + pixelsOf(pos[g].x_offset);
            // HarfBuzz offsets grow upward, GDI's downward, hence the sign flip.
            run.y[g] = -pixelsOf(pos[g].y_offset);
            run.advances[g] = pixelsOf(pos[g].x_advance);
            pen += run.advances[g];
        }
        run.advance = pen;
    }
    runs.resize(used);
    if (slot) {
        // The slot is recorded only after shaping completes, so it cannot match before its runs
        // are filled.
        slot->line = line;
        slot->hash = hash;
        slot->asked = base;
        slot->found = found;
    }
    return runs;
}

// Gives each UTF-16 unit the advances of the glyphs whose cluster starts there; other units of a
// cluster get 0. For example, an "fi" ligature at cluster 0 puts its whole advance on w[0] and
// leaves w[1] at 0.
std::vector<int> Shaper::widths(const std::u16string& line) {
    std::vector<int> w(line.size(), 0);
    for (const GlyphRun& run : shape(line))
        for (size_t g = 0; g < run.glyphs.size(); ++g)
            if (run.clusters[g] < w.size()) w[run.clusters[g]] += run.advances[g];
    return w;
}

bool Shaper::draw(HDC dc, const std::u16string& line, bool rtl, int x, int right, int baseline,
                  std::string& error) {
    const std::vector<GlyphRun>& runs =
        shape(line, rtl ? Direction::kRightToLeft : Direction::kLeftToRight);
    int total = 0;
    for (const GlyphRun& r : runs)
        total += r.advance;
    // A right-to-left line ends at `right`; a left-to-right line starts at x.
    int pen = rtl ? right - total : x;
    std::vector<WCHAR> glyphs;
    std::vector<INT> dxy;
    for (const GlyphRun& r : runs) {
        glyphs.assign(r.glyphs.begin(), r.glyphs.end());
        dxy.assign(2 * glyphs.size(), 0);
        for (size_t g = 0; g < glyphs.size(); ++g) {
            // Each dx or dy is the step to the next glyph's position, with the last glyph stepping
            // to the run's end, so HarfBuzz offsets survive. For example, x = 0, 7, 12 with an
            // advance of 20 gives dx = 7, 5, 8.
            const int nx = g + 1 < glyphs.size() ? r.x[g + 1] : r.advance;
            const int ny = g + 1 < glyphs.size() ? r.y[g + 1] : 0;
            dxy[2 * g] = nx - r.x[g];
            dxy[2 * g + 1] = ny - r.y[g];
        }
        // GDI reads glyph ids in the selected font, so each run selects its own face's font before
        // drawing.
        if (!SelectObject(dc, faces_[r.face]->font) ||
            !ExtTextOutW(dc, pen + r.x[0], baseline + r.y[0], ETO_GLYPH_INDEX | ETO_PDY, nullptr,
                         glyphs.data(), (UINT)glyphs.size(), dxy.data())) {
            error = gdiError("ExtTextOutW");
            return false;
        }
        pen += r.advance;
    }
    return true;
}

} // namespace qp
