// The engine's bitmap formats against bits per pixel, one table for the
// engine, GDI, the driver and their tests.
#pragma once

#include "win/winddi.h"

namespace bmf {

// Bits per pixel of BMF_1BPP .. BMF_32BPP; 0 for anything else.
inline ULONG bitsOf(ULONG format) {
    switch (format) {
    case BMF_1BPP:
        return 1;
    case BMF_4BPP:
        return 4;
    case BMF_8BPP:
        return 8;
    case BMF_16BPP:
        return 16;
    case BMF_24BPP:
        return 24;
    case BMF_32BPP:
        return 32;
    default:
        return 0;
    }
}

// The format of 1, 4, 8, 16, 24 or 32 bits per pixel; 0 for anything else.
inline ULONG formatOf(ULONG bits) {
    switch (bits) {
    case 1:
        return BMF_1BPP;
    case 4:
        return BMF_4BPP;
    case 8:
        return BMF_8BPP;
    case 16:
        return BMF_16BPP;
    case 24:
        return BMF_24BPP;
    case 32:
        return BMF_32BPP;
    default:
        return 0;
    }
}

} // namespace bmf
