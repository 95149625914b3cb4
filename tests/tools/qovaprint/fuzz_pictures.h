// Pictures of every kind the picture readers tell apart, small, for the
// seeds of the picture fuzz targets: the sample picture's formula written
// with libpng and libjpeg in each of their layouts, and the PNG chunk
// checksums put right after a mutation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qfp {

using Bytes = std::vector<uint8_t>;

// Gray of 1, 2, 4, 8 and 16 bits, gray with alpha, palettes of 1 to 8 bits
// with and without transparency, RGB and RGBA of 8 and 16 bits, a colour
// key, Adam7 interlacing, and the colour chunks (gAMA, sRGB, cHRM, iCCP,
// bKGD, sBIT) and text chunks a file may carry.
std::vector<Bytes> pngSeeds();

// Baseline and progressive colour in three samplings, gray of both kinds,
// CMYK and YCCK, restart intervals, optimised and arithmetic coding, and
// Exif blocks of every orientation in both byte orders.
std::vector<Bytes> jpegSeeds();

// Puts right the checksum of every whole chunk after the signature of a
// PNG (the signature itself is left as it is); a no-op on other bytes.
void fixPngChecksums(uint8_t* data, size_t size);

} // namespace qfp
