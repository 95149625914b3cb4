// The orientation a JPEG's Exif block gives its picture: how the stored rows
// are turned or mirrored to show it upright.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qp {

// The Exif orientations, as the tag numbers them.
enum class ExifOrientation : uint8_t {
    kUpright = 1,
    kMirrored = 2,    // left and right swapped
    kUpsideDown = 3,  // turned half round
    kFlipped = 4,     // top and bottom swapped
    kTransposed = 5,  // mirrored across the falling diagonal
    kTurnedLeft = 6,  // shown turned a quarter clockwise
    kTransverse = 7,  // mirrored across the rising diagonal
    kTurnedRight = 8, // shown turned a quarter counter-clockwise
};

// The orientation of an APP1 marker's data (from "Exif\0\0" on). Upright for
// data that is not Exif, has no orientation, or is damaged: a block the
// camera wrote wrong must not keep the picture from printing.
ExifOrientation exifOrientation(const uint8_t* data, size_t size);

} // namespace qp
