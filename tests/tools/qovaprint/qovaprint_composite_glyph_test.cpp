// Composite glyphs whose component lends them its metrics (USE_MY_METRICS)
// with another left side bearing than the composite's print where the font
// places them: Chinese and Korean text in WenQuanYi Micro Hei, downloaded as
// outlines, prints as it does downloaded as bitmaps.
#include "interpreter.h"
#include "qovaprint_run.h"

#include <fontconfig/fontconfig.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr const char* kFace = "WenQuanYi Micro Hei";

bool faceInstalled() {
    if (!FcInit()) return false;
    FcPattern* p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, (const FcChar8*)kFace);
    FcObjectSet* os = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* set = FcFontList(nullptr, p, os);
    const bool found = set && set->nfont > 0;
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(os);
    FcPatternDestroy(p);
    return found;
}

bool ink(const qt::Picture& p, int x, int y) {
    const uint8_t* px = p.at(x, y);
    return px[0] < 128 || px[1] < 128 || px[2] < 128;
}

// The ink pixels of `a` with no ink of `b` within `reach` pixels.
size_t strayInk(const qt::Picture& a, const qt::Picture& b, int reach, size_t& inked) {
    size_t stray = 0;
    inked = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            if (!ink(a, x, y)) continue;
            ++inked;
            bool near = false;
            for (int v = std::max(0, y - reach); !near && v <= std::min(b.height - 1, y + reach);
                 ++v)
                for (int u = std::max(0, x - reach); !near && u <= std::min(b.width - 1, x + reach);
                     ++u)
                    near = ink(b, u, v);
            stray += !near;
        }
    return stray;
}

TEST(QovaprintCompositeGlyph, CjkAndHangulPrintInPlaceAsOutlinesAndAsBitmaps) {
    if (qt::interpreter().empty()) GTEST_SKIP() << "no interpreter on this machine";
    if (!faceInstalled()) GTEST_SKIP() << kFace << " is not installed";
    qt::QovaprintRun q;
    // 排, 测 and 하 are composites whose first component lends its metrics
    // and has another bearing; 中 and 文 are simple glyphs beside them.
    const std::string doc = q.input("\xE6\x8E\x92\xE6\xB5\x8B\xED\x95\x98 \xE4\xB8\xAD\xE6\x96\x87 "
                                    "\xE6\x8E\x92\xE6\xB5\x8B\xED\x95\x98\n");
    auto printed = [&](std::vector<std::string> args, const std::string& stem) {
        args.insert(args.end(), {"--font", kFace, "--font-size", "40", doc});
        qt::Printed r = q.run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        const qt::Printout out = qt::printWithInterpreter(q.output(), q.output() + stem, 100);
        EXPECT_TRUE(out.clean()) << out.said;
        return qt::readPpm(qt::readFile(q.output() + stem + "1.ppm"));
    };
    const qt::Picture outline = printed({}, "-outline");
    const qt::Picture bitmap = printed({"--set", "TrueType as Bitmap=On"}, "-bitmap");
    ASSERT_GT(outline.width, 0);
    ASSERT_EQ(outline.width, bitmap.width);
    ASSERT_EQ(outline.height, bitmap.height);
    // The two rasterisations differ by a pixel or two at the edges of the
    // strokes; a glyph out of place leaves hundreds of pixels away from the
    // other's ink.
    size_t outlineInk = 0, bitmapInk = 0;
    const size_t outlineStray = strayInk(outline, bitmap, 3, outlineInk);
    const size_t bitmapStray = strayInk(bitmap, outline, 3, bitmapInk);
    ASSERT_GT(outlineInk, 2000u);
    ASSERT_GT(bitmapInk, 2000u);
    EXPECT_LT(outlineStray, outlineInk / 100) << "of " << outlineInk;
    EXPECT_LT(bitmapStray, bitmapInk / 100) << "of " << bitmapInk;
}

} // namespace
