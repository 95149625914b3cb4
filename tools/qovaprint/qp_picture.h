// A picture input decoded for StretchDIBits: rows of 24-bit BGR, or of 8-bit
// gray for a gray picture, top row first, each padded to 4 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qp {

// The most bytes a decoded picture may take.
constexpr uint64_t kPictureBytesMost = 1ull << 28;
// The most scans a JPEG input may have.
constexpr int kJpegScansMost = 100;

struct Picture {
    int width = 0, height = 0;
    bool gray = false;
    std::vector<uint8_t> rows;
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

// Sizes the rows for `width` x `height`; false when that is too large.
bool allocatePicture(Picture& picture, uint64_t width, uint64_t height, bool gray,
                     std::string& error);

// A stored picture of `width` x `height` pixels shown as an Exif orientation
// (1 to 8) says: the rows it is decoded into are sized by turnedSize (the
// sides swap for 5 to 8), and each stored row `y`, in the picture's pixel
// format, is put in place by placeTurnedRow.
void turnedSize(int orientation, int width, int height, int& turnedWidth, int& turnedHeight);
void placeTurnedRow(Picture& picture, int orientation, int width, int height, int y,
                    const uint8_t* row);

} // namespace qp
