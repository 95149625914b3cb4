// PNG pictures of 16 bits a sample read as their 8-bit twins: the samples
// are sRGB-coded unless the file says otherwise, and a file's own gamma is
// honoured at both depths.
#include "qp_picture.h"

#include <gtest/gtest.h>

#include <png.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Written {
    std::string bytes;
};

void append(png_structp png, png_bytep data, png_size_t n) {
    static_cast<Written*>(png_get_io_ptr(png))->bytes.append((const char*)data, n);
}
void flush(png_structp) {}

// A one-row picture of `levels` (0..255 per sample, channels interleaved),
// written with the classic API at 8 or 16 bits (16: each level times 257),
// with a gAMA chunk only when `gamma` is given.
std::string writePng(int colorType, int channels, const std::vector<int>& levels, int depth,
                     double gamma = 0) {
    Written out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng failed to write";
        return {};
    }
    png_set_write_fn(png, &out, append, flush);
    const png_uint_32 width = (png_uint_32)(levels.size() / channels);
    png_set_IHDR(png, info, width, 1, depth, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (gamma > 0) png_set_gAMA(png, info, gamma);
    png_write_info(png, info);
    std::vector<png_byte> row;
    for (int v : levels) {
        if (depth == 16) {
            const int w = v * 257;
            row.push_back((png_byte)(w >> 8));
            row.push_back((png_byte)w);
        } else {
            row.push_back((png_byte)v);
        }
    }
    png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out.bytes;
}

std::vector<uint8_t> decoded(const std::string& png, bool* gray = nullptr) {
    qp::Picture pic;
    std::string error;
    EXPECT_TRUE(qp::decodePng(png, pic, error)) << error;
    if (gray) *gray = pic.gray;
    const size_t n = (size_t)pic.width * (pic.gray ? 1 : 3);
    return std::vector<uint8_t>(pic.rows.begin(), pic.rows.begin() + (long)n);
}

void expectTwins(const std::vector<uint8_t>& eight, const std::vector<uint8_t>& sixteen,
                 const char* what) {
    ASSERT_EQ(eight.size(), sixteen.size()) << what;
    for (size_t i = 0; i < eight.size(); i++)
        EXPECT_LE(std::abs((int)eight[i] - (int)sixteen[i]), 1)
            << what << " sample " << i << ": 8-bit " << (int)eight[i] << ", 16-bit "
            << (int)sixteen[i];
}

} // namespace

TEST(QovaprintPngDepth, SixteenBitPicturesReadAsTheirEightBitTwins) {
    // Gray steps of 0, 25, 50, 75 and 100 per cent; colours with every
    // channel apart; a half-covered and a clear RGBA pixel over the paper.
    struct Case {
        const char* what;
        int colorType, channels;
        std::vector<int> levels;
    } cases[] = {
        {"gray", PNG_COLOR_TYPE_GRAY, 1, {0, 64, 128, 191, 255}},
        {"gray with alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 2, {64, 255, 128, 128, 0, 0}},
        {"RGB", PNG_COLOR_TYPE_RGB, 3, {64, 128, 191, 255, 0, 32, 10, 200, 90}},
        {"RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 4, {64, 128, 191, 255, 200, 30, 90, 128, 5, 5, 5, 0}},
    };
    for (const Case& c : cases) {
        bool gray8 = false, gray16 = true;
        const std::vector<uint8_t> eight =
            decoded(writePng(c.colorType, c.channels, c.levels, 8), &gray8);
        const std::vector<uint8_t> sixteen =
            decoded(writePng(c.colorType, c.channels, c.levels, 16), &gray16);
        EXPECT_EQ(gray8, gray16) << c.what;
        expectTwins(eight, sixteen, c.what);
    }
    // The 25 % gray of a plain 16-bit file is the 25 % gray of the page.
    const std::vector<uint8_t> quarter = decoded(writePng(PNG_COLOR_TYPE_GRAY, 1, {64}, 16));
    ASSERT_EQ(quarter.size(), 1u);
    EXPECT_NEAR(quarter[0], 64, 1);
}

TEST(QovaprintPngDepth, AFilesOwnGammaHoldsAtBothDepths) {
    // Samples stored as linear light (gAMA 1.0): a quarter of the light is
    // far lighter than a quarter of the sRGB scale, at either depth.
    const std::vector<int> levels = {64, 128, 64, 200, 10, 255};
    const std::vector<uint8_t> eight = decoded(writePng(PNG_COLOR_TYPE_RGB, 3, levels, 8, 1.0));
    const std::vector<uint8_t> sixteen = decoded(writePng(PNG_COLOR_TYPE_RGB, 3, levels, 16, 1.0));
    expectTwins(eight, sixteen, "linear RGB");
    ASSERT_EQ(sixteen.size(), 6u);
    // Rows are BGR: the first pixel's red is sample 2.
    EXPECT_GT(sixteen[2], 120);
}
