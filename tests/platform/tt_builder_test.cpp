// The tests' TrueType builder: what it builds is a font FreeType and the
// engine load, with the tables, checksums and glyph data asked for.
#include "font_fixture.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

using qt::EngineTextTest;

namespace {

uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
    return (uint32_t)b[at] << 24 | (uint32_t)b[at + 1] << 16 | (uint32_t)b[at + 2] << 8 | b[at + 3];
}

} // namespace

TEST_F(EngineTextTest, BuiltFontsLoadWithTheirTables) {
    std::vector<uint8_t> gsub = {0, 1, 0, 0, 0, 10, 0, 12, 0, 14, 0, 0, 0, 0, 0, 0};
    std::vector<uint8_t> mort(80, 0);
    struct Case {
        const char* what;
        qt::TtFont font;
        long advanceA;
    } cases[] = {
        {"short 'loca'", qt::TtFont(), 700},
        {"long 'loca'", qt::TtFont().longLoca(true), 700},
        // Glyphs past the long metrics advance as the last of them, the space.
        {"short horizontal metrics", qt::TtFont().hMetrics(2), 250},
        {"vertical metrics", qt::TtFont().verticalMetrics(true), 700},
        {"raw 'GSUB' and 'mort'", qt::TtFont().table("GSUB", gsub).table("mort", mort), 700},
        {"italic fixed pitch, upem 2048",
         qt::TtFont().italicAngle(-12).fixedPitch(true).unitsPerEm(2048), 700},
    };
    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> file = c.font.bytes();
        auto tables = c.font.tables();
        // The directory lists every table once, sorted, with its checksum.
        ASSERT_EQ(be32(file, 4) >> 16, tables.size());
        std::string last;
        for (size_t i = 0; i < tables.size(); ++i) {
            size_t e = 12 + 16 * i;
            std::string tag(file.begin() + (long)e, file.begin() + (long)e + 4);
            EXPECT_LT(last, tag);
            last = tag;
            uint32_t off = be32(file, e + 8), len = be32(file, e + 12);
            ASSERT_EQ(len, tables[tag].size());
            ASSERT_LE(off + len, file.size());
            if (tag != "head") {
                EXPECT_EQ(be32(file, e + 4), qt::ttChecksum(file.data() + off, len));
            }
        }
        EXPECT_EQ(qt::ttChecksum(file.data(), file.size()), 0xB1B0AFBAu);

        std::string path = write(std::to_string(n++) + ".ttf", file);
        FT_Face face;
        ASSERT_EQ(FT_New_Face(lib, path.c_str(), 0, &face), 0);
        EXPECT_EQ(face->num_glyphs, 5);
        EXPECT_EQ(FT_HAS_VERTICAL(face) != 0, tables.count("vmtx") == 1);
        // 'A' is the box 100..600 x 0..700 in font units, 700 wide.
        ASSERT_EQ(FT_Load_Glyph(face, FT_Get_Char_Index(face, 'A'), FT_LOAD_NO_SCALE), 0);
        EXPECT_EQ(face->glyph->metrics.horiBearingX, 100);
        EXPECT_EQ(face->glyph->metrics.width, 500);
        EXPECT_EQ(face->glyph->metrics.height, 700);
        EXPECT_EQ(face->glyph->metrics.horiAdvance, c.advanceA);
        // The composite of 'A' and 'B' spans both.
        ASSERT_EQ(FT_Load_Glyph(face, 4, FT_LOAD_NO_SCALE), 0);
        EXPECT_EQ(face->glyph->metrics.width, 1100);
        FT_Done_Face(face);

        FONTOBJ* fo = font(path, qt::upright(20, tables["head"][18] << 8 | tables["head"][19]));
        ASSERT_NE(fo, nullptr);
        EXPECT_TRUE(Standin_DeleteFont(fo));
    }
    FT_Done_FreeType(lib);
}
