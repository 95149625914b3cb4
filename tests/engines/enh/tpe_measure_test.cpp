// The engine's measurements and decisions, step by step: colour model,
// histogram measures and curves, sampling, level and saturation analysis.
#include "testkit/tpe_images.h"
#include "qovaenh.h"
#include "tpe_engine.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace tpeimg;

namespace {

// Owns one engine handle per test: resetHandle puts it in its initial state, and the destructor
// frees satTable when the scope ends, so no test needs its own cleanup, even when an ASSERT
// returns early.
struct Handle {
    TpeEngineHandle h{};
    Handle() { tpe::resetHandle(h); }
    ~Handle() { std::free(h.satTable); }
};

// Fills the table with t[i] = i: the unchanged mapping that level and curve tables are compared
// against with memcmp.
void identity(uint8_t* t) {
    for (int i = 0; i < 256; ++i)
        t[i] = (uint8_t)i;
}

} // namespace

TEST(TpeColour, HandComputedConversions) {
    struct Case {
        // Input red, green and blue, and the hue, saturation and lightness expected back, each on
        // a 0..255 scale.
        int r, g, b, h, s, l;
    } cases[] = {
        {255, 0, 0, 1, 255, 127},      {0, 255, 0, 86, 255, 127},
        {0, 0, 255, 171, 255, 127},    {100, 100, 100, 0, 0, 100},
        {200, 150, 100, 22, 121, 150}, {255, 0, 128, 235, 255, 127}, // negative hue wraps by 255
    };
    // Each failure is labelled with its input triple, so the bad case can be identified from the
    // test log.
    for (const Case& c : cases) {
        tpe::Hls o = tpe::rgbToHls(c.r, c.g, c.b);
        EXPECT_EQ(o.h, c.h) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(o.s, c.s) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(o.l, c.l) << c.r << "," << c.g << "," << c.b;
    }
    int r, g, b;
    // Converting the pure-red result back gives 254, 5, 0 rather than 255, 0, 0, so the two
    // conversions are not exact inverses; these values are pinned.
    tpe::hlsToRgb(1, 255, 127, r, g, b);
    EXPECT_EQ(r, 254);
    EXPECT_EQ(g, 5);
    EXPECT_EQ(b, 0);
    // Zero saturation yields a gray whose three channels equal the lightness.
    tpe::hlsToRgb(0, 0, 100, r, g, b);
    EXPECT_EQ(r, 100);
    EXPECT_EQ(g, 100);
    EXPECT_EQ(b, 100);
    // Round trips stay close for the primaries and grays.
    for (int v : {0, 1, 64, 128, 200, 255}) {
        // A gray converts to zero saturation and lightness v, so converting back must give v
        // again; only red and blue are checked.
        tpe::Hls o = tpe::rgbToHls(v, v, v);
        tpe::hlsToRgb(o.h, o.s, o.l, r, g, b);
        EXPECT_EQ(r, v);
        EXPECT_EQ(b, v);
    }
}

TEST(TpeCurves, ClipPointsAreStrictAndSkipTheBrightestBins) {
    // In an all-zero histogram no bin exceeds the limit, so clipLow falls back to 0 and clipHigh
    // to 255.
    float h[256] = {};
    EXPECT_EQ(tpe::clipLow(h, 0.003f), 0); // none exceeds: 0
    EXPECT_EQ(tpe::clipHigh(h, 0.003f), 255);
    h[10] = 0.25f;
    h[20] = 0.25f;
    h[30] = 0.5f;
    // The running sum from the bottom is 0.25 after bin 10, which only equals the limit, and 0.5
    // after bin 20, which exceeds it, so 20 is returned.
    EXPECT_EQ(tpe::clipLow(h, 0.25f), 20);
    EXPECT_EQ(tpe::clipLow(h, 0.5f), 30); // equal is not enough
    // Counting down from the top, the sum is 0.5 at bin 30, which is not above 0.5, and 0.75 at
    // bin 20, so 20 is returned.
    EXPECT_EQ(tpe::clipHigh(h, 0.5f), 20);
    h[254] = 0.5f;
    h[255] = 0.5f;
    // Bins 254 and 255 each exceed 0.1 on their own, yet the result is 30, so the count from the
    // top skips both of them.
    EXPECT_EQ(tpe::clipHigh(h, 0.1f), 30);
    // The mean is the sum of i * h[i]: 10*0.25 + 20*0.25 + 30*0.5 + 254*0.5 + 255*0.5.
    EXPECT_FLOAT_EQ(tpe::histMean(h), 2.5f + 5.0f + 15.0f + 127.0f + 127.5f);
    // Only bins 10 and 20 are counted, giving 0.5, so the upper bound 30 is excluded.
    EXPECT_FLOAT_EQ(tpe::histSum(h, 10, 30), 0.5f);
}

TEST(TpeCurves, LevelTableAndRemap) {
    uint8_t t[256];
    // The high point 200 and low point 50 are stretched to the full range: inputs at or below 50
    // map to 0, and 200 maps to 254 because (150 * 435) >> 8 is 254.
    tpe::levelTable(200, 50, t);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[50], 0);
    EXPECT_EQ(t[125], 127); // (75 * (65280 / 150)) >> 8
    EXPECT_EQ(t[200], 254);
    EXPECT_EQ(t[255], 255);
    uint8_t id[256];
    identity(id);
    // A high point equal to or below the low point yields the unchanged table instead of a
    // stretch.
    for (auto [hi, lo] : {std::pair{100, 100}, std::pair{10, 20}}) {
        tpe::levelTable(hi, lo, t);
        EXPECT_EQ(std::memcmp(t, id, 256), 0);
    }
    float h[256] = {};
    h[50] = 0.5f;
    h[40] = 0.25f;
    h[200] = 0.25f;
    tpe::levelTable(200, 50, t);
    // remap moves each bin's weight to bin t[i] and adds together the weights that land on the
    // same bin, leaving emptied bins at zero.
    tpe::remap(h, t);
    EXPECT_FLOAT_EQ(h[0], 0.75f); // 40 and 50 both land on 0
    // The weight from bin 200 moves to t[200], which is 254.
    EXPECT_FLOAT_EQ(h[254], 0.25f);
    EXPECT_FLOAT_EQ(h[50], 0.0f);
}

TEST(TpeCurves, CurvesPassThroughTheirPoints) {
    uint8_t t[256], id[256];
    identity(id);
    const float x3[3] = {0, 128, 255}, y3[3] = {0, 128, 255};
    // Points on the diagonal give the identity table for both three and four points, so the curve
    // passes exactly through its points.
    tpe::curveTable(x3, y3, 3, true, t);
    EXPECT_EQ(std::memcmp(t, id, 256), 0);
    const float x4[4] = {0, 64, 192, 255}, y4[4] = {0, 64, 192, 255};
    tpe::curveTable(x4, y4, 4, true, t);
    EXPECT_EQ(std::memcmp(t, id, 256), 0);
    const float ys[3] = {0, 168, 255};
    tpe::curveTable(x3, ys, 3, true, t);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[128], 168);
    EXPECT_EQ(t[255], 255);
    // A curve that overshoots is clamped.
    const float yo[3] = {0, 250, 255};
    // The curve through (128, 250) climbs past 255 before x reaches 255, and t[200] is held at
    // 255.
    tpe::curveTable(x3, yo, 3, false, t);
    EXPECT_EQ(t[200], 255);
}

TEST(TpeCurves, SaturationFunction) {
    // The initial constants leave every saturation as it is.
    for (int s = 0; s < 256; ++s)
        for (int l = 0; l < 256; l += 5)
            ASSERT_EQ((int)tpe::saturationCurve((float)s, (float)l, 0.0f, 0.1f), s)
                << s << "," << l;
    // 20 * (0.05 + 0.9 + 0.5 * 0.5 * (0.2 + 0.1 - 0.05))
    EXPECT_NEAR(tpe::saturationCurve(20, 64, 0.2f, 0.05f), 20.25f, 1e-4);
    // 255 * (0.1 + 0.9 + 0.5 * 0.5 * 1.1) exceeds 255, so the result is clamped to 255.
    EXPECT_FLOAT_EQ(tpe::saturationCurve(255, 128, 1.0f, 0.1f), 255.0f); // clamped
}

TEST(TpeStatistics, SamplesOnePixelInSixteenAndSkipsWhiteAndBlack) {
    Image im = flat(8, 8, 77, 77, 77);
    // Pixels are stored in blue, green, red order, so p[2] holds red.
    auto set = [&](int x, int y, uint8_t b, uint8_t g, uint8_t r) {
        uint8_t* p = im.px(x, y);
        p[0] = b, p[1] = g, p[2] = r;
    };
    set(0, 0, 255, 255, 255);
    set(4, 0, 0, 0, 0);
    set(0, 4, 30, 20, 10);
    set(4, 4, 30, 20, 10);
    // Sampling uses every 4th pixel in each direction: (0,0), (4,0), (0,4) and (4,4) in this
    // image. The gray 77 is therefore never sampled.
    Handle h;
    tpe::gatherBand(h.h, im.bgr.data(), 8, 8);
    // Only the two (10,20,30) grid pixels count, because the white one and the black one are
    // skipped.
    EXPECT_EQ(h.h.sampled, 2u);
    // Histograms hold raw counts at this stage: each of the two samples adds 1.0.
    EXPECT_FLOAT_EQ(h.h.histR[10], 2.0f);
    EXPECT_FLOAT_EQ(h.h.histG[20], 2.0f);
    EXPECT_FLOAT_EQ(h.h.histB[30], 2.0f);
    EXPECT_FLOAT_EQ(h.h.histR[77], 0.0f);
    tpe::Hls c = tpe::rgbToHls(10, 20, 30);
    // The lightness and saturation histograms are indexed by the HLS values of the sampled pixel.
    EXPECT_FLOAT_EQ(h.h.histL[c.l], 2.0f);
    EXPECT_FLOAT_EQ(h.h.histS[c.s], 2.0f);
    // The colour grid is every 6th pixel: (0,0) white and (6,0), (0,6), (6,6).
    EXPECT_EQ(h.h.colourCount, 2);
}

// An image whose 6-pixel grid holds `distinct` colours, the rest black.
Image gridColours(int distinct) {
    // A 66 x 66 image holds grid points at multiples of 6 from 0 to 60: 11 per row, 121 in all.
    Image im = flat(66, 66, 0, 0, 0); // an 11 x 11 grid
    for (int i = 0; i < distinct; ++i) {
        // Colour i goes to grid column i % 11 and row i / 11; for example, i = 12 lands at (6, 6).
        // Blue i + 1 keeps every colour distinct and never black.
        uint8_t* p = im.px(i % 11 * 6, i / 11 * 6);
        p[0] = (uint8_t)(i + 1), p[1] = 40, p[2] = 80;
    }
    return im;
}

TEST(TpeStatistics, DistinctColoursDecideWhetherTheImageQualifies) {
    for (int distinct : {119, 120}) {
        Handle h;
        Image im = gridColours(distinct);
        // The whole image is gathered as one band.
        ASSERT_EQ(cil_Create_TPE_YC_Param(&h.h, im.bgr.data(), 66, 66), 0);
        EXPECT_EQ(h.h.colourCount, distinct); // black never counts
        // satMode is set to 1 first, so the test can see Finish clear it when the image does not
        // qualify.
        h.h.satMode = 1;
        // The colour-count test is checked through mode 3.
        ASSERT_EQ(cil_SetTPEMode(&h.h, 3), 0);
        int16_t r = cil_Create_TPE_YC_Param_Finish(&h.h);
        // The mode-3 marker is set only once the colour test has passed.
        EXPECT_EQ(h.h.mode3, distinct >= 120 ? 1 : 0) << distinct;
        if (distinct < 120) {
            // With fewer than 120 distinct colours, Finish answers 1 and leaves correction and
            // saturation off.
            EXPECT_EQ(r, 1);
            EXPECT_EQ(h.h.correct, 0);
            EXPECT_EQ(h.h.satMode, 0);
        }
    }
    // Full list with rows still to come: the count is marked as 255 and
    // nothing more is listed.
    Handle h;
    Image big = ramps(96, 96, 0, 255);
    tpe::gatherBand(h.h, big.bgr.data(), 96, 96);
    EXPECT_EQ(h.h.colourCount, 255);
    // Entry 121 stays zero, so listing stopped before it.
    EXPECT_EQ(h.h.colours[121], 0u);
}

TEST(TpeStatistics, BandsAddUp) {
    Image im = ramps(96, 96, 10, 240, 0, 200, 20, 255);
    Handle whole, split;
    tpe::gatherBand(whole.h, im.bgr.data(), 96, 96);
    // Band heights that are multiples of both grids sample the same pixels.
    tpe::gatherBand(split.h, im.bgr.data(), 96, 48);
    // The second band starts at row 48. Because 48 is a multiple of both 4 and 6, the grid rows
    // continue exactly where the first band stopped.
    tpe::gatherBand(split.h, im.px(0, 48), 96, 48);
    EXPECT_EQ(whole.h.sampled, split.h.sampled);
    EXPECT_EQ(std::memcmp(whole.h.histR, split.h.histR, sizeof whole.h.histR), 0);
    EXPECT_EQ(std::memcmp(whole.h.histL, split.h.histL, sizeof whole.h.histL), 0);
    // With identical histograms, finishing both handles gives the same answer and the same
    // composite tables.
    EXPECT_EQ(tpe::finish(whole.h), tpe::finish(split.h));
    EXPECT_EQ(std::memcmp(whole.h.compositeG, split.h.compositeG, 256), 0);
}

namespace {

// Normalised channel histograms: half the pixels at each channel's low, half
// at its high; all lightness at one bin.
void channels(TpeEngineHandle& h, int rl, int rh, int gl, int gh, int bl, int bh, int lightness) {
    // Every histogram is cleared first, so only the weights set below count.
    std::memset(h.histR, 0, sizeof h.histR);
    std::memset(h.histG, 0, sizeof h.histG);
    std::memset(h.histB, 0, sizeof h.histB);
    std::memset(h.histL, 0, sizeof h.histL);
    // += rather than = means that a low equal to the high puts the full 1.0 in one bin.
    h.histR[rl] += 0.5f, h.histR[rh] += 0.5f;
    h.histG[gl] += 0.5f, h.histG[gh] += 0.5f;
    h.histB[bl] += 0.5f, h.histB[bh] += 0.5f;
    h.histL[lightness] = 1.0f;
}

} // namespace

// With half the weight at each point, the clip points land on low and high. Analysis stops only
// when the low is at least 51 and the high at most 174; moving either bound by one lets it
// proceed.
TEST(TpeLevels, StopsOnDarkShadowsWithDullHighlights) {
    struct Case {
        int low, high, levelFlag;
    } cases[] = {{51, 174, 0}, {51, 175, 1}, {50, 174, 1}};
    for (const Case& c : cases) {
        Handle h;
        channels(h.h, c.low, c.high, c.low, c.high, c.low, c.high, 100);
        tpe::levelAnalysis(h.h, tpe::tuning(0));
        EXPECT_EQ(h.h.levelFlag, c.levelFlag) << c.low << "," << c.high;
        if (!c.levelFlag) {
            uint8_t id[256];
            identity(id);
            // When analysis stops, the level table is left unchanged.
            EXPECT_EQ(std::memcmp(h.h.levelR, id, 256), 0);
        }
    }
}

// With lightness 100 and high 200, a low up to 10 gives mode 1, 11 to 30 gives mode 2, and 31
// gives 0. With low 0, mode 1 also needs a high of at least 170 and mean lightness of at most 160.
TEST(TpeLevels, SaturationModeFromTheClipPoints) {
    struct Case {
        int low, high, meanL, satMode;
    } cases[] = {
        {0, 170, 160, 1},  {0, 169, 160, 0},  {0, 200, 161, 0},  {0, 200, 100, 1},
        {10, 200, 100, 1}, {11, 200, 100, 2}, {30, 200, 100, 2}, {31, 200, 100, 0},
    };
    for (const Case& c : cases) {
        Handle h;
        channels(h.h, c.low, c.high, c.low, c.high, c.low, c.high, c.meanL);
        tpe::levelAnalysis(h.h, tpe::tuning(0));
        EXPECT_EQ(h.h.levelFlag, 1);
        EXPECT_EQ(h.h.satMode, c.satMode) << c.low << "," << c.high << "," << c.meanL;
    }
}

TEST(TpeLevels, CommonOrPerChannelStretch) {
    struct Case {
        int rh, gh, bh;
        uint8_t mode;
        bool perChannel;
        int commonHigh;
    } cases[] = {
        // Close highs, gap 240 against the level limit: 235 (mode 0), 250 (mode 2).
        {240, 244, 248, 0, false, 248},
        {240, 244, 248, 2, true, 0},
        // Green far from the lower of red and blue: always common.
        {240, 250, 248, 2, false, 250},
    };
    for (const Case& c : cases) {
        Handle h;
        channels(h.h, 0, c.rh, 0, c.gh, 0, c.bh, 100);
        tpe::levelAnalysis(h.h, tpe::tuning(c.mode));
        uint8_t r[256], g[256], b[256];
        // Expected tables: each channel stretched to its own high, or all three sharing
        // commonHigh, always with a low of 0.
        if (c.perChannel) {
            tpe::levelTable(c.rh, 0, r);
            tpe::levelTable(c.gh, 0, g);
            tpe::levelTable(c.bh, 0, b);
        } else {
            tpe::levelTable(c.commonHigh, 0, r);
            std::memcpy(g, r, 256);
            std::memcpy(b, r, 256);
        }
        EXPECT_EQ(std::memcmp(h.h.levelR, r, 256), 0) << c.rh << " mode " << (int)c.mode;
        EXPECT_EQ(std::memcmp(h.h.levelG, g, 256), 0) << c.rh << " mode " << (int)c.mode;
        EXPECT_EQ(std::memcmp(h.h.levelB, b, 256), 0) << c.rh << " mode " << (int)c.mode;
    }
}

TEST(TpeLevels, LowClipPointsUnder31AreThirded) {
    Handle h;
    channels(h.h, 12, 240, 24, 240, 18, 240, 100); // maxLow 24 -> every low 8
    tpe::levelAnalysis(h.h, tpe::tuning(0));
    uint8_t t[256];
    // All three highs are 240, so the only change is the shared low of 8; red alone is compared.
    tpe::levelTable(240, 8, t);
    EXPECT_EQ(std::memcmp(h.h.levelR, t, 256), 0);
}

TEST(TpeSaturation, StrengthFromTheMeanSaturation) {
    struct Case {
        int medianL, meanS;
        uint8_t satMode; // after the analysis
        float k1, k2;
    } cases[] = {
        {100, 10, 1, 0.2f, 0.05f}, // a <= 20: a * B * 0.05
        {100, 4, 0, 0, 0.1f},      // k1 under 0.1
        {100, 50, 1, 0.4f * 100 / 130, 0.1f * (1 - 100.0f / 130)},
        {100, 140, 0, 0, 0.1f},
        {100, 200, 0, 0, 0.1f}, // a > 150
        {130, 20, 0, 0, 0.1f},  // light and hardly saturated
        {130, 25, 1, 0.4f * 125 / 130, 0.1f * (1 - 125.0f / 130)},
    };
    for (const Case& c : cases) {
        Handle h;
        // A single bin holding all the weight makes both the median and the mean equal to that
        // bin.
        h.h.histL[c.medianL] = 1.0f;
        h.h.histS[c.meanS] = 1.0f;
        // Mode 1 is preset, so a result of 0 shows that the analysis turned saturation off.
        h.h.satMode = 1;
        tpe::saturationAnalysis(h.h, tpe::tuning(0));
        EXPECT_EQ(h.h.satMode, c.satMode) << c.medianL << "," << c.meanS;
        if (c.satMode) {
            EXPECT_NEAR(h.h.k1, c.k1, 1e-5) << c.meanS;
            EXPECT_NEAR(h.h.k2, c.k2, 1e-5) << c.meanS;
            // Whenever mode 1 survives, the table maps saturation 120 to within 1 of 130.
            EXPECT_NEAR(h.h.saturation[120], 130, 1);
        }
    }
    // Table-only mode takes the tuning set's mid-point.
    for (uint8_t mode = 0; mode < 4; ++mode) {
        Handle h;
        h.h.histL[100] = 1.0f;
        h.h.histS[50] = 1.0f;
        // Mode 2 builds the table without the k1 and k2 strength: its mid-point comes from the
        // tuning set, and its ends stay near 0 and 255.
        h.h.satMode = 2;
        tpe::saturationAnalysis(h.h, tpe::tuning(mode));
        ASSERT_EQ(h.h.satMode, 2);
        EXPECT_NEAR(h.h.saturation[120], tpe::tuning(mode).satMidPoint, 1);
        EXPECT_EQ(h.h.saturation[0], 0);
        EXPECT_GE(h.h.saturation[255], 254);
    }
}
