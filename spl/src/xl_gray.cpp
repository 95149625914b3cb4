// Host gray conversion: the three gray methods, the built-in gray grid and
// the array converters.
#include "spl/xl_colour.h"

namespace {

constexpr int kGrid = 17;
constexpr int kStep = 16;
constexpr int kInkShift = 12; // weights in sixteenths times ink times 256

constexpr int channelOf(int node) {
    return node * kStep > 255 ? 255 : node * kStep;
}

// The grid from the luminance weights: ink = 255 - (0.299 R + 0.587 G +
// 0.114 B), times 256, rounded. The last node stands for the channel value
// 255, not 256.
constexpr std::array<WORD, XLCC_GRAYGRID_NODES * 4> buildGrayGrid() {
    std::array<WORD, XLCC_GRAYGRID_NODES * 4> grid{};
    for (int b = 0; b < kGrid; ++b)
        for (int g = 0; g < kGrid; ++g)
            for (int r = 0; r < kGrid; ++r) {
                long lum = 299L * channelOf(r) + 587L * channelOf(g) + 114L * channelOf(b);
                long ink = ((255000L - lum) * 256 + 500) / 1000;
                size_t node = (size_t)((b * kGrid + g) * kGrid + r);
                grid[node * 4 + 3] = (WORD)ink;
            }
    return grid;
}

BYTE clampInk(long v) {
    return v < 0 ? 0 : v > 255 ? 255 : (BYTE)v;
}

} // namespace

// Built by the compiler: nothing to set up at run time, nothing to race on.
constexpr std::array<WORD, XLCC_GRAYGRID_NODES* 4> _Dlut_graygrid = buildGrayGrid();
static_assert(_Dlut_graygrid[3] == 65280, "black takes full ink");
static_assert(_Dlut_graygrid[(XLCC_GRAYGRID_NODES - 1) * 4 + 3] == 0, "white takes none");

BYTE ntsc_to_gray(BYTE b, BYTE g, BYTE r) {
    long e = (151L * g + 77L * r + 28L * b) / 256;
    return clampInk(255 - e);
}

BYTE rgb_to_kgray(BYTE, BYTE, BYTE) {
    return 255;
}

BYTE dlut_grayfunc(BYTE b, BYTE g, BYTE r) {
    const int ib = b >> 4, ig = g >> 4, ir = r >> 4;
    const int f[3] = {b & 15, g & 15, r & 15};
    // Node steps along blue, green and red.
    const int step[3] = {kGrid * kGrid, kGrid, 1};
    // The tetrahedron: walk the axes from the largest fraction down.
    int order[3] = {0, 1, 2};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2 - i; ++j)
            if (f[order[j]] < f[order[j + 1]]) {
                int t = order[j];
                order[j] = order[j + 1];
                order[j + 1] = t;
            }
    const int fa = f[order[0]], fb = f[order[1]], fc = f[order[2]];
    const int weight[4] = {16 - fa, fa - fb, fb - fc, fc};
    int node = (ib * kGrid + ig) * kGrid + ir;
    long sum = 0;
    // Indices stop at 15, so one step never leaves the grid.
    for (int k = 0; k < 4; ++k) {
        if (k > 0) node += step[order[k - 1]];
        sum += (long)weight[k] * _Dlut_graygrid[(size_t)node * 4 + 3];
    }
    return clampInk(sum >> kInkShift);
}

XlccGrayInk set_gray_parameter(WORD method) {
    switch (method) {
    case 2:
        return dlut_grayfunc;
    case 3:
        return rgb_to_kgray;
    default:
        return ntsc_to_gray;
    }
}

BYTE rgb_to_gray_printer(XlccGrayInk ink, BYTE b, BYTE g, BYTE r, BOOL forceBlack) {
    if (b == 255 && g == 255 && r == 255) return 255;
    if (forceBlack && b == 0 && g == 0 && r == 0) return 0;
    return (BYTE)(255 - ink(b, g, r));
}

void XLCC_ColorToGray(WORD method, BOOL text, const BYTE* src, BYTE* dst, WORD width, WORD height) {
    if (!src || !dst) return;
    XlccGrayInk ink = set_gray_parameter(method);
    const size_t n = (size_t)width * height;
    // Gray byte i never lies beyond pixel i: right in place.
    for (size_t i = 0; i < n; ++i) {
        const BYTE* p = src + i * 3;
        dst[i] = rgb_to_gray_printer(ink, p[0], p[1], p[2], text);
    }
}

void ColorToBlanceGray(WORD method, const BYTE* src, BYTE* dst, WORD width, WORD height) {
    XLCC_ColorToGray(method, FALSE, src, dst, width, height);
}
