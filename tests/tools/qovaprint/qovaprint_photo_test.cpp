// Photo correction on the printed page: a dark, flat photograph printed with
// each correction mode, in the automatic colour mode (where the sheet side
// is recorded until its first colour) and in colour, against the same
// photograph printed uncorrected.
#include "interpreter.h"
#include "qovaprint_run.h"

#include <gtest/gtest.h>

#include <png.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Smooth dark shades of every channel apart: a photograph to the engine
// (well over 120 distinct colours), its levels between about 20 and 90.
std::string darkPhoto(int width, int height) {
    std::vector<uint8_t> rgb((size_t)width * height * 3);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            uint8_t* p = rgb.data() + ((size_t)y * width + x) * 3;
            p[0] = (uint8_t)(50 + 25 * std::sin(x / 40.0) + 10 * std::cos(y / 30.0));
            p[1] = (uint8_t)(45 + 20 * std::sin(y / 36.0 + 1) + 10 * std::cos(x / 18.0));
            p[2] = (uint8_t)(40 + 15 * std::sin((x + y) / 50.0) + 8 * std::sin(x / 12.0));
        }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = (png_uint_32)width;
    image.height = (png_uint_32)height;
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr));
    std::string png(size, '\0');
    EXPECT_TRUE(png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr));
    png.resize(size);
    return png;
}

// The mean level of the printed page's ink, every channel.
double meanLevel(const qt::Picture& page) {
    double sum = 0;
    for (uint8_t v : page.rgb)
        sum += v;
    return page.rgb.empty() ? 0 : sum / (double)page.rgb.size();
}

} // namespace

TEST(QovaprintPhoto, CorrectionLightensADarkPhotographInEveryColourMode) {
    if (qt::interpreter().empty()) GTEST_SKIP() << "no PCL XL interpreter beside the project";
    qt::QovaprintRun q;
    const std::string in = q.input(darkPhoto(480, 320), "dark.png");
    auto printed = [&](const std::string& colourMode, const std::string& correction) {
        qt::Printed p = q.run(
            {"--set", "dmColor=2", "--set", "275=" + colourMode, "--set", "322=" + correction, in});
        EXPECT_EQ(p.status, 0) << p.err;
        const std::string stem = q.output() + "-" + colourMode + "-" + correction + "-";
        const qt::Printout out = qt::printWithInterpreter(q.output(), stem, 20);
        EXPECT_TRUE(out.clean()) << out.said;
        return meanLevel(qt::readPpm(qt::readFile(stem + "1.ppm")));
    };
    for (const char* colourMode : {"0", "2"}) {
        SCOPED_TRACE(std::string("colour mode ") + colourMode);
        const double plain = printed(colourMode, "0");
        ASSERT_GT(plain, 0);
        // Modes 1 and 3 run the engine's first tuning set, 4 to 6 the others.
        for (const char* mode : {"1", "3", "4", "5", "6"})
            EXPECT_GT(printed(colourMode, mode), plain + 10) << "mode " << mode;
        // Mode 2 asks for an engine family the engine does not have: uncorrected.
        EXPECT_NEAR(printed(colourMode, "2"), plain, 0.01);
    }
}
