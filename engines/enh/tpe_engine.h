// The engine's handle and the steps of its analysis, shared by its sources
// (and by its tests, which check each decision on its own).
#pragma once

#include <cstddef>
#include <cstdint>

struct TpeEngineHandle {
    // Counts while gathering, fractions of `sampled` once finished.
    float histL[256];
    float histS[256];
    float histR[256];
    float histG[256];
    float histB[256];
    uint32_t sampled;
    uint32_t colours[256];
    uint16_t colourCount; // 255 once the list was full with more rows to come
    uint8_t levelR[256];
    uint8_t levelG[256];
    uint8_t levelB[256];
    uint8_t lightness[256];
    uint8_t contrast[256];
    uint8_t saturation[256];
    uint8_t compositeR[256]; // the only tone tables the correction reads
    uint8_t compositeG[256];
    uint8_t compositeB[256];
    float k1;
    float k2;
    uint16_t correct;
    uint8_t levelFlag;
    uint8_t satMode; // 0 none, 1 table and curve, 2 table only
    uint8_t mode;
    uint16_t mode3;
    uint8_t* satTable; // 65,536 bytes, [s * 256 + l], or null
};

namespace tpe {

constexpr int kQualifyingColours = 120;
constexpr int kColourListLimit = 121;

// One tuning set per engine mode.
struct Tuning {
    float lightGain;    // A
    float satStrength;  // B
    float contrastUp;   // C
    float contrastDown; // D
    int spreadLimit;    // T
    float lightPeak;
    float lightOffset;
    int levelLimit;      // o
    float darkReference; // t
    float satMidPoint;
};
const Tuning& tuning(uint8_t mode);

struct Hls {
    int h, s, l;
};
Hls rgbToHls(int r, int g, int b);
void hlsToRgb(int h, int s, int l, int& r, int& g, int& b);

int clipLow(const float* hist, float x);
int clipHigh(const float* hist, float x);
float histMean(const float* hist);
float histSum(const float* hist, int from, int to); // bins from .. to - 1
void levelTable(int hi, int lo, uint8_t* table);
void remap(float* hist, const uint8_t* table);
// Table of the polynomial through n points (n <= 4), clamped to 0..255 and
// rounded or truncated.
void curveTable(const float* xs, const float* ys, int n, bool round, uint8_t* table);
float saturationCurve(float s, float l, float k1, float k2);

void resetHandle(TpeEngineHandle& h);
void gatherBand(TpeEngineHandle& h, const uint8_t* pixels, int width, int height);
int16_t finish(TpeEngineHandle& h);
void levelAnalysis(TpeEngineHandle& h, const Tuning& t);
void lightnessTable(TpeEngineHandle& h, const Tuning& t);
void contrastTable(TpeEngineHandle& h, const Tuning& t);
void saturationAnalysis(TpeEngineHandle& h, const Tuning& t);
void correctBand(const TpeEngineHandle& h, const uint8_t* src, uint8_t* dst, int width, int height);

} // namespace tpe
