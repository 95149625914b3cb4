// Hue, saturation and lightness in 0..255, in the engine's integer arithmetic
// (every division truncates toward zero).
#include "tpe_engine.h"

#include <algorithm>

namespace tpe {

namespace {

int clamp255(int v) {
    return std::clamp(v, 0, 255);
}

// The hue wraps by 255 to match rgbToHls's range. Sectors of 43 give the rising, flat, falling and
// low parts.
int hueValue(int m1, int m2, int h) {
    if (h < 0)
        h += 255;
    else if (h > 255)
        h -= 255;
    int v;
    if (h < 43)
        v = m1 + (m2 - m1) * h / 43;
    else if (h < 128)
        v = m2;
    else if (h < 170)
        v = m1 + 4 * (m2 - m1) - (m2 - m1) * h / 43;
    else
        v = m1;
    return clamp255(v);
}

} // namespace

Hls rgbToHls(int r, int g, int b) {
    int mx = std::max({r, g, b});
    int mn = std::min({r, g, b});
    // Every division truncates. For 200, 100, 50 this gives l 125, s = 150*255/250 = 153 and h =
    // 43*50/150 + 1 = 15.
    Hls o{0, 0, (mx + mn) >> 1};
    if (mx == mn) return o;
    int delta = mx - mn;
    o.s = o.l <= 128 ? delta * 255 / (mx + mn) : delta * 255 / (510 - mx - mn);
    int base, d;
    if (r >= g && r >= b) {
        base = 1;
        d = g - b;
    } else if (g > r && g >= b) {
        base = 86;
        d = b - r;
    } else {
        base = 171;
        d = r - g;
    }
    o.h = 43 * d / delta + base;
    if (o.h < 0) o.h += 255;
    o.h = clamp255(o.h);
    o.s = clamp255(o.s);
    o.l = clamp255(o.l);
    return o;
}

void hlsToRgb(int h, int s, int l, int& r, int& g, int& b) {
    if (s == 0) {
        r = g = b = l;
        return;
    }
    // For lightness up to 128, m2 = l + s*l/255; above it, m2 = l + s - s*l/255.
    int m = s * l / 255;
    int m2 = l <= 128 ? l + m : l + s - m;
    int m1 = 2 * l - m2;
    r = hueValue(m1, m2, h + 85);
    g = hueValue(m1, m2, h);
    b = hueValue(m1, m2, h - 85);
}

} // namespace tpe
