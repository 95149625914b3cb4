// Host gray conversion: the three gray methods, white and forced black, and
// the built-in gray grid against the luminance it stands for.
#include "spl/xl_colour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The ink the grid is built from, for a pixel.
double luminanceInk(int b, int g, int r) {
    return 255.0 - (0.299 * r + 0.587 * g + 0.114 * b);
}

TEST(GrayMethods, PickAndConvertOnePixel) {
    struct Case {
        WORD method;
        BYTE b, g, r;
        BOOL forceBlack;
        BYTE gray;
    } cases[] = {
        {1, 0, 0, 255, FALSE, 76},                             // NTSC red: e = 77 x 255 / 256 = 76
        {0, 0, 255, 0, FALSE, 150},                            // green: 151 x 255 / 256
        {1, 255, 0, 0, FALSE, 27},                             // blue: 28 x 255 / 256
        {1, 10, 20, 30, FALSE, 21},                            // (3020 + 2310 + 280) / 256
        {3, 200, 200, 200, FALSE, 0},                          // full ink for every colour
        {3, 255, 255, 255, FALSE, 255},                        // but white stays white
        {1, 0, 0, 0, FALSE, 0},         {2, 0, 0, 0, TRUE, 0}, // forced black
        {2, 255, 255, 255, TRUE, 255},  {2, 0, 0, 255, FALSE, 76}, // the grid: 0.299 x 255 = 76.2
        {7, 0, 0, 255, FALSE, 76},                                 // unknown methods are NTSC
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "method " << c.method << " pixel " << int(c.b) << ","
                                          << int(c.g) << "," << int(c.r));
        EXPECT_EQ(rgb_to_gray_printer(set_gray_parameter(c.method), c.b, c.g, c.r, c.forceBlack),
                  c.gray);
    }
    EXPECT_EQ(set_gray_parameter(2), &dlut_grayfunc);
    EXPECT_EQ(set_gray_parameter(3), &rgb_to_kgray);
    EXPECT_EQ(set_gray_parameter(0), &ntsc_to_gray);
    EXPECT_EQ(ntsc_to_gray(0, 0, 255), 179); // the ink of red
}

TEST(GrayGrid, FollowsTheLuminanceAtNodesAndBetween) {
    EXPECT_EQ(_Dlut_graygrid[3], 65280);
    EXPECT_EQ(_Dlut_graygrid[(XLCC_GRAYGRID_NODES - 1) * 4 + 3], 0);
    // Node (b 1, g 2, r 3): channels 16, 32, 48.
    size_t node = (1 * 17 + 2) * 17 + 3;
    EXPECT_NEAR(_Dlut_graygrid[node * 4 + 3], luminanceInk(16, 32, 48) * 256, 0.5);

    // The luminance is linear, so interpolation keeps it within rounding,
    // but for the last cell, whose far node stands for 255 instead of 256.
    std::vector<int> values;
    for (int v = 0; v < 256; v += 5)
        values.push_back(v);
    values.push_back(255);
    double worst = 0;
    for (int b : values)
        for (int g : values)
            for (int r : values) {
                double expect = luminanceInk(b, g, r);
                double got = dlut_grayfunc((BYTE)b, (BYTE)g, (BYTE)r);
                worst = std::max(worst, std::fabs(got - expect));
                ASSERT_NEAR(got, expect, 1.5) << b << "," << g << "," << r;
            }
    EXPECT_GT(worst, 0.0); // the test does look at fractions
    // At every node with channels below 255 the ink is the node's own.
    for (int b = 0; b < 16; b += 3)
        for (int g = 0; g < 16; g += 5)
            for (int r = 0; r < 16; r += 7) {
                size_t n = (size_t)((b * 17 + g) * 17 + r);
                EXPECT_EQ(dlut_grayfunc(BYTE(b * 16), BYTE(g * 16), BYTE(r * 16)),
                          _Dlut_graygrid[n * 4 + 3] >> 8);
            }
}

TEST(GrayArrays, ConvertInPlace) {
    // B, G, R: black, red, white; the gray bytes fill the start.
    const std::vector<BYTE> px = {0, 0, 0, 0, 0, 255, 255, 255, 255};
    for (WORD method : {1, 2}) {
        std::vector<BYTE> text = px, image = px;
        XLCC_ColorToGray(method, TRUE, text.data(), text.data(), 3, 1);
        ColorToBlanceGray(method, image.data(), image.data(), 1, 3);
        for (const auto* out : {&text, &image})
            EXPECT_EQ(std::vector<BYTE>(out->begin(), out->begin() + 3),
                      (std::vector<BYTE>{0, 76, 255}))
                << "method " << method;
    }
}

TEST(GrayJudgment, AllGrayOrNot) {
    const std::vector<BYTE> gray = {9, 9, 9, 200, 200, 200};
    const std::vector<BYTE> mixed = {9, 9, 9, 200, 201, 200};
    EXPECT_TRUE(FullGrayJudgment(gray.data(), 2));
    EXPECT_TRUE(CheckGrayFormat(gray.data(), 2));
    EXPECT_FALSE(FullGrayJudgment(mixed.data(), 2));
    EXPECT_FALSE(CheckGrayFormat(mixed.data(), 2));
    std::vector<BYTE> out = gray;
    MakeGrayFormat(out.data(), out.data(), 2);
    EXPECT_EQ(out[0], 9);
    EXPECT_EQ(out[1], 200);
}

} // namespace
