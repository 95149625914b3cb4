// Histogram measures, level tables and the interpolated tone curves. Curve
// arithmetic stays in 32-bit floats on purpose: the tables depend on it (a
// curve through (255, 255) may give 254.99.. at 255).
#include "tpe_engine.h"

#include <algorithm>

namespace tpe {

int clipLow(const float* hist, float x) {
    float sum = 0.0f;
    for (int i = 0; i < 256; ++i) {
        sum += hist[i];
        if (sum > x) return i;
    }
    return 0;
}

int clipHigh(const float* hist, float x) {
    // The two brightest bins are left out: they hold the paper-white fringe.
    float sum = 0.0f;
    for (int i = 253; i >= 0; --i) {
        sum += hist[i];
        if (sum > x) return i;
    }
    return 255;
}

float histMean(const float* hist) {
    float m = 0.0f;
    for (int i = 0; i < 256; ++i)
        m += (float)i * hist[i];
    return m;
}

float histSum(const float* hist, int from, int to) {
    float s = 0.0f;
    for (int i = from; i < to; ++i)
        s += hist[i];
    return s;
}

void levelTable(int hi, int lo, uint8_t* table) {
    int d = hi - lo;
    if (d < 1) {
        for (int i = 0; i < 256; ++i)
            table[i] = (uint8_t)i;
        return;
    }
    int step = 65280 / d;
    for (int i = 0; i < 256; ++i)
        table[i] = (uint8_t)std::clamp(((i - lo) * step) >> 8, 0, 255);
}

void remap(float* hist, const uint8_t* table) {
    float out[256] = {};
    for (int i = 0; i < 256; ++i)
        out[table[i]] += hist[i];
    std::copy(out, out + 256, hist);
}

void curveTable(const float* xs, const float* ys, int n, bool round, uint8_t* table) {
    // Newton's divided differences, kept as 32-bit floats.
    float c[4];
    for (int i = 0; i < n; ++i)
        c[i] = ys[i];
    for (int j = 1; j < n; ++j)
        for (int i = n - 1; i >= j; --i)
            c[i] = (c[i] - c[i - 1]) / (xs[i] - xs[i - j]);
    for (int i = 0; i < 256; ++i) {
        float x = (float)i;
        float p = c[n - 1];
        for (int k = n - 2; k >= 0; --k)
            p = p * (x - xs[k]) + c[k];
        p = std::clamp(p, 0.0f, 255.0f);
        table[i] = (uint8_t)(round ? p + 0.5f : p);
    }
}

float saturationCurve(float s, float l, float k1, float k2) {
    float ws = s < 40.0f ? s * 0.025f : (255.0f - s) * 0.004651163f;
    float wl = l < 128.0f ? l / 128.0f : (255.0f - l) * 0.007874016f;
    return std::clamp(s * (k2 + 0.9f + ws * wl * (k1 + 0.1f - k2)), 0.0f, 255.0f);
}

} // namespace tpe
