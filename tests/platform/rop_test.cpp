// The stand-in's raster operations: every ROP3 against its definition as a
// truth table, the named operations against their formulas, and ROP4 rows
// with and without a mask.
#include "rop_definition.h"
#include "standin_rop.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using standin_rop::Rop3;
using standin_rop::Rop4;

using qt::ropByDefinition;

// All 256 codes are checked, first where each operand byte is all zeros or all ones, then on
// random bytes. The fixed seed makes any failure repeat.
TEST(Rop3, EveryCodeMatchesItsTruthTable) {
    std::mt19937 rng(7);
    for (int code = 0; code < 256; ++code) {
        const Rop3 rop((uint8_t)code);
        // The eight corners, whole bytes of zeros and ones...
        for (int i = 0; i < 8; ++i) {
            // Bit 2 of i selects the pattern, bit 1 the source and bit 0 the destination, the same
            // order ropByDefinition uses. For example, with 0xCC and i = 2 only the source is set,
            // and bit 2 of 0xCC is 1, so the result must be 0xFF.
            const uint8_t p = i & 4 ? 0xFF : 0, s = i & 2 ? 0xFF : 0, d = i & 1 ? 0xFF : 0;
            ASSERT_EQ(rop(p, s, d), (code >> i & 1) ? 0xFF : 0x00) << "code " << code;
        }
        // ...and mixed bytes, where every bit must be taken on its own.
        for (int k = 0; k < 64; ++k) {
            const uint8_t p = (uint8_t)rng(), s = (uint8_t)rng(), d = (uint8_t)rng();
            // Random bytes have mixed bits, so an operation that applied one bit's result to all
            // eight bits would fail here.
            ASSERT_EQ(rop(p, s, d), ropByDefinition((uint8_t)code, p, s, d)) << "code " << code;
        }
    }
}

TEST(Rop3, NamedOperationsMatchTheirFormulas) {
    struct Case {
        uint8_t code;
        uint8_t (*f)(uint8_t p, uint8_t s, uint8_t d);
    };
    const Case cases[] = {
        {0x00, [](uint8_t, uint8_t, uint8_t) -> uint8_t { return 0; }},
        {0xFF, [](uint8_t, uint8_t, uint8_t) -> uint8_t { return 0xFF; }},
        {0xCC, [](uint8_t, uint8_t s, uint8_t) { return s; }},
        {0xF0, [](uint8_t p, uint8_t, uint8_t) { return p; }},
        {0xAA, [](uint8_t, uint8_t, uint8_t d) { return d; }},
        {0x33, [](uint8_t, uint8_t s, uint8_t) -> uint8_t { return ~s; }},
        {0x55, [](uint8_t, uint8_t, uint8_t d) -> uint8_t { return ~d; }},
        {0xEE, [](uint8_t, uint8_t s, uint8_t d) -> uint8_t { return s | d; }},
        {0x88, [](uint8_t, uint8_t s, uint8_t d) -> uint8_t { return s & d; }},
        {0x66, [](uint8_t, uint8_t s, uint8_t d) -> uint8_t { return s ^ d; }},
        {0x44, [](uint8_t, uint8_t s, uint8_t d) -> uint8_t { return s & ~d; }},
        {0x11, [](uint8_t, uint8_t s, uint8_t d) -> uint8_t { return ~(s | d); }},
        {0xC0, [](uint8_t p, uint8_t s, uint8_t) -> uint8_t { return p & s; }},
        {0xBB, [](uint8_t, uint8_t s, uint8_t d) -> uint8_t { return ~s | d; }},
        {0xFB, [](uint8_t p, uint8_t s, uint8_t d) -> uint8_t { return p | ~s | d; }},
        {0x5A, [](uint8_t p, uint8_t, uint8_t d) -> uint8_t { return p ^ d; }},
        {0xB8, [](uint8_t p, uint8_t s, uint8_t d) -> uint8_t { return (s & d) | (~s & p); }},
        {0xE2, [](uint8_t p, uint8_t s, uint8_t d) -> uint8_t { return (s & p) | (~s & d); }},
    };
    // Each named code is compared with its formula on 200 random triples.
    std::mt19937 rng(11);
    for (const Case& c : cases) {
        const Rop3 rop(c.code);
        for (int k = 0; k < 200; ++k) {
            const uint8_t p = (uint8_t)rng(), s = (uint8_t)rng(), d = (uint8_t)rng();
            ASSERT_EQ(rop(p, s, d), c.f(p, s, d)) << "code " << int(c.code);
        }
    }
}

// This checks which operands each code reads. For example, 0x5A reads the pattern and the
// destination but not the source, and 0x00 reads none.
TEST(Rop3, OperandsTheResultDependsOn) {
    struct Case {
        uint8_t code;
        bool p, s, d;
    };
    const Case cases[] = {{0x00, false, false, false}, {0xCC, false, true, false},
                          {0xF0, true, false, false},  {0xAA, false, false, true},
                          {0x5A, true, false, true},   {0x66, false, true, true},
                          {0xB8, true, true, true},    {0xC0, true, true, false}};
    for (const Case& c : cases) {
        const Rop3 rop(c.code);
        EXPECT_EQ(rop.usesPattern(), c.p) << int(c.code);
        EXPECT_EQ(rop.usesSource(), c.s) << int(c.code);
        EXPECT_EQ(rop.usesDestination(), c.d) << int(c.code);
    }
}

TEST(Rop4, RowsOfPixelsFollowTheMaskBitByBit) {
    // 0xAACC: the source where the mask is 1, the destination kept where 0.
    const Rop4 rop(0xAACC);
    EXPECT_TRUE(rop.usesMask());
    // Three-byte and four-byte pixels both take one mask bit per pixel, applied across all of the
    // pixel's bytes.
    for (unsigned bpp : {3u, 4u}) {
        const size_t n = 10;
        std::vector<uint8_t> dst(n * bpp, 0x11), src(n * bpp);
        for (size_t i = 0; i < src.size(); ++i)
            src[i] = (uint8_t)(0x80 + i);
        // Mask bits from bit 3 of the first byte: 1 0 1 1 0 | 0 0 1 1 1.
        const uint8_t mask[2] = {0x16, 0x38};
        // Mask bits are counted from the most significant bit. 0x16 is 00010110, and from bit 3 on
        // it gives 1 0 1 1 0; then 0x38, 00111000, gives 0 0 1 1 1. The 3 is that starting bit, n
        // is the pixel count and bpp the bytes per pixel.
        rop.row(dst.data(), src.data(), nullptr, mask, 3, n, bpp);
        const bool want[n] = {1, 0, 1, 1, 0, 0, 0, 1, 1, 1};
        for (size_t x = 0; x < n; ++x)
            for (unsigned b = 0; b < bpp; ++b)
                EXPECT_EQ(dst[x * bpp + b], want[x] ? src[x * bpp + b] : 0x11)
                    << "bpp " << bpp << " pixel " << x;
    }
}

TEST(Rop4, WithoutAMaskTheForegroundAppliesEverywhere) {
    const Rop4 rop(0xAA5A); // pattern XOR destination in front
    // When both halves are the same code the mask cannot change the result, so no mask is reported
    // as used.
    EXPECT_FALSE(Rop4(0x5A5A).usesMask());
    std::vector<uint8_t> dst = {0xFF, 0x0F, 0x00, 0xF0, 0x12, 0x34};
    const std::vector<uint8_t> pat = {0xFF, 0xFF, 0xFF, 0x0F, 0x0F, 0x0F};
    // These are two three-byte pixels with no source. With a null mask the foreground 0x5A applies
    // to every byte as pattern XOR destination, e.g. 0x12 ^ 0x0F = 0x1D and 0x34 ^ 0x0F = 0x3B.
    rop.row(dst.data(), nullptr, pat.data(), nullptr, 0, 2, 3);
    EXPECT_EQ(dst, (std::vector<uint8_t>{0x00, 0xF0, 0xFF, 0xFF, 0x1D, 0x3B}));
}
