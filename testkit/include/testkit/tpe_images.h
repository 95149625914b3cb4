// Small synthetic 24-bit images (bytes B, G, R) for the photo-correction
// engine's suites and benchmark.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tpeimg {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bgr;

    uint8_t* px(int x, int y) { return bgr.data() + ((size_t)y * width + x) * 3; }
    const uint8_t* px(int x, int y) const { return bgr.data() + ((size_t)y * width + x) * 3; }
    // Mean of one channel: 0 blue, 1 green, 2 red.
    double mean(int channel) const {
        double s = 0;
        for (size_t i = channel; i < bgr.size(); i += 3)
            s += bgr[i];
        return s / ((double)width * height);
    }
    int minOf(int channel) const {
        int m = 255;
        for (size_t i = channel; i < bgr.size(); i += 3)
            m = std::min<int>(m, bgr[i]);
        return m;
    }
    int maxOf(int channel) const {
        int m = 0;
        for (size_t i = channel; i < bgr.size(); i += 3)
            m = std::max<int>(m, bgr[i]);
        return m;
    }
};

// Red across, green down, blue along the diagonal, each spanning lo..hi of
// its channel: many distinct colours, even histograms.
inline Image ramps(int width, int height, int rLo, int rHi, int gLo, int gHi, int bLo, int bHi) {
    Image im{width, height, std::vector<uint8_t>((size_t)width * height * 3)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double u = (double)x / (width - 1), v = (double)y / (height - 1);
            uint8_t* p = im.px(x, y);
            p[2] = (uint8_t)(rLo + (rHi - rLo) * u + 0.5);
            p[1] = (uint8_t)(gLo + (gHi - gLo) * v + 0.5);
            p[0] = (uint8_t)(bLo + (bHi - bLo) * (u + v) / 2 + 0.5);
        }
    return im;
}

inline Image ramps(int width, int height, int lo, int hi) {
    return ramps(width, height, lo, hi, lo, hi, lo, hi);
}

inline Image flat(int width, int height, uint8_t b, uint8_t g, uint8_t r) {
    Image im{width, height, std::vector<uint8_t>((size_t)width * height * 3)};
    for (size_t i = 0; i < im.bgr.size(); i += 3) {
        im.bgr[i] = b;
        im.bgr[i + 1] = g;
        im.bgr[i + 2] = r;
    }
    return im;
}

} // namespace tpeimg
