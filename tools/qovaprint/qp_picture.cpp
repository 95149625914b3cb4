#include "qp_picture.h"

namespace qp {

bool allocatePicture(Picture& picture, uint64_t width, uint64_t height, bool gray,
                     std::string& error) {
    if (width == 0 || height == 0) {
        error = "the picture has no pixels";
        return false;
    }
    const uint64_t stride = (width * (gray ? 1 : 3) + 3) & ~3ull;
    if (width > INT32_MAX || height > INT32_MAX || stride * height > kPictureBytesMost) {
        error = "the picture is too large (" + std::to_string(width) + " x " +
                std::to_string(height) + " pixels)";
        return false;
    }
    picture.width = (int)width;
    picture.height = (int)height;
    picture.gray = gray;
    picture.rows.assign((size_t)(stride * height), 0);
    return true;
}

} // namespace qp
