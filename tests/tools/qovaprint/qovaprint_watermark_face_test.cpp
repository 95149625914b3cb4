// A watermark in the model's default face, which this machine does not
// have ("Arial"), prints in the closest installed face: the page printed by
// the independent interpreter has the watermark's ink beside the text.
#include "qovaprint_run.h"

#include "interpreter.h"

#include <gtest/gtest.h>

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

TEST(QovaprintWatermarkFace, TheReadmeWatermarkPrintsInTheClosestInstalledFace) {
    if (qt::interpreter().empty()) GTEST_SKIP() << "no interpreter on this machine";
    qt::QovaprintRun q;
    qt::Printed p = q.run({"--set", "358=CONFIDENTIAL", "--show-settings"});
    ASSERT_EQ(p.status, 0) << p.err;
    ASSERT_NE(p.out.find("\"Arial\""), std::string::npos) << "the model's face: " << p.out;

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

} // namespace
