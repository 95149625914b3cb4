// A job in gray scale: the test page says so beside dmColor, and a JPEG
// that would pass through as it is (in its own colours) is drawn as rows
// instead, so that the printer prints it gray.
#include "interpreter.h"
#include "qovaprint_run.h"
#include "qp_test_page.h"
#include "sample_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

// dmColor 1 and 2 read as monochrome and colour, and the mode values 0, 1 and 2 as automatic, gray
// scale and colour. A mode outside these (9) is shown as its number.
TEST(QovaprintGray, TheTestPageReportsTheColourModeBesideDmColor) {
    const struct {
        short dmColor;
        WORD mode;
        const char* want;
    } cases[] = {
        {2, 0, "colour: colour, colour mode: automatic"},
        {2, 1, "colour: colour, colour mode: gray scale"},
        {1, 2, "colour: monochrome, colour mode: colour"},
        {2, 9, "colour: colour, colour mode: 9"},
    };
    for (const auto& c : cases) {
        // The value initialisation zeroes every other field, so only the two fields set here shape
        // the text.
        VrmDevmode dm{};
        dm.dm.dmColor = c.dmColor;
        dm.colorMode = c.mode;
        EXPECT_EQ(qp::colourFacts(dm), c.want);
    }
}

TEST(QovaprintGray, AJpegUnderGrayScaleIsDrawnAsRowsAndPrintsGray) {
    qt::QovaprintRun q;
    const std::vector<uint8_t> jpeg = qsample::sampleJpeg(240, 160, false);
    const std::string in = q.input(std::string(jpeg.begin(), jpeg.end()), "photo.jpg");
    // --pass-jpeg on its own would send the JPEG unchanged. The test expects the tool to say it
    // draws pixels instead.
    qt::Printed p = q.run({"--pass-jpeg", "--set", "275=1", in});
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_NE(p.err.find("the picture is sent as pixels"), std::string::npos) << p.err;
    const std::vector<uint8_t> job = qt::readFile(q.output());
    // Not finding the whole JPEG byte sequence anywhere in the job shows it was not embedded.
    EXPECT_EQ(std::search(job.begin(), job.end(), jpeg.begin(), jpeg.end()), job.end())
        << "the JPEG went through as it is";

    // The byte checks above run even on machines without an interpreter.
    if (qt::interpreter().empty()) GTEST_SKIP() << "no PCL XL interpreter beside the project";
    const qt::Printout out = qt::printWithInterpreter(q.output(), q.output() + "-page", 20);
    ASSERT_TRUE(out.clean()) << out.said;
    const qt::Picture page = qt::readPpm(qt::readFile(q.output() + "-page1.ppm"));
    ASSERT_GT(page.width, 0);
    size_t inked = 0, coloured = 0;
    for (int y = 0; y < page.height; y++)
        for (int x = 0; x < page.width; x++) {
            const uint8_t* px = page.at(x, y);
            // Pure white counts as bare paper and is skipped.
            if (px[0] == 255 && px[1] == 255 && px[2] == 255) continue;
            inked++;
            const int spread = std::max({px[0], px[1], px[2]}) - std::min({px[0], px[1], px[2]});
            // A channel spread above 8 counts as colour; smaller spreads are allowed for the
            // rasteriser's rounding.
            coloured += spread > 8;
        }
    // More than a tenth of the page must be inked, so the zero count of coloured pixels below is
    // not met by a blank page.
    EXPECT_GT(inked, (size_t)page.width * page.height / 10) << "the picture is printed";
    EXPECT_EQ(coloured, 0u);
}
