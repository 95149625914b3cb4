// Writes the halftone pattern set of the device data (binary item 1000) from
// a readable form, for fixtures: the 4 bytes the reader skips, the index
// table, the count, one 12-byte record a pattern, then each pattern's
// threshold matrix and tone table. Broken forms are made by patching the
// bytes this returns; the offsets below say where things are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qtk {

struct DitherPattern {
    int16_t width = 0;
    int16_t height = 0;
    std::vector<uint8_t> matrix; // width x height thresholds, row by row
    std::vector<uint8_t> tone;   // 256 entries
};

struct DitherSet {
    // index[r][q][s]: r 0 for 1200 dpi, 1 for 600, 2 for 300; q print quality
    // - 1; s image screen - 1. -1: no pattern.
    int16_t index[3][3][4];
    std::vector<DitherPattern> patterns;
};

constexpr size_t kDitherCountAt = 76;
constexpr size_t kDitherRecordsAt = 78;
constexpr size_t kDitherRecordBytes = 12;

inline size_t ditherSlot(int r, int q, int s) {
    return (size_t)(12 * r + 4 * q + s);
}
inline size_t ditherIndexAt(int r, int q, int s) {
    return 4 + 2 * ditherSlot(r, q, s);
}
// Where pattern k's record, width, height, matrix offset and tone offset are.
inline size_t ditherRecordAt(size_t k) {
    return kDitherRecordsAt + kDitherRecordBytes * k;
}

inline void putLE(std::vector<uint8_t>& b, size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        b[at + i] = (uint8_t)(v >> (8 * i));
}
inline uint32_t getLE(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= (uint32_t)b[at + i] << (8 * i);
    return v;
}

inline std::vector<uint8_t> writeDitherSet(const DitherSet& set) {
    const size_t n = set.patterns.size();
    std::vector<uint8_t> b(kDitherRecordsAt + kDitherRecordBytes * n, 0);
    for (int r = 0; r < 3; ++r)
        for (int q = 0; q < 3; ++q)
            for (int s = 0; s < 4; ++s)
                putLE(b, ditherIndexAt(r, q, s), (uint16_t)set.index[r][q][s], 2);
    putLE(b, kDitherCountAt, (uint16_t)n, 2);
    for (size_t k = 0; k < n; ++k) {
        const DitherPattern& p = set.patterns[k];
        const size_t at = ditherRecordAt(k);
        putLE(b, at, (uint16_t)p.width, 2);
        putLE(b, at + 2, (uint16_t)p.height, 2);
        putLE(b, at + 4, (uint32_t)b.size(), 4);
        b.insert(b.end(), p.matrix.begin(), p.matrix.end());
        putLE(b, at + 8, (uint32_t)b.size(), 4);
        b.insert(b.end(), p.tone.begin(), p.tone.end());
    }
    return b;
}

// An ordered-dither matrix of side 2^order (thresholds spread over 0..255)
// with the identity tone table.
inline DitherPattern bayerPattern(int order) {
    const int side = 1 << order, cells = side * side;
    DitherPattern p;
    p.width = p.height = (int16_t)side;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            int v = 0;
            // The low bits of the position weigh most, so that thresholds
            // next to each other lie far apart.
            for (int bit = 0; bit < order; ++bit)
                v = (v << 2) | ((((x ^ y) >> bit) & 1) << 1) | ((y >> bit) & 1);
            p.matrix.push_back((uint8_t)((v * 256 + 128) / cells));
        }
    for (int i = 0; i < 256; ++i)
        p.tone.push_back((uint8_t)i);
    return p;
}

// The default model's set: a 4 x 4 matrix for screens 1 and 3, an 8 x 8 one
// for screens 2 and 4, at every resolution and quality.
inline DitherSet defaultDitherSet() {
    DitherSet set{};
    for (auto& r : set.index)
        for (auto& q : r)
            for (int s = 0; s < 4; ++s)
                q[s] = (int16_t)(s & 1);
    set.patterns = {bayerPattern(2), bayerPattern(3)};
    return set;
}

} // namespace qtk
