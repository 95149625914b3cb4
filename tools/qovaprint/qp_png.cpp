#include "qp_picture.h"

#include <png.h>

#include <cstring>

namespace qp {
namespace {

// Whether every chunk before the image data lies inside the bytes. libpng
// takes such a chunk's length from its header and allocates that much
// before it reads a byte of it, so that a few bytes claiming a chunk of 2 GB
// would take 2 GB; the image data it reads in pieces, and what follows it
// it does not read.
bool chunksFit(std::string_view bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < 8 || std::memcmp(b, kSignature, 8) != 0) return true; // libpng's to refuse
    for (size_t at = 8; at + 8 <= bytes.size();) {
        const uint32_t length = (uint32_t)b[at] << 24 | (uint32_t)b[at + 1] << 16 |
                                (uint32_t)b[at + 2] << 8 | b[at + 3];
        if (std::memcmp(b + at + 4, "IDAT", 4) == 0) return true;
        if (length > bytes.size() - at - 8) return false;
        at += 12 + (size_t)length;
    }
    return true; // a file cut inside a chunk's header is libpng's to refuse
}

} // namespace

bool decodePng(std::string_view bytes, Picture& picture, std::string& error) {
    picture = Picture{};
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!chunksFit(bytes)) {
        error = "the PNG picture is damaged (a chunk runs past the end of the file)";
        return false;
    }
    // libpng only warns of some damage (a checksum of the image data or of
    // an ancillary chunk that is wrong, a transparency chunk dropped);
    // such a picture is refused like any other damaged one.
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) ||
        (image.warning_or_error & PNG_IMAGE_WARNING)) {
        error = std::string("the PNG picture is damaged (") + image.message + ")";
        png_image_free(&image);
        return false;
    }
    const bool gray = !(image.format & PNG_FORMAT_FLAG_COLOR);
    if (!allocatePicture(picture, image.width, image.height, gray, error)) {
        png_image_free(&image);
        return false;
    }
    // 16-bit samples without gAMA, sRGB or iCCP are sRGB-coded, as every
    // program that writes them means them (libpng would take them as linear
    // light); a file that says what its samples are is read as it says.
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    image.format = gray ? PNG_FORMAT_GRAY : PNG_FORMAT_BGR;
    const png_color paper{255, 255, 255};
    if (!png_image_finish_read(&image, &paper, picture.rows.data(), (png_int_32)picture.stride(),
                               nullptr) ||
        (image.warning_or_error & PNG_IMAGE_WARNING)) {
        error = std::string("the PNG picture is damaged (") + image.message + ")";
        picture = Picture{};
        return false;
    }
    clearRowPadding(picture);
    return true;
}

} // namespace qp
