// Text in several scripts printed through the job: the glyphs each line's
// Text operators draw, read back from the downloaded characters, against a
// reference shaped here with HarfBuzz on FreeType faces that fontconfig
// names; and the pages through the independent interpreter.
#include "interpreter.h"
#include "qovaprint_run.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ft.h>
#include <hb.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

namespace {

constexpr char kFace[] = "DejaVu Sans Mono"; // qovaprint's default face
constexpr int kPoints = 24;

// A face file and the member of a collection.
struct FaceFile {
    std::string file;
    int member = 0;
    bool operator<(const FaceFile& o) const {
        return std::tie(file, member) < std::tie(o.file, o.member);
    }
    bool operator==(const FaceFile& o) const { return file == o.file && member == o.member; }
};

// The face fontconfig sorts first for a character among those that hold
// it, the default face's family asked for; empty when none holds it.
FaceFile faceFor(char32_t c) {
    FcPattern* p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, (const FcChar8*)kFace);
    FcCharSet* cs = FcCharSetCreate();
    FcCharSetAddChar(cs, c);
    FcPatternAddCharSet(p, FC_CHARSET, cs);
    FcCharSetDestroy(cs);
    FcPatternAddBool(p, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult result;
    FaceFile out;
    if (FcFontSet* set = FcFontSort(nullptr, p, FcTrue, nullptr, &result)) {
        for (int i = 0; i < set->nfont && out.file.empty(); ++i) {
            FcCharSet* has = nullptr;
            FcChar8* file = nullptr;
            if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &has) != FcResultMatch ||
                !FcCharSetHasChar(has, c) ||
                FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
                continue;
            FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &out.member);
            out.file = std::filesystem::canonical((const char*)file).string();
        }
        FcFontSetDestroy(set);
    }
    FcPatternDestroy(p);
    return out;
}

// A glyph without an outline (a space) is the same in every face that has
// it at that id: its face is not told apart.
struct Glyph {
    FaceFile face;
    unsigned id = 0;
    bool anyFace = false;
    bool operator==(const Glyph& o) const {
        return id == o.id && (face == o.face || anyFace || o.anyFace);
    }
};
void PrintTo(const Glyph& g, std::ostream* os) {
    *os << std::filesystem::path(g.face.file).filename().string() << ":" << g.id;
}

// A face opened with FreeType, with its glyphs' 'glyf' bytes.
class RefFace {
  public:
    RefFace(FT_Library lib, const FaceFile& f) {
        if (FT_New_Face(lib, f.file.c_str(), f.member, &ft_) != 0) return;
        FT_Set_Pixel_Sizes(ft_, 0, 100);
        hb_ = hb_ft_font_create_referenced(ft_);
        hb_ft_font_set_load_flags(hb_, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
        FT_ULong n = 0;
        if (FT_Load_Sfnt_Table(ft_, FT_MAKE_TAG('g', 'l', 'y', 'f'), 0, nullptr, &n) == 0) {
            glyf_.resize(n);
            FT_Load_Sfnt_Table(ft_, FT_MAKE_TAG('g', 'l', 'y', 'f'), 0, glyf_.data(), &n);
        }
        n = 0; // asks for the size
        if (FT_Load_Sfnt_Table(ft_, FT_MAKE_TAG('l', 'o', 'c', 'a'), 0, nullptr, &n) == 0) {
            loca_.resize(n);
            FT_Load_Sfnt_Table(ft_, FT_MAKE_TAG('l', 'o', 'c', 'a'), 0, loca_.data(), &n);
        }
        auto* head = (TT_Header*)FT_Get_Sfnt_Table(ft_, FT_SFNT_HEAD);
        longLoca_ = head && head->Index_To_Loc_Format != 0;
    }
    ~RefFace() {
        if (hb_) hb_font_destroy(hb_);
        FT_Done_Face(ft_);
    }
    FT_Face ft() const { return ft_; }
    // The glyphs of a piece of text in one direction, in visual order.
    std::vector<unsigned> shape(const std::u16string& text, bool rtl) const {
        hb_buffer_t* buf = hb_buffer_create();
        hb_buffer_add_utf16(buf, (const uint16_t*)text.data(), (int)text.size(), 0, -1);
        hb_buffer_set_direction(buf, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_guess_segment_properties(buf);
        hb_shape(hb_, buf, nullptr, 0);
        unsigned n = 0;
        hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
        std::vector<unsigned> ids;
        for (unsigned i = 0; i < n; ++i)
            ids.push_back(info[i].codepoint);
        hb_buffer_destroy(buf);
        return ids;
    }
    // The bytes of a glyph's outline.
    std::vector<uint8_t> glyf(unsigned id) const {
        auto at = [&](unsigned i) -> size_t {
            if (longLoca_)
                return 4 * i + 3 < loca_.size()
                           ? (size_t)loca_[4 * i] << 24 | loca_[4 * i + 1] << 16 |
                                 loca_[4 * i + 2] << 8 | loca_[4 * i + 3]
                           : 0;
            return 2 * i + 1 < loca_.size() ? 2 * ((size_t)loca_[2 * i] << 8 | loca_[2 * i + 1])
                                            : 0;
        };
        const size_t from = at(id), to = at(id + 1);
        if (to <= from || to > glyf_.size()) return {};
        return std::vector<uint8_t>(glyf_.begin() + (long)from, glyf_.begin() + (long)to);
    }

  private:
    FT_Face ft_ = nullptr;
    hb_font_t* hb_ = nullptr;
    std::vector<uint8_t> glyf_, loca_;
    bool longLoca_ = false;
};

// A line's visual runs as a text editor lays them out, written out here.
struct Piece {
    std::u16string text;
    bool rtl;
};

// What a job's pages draw: each page's glyphs in drawing order, each known
// by the face whose 'glyf' bytes its downloaded character carries.
class JobGlyphs {
  public:
    JobGlyphs(const xld::Dump& d, const std::map<FaceFile, const RefFace*>& faces) {
        std::map<std::string, std::map<unsigned, Glyph>> fonts;
        std::string current;
        for (const xld::Op& op : d.ops) {
            const std::string name = op.name();
            if (name == "BeginChar" || name == "SetFont") current = op.find(0xA8)->value.text();
            if (name == "ReadChar") {
                const unsigned code = (unsigned)op.find(0xA2)->value.at(0);
                fonts[current][code] = identify(op.data, faces);
            }
            if (name == "BeginPage") pages.emplace_back();
            if (name == "Text" && !pages.empty()) {
                for (double code : op.find(0xAB)->value.v) {
                    auto f = fonts[current].find((unsigned)code);
                    pages.back().push_back(f == fonts[current].end() ? Glyph{} : f->second);
                }
            }
        }
    }
    std::vector<std::vector<Glyph>> pages;

  private:
    // The record: format, class, size, the metrics of its class, the glyph
    // id, then the glyph's bytes.
    static Glyph identify(const std::vector<uint8_t>& rec,
                          const std::map<FaceFile, const RefFace*>& faces) {
        if (rec.size() < 6) return {};
        const size_t idAt = rec[1] == 0 ? 4 : rec[1] == 1 ? 8 : 10;
        if (rec.size() < idAt + 2) return {};
        Glyph g;
        g.id = (unsigned)rec[idAt] << 8 | rec[idAt + 1];
        const std::vector<uint8_t> bytes(rec.begin() + (long)idAt + 2, rec.end());
        int matches = 0;
        for (const auto& [file, face] : faces)
            if (face->glyf(g.id) == bytes) g.face = file, ++matches;
        g.anyFace = bytes.empty() && matches > 1;
        return g;
    }
};

struct Line {
    const char* what;
    std::string utf8;
    std::vector<Piece> visual;
};

TEST(QovaprintScripts, LinesInEveryScriptAreShapedInTheFacesFontconfigNames) {
    ASSERT_TRUE(FcInit());
    const Line lines[] = {
        {"Arabic",
         "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD8\xA7\xD9\x84\xD8\xB9"
         "\xD8\xA7\xD9\x84\xD9\x85",
         {{u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645", true}}},
        {"Hebrew with points",
         "\xD7\xA9\xD7\x81\xD7\x9C\xD7\x95\xD6\xB9\xD7\x9D",
         {{u"\u05E9\u05C1\u05DC\u05D5\u05B9\u05DD", true}}},
        {"Latin, CJK, Greek and Arabic",
         "Latin \xE4\xB8\xAD\xE6\x96\x87 \xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9"
         "\xCE\xBA\xCE\xAC \xD8\xA7\xD9\x84\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A\xD8\xA9 end",
         {{u"Latin ", false},
          {u"\u4E2D\u6587", false},
          {u" \u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC ", false},
          {u"\u0627\u0644\u0639\u0631\u0628\u064A\u0629", true},
          {u" end", false}}},
    };
    // The faces fontconfig names for each piece (its first character, the
    // default face first when it holds it).
    FT_Library lib = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    std::map<FaceFile, std::unique_ptr<RefFace>> open;
    std::map<FaceFile, const RefFace*> faces;
    auto faceOf = [&](const Piece& p) {
        const FaceFile f = faceFor(p.text[0] == u' ' ? p.text[1] : p.text[0]);
        if (!open.count(f)) {
            open[f] = std::make_unique<RefFace>(lib, f);
            faces[f] = open[f].get();
        }
        return f;
    };
    std::vector<std::vector<Glyph>> want;
    for (const Line& l : lines) {
        want.emplace_back();
        for (const Piece& p : l.visual) {
            const FaceFile f = faceOf(p);
            ASSERT_FALSE(f.file.empty()) << l.what << ": no face holds the piece";
            for (unsigned id : open[f]->shape(p.text, p.rtl))
                want.back().push_back({f, id});
        }
    }
    // The samples need faces beyond the default one: CJK, Hebrew.
    EXPECT_GE(faces.size(), 3u);
    // The Arabic reference joins: its glyphs are not the letters' own.
    {
        const FaceFile f = faceFor(0x0645);
        size_t nominal = 0, joined = 0;
        for (const Glyph& g : want[0]) {
            bool own = false;
            for (char16_t c : lines[0].visual[0].text)
                own = own || g.id == FT_Get_Char_Index(open[f]->ft(), c);
            (own ? nominal : joined)++;
        }
        EXPECT_GE(joined, 8u) << nominal;
    }

    qt::QovaprintRun q;
    std::string text;
    for (const Line& l : lines)
        text += l.utf8 + "\f";
    qt::Printed p = q.run({"--font-size", std::to_string(kPoints), q.input(text)});
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(p.err.find("no installed font"), std::string::npos) << p.err;
    JobGlyphs got(q.job(), faces);
    ASSERT_EQ(got.pages.size(), std::size(lines));
    for (size_t i = 0; i < std::size(lines); ++i) {
        EXPECT_EQ(got.pages[i], want[i]) << lines[i].what;
        for (const Glyph& g : got.pages[i])
            EXPECT_NE(g.id, 0u) << lines[i].what << ": a missing glyph";
    }
    open.clear();
    FT_Done_FreeType(lib);

    // The interpreter reads every page without an error; the right-to-left
    // line ends at the right margin, the mixed one starts at the left.
    if (qt::interpreter().empty()) GTEST_SKIP() << "no interpreter beside the project";
    const std::string stem = q.output() + "-page";
    const qt::Printout out = qt::printWithInterpreter(q.output(), stem, 50);
    ASSERT_TRUE(out.clean()) << out.said;
    const qt::Picture arabic = qt::readPpm(qt::readFile(stem + "1.ppm"));
    const qt::Picture mixed = qt::readPpm(qt::readFile(stem + "3.ppm"));
    ASSERT_GT(arabic.width, 0);
    ASSERT_EQ(mixed.width, arabic.width);
    const auto [aLeft, aRight] = qt::inkColumns(arabic);
    const auto [mLeft, mRight] = qt::inkColumns(mixed);
    EXPECT_GT(aLeft, arabic.width / 2) << "the Arabic line is set from the right";
    EXPECT_LT(mLeft, mixed.width / 8) << "the mixed line is set from the left";
    EXPECT_GT(aRight, mRight);
}

} // namespace

namespace {

// Characters no installed face holds (an unassigned code point, a private
// use one) print as the face's missing glyph and are named once.
TEST(QovaprintScripts, CharactersNoFaceHoldsAreNamedOnce) {
    ASSERT_TRUE(FcInit());
    for (char32_t c : {U'\u0378', U'\uE000'})
        if (!faceFor(c).file.empty())
            GTEST_SKIP() << "a face here holds U+" << std::hex << (unsigned)c;
    qt::QovaprintRun q;
    qt::Printed p =
        q.run({q.input("a\xCD\xB8 b\xEE\x80\x80\nagain \xCD\xB8\xEE\x80\x80 and \xCD\xB8\n")});
    ASSERT_EQ(p.status, 0) << p.err;
    const std::string told =
        "qovaprint: no installed font has U+0378 U+E000; printed as missing glyphs\n";
    ASSERT_NE(p.err.find(told), std::string::npos) << p.err;
    EXPECT_EQ(p.err.find("no installed font", p.err.find(told) + told.size()), std::string::npos)
        << p.err;
    // Five of the drawn glyphs are the missing glyph, the rest are not.
    FT_Library lib = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    {
        const FaceFile mono = faceFor(U'a');
        RefFace face(lib, mono);
        JobGlyphs got(q.job(), {{mono, &face}});
        ASSERT_EQ(got.pages.size(), 1u);
        size_t missing = 0;
        for (const Glyph& g : got.pages[0])
            missing += g.id == 0;
        EXPECT_EQ(missing, 5u);
        EXPECT_GT(got.pages[0].size(), missing);
    }
    FT_Done_FreeType(lib);
}

} // namespace
