// A JPEG handed to the printer as it is, through the renderer's
// pass-through escape: the gate opened, the file in parts, the gate closed.
#pragma once

#include "win/gdi32.h"

#include <string>
#include <string_view>

namespace qp {

enum class PassResult {
    kSent,
    kRefused, // nothing was written: the picture can go another way
    kFailed,  // the image was begun and could not be finished
};

struct PassPlace {
    int x = 0, y = 0, width = 0, height = 0; // on the page, device pixels
    int jpegWidth = 0, jpegHeight = 0;
};

// `jpeg` drawn into `place`. On kRefused and kFailed `error` says why.
PassResult passJpeg(HDC dc, std::string_view jpeg, const PassPlace& place, std::string& error);

} // namespace qp
