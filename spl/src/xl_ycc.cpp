// The private YCC form (CompressMode 99): a row as planes of luminance and
// quantised chroma, which run-length encode far better than R, G, B.
#include "spl/xl_compress.h"

#include <array>

namespace {

using Coef = std::array<int, 256>;

constexpr Coef multiples(int k) {
    Coef t{};
    for (int i = 0; i < 256; ++i)
        t[i] = k * i;
    return t;
}

// 256 multiples of each coefficient (scaled by 256).
constexpr Coef _YR = multiples(77), _YG = multiples(150), _YB = multiples(29);
constexpr Coef _CbR = multiples(43), _CbG = multiples(85), _CbB = multiples(128);
constexpr Coef _CrR = multiples(128), _CrG = multiples(107), _CrB = multiples(21);

// Chroma keeps its upper six bits, rounded up by half a step.
inline BYTE quantise(int c) {
    c += 2;
    if (c > 255) c = 255;
    return BYTE(c & ~3);
}

} // namespace

void RGB_to_YCC(BYTE* line, const BYTE* rgb, DWORD width) {
    BYTE* y = line;
    BYTE* cb = line + width;
    BYTE* cr = line + 2 * size_t(width);
    for (DWORD i = 0; i < width; ++i, rgb += 3) {
        const int r = rgb[0], g = rgb[1], b = rgb[2];
        // Integer division truncates toward zero, as the printer's inverse expects.
        y[i] = BYTE((_YR[r] + _YG[g] + _YB[b]) / 256);
        cb[i] = quantise((_CbB[b] - _CbR[r] - _CbG[g]) / 256 + 128);
        cr[i] = quantise((_CrR[r] - _CrG[g] - _CrB[b]) / 256 + 128);
    }
}
