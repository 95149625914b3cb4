// DrvTextOut over the engine's DejaVu fonts and strings: the clip, the
// opaque rectangle, the runs as the string hands them out and the extra
// rectangles, as they reach the stream.
//
// This suite defines the two entry points of font download itself, so that
// the runs reach the page without the renderer's download: glyphs keep
// their ids as char codes and no font data is written. The linker then
// leaves the renderer's own download out of this program.
#include "../platform/font_fixture.h"
#include "xl_pdev_record.h"

#include "gdi/ddi.h"
#include "gdi/xltext.h"

#include "standin/win32k_draw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
std::vector<ULONG> g_headerRuns; // glyphs of each run whose font was asked for
std::vector<ULONG> g_charRuns;   // glyphs of each run whose glyphs were asked for
} // namespace

int xltext_SendFontHeader(PXLPDEV pdev, FONTOBJ* font, STROBJ* str, ULONG count, FontKind kind,
                          const FontGS* gs, TTTableInfo* info) {
    (void)pdev, (void)font, (void)str, (void)kind, (void)gs, (void)info;
    g_headerRuns.push_back(count);
    return 0;
}

int xltext_SendChar(PXLPDEV pdev, FONTOBJ* font, STROBJ* str, ULONG count, GLYPHPOS* glyphs,
                    FontKind kind, const FontGS* gs, TTTableInfo* info, WORD* codes,
                    const WCHAR* text) {
    (void)pdev, (void)font, (void)str, (void)glyphs, (void)kind, (void)gs, (void)info, (void)codes,
        (void)text;
    g_charRuns.push_back(count);
    return 0;
}

namespace {

using namespace xlt;
using Names = std::vector<std::string>;

struct TextOut : ::testing::Test {
    FONTOBJ* font = nullptr;
    STROBJ* str = nullptr;
    BRUSHOBJ* fore = Standin_BrushCreateSolid(kBlue);
    BRUSHOBJ* back = Standin_BrushCreateSolid(kGrey);
    CLIPOBJ* clip = nullptr;
    Record r;

    void SetUp() override {
        const std::string path = qt::dejavu("DejaVuSans.ttf");
        REQUIRE_FONT(path);
        font = qt::createFont(path, qt::upright(100, 2048));
        ASSERT_NE(font, nullptr);
        const RECTL box{50, 60, 2000, 900};
        clip = Standin_ClipCreateRect(&box);
        ASSERT_TRUE(clip && fore && back);
        g_headerRuns.clear();
        g_charRuns.clear();
        forgetTxModes(r);
    }
    void TearDown() override {
        if (str) Standin_DeleteString(str);
        if (font) Standin_DeleteFont(font);
        if (clip) Standin_ClipDelete(clip);
        Standin_BrushDelete(fore);
        Standin_BrushDelete(back);
    }
    void makeString(ULONG batch, BOOL atOnce) {
        STANDIN_STRING_DESC d{};
        d.font = font;
        d.text = u"Hello";
        d.count = 5;
        d.origin = {300, 400};
        d.batch = batch;
        d.positionsAtOnce = atOnce;
        str = Standin_CreateString(&d);
        ASSERT_NE(str, nullptr);
    }
    // Every glyph of the string as the engine hands them out.
    std::vector<GLYPHPOS> glyphs() {
        std::vector<GLYPHPOS> all;
        STROBJ_vEnumStart(str);
        BOOL more = TRUE;
        while (more) {
            ULONG n = 0;
            GLYPHPOS* p = nullptr;
            more = STROBJ_bEnum(str, &n, &p);
            all.insert(all.end(), p, p + n);
        }
        return all;
    }
};

std::vector<const xld::Op*> named(const std::vector<xld::Op>& ops, const std::string& name) {
    std::vector<const xld::Op*> v;
    for (const xld::Op& op : ops)
        if (op.name() == name) v.push_back(&op);
    return v;
}

TEST_F(TextOut, ClipOpaqueRunsInBatchesAndExtraRectangles) {
    makeString(2, FALSE);
    Stream s(r);
    RECTL opaque{440, 430, 290, 300}; // corners the wrong way round
    RECTL extra[] = {{300, 410, 430, 415}, {300, 380, 430, 384}, {0, 0, 0, 0}, {1, 2, 3, 4}};
    POINTL origin{0, 0};
    ASSERT_TRUE(
        DrvTextOut(&r.surface, str, font, clip, extra, &opaque, fore, back, &origin, R2_COPYPEN));
    EXPECT_EQ(g_headerRuns, (std::vector<ULONG>{2, 2, 1}));
    EXPECT_EQ(g_charRuns, (std::vector<ULONG>{2, 2, 1}));

    std::vector<xld::Op> ops = s.ops();
    Names shapes;
    for (const xld::Op& op : ops)
        if (op.name() == "SetClipRectangle" || op.name() == "Rectangle" || op.name() == "Text")
            shapes.push_back(op.name());
    EXPECT_EQ(shapes, (Names{"SetClipRectangle", "Rectangle", "Text", "Text", "Text", "Rectangle",
                             "Rectangle"}));
    auto clipOp = named(ops, "SetClipRectangle");
    ASSERT_EQ(clipOp.size(), 1u);
    EXPECT_EQ(attr(*clipOp[0], XLA_BoundingBox), (Values{50, 60, 2000, 900}));
    auto rects = named(ops, "Rectangle");
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(attr(*rects[0], XLA_BoundingBox), (Values{290, 300, 440, 430}));
    EXPECT_EQ(attr(*rects[1], XLA_BoundingBox), (Values{300, 410, 430, 415}));
    EXPECT_EQ(attr(*rects[2], XLA_BoundingBox), (Values{300, 380, 430, 384}));

    // The colours: the opaque brush under the rectangle, the text colour as
    // text, the foreground brush under the extra rectangles.
    Values fills;
    std::vector<double> types;
    for (size_t i = 0; i + 1 < ops.size(); ++i)
        if (ops[i].name() == "SetColorSpace" && ops[i + 1].name() == "SetBrushSource") {
            fills = concat(fills, attr(ops[i + 1], XLA_RGBColor));
            types.push_back(attr(ops[i], XLA_ObjectType).at(0));
        }
    Values want = bytesOf(kGrey);
    for (int run = 0; run < 4; ++run) // three runs, then the extra rectangles
        want = concat(want, bytesOf(kBlue));
    EXPECT_EQ(fills, want);
    EXPECT_EQ(types, (std::vector<double>{XL_OBJ_GRAPHICS, XL_OBJ_TEXT, XL_OBJ_TEXT, XL_OBJ_TEXT,
                                          XL_OBJ_GRAPHICS}));

    // Each run starts at its first glyph and carries its glyphs.
    const std::vector<GLYPHPOS> g = glyphs();
    ASSERT_EQ(g.size(), 5u);
    auto cursors = named(ops, "SetCursor");
    auto texts = named(ops, "Text");
    ASSERT_EQ(cursors.size(), 3u);
    ASSERT_EQ(texts.size(), 3u);
    const size_t first[] = {0, 2, 4};
    for (size_t k = 0; k < 3; ++k) {
        const GLYPHPOS& p = g[first[k]];
        EXPECT_EQ(attr(*cursors[k], XLA_Point), (Values{(double)p.ptl.x, (double)p.ptl.y}));
        Values codes;
        for (size_t i = first[k]; i < first[k] + (k < 2 ? 2 : 1); ++i)
            codes.push_back((double)(g[i].hg & 0xFFFF));
        EXPECT_EQ(attr(*texts[k], XLA_TextData), codes);
        // Advances along the baseline only.
        EXPECT_EQ(attr(*texts[k], XLA_YSpacingData), Values{});
    }
    EXPECT_EQ(attr(*texts[0], XLA_XSpacingData), (Values{(double)(g[1].ptl.x - g[0].ptl.x), 0}));
}

TEST_F(TextOut, PositionsGivenAtOnceMakeOneRun) {
    makeString(2, TRUE);
    Stream s(r);
    ASSERT_TRUE(DrvTextOut(&r.surface, str, font, nullptr, nullptr, nullptr, fore, nullptr, nullptr,
                           R2_COPYPEN));
    EXPECT_EQ(g_headerRuns, (std::vector<ULONG>{5}));
    const std::vector<xld::Op> ops = s.ops();
    auto texts = named(ops, "Text");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(attr(*texts[0], XLA_TextData).size(), 5u);
}

TEST_F(TextOut, RunWithoutTextFailsTheCall) {
    makeString(0, FALSE);
    LPWSTR text = str->pwszOrg;
    str->pwszOrg = nullptr;
    EXPECT_FALSE(DrvTextOut(&r.surface, str, font, nullptr, nullptr, nullptr, fore, nullptr,
                            nullptr, R2_COPYPEN));
    str->pwszOrg = text;
    EXPECT_TRUE(g_headerRuns.empty());
}

TEST_F(TextOut, FailedWriteFailsTheCall) {
    makeString(0, FALSE);
    r.sink.failCall = 0;
    // More than the output buffer holds, so that the failed write shows.
    std::vector<RECTL> extra(600, RECTL{1, 2, 3, 4});
    extra.push_back({0, 0, 0, 0});
    EXPECT_FALSE(DrvTextOut(&r.surface, str, font, nullptr, extra.data(), nullptr, fore, nullptr,
                            nullptr, R2_COPYPEN));
    EXPECT_TRUE(xl_OutputFailed(&r->xl));
}

} // namespace
