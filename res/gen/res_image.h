// The pictures' canvas: 24-bit pixels, top row first, with the few drawing
// steps the generator's pictures are made of.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

namespace respic {

struct Rgb {
    uint8_t r, g, b;
};
constexpr Rgb kMagenta{255, 0, 255}, kBlack{0, 0, 0}, kWhite{255, 255, 255}, kGray{192, 192, 192},
    kDark{96, 96, 96}, kBlue{0, 64, 192}, kGreen{0, 160, 64}, kRed{208, 32, 32},
    kYellow{240, 200, 0};

struct Image {
    int w, h;
    std::vector<Rgb> px; // top row first
    Image(int w_, int h_, Rgb fill) : w(w_), h(h_), px((size_t)(w_ * h_), fill) {}
    void set(int x, int y, Rgb c) {
        if (x >= 0 && y >= 0 && x < w && y < h) px[(size_t)(y * w + x)] = c;
    }
    void fill(int x, int y, int cx, int cy, Rgb c) {
        for (int j = y; j < y + cy; ++j)
            for (int i = x; i < x + cx; ++i)
                set(i, j, c);
    }
    void frame(int x, int y, int cx, int cy, Rgb c) {
        fill(x, y, cx, 1, c);
        fill(x, y + cy - 1, cx, 1, c);
        fill(x, y, 1, cy, c);
        fill(x + cx - 1, y, 1, cy, c);
    }
    // A line of single pixels from (x0, y0) to (x1, y1); every `dash`
    // pixels on and off when `dash` is not 0.
    void line(int x0, int y0, int x1, int y1, Rgb c, int dash = 0) {
        int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        for (int i = 0; i <= n; ++i) {
            if (dash && (i / dash) % 2) continue;
            int x = n ? x0 + (x1 - x0) * i / n : x0, y = n ? y0 + (y1 - y0) * i / n : y0;
            set(x, y, c);
        }
    }
    // The picture turned by 180 degrees.
    void rotate180() { std::reverse(px.begin(), px.end()); }
    // The picture turned a quarter, clockwise or not.
    Image turned(bool clockwise) const {
        Image out(h, w, kMagenta);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out.set(clockwise ? h - 1 - y : y, clockwise ? x : w - 1 - x,
                        px[(size_t)(y * w + x)]);
        return out;
    }
    // `other` drawn at (x, y), its magenta left out.
    void draw(const Image& other, int x, int y) {
        for (int j = 0; j < other.h; ++j)
            for (int i = 0; i < other.w; ++i) {
                const Rgb& c = other.px[(size_t)(j * other.w + i)];
                if (!(c.r == 255 && c.g == 0 && c.b == 255)) set(x + i, y + j, c);
            }
    }
    // Digits of a 3 x 5 font at `scale`.
    void number(int x, int y, unsigned n, int scale, Rgb c) {
        static const char* const kFont[10] = {
            "111101101101111", "010110010010111", "111001111100111", "111001111001111",
            "101101111001001", "111100111001111", "111100111101111", "111001001001001",
            "111101111101111", "111101111001111"};
        std::string digits = std::to_string(n);
        for (char d : digits) {
            const char* g = kFont[d - '0'];
            for (int j = 0; j < 5; ++j)
                for (int i = 0; i < 3; ++i)
                    if (g[j * 3 + i] == '1') fill(x + i * scale, y + j * scale, scale, scale, c);
            x += 4 * scale;
        }
    }
};

} // namespace respic
