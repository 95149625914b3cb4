// The engine's punted blits on a device surface, over the fake driver: the
// destination is read back through DrvCopyBits, source, brush and mask are
// combined with it by the ROP4, and the result goes back through DrvCopyBits.
#include "ddi_host_fixture.h"
#include "rop_definition.h"

#include "standin/win32k_draw.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Applies the ROP3 code to each of the three low colour bytes on its own, taking pattern, source
// and destination from the same byte position, and puts the results back in place. For k = 1 it
// shifts every input right by 8 bits and shifts the result left by 8 bits. The top byte of the
// result is always zero.
ULONG ropColour(BYTE code, ULONG p, ULONG s, ULONG d) {
    ULONG r = 0;
    for (int k = 0; k < 3; ++k)
        r |= (ULONG)qt::ropByDefinition(code, (BYTE)(p >> 8 * k), (BYTE)(s >> 8 * k),
                                        (BYTE)(d >> 8 * k))
             << 8 * k;
    return r;
}

// A translation callback for the xlate object. It ignores its context, multiplies the colour and
// keeps the low 24 bits, so a translated source pixel differs from the raw one and a skipped
// translation shows up in the expected colours.
ULONG scramble(void*, ULONG c) {
    return (c * 0x9E3779B1u) & 0xFFFFFF;
}

// Owns an engine bitmap that stays locked for its whole life and is filled through the pixel
// callback when it is built. The destructor unlocks the surface before deleting it, the reverse of
// the order it was made in.
struct Bitmap {
    HSURF h;
    SURFOBJ* so;
    Bitmap(ULONG format, LONG w, LONG hgt, const std::function<ULONG(LONG, LONG)>& pixel) {
        // With no bits passed, the engine allocates the pixel memory for the bitmap itself.
        h = (HSURF)EngCreateBitmap(SIZEL{w, hgt}, 0, format, 0, nullptr);
        so = EngLockSurface(h);
        for (LONG y = 0; y < hgt; ++y)
            for (LONG x = 0; x < w; ++x)
                Standin_BitmapSetPixel(so, x, y, pixel(x, y));
    }
    ~Bitmap() {
        EngUnlockSurface(so);
        EngDeleteSurface(h);
    }
};

// Adds a device context and the fake driver's pixel readout to the host fixture. TearDown deletes
// the DC only if open() made one, and it clears the recorded punts so the next test starts with
// none.
struct Punt : qt::DdiHost {
    STANDIN_DDI_DC* dc = nullptr;
    FAKE_COPIED_PIXELS copied = nullptr;
    void SetUp() override {
        qt::DdiHost::SetUp();
        // GetProcAddress returns a function pointer type, so the cast goes through void* to reach
        // the typed pointer.
        copied = reinterpret_cast<FAKE_COPIED_PIXELS>(
            reinterpret_cast<void*>(GetProcAddress(fake, "Fake_CopiedPixels")));
        ASSERT_NE(copied, nullptr);
    }
    void TearDown() override {
        if (dc) Standin_DdiHostDeleteDC(dc);
        Standin_EngClearPunts();
        qt::DdiHost::TearDown();
    }
    bool open() {
        load();
        dc = createDC();
        return dc != nullptr;
    }
    // Uses a two-call protocol: a null buffer returns the pixel count, and the second call fills
    // the vector of that size.
    std::vector<ULONG> pixels() {
        std::vector<ULONG> v(copied(nullptr, 0));
        copied(v.data(), (ULONG)v.size());
        return v;
    }
    // Keeps only the DrvCopyBits calls, in the order the fake received them, so element 0 is the
    // readback and element 1 is the write.
    std::vector<FakeDrawCall> copies() {
        std::vector<FakeDrawCall> v;
        for (const FakeDrawCall& c : received())
            if (c.index == INDEX_DrvCopyBits) v.push_back(c);
        return v;
    }
};

constexpr ULONG kDevice = 0x123456; // what the fake reads back from the device

} // namespace

TEST_F(Punt, BitBltCombinesSourceBrushMaskAndDeviceByTheRop4) {
    ASSERT_TRUE(open());
    set("puntBitBlt", 1);
    set("readColour", (int)kDevice);
    // The source colour changes with both x and y, so sampling from the wrong source offset gives
    // a different colour.
    auto srcPixel = [](LONG x, LONG y) { return (ULONG)(0x0F1E2D * (x + 1) + 0x300000 * y); };
    // The diagonal of the pattern is white and the other pixels rise with x. The 3 x 2 size makes
    // the tiling wrap inside the 6 x 4 destination.
    auto patPixel = [](LONG x, LONG y) { return x == y ? 0xFFFFFFu : (ULONG)(0x405060 + x); };
    // The mask bit is clear where x + 2y is divisible by 3, for example at (0,0), (1,1) and (3,0).
    // Masked cases use the background ROP byte at those pixels.
    auto maskBit = [](LONG x, LONG y) { return (ULONG)((x + 2 * y) % 3 != 0); };
    Bitmap src(BMF_24BPP, 8, 8, srcPixel), pat(BMF_24BPP, 3, 2, patPixel),
        mask(BMF_1BPP, 8, 8, maskBit);
    XLATEOBJ* xl = Standin_XlateCreateFunction(scramble, nullptr, 0);
    BRUSHOBJ* solid = Standin_DdiHostCreateSolidBrush(dc, 0x00A0B0C0);
    BRUSHOBJ* patterned = Standin_DdiHostCreatePatternBrush(dc, pat.so, nullptr, HS_DDI_MAX);
    struct Case {
        ROP4 rop4;
        bool masked;
        BRUSHOBJ* brush;
    };
    // In each ROP4 the low byte is the foreground code and the high byte the background code. For
    // example, 0xAAF0 copies the pattern where the mask is set and leaves the destination where it
    // is clear. The last case has no mask, so only its low byte 0x88 applies.
    const Case cases[] = {{0xAAF0, true, patterned}, {0xCC66, true, nullptr},
                          {0x5AB8, true, solid},     {0x00FF, true, nullptr},
                          {0xF0CC, true, patterned}, {0x6688, false, solid}};
    // This is a 6 x 4 destination at (10,20), so 24 pixels are written back.
    RECTL dst{10, 20, 16, 24};
    POINTL srcPt{1, 2}, maskPt{0, 1}, origin{3, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "ROP4 " << c.rop4);
        // Each case starts from a fresh fake with no recorded punt, so copies() and
        // Standin_EngPunts see only this blit.
        reset();
        set("puntBitBlt", 1);
        set("readColour", (int)kDevice);
        Standin_EngClearPunts();
        ASSERT_TRUE(Standin_DdiHostBitBlt(dc, src.so, c.masked ? mask.so : nullptr, nullptr, xl,
                                          &dst, &srcPt, &maskPt, c.brush, &origin, c.rop4));
        STANDIN_ENG_PUNT p;
        ASSERT_EQ(Standin_EngPunts(&p, 1), 1u);
        EXPECT_EQ(p.rop4, c.rop4);
        // Read back into a bitmap, then the result written to the device.
        const std::vector<FakeDrawCall> cb = copies();
        ASSERT_EQ(cb.size(), 2u);
        // The readback starts at the destination's top-left corner on the device, and the write
        // goes back over the same rectangle.
        EXPECT_EQ(cb[0].source, Standin_DdiHostSurface(dc));
        EXPECT_EQ(cb[0].srcPoint.x, 10);
        EXPECT_EQ(cb[0].srcPoint.y, 20);
        EXPECT_EQ(cb[1].target, Standin_DdiHostSurface(dc));
        EXPECT_EQ(cb[1].dstRect.left, 10);
        EXPECT_EQ(cb[1].dstRect.bottom, 24);
        const std::vector<ULONG> got = pixels();
        ASSERT_EQ(got.size(), 24u);
        for (LONG y = 0; y < 4; ++y)
            for (LONG x = 0; x < 6; ++x) {
                // The mask is sampled at maskPt offset by the pixel position. Without a mask,
                // every pixel uses the foreground code.
                const bool fore = !c.masked || maskBit(maskPt.x + x, maskPt.y + y);
                const BYTE code = (BYTE)(fore ? c.rop4 : c.rop4 >> 8);
                // The source goes through scramble because xl is passed to the blit.
                const ULONG s = scramble(nullptr, srcPixel(srcPt.x + x, srcPt.y + y));
                ULONG b = 0;
                if (c.brush == solid) b = solid->iSolidColor;
                // The pattern is tiled from the brush origin. At x = 0, y = 0 the index is ((10 -
                // 3) % 3, (20 - 1) % 2) = (1,1), which is on the white diagonal. With no brush, b
                // stays 0.
                if (c.brush == patterned)
                    b = patPixel((10 + x - origin.x) % 3, (20 + y - origin.y) % 2) & 0xFFFFFF;
                EXPECT_EQ(got[(size_t)y * 6 + x], ropColour(code, b, s, kDevice))
                    << "pixel " << x << ", " << y;
            }
    }
    Standin_BrushDelete(solid);
    Standin_BrushDelete(patterned);
    Standin_XlateDelete(xl);
}

TEST_F(Punt, StretchBltCopiesTheSourceStretchedAndMirroredWhereTheMaskIsSet) {
    ASSERT_TRUE(open());
    set("puntStretchBlt", 1);
    set("readColour", (int)kDevice);
    // All three channels equal 16y + x + 1, so each source pixel has a distinct grey; for example
    // (3,1) gives 0x141414.
    auto srcPixel = [](LONG x, LONG y) { return (ULONG)(0x010101 * (16 * y + x + 1)); };
    // The mask is clear only on the diagonal, at (0,0) and (1,1).
    auto maskBit = [](LONG x, LONG y) { return (ULONG)(x != y); };
    Bitmap src(BMF_24BPP, 4, 2, srcPixel), mask(BMF_1BPP, 4, 2, maskBit);
    // Right to left: the image is mirrored, each source pixel 2 x 2 pixels.
    RECTL dst{8, 0, 0, 4}, srcRect{0, 0, 4, 2};
    ASSERT_TRUE(Standin_DdiHostStretchBlt(dc, src.so, mask.so, nullptr, nullptr, nullptr, nullptr,
                                          &dst, &srcRect, nullptr, 3));
    const std::vector<ULONG> got = pixels();
    ASSERT_EQ(got.size(), 32u);
    for (LONG y = 0; y < 4; ++y)
        for (LONG x = 0; x < 8; ++x) {
            // Destination x 0 and 1 come from source x 3, and x 6 and 7 from source x 0. Each
            // destination row pair comes from one source row.
            const LONG sx = (7 - x) / 2, sy = y / 2;
            // Where the mask is clear, the device colour that was read back stays in place.
            EXPECT_EQ(got[(size_t)y * 8 + x], maskBit(sx, sy) ? srcPixel(sx, sy) : kDevice)
                << "pixel " << x << ", " << y;
        }
}

TEST_F(Punt, OnlyThePartInsideTheClipIsReadAndWrittenUnderIt) {
    ASSERT_TRUE(open());
    set("puntBitBlt", 1);
    set("readColour", (int)kDevice);
    // Each source pixel's value is its x coordinate.
    Bitmap src(BMF_24BPP, 8, 8, [](LONG x, LONG) { return (ULONG)x; });
    // The clip starts inside the destination and runs past it, so the part drawn is
    // (12,21)-(16,24): 4 x 3 = 12 pixels.
    RECTL bounds{12, 21, 30, 30};
    CLIPOBJ* clip = Standin_ClipCreateRect(&bounds);
    RECTL dst{10, 20, 16, 24};
    POINTL at{0, 0};
    // Both ROP bytes are 0x66, so no mask is needed and every pixel becomes D xor S.
    ASSERT_TRUE(Standin_DdiHostBitBlt(dc, src.so, nullptr, clip, nullptr, &dst, &at, nullptr,
                                      nullptr, nullptr, 0x6666));
    const std::vector<FakeDrawCall> cb = copies();
    ASSERT_EQ(cb.size(), 2u);
    EXPECT_EQ(cb[1].clip, clip);
    EXPECT_EQ(cb[1].dstRect.left, 12);
    EXPECT_EQ(cb[1].dstRect.top, 21);
    EXPECT_EQ(cb[1].dstRect.right, 16);
    EXPECT_EQ(cb[1].dstRect.bottom, 24);
    const std::vector<ULONG> got = pixels();
    ASSERT_EQ(got.size(), 12u);
    for (LONG x = 0; x < 4; ++x)
        EXPECT_EQ(got[x], kDevice ^ (ULONG)(x + 2));
    Standin_ClipDelete(clip);
}

TEST_F(Punt, WithoutTheDriversCopyBitsThePuntFails) {
    set("dropIndex", INDEX_DrvCopyBits);
    set("hooks", HOOK_BITBLT);
    // The drop and hook options are set before open, because they shape the driver that open
    // loads; the punt options are set after it.
    ASSERT_TRUE(open());
    set("puntBitBlt", 1);
    Bitmap src(BMF_24BPP, 8, 8, [](LONG, LONG) { return 0u; });
    RECTL dst{0, 0, 4, 4};
    POINTL at{0, 0};
    EXPECT_FALSE(Standin_DdiHostBitBlt(dc, src.so, nullptr, nullptr, nullptr, &dst, &at, nullptr,
                                       nullptr, nullptr, 0x6666));
    // The missing copy entry point is reported as ERROR_NOT_SUPPORTED.
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_SUPPORTED);
}

TEST_F(Punt, ASourceTheEngineCannotReadFailsTheBlit) {
    ASSERT_TRUE(open());
    set("puntBitBlt", 1);
    // The device keeps no pixels the engine could take as a source.
    SURFOBJ* device = Standin_DdiHostSurface(dc);
    RECTL dst{0, 0, 4, 4};
    POINTL at{8, 8};
    // Clearing the error first proves that the code checked below comes from this call.
    SetLastError(0);
    EXPECT_FALSE(Standin_DdiHostBitBlt(dc, device, nullptr, nullptr, nullptr, &dst, &at, nullptr,
                                       nullptr, nullptr, 0x66CC));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_SUPPORTED);
    // The blit fails before any readback, so no DrvCopyBits call is made.
    EXPECT_TRUE(copies().empty());
}
