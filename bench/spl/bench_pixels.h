// The picture content of the spool side's image benchmarks: one pixel of a
// smooth photograph with grain (kind 0) or of flat areas with sharp edges
// (kind 1), written in place.
#pragma once

#include "win/types.h"

#include <algorithm>
#include <cmath>

inline void benchPixel(int kind, DWORD x, DWORD y, unsigned& seed, BYTE* p) {
    if (kind == 0) {
        seed = seed * 1103515245 + 12345;
        const int grain = int(seed >> 29) - 4;
        p[0] = BYTE(std::clamp(int(128 + 100 * std::sin(x / 300.0)) + grain, 0, 255));
        p[1] = BYTE(std::clamp(int(128 + 90 * std::cos(y / 40.0)) + grain, 0, 255));
        p[2] = BYTE(std::clamp(int((x + y) % 256) + grain, 0, 255));
    } else {
        const bool bar = (x / 400 + y / 50) % 3 == 0;
        p[0] = bar ? 30 : 255;
        p[1] = bar ? 90 : 255;
        p[2] = bar ? 200 : 255;
    }
}
