/*
 * Builds the sample picture pixel by pixel from sampleColour and encodes it in memory, with
 * libpng's simplified write API or with libjpeg. pixels() lays the rows out top row first with no
 * padding, three RGB bytes or one gray byte per pixel, and both encoders take that layout as it
 * is. encodeJpeg accepts any caller's rows in the same layout, so it is not tied to the sample.
 */
#include "sample_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <png.h>

namespace qsample {
namespace {

// One base colour per quarter, indexed by 2 for the bottom half plus 1 for the right half.
constexpr uint8_t kQuarters[4][3] = {{220, 30, 30}, {30, 170, 60}, {40, 70, 220}, {240, 210, 0}};

// Gray uses integer luma weights per mille: (220,30,30) gives (65780 + 17610 + 3420) / 1000 = 86.
std::vector<uint8_t> pixels(int width, int height, bool gray) {
    std::vector<uint8_t> out;
    out.reserve((size_t)width * height * (gray ? 1 : 3));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t rgb[3];
            sampleColour(x, y, width, height, rgb);
            if (gray)
                out.push_back((uint8_t)((rgb[0] * 299 + rgb[1] * 587 + rgb[2] * 114) / 1000));
            else
                out.insert(out.end(), rgb, rgb + 3);
        }
    return out;
}

} // namespace

void sampleColour(int x, int y, int width, int height, uint8_t rgb[3]) {
    // For 240x160, pixel (130, 20) lies in the top half and the right half, so it takes entry 1.
    const uint8_t* base = kQuarters[(y >= height / 2) * 2 + (x >= width / 2)];
    // 0 at the middle, 1 at the corners.
    const double dx = (x + 0.5 - width / 2.0) / height, dy = (y + 0.5) / height - 0.5;
    const double corner = std::hypot(width / 2.0 / height, 0.5);
    const double d = std::min(1.0, std::hypot(dx, dy) / corner);
    // Below d = 0.2 the pixel is pure white, which makes the disc. Beyond the disc the white share
    // starts at 0.4 and falls linearly to 0 at d = 0.6, so the plain quarter colour shows from
    // there out to the corners.
    const double white = d < 0.2 ? 1.0 : std::max(0.0, 0.6 - d);
    for (int i = 0; i < 3; ++i)
        rgb[i] = (uint8_t)std::lround(base[i] + (255 - base[i]) * white);
}

std::vector<uint8_t> samplePng(int width, int height, bool gray) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = (png_uint_32)width;
    image.height = (png_uint_32)height;
    image.format = gray ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB;
    const std::vector<uint8_t> rows = pixels(width, height, gray);
    png_alloc_size_t size = 0;
    // The first call, with a null buffer, only reports the size needed. The second call fills a
    // buffer of that size, and the vector is then cut to what was written. Either failure returns
    // an empty vector, which write() in main treats as a failure.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rows.data(), 0, nullptr)) return {};
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rows.data(), 0, nullptr))
        return {};
    out.resize(size);
    return out;
}

std::vector<uint8_t> encodeJpeg(const std::vector<uint8_t>& rows, int width, int height, bool gray,
                                bool progressive) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    // The standard libjpeg error manager ends the process on a fatal error instead of returning,
    // so this function has no failure result.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    // libjpeg allocates mem itself and sets size at jpeg_finish_compress; the bytes are copied out
    // before std::free.
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = (JDIMENSION)width;
    c.image_height = (JDIMENSION)height;
    c.input_components = gray ? 1 : 3;
    c.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    if (progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    const size_t stride = (size_t)width * (gray ? 1 : 3);
    while (c.next_scanline < c.image_height) {
        // The const_cast only matches libjpeg's non-const row type.
        JSAMPROW row = const_cast<JSAMPROW>(rows.data() + stride * c.next_scanline);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<uint8_t> out(mem, mem + size);
    std::free(mem);
    jpeg_destroy_compress(&c);
    return out;
}

std::vector<uint8_t> sampleJpeg(int width, int height, bool gray, bool progressive) {
    return encodeJpeg(pixels(width, height, gray), width, height, gray, progressive);
}

} // namespace qsample
