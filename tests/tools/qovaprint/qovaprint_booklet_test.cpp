// Booklets as the independent interpreter prints them: which half of each
// sheet side every page lands in, read with the pages' text upright, for a
// booklet bound on the left and one bound on the right.
#include "interpreter.h"
#include "qovaprint_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

// Eight pages; page n carries one bar of ink 2 (n - 1) lines below its top,
// so the bars' order across a sheet tells the page numbers and which way up
// the pages stand.
std::string eightMarkedPages() {
    std::string text;
    for (int n = 1; n <= 8; n++) {
        if (n > 1) text += "\f";
        text += std::string(2 * (n - 1), '\n') + "\u2588\u2588\u2588\u2588\u2588\u2588";
    }
    return text;
}

// Where a half of a side has its ink, across the portrait sheet: the mean
// column, or -1 for none.
double inkColumn(const qt::Picture& page, int top, int bottom) {
    double sum = 0;
    long n = 0;
    for (int y = top; y < bottom; y++)
        for (int x = 0; x < page.width; x++)
            if (page.at(x, y)[0] < 128) {
                sum += x;
                n++;
            }
    return n ? sum / n : -1;
}

} // namespace

TEST(QovaprintBooklet, PagesLandInTheHalvesOfTheirBinding) {
    if (qt::interpreter().empty()) GTEST_SKIP() << "no PCL XL interpreter beside the project";
    qt::QovaprintRun q;
    const std::string in = q.input(eightMarkedPages(), "eight.txt");
    // Sides as read with the text upright: {left half, right half}.
    using Sides = std::array<std::array<int, 2>, 4>;
    const struct {
        const char* binding;
        Sides want;
    } runs[] = {
        {"418=0", {{{4, 5}, {6, 3}, {2, 7}, {8, 1}}}},
        {"418=1", {{{5, 4}, {3, 6}, {7, 2}, {1, 8}}}},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.binding);
        qt::Printed p = q.run({"--font-size", "30", "--set", "341=4", "--set", r.binding, in});
        ASSERT_EQ(p.status, 0) << p.err;
        const std::string stem = q.output() + "-side";
        const qt::Printout out = qt::printWithInterpreter(q.output(), stem, 30);
        ASSERT_TRUE(out.clean()) << out.said;

        // The sheet is portrait; its pages stand turned so that they read
        // upright with the sheet turned clockwise: the sheet's lower half is
        // then the left one, and a page's top is at the sheet's left edge.
        struct Mark {
            double column;
            int side, half;
        };
        std::vector<Mark> marks;
        for (int side = 0; side < 4; side++) {
            const qt::Picture page =
                qt::readPpm(qt::readFile(stem + std::to_string(side + 1) + ".ppm"));
            ASSERT_GT(page.height, 100) << "side " << side + 1;
            const double left = inkColumn(page, page.height / 2, page.height);
            const double right = inkColumn(page, 0, page.height / 2);
            ASSERT_GE(left, 0) << "side " << side + 1 << ": nothing on the left half";
            ASSERT_GE(right, 0) << "side " << side + 1 << ": nothing on the right half";
            marks.push_back({left, side, 0});
            marks.push_back({right, side, 1});
        }
        // The bar of page n lies further from the page's top than that of
        // page n - 1.
        std::sort(marks.begin(), marks.end(),
                  [](const Mark& a, const Mark& b) { return a.column < b.column; });
        Sides got{};
        for (size_t i = 0; i < marks.size(); i++)
            got[marks[i].side][marks[i].half] = (int)i + 1;
        EXPECT_EQ(got, r.want);
    }
}
