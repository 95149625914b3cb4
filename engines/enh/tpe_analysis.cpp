// Statistics over the bands of one image and the decisions taken from them:
// whether to correct, the level stretch, the lightness and contrast curves and
// the saturation correction.
#include "tpe_engine.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tpe {

namespace {

// A, B, C, D, T, lightness peak and offset, o, t, saturation mid-point.
const Tuning kTunings[4] = {
    {40.0f, 0.4f, 40.0f, 15.0f, 20, 80.0f, 5.0f, 235, 0.25f, 137.0f},
    {50.0f, 0.3f, 40.0f, 0.0f, 20, 50.0f, 15.0f, 235, 0.4f, 130.0f},
    {50.0f, 0.7f, 40.0f, 35.0f, 20, 80.0f, 0.0f, 250, 0.4f, 142.0f},
    {48.0f, 0.4f, 50.0f, 35.0f, 70, 80.0f, 10.0f, 250, 0.4f, 142.0f},
};

// Fills the 256 entries with 0..255 so that the table maps each value to itself; every tone table
// starts this way after a reset.
void identity(uint8_t* table) {
    for (int i = 0; i < 256; ++i)
        table[i] = (uint8_t)i;
}

// Clip points per channel: the low ones come from clipLow and the high ones from clipHigh, all as
// bin indices in 0..255.
struct Clips {
    int rl, rh, gl, gh, bl, bh;
};

// The fractions apply to histograms that finish has already divided by sampled; 0.003 cuts the
// darkest and the brightest 0.3 percent of each channel.
Clips clipsOf(const TpeEngineHandle& h, float lowX, float highX) {
    return Clips{clipLow(h.histR, lowX),   clipHigh(h.histR, highX), clipLow(h.histG, lowX),
                 clipHigh(h.histG, highX), clipLow(h.histB, lowX),   clipHigh(h.histB, highX)};
}

// The largest spread between the channels' shares of four tone ranges, after
// each channel was stretched on its own.
float rangeSpread(const TpeEngineHandle& h, const Clips& c, float* remappedG) {
    // Copies, because remap rewrites a histogram in place and the handle's channel histograms must
    // stay as gathered.
    float r[256], g[256], b[256];
    uint8_t table[256];
    std::memcpy(r, h.histR, sizeof r);
    std::memcpy(g, h.histG, sizeof g);
    std::memcpy(b, h.histB, sizeof b);
    levelTable(c.rh, c.rl, table);
    remap(r, table);
    levelTable(c.gh, c.gl, table);
    remap(g, table);
    levelTable(c.bh, c.bl, table);
    remap(b, table);
    // histSum leaves out its upper bound, so bins 64, 128, 192 and 255 fall in no range.
    static const int kRanges[4][2] = {{0, 64}, {65, 128}, {129, 192}, {193, 255}};
    float v = 0.0f;
    for (const auto& range : kRanges) {
        float sr = histSum(r, range[0], range[1]);
        float sg = histSum(g, range[0], range[1]);
        float sb = histSum(b, range[0], range[1]);
        // v is a share of samples: shares of 0.40, 0.30 and 0.25 in one range give 0.15.
        v = std::max(v, std::max({sr, sg, sb}) - std::min({sr, sg, sb}));
    }
    std::memcpy(remappedG, g, sizeof g);
    return v;
}

// Per-channel stretch removes a colour cast; it is chosen only where the
// channels' clip points say the cast is real and not the subject's colour.
bool perChannelStretch(const TpeEngineHandle& h, const Tuning& t, const Clips& c, int minLow,
                       int maxLow, int minHigh, int diff, uint16_t gap) {
    // The shadow clip points must lie within 30 of each other, and either all be dark (at most 20)
    // or green must sit well below the highest.
    if (!(maxLow - minLow <= 30 && (maxLow <= 20 || c.gl < maxLow - 18))) return false;
    // Green having nearly the lowest highlight while the highlights differ by more than 7 passes
    // only if red and blue agree with green within 5 and blue lies above red.
    if (diff > 7 && c.gh <= minHigh + 12) {
        int u = std::min(c.rh, c.bh);
        if (std::abs(u - c.gh) > 5 || c.bh <= c.rh) return false;
    }
    int spreadLimit = h.mode3 ? 70 : t.spreadLimit;
    if (diff > spreadLimit) {
        float remappedG[256];
        float v = rangeSpread(h, c, remappedG);
        // A spread of 0.153 or more passes only when red has the lowest highlight, the spread lies
        // strictly between 0.21 and 0.3, and diff is below 65.
        if (v >= 0.153f) return minHigh == c.rh && 0.21f < v && v < 0.3f && diff < 65;
        if (minHigh != c.bh) return diff <= 34;
        float meanG = histMean(remappedG);
        return (meanG < 60.0f || meanG > 135.0f) && diff < 130 && gap < 200;
    }
    // With the highlights close together, the gap decides: mode 0's limit of 235 accepts a gap of
    // 180.
    return gap <= t.levelLimit;
}

} // namespace

// Modes above 3 fall back to set 0.
const Tuning& tuning(uint8_t mode) {
    return kTunings[mode > 3 ? 0 : mode];
}

// The free comes before the memset wipes the pointer. The handle must therefore hold a null or
// allocated satTable, which the calloc in cil_Create_Handle provides.
void resetHandle(TpeEngineHandle& h) {
    std::free(h.satTable);
    std::memset(&h, 0, sizeof h);
    identity(h.levelR);
    identity(h.levelG);
    identity(h.levelB);
    identity(h.lightness);
    identity(h.contrast);
    identity(h.saturation);
    identity(h.compositeR);
    identity(h.compositeG);
    identity(h.compositeB);
    h.k1 = 0.0f;
    // 0.1 is also what saturationAnalysis gives k2 when the saturation strength is 0.
    h.k2 = 0.1f;
}

// Rows are packed at width * 3 bytes with no padding.
void gatherBand(TpeEngineHandle& h, const uint8_t* pixels, int width, int height) {
    const size_t stride = (size_t)width * 3;
    // One pixel in sixteen is enough for the histograms.
    for (int y = 0; y < height; y += 4) {
        const uint8_t* row = pixels + (size_t)y * stride;
        for (int x = 0; x < width; x += 4) {
            const uint8_t* p = row + (size_t)x * 3;
            int b = p[0], g = p[1], r = p[2];
            // Pure white and pure black are left out, so paper and empty areas do not weigh on the
            // statistics; only counted pixels raise sampled.
            if ((r & g & b) == 255 || (r | g | b) == 0) continue;
            h.histR[r] += 1.0f;
            h.histG[g] += 1.0f;
            h.histB[b] += 1.0f;
            Hls c = rgbToHls(r, g, b);
            h.histL[c.l] += 1.0f;
            h.histS[c.s] += 1.0f;
            ++h.sampled;
        }
    }
    // Distinct colours on a coarser grid, only until the image qualifies.
    for (int y = 0; y < height; y += 6) {
        // Once the list holds 121 colours, colourCount becomes 255 and the scan stops. Later bands
        // stop at once as well, because 255 is still at least the limit.
        if (h.colourCount >= kColourListLimit) {
            h.colourCount = 255;
            break;
        }
        const uint8_t* row = pixels + (size_t)y * stride;
        for (int x = 0; x < width && h.colourCount < kColourListLimit; x += 6) {
            const uint8_t* p = row + (size_t)x * 3;
            uint32_t c = (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16;
            if (c == 0) continue;
            uint32_t* end = h.colours + h.colourCount;
            // A linear search, over at most 121 entries.
            if (std::find(h.colours, end, c) == end) h.colours[h.colourCount++] = c;
        }
    }
}

void levelAnalysis(TpeEngineHandle& h, const Tuning& t) {
    Clips c = clipsOf(h, 0.003f, 0.003f);
    int minLow = std::min({c.rl, c.gl, c.bl});
    int maxLow = std::max({c.rl, c.gl, c.bl});
    int minHigh = std::min({c.rh, c.gh, c.bh});
    int maxHigh = std::max({c.rh, c.gh, c.bh});
    int diff = maxHigh - minHigh;
    // When minHigh is below maxLow, the unsigned cast wraps: -5 becomes 65531, which exceeds every
    // levelLimit and the limit of 200.
    uint16_t gap = (uint16_t)(minHigh - maxLow);

    // Dark shadows and dull highlights together: nothing a stretch would mend.
    if (maxLow > 50 && minHigh < 175) {
        h.levelFlag = 0;
        h.satMode = 0;
        return;
    }
    h.levelFlag = 1;
    h.satMode = 1;
    // maxLow of 10 or less keeps mode 1, 11..30 gives mode 2, and 31 or more gives none.
    if (maxLow > 10) h.satMode = maxLow < 31 ? 2 : 0;
    if (minHigh < 170 || histMean(h.histL) > 160.0f) h.satMode = 0;

    bool perChannel = perChannelStretch(h, t, c, minLow, maxLow, minHigh, diff, gap);

    // Mode 3 clips harder (1 percent of shadows, 0.7 percent of highlights) only after the
    // per-channel choice; maxLow and minHigh keep their 0.3 percent values.
    if (h.mode3) {
        Clips c3 = clipsOf(h, 0.01f, 0.007f);
        c = c3;
        minLow = std::min({c.rl, c.gl, c.bl});
        maxHigh = std::max({c.rh, c.gh, c.bh});
    }
    // Shadows below 31 are stretched by only a third: a maxLow of 24 sets every low clip to 8.
    if (maxLow < 31) c.rl = c.gl = c.bl = minLow = maxLow / 3;

    if (perChannel) {
        levelTable(c.rh, c.rl, h.levelR);
        levelTable(c.gh, c.gl, h.levelG);
        levelTable(c.bh, c.bl, h.levelB);
    } else {
        // One table built from the extremes, shared by all channels, keeps the colour balance.
        levelTable(maxHigh, minLow, h.levelR);
        std::memcpy(h.levelG, h.levelR, 256);
        std::memcpy(h.levelB, h.levelR, 256);
    }
}

// Order matters: this stretches the handle's histL by its own 0.5 percent clips, and contrastTable
// then remaps that same histogram again.
void lightnessTable(TpeEngineHandle& h, const Tuning& t) {
    int ll = clipLow(h.histL, 0.005f);
    int lh = clipHigh(h.histL, 0.005f);
    uint8_t level[256];
    levelTable(lh, ll, level);
    remap(h.histL, level);

    int lh2 = clipHigh(h.histL, 0.015f);
    float m = histMean(h.histL) - 0.4f * (float)ll;
    // At lh2 = 170 the factor is 1.0; at 255 it is 0.2.
    float factor = lh2 >= 170 ? 2.6f - (float)lh2 * 0.009411764f : 1.0f;
    float gain;
    // The gain rises from 0 at a mean of 25 to 1 at lightPeak, falls back to 0 at 140, and beyond
    // that turns negative, reaching about -1.0 at 255.
    if (m < 25.0f)
        gain = 0.0f;
    else if (m <= t.lightPeak)
        gain = (m - 25.0f) / (t.lightPeak - 25.0f);
    else if (m <= 140.0f)
        gain = (m - 140.0f) / (t.lightPeak - 140.0f);
    else
        gain = 1.2173913f - m * 0.008695652f;
    // Only non-negative gains are scaled, and only for images whose shadows are already dark.
    if (gain >= 0.0f && ll < 31) gain *= factor;

    float xs[3] = {0.0f, 128.0f, 255.0f};
    float ys[3] = {0.0f, 128.0f + gain * t.lightGain, 255.0f};
    // The middle control point follows the mean when the mean lies between 40 and 140.
    if (m > 40.0f && m < 140.0f) {
        xs[1] = m;
        ys[1] = m + t.lightOffset + gain * t.lightGain;
    }
    curveTable(xs, ys, 3, true, h.lightness);
}

void contrastTable(TpeEngineHandle& h, const Tuning& t) {
    // Needs lightnessTable first: histL is already stretched and now passes through the lightness
    // curve.
    remap(h.histL, h.lightness);
    float dark = histSum(h.histL, 0, 65);
    float xs[4] = {0.0f, 64.0f, 192.0f, 255.0f};
    float ys[4] = {0.0f, 64.0f, 192.0f, 255.0f};
    if (0.15f < dark && dark < 0.74f) {
        // With mode 0 (reference 0.25, C 40), a dark share of 0.45 gives e 0.2 and s ≈ 10.67,
        // which moves the point at 64 to 74.67 and the point at 192 to 197.33.
        float e = dark - t.darkReference;
        float s;
        if (e >= 0.0f) {
            s = t.contrastUp / (1.0f - t.darkReference) * e;
            ys[2] += s / 2.0f;
        } else {
            // A negative e lowers only the point at 64: with D 15, a dark share of 0.2 gives s =
            // -3.
            s = t.contrastDown / t.darkReference * e;
        }
        ys[1] += s;
    }
    curveTable(xs, ys, 4, true, h.contrast);
}

void saturationAnalysis(TpeEngineHandle& h, const Tuning& t) {
    // The half-way bins act as medians: light images with low saturation get no saturation change.
    if (clipLow(h.histL, 0.5f) > 120 && clipLow(h.histS, 0.5f) < 25) {
        h.satMode = 0;
        return;
    }
    const float b = t.satStrength;
    float a = histMean(h.histS);
    // The pieces meet at a mean of 20, where both give b. With b 0.4 and a mean of 85, k1 is 0.2.
    float k1;
    if (a <= 20.0f)
        k1 = a * b * 0.05f;
    else if (a <= 150.0f)
        k1 = b * (150.0f - a) / 130.0f;
    else
        k1 = 0.0f;
    if (k1 < 0.1f) {
        h.satMode = 0;
        return;
    }
    h.k1 = k1;
    float xs[3] = {0.0f, 120.0f, 255.0f};
    float ys[3] = {0.0f, h.satMode == 2 ? t.satMidPoint : 130.0f, 255.0f};
    curveTable(xs, ys, 3, false, h.saturation);
    // With k1 0.2 and b 0.4, k2 = 0.05.
    h.k2 = b == 0.0f ? 0.1f : (1.0f - k1 / b) * 0.1f;
}

int16_t finish(TpeEngineHandle& h) {
    // With no samples the histograms stay all zero and are not divided.
    if (h.sampled != 0) {
        const float n = (float)h.sampled;
        for (float* hist : {h.histL, h.histS, h.histR, h.histG, h.histB})
            for (int i = 0; i < 256; ++i)
                hist[i] /= n;
    }
    // A list that overflowed (255) qualifies; 120 or 121 distinct colours also qualify.
    if (h.colourCount < kQualifyingColours) {
        h.correct = 0;
        h.satMode = 0;
        return 1; // too few colours for a photograph
    }
    // mode is set through cil_SetTPEMode; both it and mode3 are zeroed by every reset.
    if (h.mode == 3) h.mode3 = 1;
    const Tuning& t = tuning(h.mode);

    levelAnalysis(h, t);
    if (h.levelFlag == 0) {
        h.correct = 0;
        return 1;
    }
    lightnessTable(h, t);
    contrastTable(h, t);
    // Chains level, lightness and contrast, so the correction needs only one lookup per channel.
    for (int x = 0; x < 256; ++x) {
        h.compositeR[x] = h.contrast[h.lightness[h.levelR[x]]];
        h.compositeG[x] = h.contrast[h.lightness[h.levelG[x]]];
        h.compositeB[x] = h.contrast[h.lightness[h.levelB[x]]];
    }
    if (h.satMode != 0) saturationAnalysis(h, t);
    // Large images get the saturation function as a table; without memory
    // for it the correction evaluates the function for every pixel.
    if (h.satMode == 1 && h.sampled > 4096 && !h.satTable) {
        h.satTable = static_cast<uint8_t*>(std::malloc(65536));
        if (h.satTable)
            for (int s = 0; s < 256; ++s)
                for (int l = 0; l < 256; ++l)
                    h.satTable[s * 256 + l] =
                        (uint8_t)saturationCurve((float)s, (float)l, h.k1, h.k2);
    }
    h.correct = 1;
    return 0;
}

} // namespace tpe
