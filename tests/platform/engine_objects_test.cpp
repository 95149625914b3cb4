// Engine objects a driver makes for its PDEV (device surfaces, palettes) and
// the engine's integer scaling.
#include "standin/ddihost.h"
#include "standin/win32k.h"
#include "win/kernel32.h"
#include "win/winddi.h"

#include <gtest/gtest.h>

#include <climits>

// EngMulDiv forms a * b / c from a 64-bit product and rounds a half away from zero; the result's
// sign follows all three signs. It returns -1 when the quotient does not fit in an INT or c is
// zero. For example, INT_MAX cubed over INT_MAX fits even though the product does not.
TEST(EngMulDiv, RoundsHalvesAwayFromZeroAndRefusesWhatDoesNotFit) {
    struct Case {
        INT a, b, c, want;
    } cases[] = {
        {10, 72, 600, 1}, // 1.2
        {5, 3, 2, 8},     // 7.5 rounds up
        {-5, 3, 2, -8},   // and down below zero
        {5, 3, -2, -8},   // the divisor's sign counts too
        {-5, -3, -2, -8},
        {7, 1, 3, 2},                         // 2.33
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX}, // the product needs 64 bits
        {1 << 30, 4, 2, -1},                  // 2^31 does not fit
        {INT_MIN, 1, 1, INT_MIN},
        {12, 34, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EngMulDiv(c.a, c.b, c.c), c.want) << c.a << " * " << c.b << " / " << c.c;
}

TEST(EnginePalette, ModesAndTheirArguments) {
    // The live count is taken first so palettes made elsewhere do not matter; only the difference
    // is checked.
    long before = Standin_EngLivePalettes();
    ULONG colors[2] = {0x000000, 0xFFFFFF};
    HPALETTE bgr = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
    HPALETTE rgb = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
    HPALETTE indexed = EngCreatePalette(PAL_INDEXED, 2, colors, 0, 0, 0);
    HPALETTE fields = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xF800, 0x07E0, 0x001F);
    for (HPALETTE p : {bgr, rgb, indexed, fields})
        EXPECT_NE(p, nullptr);
    EXPECT_EQ(Standin_EngLivePalettes(), before + 4);

    // Each bad combination must return null with ERROR_INVALID_PARAMETER. The bitfields entry has
    // a zero green mask.
    struct Bad {
        ULONG mode, count;
        ULONG* colors;
        FLONG r, g, b;
    } bad[] = {
        {PAL_INDEXED, 0, colors, 0, 0, 0},  // no entries
        {PAL_INDEXED, 2, nullptr, 0, 0, 0}, // entries missing
        {PAL_BITFIELDS, 0, nullptr, 0xF800, 0, 0x1F},
        {0x40, 0, nullptr, 0, 0, 0}, // no such mode
    };
    for (const Bad& b : bad) {
        SetLastError(0);
        EXPECT_EQ(EngCreatePalette(b.mode, b.count, b.colors, b.r, b.g, b.b), nullptr) << b.mode;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    }
    for (HPALETTE p : {bgr, rgb, indexed, fields})
        EXPECT_TRUE(EngDeletePalette(p));
    // Deleting a palette a second time returns FALSE, and the live count still returns to its
    // starting value.
    EXPECT_FALSE(EngDeletePalette(bgr)); // already gone
    EXPECT_EQ(Standin_EngLivePalettes(), before);
}

TEST(EngineSurface, DeviceSurfaceIsAssociatedWithAnEngineDevice) {
    long before = Standin_EngLiveSurfaces();
    HANDLE printer = reinterpret_cast<HANDLE>(0x1234); // the device only carries it
    HDEV dev = Standin_CreateDevice(printer);
    ASSERT_NE(dev, nullptr);
    HSURF s = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(0x10), SIZEL{4960, 7016}, BMF_24BPP);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(EngAssociateSurface(s, dev, HOOK_BITBLT | HOOK_TEXTOUT));
    // Association is refused for a handle that Standin_CreateDevice did not make.
    EXPECT_FALSE(EngAssociateSurface(s, reinterpret_cast<HDEV>(0x99), 0)); // not a device
    EXPECT_TRUE(EngDeleteSurface(s));
    EXPECT_FALSE(EngDeleteSurface(s));
    EXPECT_FALSE(EngAssociateSurface(s, dev, 0)); // a deleted surface
    EXPECT_EQ(Standin_EngLiveSurfaces(), before);
    Standin_DeleteDevice(dev);

    struct Bad {
        LONG cx, cy;
        ULONG format;
    } bad[] = {{0, 10, BMF_24BPP}, {10, -1, BMF_24BPP}, {10, 10, 0}, {10, 10, BMF_32BPP + 1}};
    for (const Bad& b : bad)
        EXPECT_EQ(EngCreateDeviceSurface(nullptr, SIZEL{b.cx, b.cy}, b.format), nullptr);
    EXPECT_EQ(Standin_EngLiveSurfaces(), before);
}
