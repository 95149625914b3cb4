// Engine bitmaps in every format, top-down and bottom-up, in the engine's
// rows or the caller's; the engine's erase; and the blits the engine takes
// back from a driver.
#include "standin/win32k_draw.h"
#include "win/kernel32.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>
#include "standin/ddihost.h"

namespace {

// Pairs each format with its bits per pixel, which the tests use for strides, masks and hand-built
// bytes.
struct Format {
    ULONG format, bpp;
};
const Format kFormats[] = {{BMF_1BPP, 1},   {BMF_4BPP, 4},   {BMF_8BPP, 8},
                           {BMF_16BPP, 16}, {BMF_24BPP, 24}, {BMF_32BPP, 32}};

// Shifting 1u by 32 is undefined in C++, so 32 bpp takes the full mask directly; 1 bpp gives 1 and
// 4 bpp gives 0xF.
ULONG mask(ULONG bpp) {
    return bpp == 32 ? 0xFFFFFFFFu : (1u << bpp) - 1;
}

// A value for every pixel that differs from its neighbours in each format.
ULONG pattern(LONG x, LONG y, ULONG bpp) {
    // Masking keeps the value within the format's bits, so it can be written and read back
    // unchanged.
    return (0x9E3779B9u * (ULONG)(x + 1) ^ 0x85EBCA6Bu * (ULONG)(y + 3)) & mask(bpp);
}

// The bytes of pixel x of a row as the format lays them out, written by
// hand: 1 and 4 bpp from the high bits, wider pixels low byte first.
void putByHand(BYTE* row, LONG x, ULONG bpp, ULONG v) {
    // At 1 bpp, x=10 lands in byte 1 shifted left by 7-2=5; at 4 bpp an even x fills the high
    // nibble.
    if (bpp == 1) row[x / 8] |= (BYTE)(v << (7 - x % 8));
    if (bpp == 4) row[x / 2] |= (BYTE)(x % 2 ? v : v << 4);
    // At 24 bpp, pixel x starts at byte 3x and its three bytes go low to high.
    for (ULONG i = 0; bpp >= 8 && i < bpp / 8; ++i)
        row[x * (bpp / 8) + i] = (BYTE)(v >> (8 * i));
}

// Takes the live surface count when the fixture is made, so each test must delete what it creates,
// and empties the punt log so one test's blits never show up in the next.
struct Leaks : ::testing::Test {
    long surfaces = Standin_EngLiveSurfaces();
    void TearDown() override {
        EXPECT_EQ(Standin_EngLiveSurfaces(), surfaces);
        Standin_EngClearPunts();
    }
};
using EngineBitmap = Leaks;
using EngineBlt = Leaks;

} // namespace

// Six formats, two row orders and two owners of the bits give 24 bitmaps, each filled through the
// engine and compared with bytes built by hand.
TEST_F(EngineBitmap, EveryFormatInBothDirectionsReadsBackPixelByPixel) {
    const LONG cx = 13, cy = 5;
    for (const Format& f : kFormats)
        for (bool topDown : {false, true})
            for (bool ownBits : {false, true}) {
                SCOPED_TRACE(testing::Message() << "bpp " << f.bpp << (topDown ? " top-down" : "")
                                                << (ownBits ? " caller's bits" : ""));
                // Rows are padded to 32 bits: at 24 bpp, 13 pixels need 312 bits, (312+31)/32 is
                // 10 words, so 40 bytes; at 1 bpp the 13 bits fit one word, 4 bytes.
                LONG stride = (cx * (LONG)f.bpp + 31) / 32 * 4;
                if (ownBits) stride += 4; // a caller's row may be longer than needed
                // Engine-owned bitmaps get no buffer here; the engine allocates its own.
                std::vector<BYTE> bits(ownBits ? (size_t)stride * cy : 0, 0);
                HBITMAP hbm =
                    EngCreateBitmap(SIZEL{cx, cy}, ownBits ? stride : 0, f.format,
                                    topDown ? BMF_TOPDOWN : 0, ownBits ? bits.data() : nullptr);
                ASSERT_NE(hbm, nullptr);
                SURFOBJ* so = EngLockSurface((HSURF)hbm);
                ASSERT_NE(so, nullptr);
                EXPECT_EQ(so->iType, STYPE_BITMAP);
                EXPECT_EQ(so->iBitmapFormat, f.format);
                EXPECT_EQ(so->fjBitmap, topDown ? BMF_TOPDOWN : 0);
                // lDelta steps from one displayed row to the next and is negative for bottom-up,
                // so -40 for 24 bpp.
                EXPECT_EQ(so->lDelta, topDown ? stride : -stride);
                EXPECT_EQ(so->cjBits, (ULONG)(stride * cy));
                BYTE* first = static_cast<BYTE*>(so->pvBits);
                if (ownBits) {
                    EXPECT_EQ(first, bits.data());
                }
                // pvScan0 is the top line; bottom-up rows start with the bottom one.
                EXPECT_EQ(static_cast<BYTE*>(so->pvScan0),
                          first + (topDown ? 0 : stride * (cy - 1)));

                for (LONG y = 0; y < cy; ++y)
                    for (LONG x = 0; x < cx; ++x)
                        ASSERT_TRUE(Standin_BitmapSetPixel(so, x, y, pattern(x, y, f.bpp)));
                // Row y is stored at memory line cy-1-y when bottom-up, so with cy=5 row 0 is the
                // last line.
                std::vector<BYTE> want((size_t)stride * cy, 0);
                for (LONG y = 0; y < cy; ++y) {
                    LONG line = topDown ? y : cy - 1 - y;
                    for (LONG x = 0; x < cx; ++x)
                        putByHand(&want[(size_t)line * stride], x, f.bpp, pattern(x, y, f.bpp));
                }
                // Comparing whole buffers also checks that the padding bytes, including the 4
                // extra per caller row, stay zero.
                EXPECT_EQ(std::vector<BYTE>(first, first + stride * cy), want);
                for (LONG y = 0; y < cy; ++y)
                    for (LONG x = 0; x < cx; ++x) {
                        ULONG v = ~0u;
                        ASSERT_TRUE(Standin_BitmapGetPixel(so, x, y, &v));
                        EXPECT_EQ(v, pattern(x, y, f.bpp)) << x << "," << y;
                    }
                ULONG v;
                // x=cx and y=-1 lie just outside the bitmap, and both the read and the write there
                // fail.
                EXPECT_FALSE(Standin_BitmapGetPixel(so, cx, 0, &v));
                EXPECT_FALSE(Standin_BitmapSetPixel(so, 0, -1, 0));
                EngUnlockSurface(so);
                EXPECT_TRUE(EngDeleteSurface((HSURF)hbm));
            }
}

// Three 24 bpp pixels are 72 bits, padded to 96, so 12 bytes a row and 36 in all.
TEST_F(EngineBitmap, EngineRowsStartZeroed) {
    HBITMAP hbm = EngCreateBitmap(SIZEL{3, 3}, 0, BMF_24BPP, 0, nullptr);
    SURFOBJ* so = EngLockSurface((HSURF)hbm);
    const BYTE* b = static_cast<const BYTE*>(so->pvBits);
    EXPECT_EQ(so->cjBits, 36u);
    EXPECT_EQ(std::vector<BYTE>(b, b + so->cjBits), std::vector<BYTE>(36, 0));
    EngUnlockSurface(so);
    EngDeleteSurface((HSURF)hbm);
}

TEST_F(EngineBitmap, EraseFillsTheRectangleInTheBitmapsOwnForm) {
    const LONG cx = 11, cy = 6;
    // The color is wider than most formats and only its low bits are kept: 0xF7 at 8 bpp, 0xE1F7
    // at 16 bpp, 1 at 1 bpp.
    const ULONG color = 0xA5C3E1F7;
    RECTL r{2, 1, 9, 4};
    for (const Format& f : kFormats)
        for (bool topDown : {false, true}) {
            SCOPED_TRACE(testing::Message() << "bpp " << f.bpp << (topDown ? " top-down" : ""));
            HBITMAP hbm =
                EngCreateBitmap(SIZEL{cx, cy}, 0, f.format, topDown ? BMF_TOPDOWN : 0, nullptr);
            SURFOBJ* so = EngLockSurface((HSURF)hbm);
            for (LONG y = 0; y < cy; ++y)
                for (LONG x = 0; x < cx; ++x)
                    Standin_BitmapSetPixel(so, x, y, pattern(x, y, f.bpp));
            ASSERT_TRUE(EngEraseSurface(so, &r, color));
            for (LONG y = 0; y < cy; ++y)
                for (LONG x = 0; x < cx; ++x) {
                    // The rectangle excludes its right and bottom edges: columns 2 to 8 and rows 1
                    // to 3 are erased.
                    bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                    ULONG v;
                    Standin_BitmapGetPixel(so, x, y, &v);
                    EXPECT_EQ(v, in ? color & mask(f.bpp) : pattern(x, y, f.bpp)) << x << "," << y;
                }
            // A rectangle past the edges is cut to the bitmap.
            RECTL all{-5, -5, cx + 5, cy + 5};
            ASSERT_TRUE(EngEraseSurface(so, &all, 0));
            ULONG v = 1;
            Standin_BitmapGetPixel(so, cx - 1, cy - 1, &v);
            EXPECT_EQ(v, 0u);
            EngUnlockSurface(so);
            EngDeleteSurface((HSURF)hbm);
        }
}

TEST_F(EngineBitmap, BadSizesFormatsAndSurfacesAreRefused) {
    BYTE few[8];
    // INT32_MAX by INT32_MAX at 4 bytes a pixel overflows the total size; a row of 0x40000000
    // pixels at 4 bytes is 2^32 bytes, past LONG; a width of 3 bytes is short of the 4 that four 8
    // bpp pixels need.
    struct Bad {
        const char* name;
        SIZEL size;
        LONG width;
        ULONG format;
        PVOID bits;
    } bad[] = {
        {"no width", {0, 4}, 0, BMF_8BPP, nullptr},
        {"negative height", {4, -1}, 0, BMF_8BPP, nullptr},
        {"format 0", {4, 4}, 0, 0, nullptr},
        {"format 7", {4, 4}, 0, 7, nullptr},
        {"rows beyond 32 bits", {INT32_MAX, INT32_MAX}, 0, BMF_32BPP, nullptr},
        {"a row wider than LONG", {0x40000000, 1}, 0, BMF_32BPP, nullptr},
        {"caller's rows too short", {4, 2}, 3, BMF_8BPP, few},
        {"caller's bits without a width", {4, 2}, 0, BMF_8BPP, few},
    };
    for (const Bad& b : bad) {
        SetLastError(0);
        EXPECT_EQ(EngCreateBitmap(b.size, b.width, b.format, 0, b.bits), nullptr) << b.name;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER) << b.name;
    }

    // Locks on one surface return the same SURFOBJ and are counted: two locks take two unlocks,
    // and a third unlock is an error.
    HBITMAP hbm = EngCreateBitmap(SIZEL{4, 4}, 0, BMF_8BPP, 0, nullptr);
    SURFOBJ* so = EngLockSurface((HSURF)hbm);
    EXPECT_EQ(EngLockSurface((HSURF)hbm), so); // the same object each time
    EngUnlockSurface(so);
    EngUnlockSurface(so);
    SetLastError(0);
    EngUnlockSurface(so); // not locked any more
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(EngEraseSurface(so, nullptr, 0));

    // The driver's own surface is not the engine's to erase.
    HSURF dev = EngCreateDeviceSurface(nullptr, SIZEL{100, 100}, BMF_24BPP);
    SURFOBJ* dso = EngLockSurface(dev);
    RECTL r{0, 0, 1, 1};
    SetLastError(0);
    EXPECT_FALSE(EngEraseSurface(dso, &r, 0));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_SUPPORTED);
    EXPECT_FALSE(Standin_BitmapSetPixel(dso, 0, 0, 0));
    EngUnlockSurface(dso);
    EXPECT_TRUE(EngDeleteSurface(dev));
    EXPECT_TRUE(EngDeleteSurface((HSURF)hbm));
    SetLastError(0);
    EXPECT_FALSE(EngEraseSurface(so, &r, 0)); // deleted
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    // A deleted surface cannot be locked again through its old handle.
    EXPECT_EQ(EngLockSurface((HSURF)hbm), nullptr);
}

// The engine cannot carry these blits out on a bare device surface, yet it logs each one with its
// arguments.
TEST_F(EngineBlt, BlitsOnTheDeviceAreRecordedWithTheirArguments) {
    HSURF dev = EngCreateDeviceSurface(nullptr, SIZEL{100, 100}, BMF_24BPP);
    SURFOBJ* dso = EngLockSurface(dev);
    HBITMAP hbm = EngCreateBitmap(SIZEL{8, 8}, 0, BMF_8BPP, 0, nullptr);
    SURFOBJ* src = EngLockSurface((HSURF)hbm);
    RECTL dst{10, 20, 18, 28}, srcRect{0, 0, 8, 8};
    POINTL srcPt{1, 2}, brushOrg{3, 4}, ht{5, 6};
    // A surface of no driver's: there is nothing to read it back through,
    // so the engine cannot carry the blits out, but it keeps what it got.
    SetLastError(0);
    EXPECT_FALSE(EngBitBlt(dso, src, nullptr, nullptr, nullptr, &dst, &srcPt, nullptr, nullptr,
                           &brushOrg, 0xCCAA));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_SUPPORTED);
    SetLastError(0);
    EXPECT_FALSE(EngStretchBlt(dso, src, nullptr, nullptr, nullptr, nullptr, &ht, &dst, &srcRect,
                               nullptr, 3));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_SUPPORTED);
    STANDIN_ENG_PUNT p[2];
    ASSERT_EQ(Standin_EngPunts(p, 2), 2u);
    EXPECT_EQ(p[0].iCall, (ULONG)STANDIN_PUNT_BITBLT);
    EXPECT_EQ(p[0].target, dso);
    EXPECT_EQ(p[0].source, src);
    // pDstRect keeps the caller's own pointer while dstRect holds the values, so both can be
    // compared.
    EXPECT_EQ(p[0].pDstRect, &dst);
    EXPECT_EQ(p[0].dstRect.bottom, 28);
    EXPECT_EQ(p[0].srcPoint.y, 2);
    // Arguments passed as null stay null in the log.
    EXPECT_EQ(p[0].pMaskPoint, nullptr);
    EXPECT_EQ(p[0].brushOrigin.x, 3);
    EXPECT_EQ(p[0].rop4, 0xCCAAu);
    EXPECT_EQ(p[1].iCall, (ULONG)STANDIN_PUNT_STRETCHBLT);
    EXPECT_EQ(p[1].srcRect.right, 8);
    EXPECT_EQ(p[1].halftoneOrigin.y, 6);
    EXPECT_EQ(p[1].mode, 3u);

    // Drawing into bitmaps is not the engine's yet; a foreign target is refused.
    SetLastError(0);
    // A blit into an engine bitmap and one into a zeroed SURFOBJ fail with different errors, and
    // neither adds to the log, which still holds two entries.
    EXPECT_FALSE(EngBitBlt(src, nullptr, nullptr, nullptr, nullptr, &dst, nullptr, nullptr, nullptr,
                           nullptr, 0xF0F0));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_SUPPORTED);
    SURFOBJ fake{};
    SetLastError(0);
    EXPECT_FALSE(EngStretchBlt(&fake, src, nullptr, nullptr, nullptr, nullptr, nullptr, &dst,
                               &srcRect, nullptr, 3));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Standin_EngPunts(nullptr, 0), 2u);
    // Clearing empties the log; the fixture clears it again in TearDown.
    Standin_EngClearPunts();
    EXPECT_EQ(Standin_EngPunts(nullptr, 0), 0u);
    EngUnlockSurface(src);
    EngUnlockSurface(dso);
    EngDeleteSurface((HSURF)hbm);
    EngDeleteSurface(dev);
}
