// PNG files read back with libpng as 8-bit RGB, for the tests of pictures.
#pragma once

#include "win/gdi32.h"

#include <png.h>

#include <string>
#include <vector>

namespace qt {

struct Picture {
    png_uint_32 width = 0, height = 0;
    std::vector<BYTE> rgb;
    COLORREF at(LONG x, LONG y) const {
        const BYTE* p = rgb.data() + ((size_t)y * width + x) * 3;
        return RGB(p[0], p[1], p[2]);
    }
};

// The PNG at `path`; false when libpng cannot read it.
inline bool readPng(const std::string& path, Picture& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    out.width = image.width;
    out.height = image.height;
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
}

} // namespace qt
