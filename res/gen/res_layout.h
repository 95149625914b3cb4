// The bitmaps of the page-layout picture: sheets and transparencies, their
// numbers, dividing lines and reading-order arrows, collated stacks,
// interleaved sheets, binding edges, poster strips, booklets and the colour
// and watermark marks, each under its resource id.
#pragma once

#include "res_image.h"

#include <utility>
#include <vector>

namespace respic {

std::vector<std::pair<unsigned, Image>> layoutPictures();

} // namespace respic
