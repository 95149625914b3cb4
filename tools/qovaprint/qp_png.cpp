#include "qp_picture.h"

#include <png.h>

namespace qp {

bool decodePng(std::string_view bytes, Picture& picture, std::string& error) {
    picture = Picture{};
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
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
    return true;
}

} // namespace qp
