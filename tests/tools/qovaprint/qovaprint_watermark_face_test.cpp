// A watermark in the model's default face, one the machines the project
// supports install ("Liberation Sans"), prints: the page printed by the
// independent interpreter has the watermark's ink beside the text.
#include "qovaprint_run.h"

#include "interpreter.h"

#include <fontconfig/fontconfig.h>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Pixels with ink in `marked` where `plain` has none.
size_t inkAdded(const qt::Picture& plain, const qt::Picture& marked) {
    size_t n = 0;
    if (plain.width != marked.width || plain.height != marked.height) return 0;
    for (size_t i = 0; i + 2 < plain.rgb.size(); i += 3) {
        bool before = plain.rgb[i] < 128 || plain.rgb[i + 1] < 128 || plain.rgb[i + 2] < 128;
        bool after = marked.rgb[i] < 128 || marked.rgb[i + 1] < 128 || marked.rgb[i + 2] < 128;
        n += after && !before;
    }
    return n;
}

TEST(QovaprintWatermarkFace, TheReadmeWatermarkPrintsInTheModelsInstalledFace) {
    if (qt::interpreter().empty()) GTEST_SKIP() << "no interpreter on this machine";
    qt::QovaprintRun q;
    qt::Printed p = q.run({"--set", "358=CONFIDENTIAL", "--show-settings"});
    ASSERT_EQ(p.status, 0) << p.err;
    ASSERT_NE(p.out.find("\"Liberation Sans\""), std::string::npos)
        << "the model's face: " << p.out;

    auto printed = [&](std::vector<std::string> args, const std::string& stem) {
        args.push_back(q.letter());
        qt::Printed r = q.run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        qt::Printout out = qt::printWithInterpreter(q.output(), q.output() + stem, 100);
        EXPECT_TRUE(out.clean()) << out.said;
        return qt::readPpm(qt::readFile(q.output() + stem + "1.ppm"));
    };
    qt::Picture plain = printed({}, "-plain");
    qt::Picture marked = printed({"--set", "358=CONFIDENTIAL"}, "-marked");
    ASSERT_GT(plain.width, 0);
    // Twelve letters at the watermark's size are about a thousand pixels at
    // 100 dpi; a watermark that is not drawn adds none.
    EXPECT_GT(inkAdded(plain, marked), 500u);
}

// The face fontconfig sorts first for `family`, and which of `chars` it
// lacks, as U+XXXX words.
std::string lackedBy(const char* family, std::u32string_view chars, std::string& found) {
    std::string lacked;
    if (!FcInit()) return lacked;
    FcPattern* p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, (const FcChar8*)family);
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult result;
    FcPattern* m = FcFontMatch(nullptr, p, &result);
    FcCharSet* has = nullptr;
    FcChar8* name = nullptr;
    if (m && FcPatternGetCharSet(m, FC_CHARSET, 0, &has) == FcResultMatch &&
        FcPatternGetString(m, FC_FAMILY, 0, &name) == FcResultMatch) {
        found = (const char*)name;
        for (char32_t c : chars)
            if (!FcCharSetHasChar(has, c)) {
                char code[16];
                std::snprintf(code, sizeof code, " U+%04X", (unsigned)c);
                lacked += code;
            }
    }
    if (m) FcPatternDestroy(m);
    FcPatternDestroy(p);
    return lacked;
}

// A watermark in a script its face lacks prints boxes; the job names the
// characters once, as a text input names those no face holds, and says
// nothing of a watermark its face holds whole.
TEST(QovaprintWatermarkFace, CharactersTheWatermarksFaceLacksAreNamedOnce) {
    std::string face;
    // The letters of shalom, in the order of their codes, as the job names them.
    const std::string lacked = lackedBy("Liberation Sans", U"\u05D5\u05DC\u05DD\u05E9", face);
    if (lacked.empty()) GTEST_SKIP() << "the model's face here has Hebrew";
    qt::QovaprintRun q;
    const std::string told = "qovaprint: the watermark's face " + face + " has no" + lacked +
                             "; printed as missing glyphs\n";
    qt::Printed p = q.run({"--set", "358=Top \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", q.letter()});
    ASSERT_EQ(p.status, 0) << p.err;
    const size_t at = p.err.find(told);
    ASSERT_NE(at, std::string::npos) << p.err;
    EXPECT_EQ(p.err.find("printed as missing glyphs", at + told.size()), std::string::npos)
        << p.err;

    p = q.run({"--set", "358=CONFIDENTIAL", q.letter()});
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(p.err.find("missing glyphs"), std::string::npos) << p.err;
}

} // namespace
