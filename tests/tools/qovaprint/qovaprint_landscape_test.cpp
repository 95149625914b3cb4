// The test page in the shape of the page: landscape sets the drawing cells
// in more columns, so that the page fills the printable area either way.
#include "interpreter.h"
#include "qovaprint_run.h"
#include "qp_test_page.h"

#include <gtest/gtest.h>

namespace {

TEST(QovaprintLandscape, TheCellsTakeColumnsByTheAreasShape) {
    // Printable areas in pixels at 600 dpi (23.6 pixels a unit).
    const double natural = 600 / 254.0;
    struct Case {
        const char* what;
        double width, height;
        unsigned columns;
    } cases[] = {
        {"A4 portrait", 4760, 6814, 3},           {"A4 landscape", 6814, 4760, 4},
        {"Letter landscape", 6360, 4900, 4},      {"a wide strip", 9000, 4000, 6},
        {"a small portrait area", 1000, 1400, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qp::testPageColumns(c.width, c.height, natural), c.columns) << c.what;
}

TEST(QovaprintLandscape, TheTestPageFillsTheAreaInBothShapes) {
    if (qt::interpreter().empty()) GTEST_SKIP() << "no interpreter beside the project";
    for (bool landscape : {false, true}) {
        SCOPED_TRACE(landscape ? "landscape" : "portrait");
        qt::QovaprintRun q;
        std::vector<std::string> args = {"--test-page"};
        if (landscape) args.insert(args.end(), {"--set", "dmOrientation=2"});
        qt::Printed p = q.run(args);
        ASSERT_EQ(p.status, 0) << p.err;
        const qt::Printout out = qt::printWithInterpreter(q.output(), q.output() + "-page", 30);
        ASSERT_TRUE(out.clean()) << out.said;
        const qt::Picture page = qt::readPpm(qt::readFile(q.output() + "-page1.ppm"));
        ASSERT_GT(page.width, 0);
        // The outermost ink is the frame round the printable area; what is
        // drawn inside it should reach near its four sides (a portrait block on a landscape
        // area reaches across only half of it).
        const qt::InkBox frame = qt::inkBox(page);
        const int inset = 4;
        const qt::InkBox inner{frame.left + inset, frame.right - inset, frame.top + inset,
                               frame.bottom - inset};
        const qt::InkBox drawn = qt::inkBox(page, &inner);
        const double across = (drawn.right - drawn.left) / (double)(frame.right - frame.left);
        const double down = (drawn.bottom - drawn.top) / (double)(frame.bottom - frame.top);
        EXPECT_GT(across, 0.75);
        EXPECT_GT(down, 0.75);
    }
}

} // namespace
