// The sample pictures, made from a formula: a picture in four coloured
// quarters (red top left, green top right, blue bottom left, yellow bottom
// right) that fade towards a white disc in the middle, so that a page shows
// at a glance whether it is the right way up and keeps its shape.
#pragma once

#include <cstdint>
#include <vector>

namespace qsample {

constexpr int kWidth = 240, kHeight = 160;

// The colour at (x, y) of a picture of `width` x `height`, red, green, blue.
void sampleColour(int x, int y, int width, int height, uint8_t rgb[3]);

// The picture as a PNG (colour, or its gray), and as a JPEG (colour or
// gray; baseline, or progressive).
std::vector<uint8_t> samplePng(int width, int height, bool gray);
std::vector<uint8_t> sampleJpeg(int width, int height, bool gray, bool progressive = false);

// Rows of `width` x `height` pixels (RGB, or gray; top row first, no pad) as
// a JPEG of quality 90, baseline or progressive.
std::vector<uint8_t> encodeJpeg(const std::vector<uint8_t>& rows, int width, int height, bool gray,
                                bool progressive = false);

} // namespace qsample
