// A picture input decoded for StretchDIBits: rows of 24-bit BGR, or of 8-bit
// gray for a gray picture, top row first, each padded to 4 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace qp {

// The most bytes a decoded picture may take.
constexpr uint64_t kPictureBytesMost = 1ull << 28;
// The most scans a JPEG input may have.
constexpr int kJpegScansMost = 100;

// Bytes that are not set when the vector is sized: the decoder writes every
// row, and a picture that promises a size its data lacks is refused before
// the pages it never reached have been touched (and so never held).
// Large pictures are mapped in the system's large pages where it offers
// them: a few faults for the whole picture in place of one a page.
void* mapRows(size_t bytes);
void unmapRows(void* p, size_t bytes);
constexpr size_t kMappedRowsLeast = 8u << 20;

template <typename T> struct UnsetAllocator : std::allocator<T> {
    template <typename U> struct rebind { using other = UnsetAllocator<U>; };
    UnsetAllocator() = default;
    template <typename U> UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
    T* allocate(size_t n) {
        if (n * sizeof(T) < kMappedRowsLeast) return std::allocator<T>::allocate(n);
        return static_cast<T*>(mapRows(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept {
        if (n * sizeof(T) < kMappedRowsLeast)
            std::allocator<T>::deallocate(p, n);
        else
            unmapRows(p, n * sizeof(T));
    }
    template <typename U> void construct(U* p) noexcept { ::new ((void*)p) U; }
    template <typename U, typename... A> void construct(U* p, A&&... a) {
        ::new ((void*)p) U(std::forward<A>(a)...);
    }
};
using PictureRows = std::vector<uint8_t, UnsetAllocator<uint8_t>>;

struct Picture {
    int width = 0, height = 0;
    bool gray = false;
    PictureRows rows; // every byte written by the decoder
    // A JPEG that the printer can decode as it is (baseline, 8 bits, gray
    // or YCbCr), for the pass-through.
    bool plainJpeg = false;
    std::string notPlainWhy; // of a JPEG that is not plain, in words

    size_t stride() const { return ((size_t)width * (gray ? 1 : 3) + 3) & ~(size_t)3; }
};

// False with a message for a picture that is damaged, of no size, or larger
// than kPictureBytesMost decoded. What a PNG's transparency lets through is
// the white of the paper.
bool decodePng(std::string_view bytes, Picture& picture, std::string& error);
// Damaged data that the decoder would only warn about is refused too, and
// so is a file of more than kJpegScansMost scans.
bool decodeJpeg(std::string_view bytes, Picture& picture, std::string& error);

// Sizes the rows for `width` x `height`, their bytes not set; false when
// that is too large.
bool allocatePicture(Picture& picture, uint64_t width, uint64_t height, bool gray,
                     std::string& error);

// Zeroes the bytes that pad each row to 4 once the rows are decoded, so that
// the same picture always gives the same rows.
void clearRowPadding(Picture& picture);

// A stored picture of `width` x `height` pixels shown as an Exif orientation
// (1 to 8) says: the rows it is decoded into are sized by turnedSize (the
// sides swap for 5 to 8), and each stored row `y`, in the picture's pixel
// format, is put in place by placeTurnedRow.
void turnedSize(int orientation, int width, int height, int& turnedWidth, int& turnedHeight);
void placeTurnedRow(Picture& picture, int orientation, int width, int height, int y,
                    const uint8_t* row);

} // namespace qp
