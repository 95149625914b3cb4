// A picture input decoded for StretchDIBits: rows of 24-bit BGR, or of 8-bit
// gray for a gray picture, top row first, each padded to 4 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qp {

// The most bytes a decoded picture may take.
constexpr uint64_t kPictureBytesMost = 1ull << 28;
// The most scans a JPEG input may have.
constexpr int kJpegScansMost = 100;

// The decoded rows: bytes that are not set when they are sized, since the
// decoder writes every row, so that a picture that promises a size its data
// lacks is refused before the pages it never reached have been touched (and
// so never held). Large pictures are mapped in the system's large pages
// where it offers them: a few faults for the whole picture in place of one a
// page.
class PictureRows {
  public:
    using value_type = uint8_t;
    using iterator = uint8_t*;
    using const_iterator = const uint8_t*;

    PictureRows() = default;
    explicit PictureRows(size_t bytes); // std::bad_alloc when they cannot be had
    PictureRows(PictureRows&& o) noexcept : data_(o.data_), size_(o.size_) {
        o.data_ = nullptr, o.size_ = 0;
    }
    PictureRows& operator=(PictureRows&& o) noexcept {
        std::swap(data_, o.data_);
        std::swap(size_, o.size_);
        return *this;
    }
    PictureRows(const PictureRows&) = delete;
    PictureRows& operator=(const PictureRows&) = delete;
    ~PictureRows();

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    uint8_t* data() { return data_; }
    const uint8_t* data() const { return data_; }
    uint8_t* begin() { return data_; }
    uint8_t* end() { return data_ + size_; }
    const uint8_t* begin() const { return data_; }
    const uint8_t* end() const { return data_ + size_; }
    uint8_t& operator[](size_t i) { return data_[i]; }
    const uint8_t& operator[](size_t i) const { return data_[i]; }
    const uint8_t& at(size_t i) const;
    bool operator==(const PictureRows& o) const;

  private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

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
