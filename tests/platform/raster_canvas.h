// A DIB section in a memory DC for tests of drawing into bitmaps: its
// pixels as stored, and the box of what was inked.
#pragma once

#include "win/gdi32.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace qt {

// A DIB section selected into a fresh memory DC; `bottomUp` stores the last
// row first. 8-bit sections get a grey table (entry i is RGB(i, i, i)), 1-bit
// ones black and white.
struct Canvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    BYTE* bits = nullptr;
    LONG width, height;
    WORD depth;
    bool bottomUp;

    Canvas(LONG w, LONG h, WORD bpp = 24, bool up = false)
        : width(w), height(h), depth(bpp), bottomUp(up) {
        dc = CreateCompatibleDC(nullptr);
        struct {
            BITMAPINFOHEADER h;
            RGBQUAD table[256];
        } info{};
        info.h = {sizeof(BITMAPINFOHEADER), w, up ? h : -h, 1, bpp, BI_RGB, 0, 0, 0, 0, 0};
        if (bpp == 1) {
            info.table[1] = {0xFF, 0xFF, 0xFF, 0};
        } else if (bpp == 8) {
            for (int i = 0; i < 256; ++i)
                info.table[i] = {(BYTE)i, (BYTE)i, (BYTE)i, 0};
        }
        void* p = nullptr;
        bitmap = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &p,
                                  nullptr, 0);
        bits = static_cast<BYTE*>(p);
        if (bits) std::memset(bits, 0xFF, stride() * height);
        old = SelectObject(dc, bitmap);
    }
    ~Canvas() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    size_t stride() const { return ((size_t)width * depth + 31) / 32 * 4; }
    BYTE* row(LONG y) { return bits + stride() * (bottomUp ? height - 1 - y : y); }
    // The pixel's value as the bitmap stores it.
    ULONG value(LONG x, LONG y) {
        BYTE* r = row(y);
        switch (depth) {
        case 1:
            return r[x / 8] >> (7 - x % 8) & 1;
        case 8:
            return r[x];
        case 24:
            return r[3 * x] | r[3 * x + 1] << 8 | (ULONG)r[3 * x + 2] << 16;
        default: {
            ULONG v;
            std::memcpy(&v, r + 4 * x, 4);
            return v;
        }
        }
    }
    void set(LONG x, LONG y, ULONG v) {
        BYTE* r = row(y);
        switch (depth) {
        case 1: {
            const BYTE bit = (BYTE)(0x80 >> (x % 8));
            r[x / 8] = (BYTE)(v & 1 ? r[x / 8] | bit : r[x / 8] & ~bit);
            return;
        }
        case 8:
            r[x] = (BYTE)v;
            return;
        default:
            std::memcpy(r + 4 * x, &v, 4);
        }
    }
    // 24 bpp: anything not white is ink.
    bool inked(LONG x, LONG y) { return value(x, y) != 0xFFFFFF; }
    // The smallest rectangle holding every inked pixel (right and bottom
    // exclusive), empty when nothing is inked.
    RECT inkBox() {
        RECT b{width, height, 0, 0};
        for (LONG y = 0; y < height; ++y)
            for (LONG x = 0; x < width; ++x)
                if (inked(x, y)) {
                    b.left = std::min(b.left, x), b.top = std::min(b.top, y);
                    b.right = std::max(b.right, x + 1), b.bottom = std::max(b.bottom, y + 1);
                }
        return b;
    }
};

inline std::string str(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

} // namespace qt
