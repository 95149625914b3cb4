/*
 * Storage and geometry for decoded pictures. PictureRows owns one block of bytes that are left
 * unset: from the heap below 8 MiB, from an anonymous private mapping at or above it, and its
 * destructor makes the same size test to free it the same way. allocatePicture checks the size and
 * makes rows padded to 4 bytes each. clearRowPadding zeroes that padding once every row is
 * decoded. turnedSize gives the turned sides that allocatePicture is called with, and
 * placeTurnedRow then puts each stored row where its Exif orientation sends it.
 */
#include "qp_picture.h"

#include <sys/mman.h>

#include <cstring>
#include <new>
#include <stdexcept>

namespace qp {

namespace {

// Rows of this size and more are mapped, in large pages where offered.
constexpr size_t kMappedRowsLeast = 8u << 20;

} // namespace

PictureRows::PictureRows(size_t bytes) : size_(bytes) {
    if (bytes < kMappedRowsLeast) {
        data_ = new uint8_t[bytes];
        return;
    }
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    madvise(p, bytes, MADV_HUGEPAGE); // a hint: without it the small pages serve
#endif
    data_ = static_cast<uint8_t*>(p);
}

PictureRows::~PictureRows() {
    if (!data_) return;
    if (size_ < kMappedRowsLeast)
        delete[] data_;
    else
        munmap(data_, size_);
}

// Unlike operator[], the index is checked here.
const uint8_t& PictureRows::at(size_t i) const {
    if (i >= size_) throw std::out_of_range("PictureRows::at");
    return data_[i];
}

bool PictureRows::operator==(const PictureRows& o) const {
    // Two empty blocks are equal without memcmp, whose pointers may then be null.
    return size_ == o.size_ && (size_ == 0 || std::memcmp(data_, o.data_, size_) == 0);
}

bool allocatePicture(Picture& picture, uint64_t width, uint64_t height, bool gray,
                     std::string& error) {
    if (width == 0 || height == 0) {
        error = "the picture has no pixels";
        return false;
    }
    // Each row is rounded up to 4 bytes: a colour width of 5 takes 15 bytes and becomes 16, a gray
    // width of 5 becomes 8.
    const uint64_t stride = (width * (gray ? 1 : 3) + 3) & ~3ull;
    // The width and height tests come first, so when the product is taken both are under 2^31 and
    // it fits in 64 bits.
    if (width > INT32_MAX || height > INT32_MAX || stride * height > kPictureBytesMost) {
        error = "the picture is too large (" + std::to_string(width) + " x " +
                std::to_string(height) + " pixels)";
        return false;
    }
    picture.width = (int)width;
    picture.height = (int)height;
    picture.gray = gray;
    // The move assignment swaps, so any earlier rows go with the temporary when it ends.
    picture.rows = PictureRows((size_t)(stride * height));
    return true;
}

void clearRowPadding(Picture& picture) {
    const size_t used = (size_t)picture.width * (picture.gray ? 1 : 3), stride = picture.stride();
    // A gray width of 4, or any colour width that is a multiple of 4, leaves no padding.
    if (used == stride) return;
    for (size_t y = 0; y < (size_t)picture.height; ++y)
        std::memset(picture.rows.data() + y * stride + used, 0, stride - used);
}

void turnedSize(int orientation, int width, int height, int& turnedWidth, int& turnedHeight) {
    const bool across = orientation >= 5 && orientation <= 8;
    turnedWidth = across ? height : width;
    turnedHeight = across ? width : height;
}

// With orientation 6, a stored 4 x 3 picture is placed as 3 x 4, and stored row 0 starts at x = 2,
// y = 0, going down: it becomes the right-hand column.
void placeTurnedRow(Picture& picture, int orientation, int width, int height, int y,
                    const uint8_t* row) {
    const size_t px = picture.gray ? 1 : 3, stride = picture.stride();
    uint8_t* rows = picture.rows.data();
    // Where the row's first pixel goes, and how far on each next one goes.
    int64_t x0 = 0, y0 = 0, dx = 1, dy = 0;
    switch (orientation) {
    case 2:
        x0 = width - 1, y0 = y, dx = -1;
        break;
    case 3:
        x0 = width - 1, y0 = height - 1 - y, dx = -1;
        break;
    case 4:
        x0 = 0, y0 = height - 1 - y;
        break;
    case 5:
        x0 = y, y0 = 0, dx = 0, dy = 1;
        break;
    case 6:
        x0 = height - 1 - y, y0 = 0, dx = 0, dy = 1;
        break;
    case 7:
        x0 = height - 1 - y, y0 = width - 1, dx = 0, dy = -1;
        break;
    case 8:
        x0 = y, y0 = width - 1, dx = 0, dy = -1;
        break;
    default:
        x0 = 0, y0 = y;
        break;
    }
    // Orientations 1 and 4, and any value outside 2 to 8, keep the row's direction, so the row is
    // copied whole.
    if (dy == 0 && dx == 1) {
        std::memcpy(rows + (size_t)y0 * stride, row, (size_t)width * px);
        return;
    }
    for (int x = 0; x < width; ++x, row += px)
        std::memcpy(rows + (size_t)(y0 + dy * x) * stride + (size_t)(x0 + dx * x) * px, row, px);
}

} // namespace qp
