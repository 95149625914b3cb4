// The second pass: every pixel through the composite tone tables and, when
// the analysis asked for it, the saturation correction.
#include "tpe_engine.h"

namespace tpe {

void correctBand(const TpeEngineHandle& h, const uint8_t* src, uint8_t* dst, int width,
                 int height) {
    const size_t count = (size_t)width * (size_t)height;
    // Pixel by pixel, reading before writing, so that src may equal dst.
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = src + i * 3;
        int b = h.compositeB[p[0]];
        int g = h.compositeG[p[1]];
        int r = h.compositeR[p[2]];
        if (h.satMode != 0) {
            Hls c = rgbToHls(r, g, b);
            int s = h.saturation[c.s];
            if (h.satMode == 1)
                s = h.satTable ? h.satTable[s * 256 + c.l]
                               : (int)saturationCurve((float)s, (float)c.l, h.k1, h.k2);
            hlsToRgb(c.h, s, c.l, r, g, b);
        }
        uint8_t* q = dst + i * 3;
        q[0] = (uint8_t)b;
        q[1] = (uint8_t)g;
        q[2] = (uint8_t)r;
    }
}

} // namespace tpe
