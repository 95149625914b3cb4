// A printer's reading of the image bands the spool side writes, from the
// PCL XL definitions of each compression: run-length (PackBits), delta row
// against the seed row, the YCC planes (run-length encoded), and JPEG
// through libjpeg. Tests reassemble every band of an image with it and
// compare the rows with what they expect.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace xlt {

using ImgBytes = std::vector<uint8_t>;

struct ImageBand {
    uint16_t startLine = 0, blockHeight = 0;
    uint8_t compressMode = 0, padMultiple = 4;
    size_t size = 0; // bytes of embedded data
};

struct DecodedImage {
    std::string error; // empty when every band decoded
    uint8_t colorSpace = 0, colorMapping = 0, colorDepth = 0;
    bool hasPaletteDepth = false;
    uint8_t paletteDepth = 0;
    ImgBytes palette;
    uint16_t width = 0, height = 0;
    std::vector<ImageBand> bands;
    // One entry a row, rowBytes long (bits x width + 7) / 8; rows of a YCC
    // band hold the three planes (3 x width bytes), rows of a JPEG band the
    // decoded R, G, B pixels.
    std::vector<ImgBytes> rows;
    size_t readImages = 0;
};

// Decodes the image in a stream of operators: the SetColorSpace, BeginImage,
// every ReadImage band and EndImage.
DecodedImage decodeImage(const ImgBytes& stream);

// PackBits as PCL XL defines it: control n >= 0 copies n + 1 bytes, n < 0
// (but not -128) repeats the next byte 1 - n times. Decodes until `want`
// bytes are out; false on a short or overlong stream.
bool unpackBits(const uint8_t*& p, const uint8_t* end, size_t want, ImgBytes& out);

} // namespace xlt
