// Tetrahedral interpolation through the 17x17x17 output table. Both exports
// share the pixel filter (white, black, special colours, pre-table) and the
// choice of tetrahedron; they differ only in how the four nodes are summed.
#include "qovadlut.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#define DLUT_HAVE_MMX 1
#endif

namespace {

// Word offsets of one step along each byte's axis: node (i0, i1, i2) is number
// (i2 * 17 + i1) * 17 + i0 and holds three words.
constexpr size_t kStep0 = 3;
constexpr size_t kStep1 = 3 * DLUT_GRID;
constexpr size_t kStep2 = 3 * DLUT_GRID * DLUT_GRID;

// The table is little-endian bytes and may sit at any address inside a file
// image, so words are copied out rather than dereferenced.
inline unsigned word(const BYTE* table, size_t index) {
    uint16_t w;
    std::memcpy(&w, table + 2 * index, sizeof w);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    w = __builtin_bswap16(w);
#endif
    return w;
}

// The four nodes and weights of the tetrahedron that holds one pixel.
struct Tetra {
    size_t node[4];
    unsigned weight[4];
};

inline unsigned objectMask(SHORT objectType) {
    switch (objectType) {
    case DLUT_OBJ_TEXT:
        return DLUT_MASK_TEXT;
    case DLUT_OBJ_GRAPHICS:
        return DLUT_MASK_GRAPHICS;
    case DLUT_OBJ_IMAGE:
        return DLUT_MASK_IMAGE;
    default:
        return 0; // an unknown kind of object has no special colours
    }
}

// Steps 1-3 of the conversion. Returns false when the pixel is finished
// (kept or replaced by a special colour); otherwise px holds the table input.
inline bool filterPixel(BYTE* px, SHORT nSpecial, const BYTE* special, const BYTE* preTable,
                        bool keepBlack, unsigned mask) {
    const BYTE b0 = px[0], b1 = px[1], b2 = px[2];
    if ((b0 & b1 & b2) == 255) return false;
    if (keepBlack && (b0 | b1 | b2) == 0) return false;
    if (nSpecial > 0 && special && mask) {
        // The last matching entry wins, so search from the end.
        for (int i = nSpecial - 1; i >= 0; --i) {
            const BYTE* e = special + size_t(i) * DLUT_SPECIAL_BYTES;
            if (e[0] == b0 && e[1] == b1 && e[2] == b2 && (e[7] & mask)) {
                px[0] = e[3];
                px[1] = e[4];
                px[2] = e[5];
                return false;
            }
        }
    }
    if (preTable) {
        px[0] = preTable[b0];
        px[1] = preTable[b1];
        px[2] = preTable[b2];
    }
    return true;
}

inline Tetra tetraOf(const BYTE* px) {
    const unsigned v0 = px[0], v1 = px[1], v2 = px[2];
    const unsigned f0 = v0 & 15, f1 = v1 & 15, f2 = v2 & 15;
    Tetra t;
    const size_t base = (v0 >> 4) * kStep0 + (v1 >> 4) * kStep1 + (v2 >> 4) * kStep2;
    // Walk the axes from the largest fraction to the smallest; ties may go
    // either way because the weight between equal fractions is 0.
    size_t sa, sb, sc;
    unsigned fa, fb, fc;
    if (f0 >= f1) {
        if (f1 >= f2) {
            sa = kStep0, sb = kStep1, sc = kStep2, fa = f0, fb = f1, fc = f2;
        } else if (f0 >= f2) {
            sa = kStep0, sb = kStep2, sc = kStep1, fa = f0, fb = f2, fc = f1;
        } else {
            sa = kStep2, sb = kStep0, sc = kStep1, fa = f2, fb = f0, fc = f1;
        }
    } else {
        if (f0 >= f2) {
            sa = kStep1, sb = kStep0, sc = kStep2, fa = f1, fb = f0, fc = f2;
        } else if (f1 >= f2) {
            sa = kStep1, sb = kStep2, sc = kStep0, fa = f1, fb = f2, fc = f0;
        } else {
            sa = kStep2, sb = kStep1, sc = kStep0, fa = f2, fb = f1, fc = f0;
        }
    }
    t.node[0] = base;
    t.node[1] = base + sa;
    t.node[2] = base + sa + sb;
    t.node[3] = base + sa + sb + sc;
    t.weight[0] = 16 - fa;
    t.weight[1] = fa - fb;
    t.weight[2] = fb - fc;
    t.weight[3] = fc;
    return t;
}

// Plain sum: each weight is at most 16 and each word at most 65535, so a
// channel's sum never leaves 32 bits; the byte is the low 8 bits of sum >> 8.
inline void interpolatePlain(BYTE* px, const BYTE* table) {
    const Tetra t = tetraOf(px);
    unsigned s0 = 0, s1 = 0, s2 = 0;
    for (int j = 0; j < 4; ++j) {
        const unsigned w = t.weight[j];
        s2 += w * word(table, t.node[j] + 0);
        s1 += w * word(table, t.node[j] + 1);
        s0 += w * word(table, t.node[j] + 2);
    }
    px[0] = BYTE(s0 >> 8);
    px[1] = BYTE(s1 >> 8);
    px[2] = BYTE(s2 >> 8);
}

#if DLUT_HAVE_MMX
// Byte offsets of one step along each axis.
constexpr size_t kByteStep0 = 2 * kStep0;
constexpr size_t kByteStep1 = 2 * kStep1;
constexpr size_t kByteStep2 = 2 * kStep2;

// A weight in all four 16-bit lanes, for weights 0 to 16.
struct WeightLanes {
    uint64_t w[17];
    constexpr WeightLanes() : w{} {
        for (unsigned i = 0; i <= 16; ++i)
            w[i] = uint64_t(i) * 0x0001000100010001ull;
    }
};
constexpr WeightLanes kWeightLanes;

// The tetrahedron by the order of the fractions, without branches. Index bit
// 2: f0 >= f1, bit 1: f1 >= f2, bit 0: f0 >= f2; the byte offsets of N1 and
// N2 from the base node (N3 is always one step along every axis). Indices 1
// and 6 cannot occur.
struct Walk {
    uint32_t n1, n2;
};
constexpr Walk kWalks[8] = {
    {kByteStep2, kByteStep2 + kByteStep1}, // f2 > f1 > f0
    {0, 0},
    {kByteStep1, kByteStep1 + kByteStep2}, // f1 >= f2 > f0
    {kByteStep1, kByteStep1 + kByteStep0}, // f1 > f0 >= f2
    {kByteStep2, kByteStep2 + kByteStep0}, // f2 > f0 >= f1
    {kByteStep0, kByteStep0 + kByteStep2}, // f0 >= f2 > f1
    {0, 0},
    {kByteStep0, kByteStep0 + kByteStep1}, // f0 >= f1 >= f2
};
constexpr size_t kByteStepAll = kByteStep0 + kByteStep1 + kByteStep2;

// Eight table bytes at any address, as one MMX operand.
typedef uint64_t __attribute__((may_alias, aligned(1))) Quad;

// Packed sum in MMX registers: 16-bit products, unsigned saturating
// additions, bytes packed with unsigned saturation. Each node is loaded as
// one quad (lanes 0, 1, 2 = words 0, 1, 2; lane 3 is the next node's first
// word and is never used). The far node is loaded from two bytes before it
// and shifted into place, so that no load reaches past the table's end: it
// is never the first node, and no other node is the last. Written out by
// hand because the compiler would carry MMX intrinsics over to SSE
// registers; the caller ends the run with EMMS.
inline void interpolateMMX(BYTE* px, const BYTE* table) {
    const unsigned v0 = px[0], v1 = px[1], v2 = px[2];
    const unsigned f0 = v0 & 15, f1 = v1 & 15, f2 = v2 & 15;
    const unsigned order =
        (unsigned(f0 >= f1) << 2) | (unsigned(f1 >= f2) << 1) | unsigned(f0 >= f2);
    const unsigned lo01 = f0 < f1 ? f0 : f1, hi01 = f0 < f1 ? f1 : f0;
    const unsigned fa = hi01 > f2 ? hi01 : f2;
    const unsigned fc = lo01 < f2 ? lo01 : f2;
    const unsigned fb = f0 + f1 + f2 - fa - fc;
    const BYTE* base =
        table + (v0 >> 4) * kByteStep0 + (v1 >> 4) * kByteStep1 + (v2 >> 4) * kByteStep2;
    const Walk& walk = kWalks[order];
    unsigned packed;
    __asm__("movq %1, %%mm0\n\t"
            "pmullw %5, %%mm0\n\t"
            "movq %2, %%mm1\n\t"
            "pmullw %6, %%mm1\n\t"
            "paddusw %%mm1, %%mm0\n\t"
            "movq %3, %%mm1\n\t"
            "pmullw %7, %%mm1\n\t"
            "paddusw %%mm1, %%mm0\n\t"
            "movq %4, %%mm1\n\t"
            "psrlq $16, %%mm1\n\t"
            "pmullw %8, %%mm1\n\t"
            "paddusw %%mm1, %%mm0\n\t"
            "psrlw $8, %%mm0\n\t"
            "packuswb %%mm0, %%mm0\n\t"
            "movd %%mm0, %0"
            : "=r"(packed)
            : "m"(*reinterpret_cast<const Quad*>(base)),
              "m"(*reinterpret_cast<const Quad*>(base + walk.n1)),
              "m"(*reinterpret_cast<const Quad*>(base + walk.n2)),
              "m"(*reinterpret_cast<const Quad*>(base + kByteStepAll - 2)),
              "m"(kWeightLanes.w[16 - fa]), "m"(kWeightLanes.w[fa - fb]),
              "m"(kWeightLanes.w[fb - fc]), "m"(kWeightLanes.w[fc])
            : "mm0", "mm1");
    px[0] = BYTE(packed >> 16);
    px[1] = BYTE(packed >> 8);
    px[2] = BYTE(packed);
}
#else
// Without MMX the same saturating arithmetic is done lane by lane.
inline void interpolateMMX(BYTE* px, const BYTE* table) {
    const Tetra t = tetraOf(px);
    unsigned acc[3] = {0, 0, 0};
    for (int j = 0; j < 4; ++j) {
        for (int k = 0; k < 3; ++k) {
            const unsigned prod = (t.weight[j] * word(table, t.node[j] + k)) & 0xFFFF;
            acc[k] = acc[k] + prod > 0xFFFF ? 0xFFFF : acc[k] + prod;
        }
    }
    px[0] = BYTE(acc[2] >> 8);
    px[1] = BYTE(acc[1] >> 8);
    px[2] = BYTE(acc[0] >> 8);
}
#endif

template <void (*Interpolate)(BYTE*, const BYTE*)>
void convert(BYTE* pixels, DWORD count, const WORD* table, SHORT nSpecial, const BYTE* special,
             const BYTE* preTable, SHORT objectType) {
    if (!pixels || !table) return;
    const BYTE* t = reinterpret_cast<const BYTE*>(table);
    const bool keepBlack = objectType != DLUT_OBJ_IMAGE;
    const unsigned mask = objectMask(objectType);
    for (DWORD i = 0; i < count; ++i) {
        BYTE* px = pixels + size_t(i) * 3;
        if (filterPixel(px, nSpecial, special, preTable, keepBlack, mask)) Interpolate(px, t);
    }
}

} // namespace

QOVA_API void DLUTFunc(BYTE* pixels, DWORD count, const WORD* table, SHORT nSpecial,
                       const BYTE* special, const BYTE* preTable, SHORT objectType) {
    convert<interpolatePlain>(pixels, count, table, nSpecial, special, preTable, objectType);
}

QOVA_API void DLUTFuncMMX(BYTE* pixels, DWORD count, const WORD* table, SHORT nSpecial,
                          const BYTE* special, const BYTE* preTable, SHORT objectType) {
    convert<interpolateMMX>(pixels, count, table, nSpecial, special, preTable, objectType);
#if DLUT_HAVE_MMX
    __asm__ volatile("emms");
#endif
}
