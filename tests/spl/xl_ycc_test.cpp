// The YCC planes of mode 99, by pixel and by row.
#include "spl/xl_compress.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

TEST(Ycc, Pixels) {
    struct Case {
        BYTE r, g, b, y, cb, cr;
    } cases[] = {
        {255, 255, 255, 255, 128, 128},                           // 65280 / 256
        {0, 0, 0, 0, 128, 128},         {255, 0, 0, 76, 88, 252}, // Cr 255 + 2 clamps to 255
        {0, 255, 0, 149, 44, 24},       {0, 0, 255, 28, 252, 108},
        {0, 7, 0, 4, 128, 128}, // -2.3 truncates to -2, not -3
        {200, 100, 50, 124, 88, 184},
    };
    for (const Case& c : cases) {
        const BYTE rgb[3] = {c.r, c.g, c.b};
        BYTE line[3];
        RGB_to_YCC(line, rgb, 1);
        EXPECT_EQ(line[0], c.y) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(line[1], c.cb) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(line[2], c.cr) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
}

TEST(Ycc, RowIsThreePlanes) {
    const Bytes rgb = {255, 255, 255, 255, 0, 0, 0, 255, 0};
    Bytes line(10, 0xEE);
    RGB_to_YCC(line.data(), rgb.data(), 3);
    EXPECT_EQ(line, (Bytes{255, 76, 149, 128, 88, 44, 128, 252, 24, 0xEE}));
}

// A white row of 4 pixels as the printer receives it: the planes' run-length
// form, with the two chroma planes in one repeat.
TEST(Ycc, RowThroughRunLength) {
    const Bytes rgb(12, 255);
    Bytes line(12), band(32, 0xEE);
    RGB_to_YCC(line.data(), rgb.data(), 4);
    DWORD size = 0;
    BYTE* p = MakeXLdata_Compress(band.data(), line.data(), 12, nullptr, 0, &size);
    EXPECT_EQ(Bytes(band.data(), p), (Bytes{0xFD, 255, 0xF9, 128}));
    EXPECT_EQ(size, 4u);
}

} // namespace
