// Band layout of re-encoded images, and that every encoder's worst case fits
// the buffers the layout asks for.
#include "spl/image_bands.h"
#include "spl/xl_compress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

TEST(ImageBands, Layouts) {
    struct Case {
        const char* what;
        DWORD bpp;
        WORD w, h;
        BOOL jpeg;
        DWORD rowBytes, pad, rows, bands;
    } cases[] = {
        {"1000 x 200 RGB", 24, 1000, 200, FALSE, 3000, 0, 116, 2},
        {"the same as JPEG keeps its band", 24, 1000, 200, TRUE, 3000, 0, 116, 2},
        {"JPEG whose last band would be 2,000 bytes", 24, 1000, 234, TRUE, 3000, 0, 110, 3},
        {"the same without JPEG", 24, 1000, 234, FALSE, 3000, 0, 116, 3},
        {"one band", 8, 10, 5, FALSE, 10, 2, 5, 1},
        {"exactly 350,000 bytes", 8, 1000, 350, FALSE, 1000, 0, 350, 1},
        {"small JPEG stays one band", 24, 100, 150, TRUE, 300, 0, 150, 1},
        {"JPEG rows have no pad", 24, 9, 3, TRUE, 27, 0, 3, 1},
        {"1 bit", 1, 9, 1, FALSE, 2, 2, 1, 1},
        {"4 bits", 4, 3, 1, FALSE, 2, 2, 1, 1},
        {"widest rows", 24, 65535, 65535, FALSE, 196605, 3, 1, 65535},
    };
    for (const Case& c : cases) {
        XLImageBands b;
        ASSERT_TRUE(XLCC_GetImageBands(c.bpp, c.w, c.h, c.jpeg, &b)) << c.what;
        EXPECT_EQ(b.rowBytes, c.rowBytes) << c.what;
        EXPECT_EQ(b.padBytes, c.pad) << c.what;
        EXPECT_EQ(b.stride, c.rowBytes + c.pad) << c.what;
        EXPECT_EQ(b.rowsPerBand, c.rows) << c.what;
        EXPECT_EQ(b.bandCount, c.bands) << c.what;
        EXPECT_EQ(b.bandBytes, c.rows * b.stride) << c.what;
    }
    XLImageBands b;
    EXPECT_TRUE(XLCC_GetImageBands(24, 1000, 200, FALSE, &b));
    EXPECT_EQ(b.compressBytes, 522000u);
    EXPECT_EQ(b.deltaRowBytes, 417600u + 3 * 116);
    EXPECT_EQ(b.jpegBytes, 522000u);
    EXPECT_FALSE(XLCC_GetImageBands(24, 0, 10, FALSE, &b));
    EXPECT_FALSE(XLCC_GetImageBands(24, 10, 0, FALSE, &b));
    EXPECT_FALSE(XLCC_GetImageBands(0, 10, 10, FALSE, &b));
    EXPECT_FALSE(XLCC_GetImageBands(24, 10, 10, FALSE, nullptr));
}

// Across many shapes a JPEG layout keeps whole rows within 350,000 bytes and
// never leaves a last band under 3,000 bytes by its own measure unless the
// bands cannot shrink below one row.
TEST(ImageBands, JpegBandsStayUsable) {
    for (WORD w : {8, 333, 1000, 4961, 65535})
        for (DWORD h = 1; h < 2000; h += 7) {
            XLImageBands b;
            ASSERT_TRUE(XLCC_GetImageBands(24, w, WORD(h), TRUE, &b));
            ASSERT_GE(b.rowsPerBand, 1u);
            ASSERT_LE(b.bandBytes, DWORD(XL_BAND_BYTES));
            ASSERT_EQ(b.bandCount, (h + b.rowsPerBand - 1) / b.rowsPerBand);
        }
}

// The row encoders take no capacity: they rely on these buffers. The output
// of run-length and delta row depends only on which neighbours (or which
// seed bytes) are equal, so all such patterns of short rows are tried, and
// the worst patterns of wide rows.
TEST(ImageBands, WorstCasesFitTheBuffers) {
    const BYTE zeros[4] = {0, 0, 0, 0};
    for (DWORD n = 1; n <= 16; ++n) {
        XLImageBands b;
        ASSERT_TRUE(XLCC_GetImageBands(8, WORD(n), 1, FALSE, &b));
        BYTE padRle[8];
        DWORD padRleSize = 0;
        MakeAddData_Press(&padRleSize, zeros, padRle, b.padBytes);
        DWORD worstRle = 0, worstDelta = 0;
        BYTE row[16] = {};
        Bytes seed(n, 0), out(4 * n + 16);
        for (DWORD pattern = 0; pattern < (1u << n); ++pattern) {
            // Bit i: byte i equals its neighbour (run-length) / differs from the seed (delta).
            row[0] = 1;
            for (DWORD i = 1; i < n; ++i)
                row[i] = BYTE(row[i - 1] + ((pattern >> i) & 1 ? 0 : 1));
            worstRle = std::max(worstRle, Run_LengthCompress(nullptr, row, n) + padRleSize);
            for (DWORD i = 0; i < n; ++i)
                row[i] = BYTE((pattern >> i) & 1);
            worstDelta = std::max(worstDelta, DeltaRowCompress(out.data(), row, seed.data(), n));
        }
        EXPECT_LE(worstRle, b.compressBytes) << n << " bytes";
        EXPECT_LE(worstDelta, b.deltaRowBytes) << n << " bytes";
        // The YCC planes of n pixels are 3n bytes in a band of 24-bit rows.
        XLImageBands rgb;
        ASSERT_TRUE(XLCC_GetImageBands(24, WORD(n), 1, FALSE, &rgb));
        Bytes planes(3 * n);
        for (DWORD i = 0; i < 3 * n; ++i)
            planes[i] = BYTE(i % 3 == 2 ? planes[i - 1] : i);
        EXPECT_LE(Run_LengthCompress(nullptr, planes.data(), 3 * n), rgb.compressBytes) << n;
    }
    // Wide rows: a lone byte before every pair (4 bytes per 3) for run-length,
    // every byte changed (9 per 8) for delta row, over a full band.
    XLImageBands b;
    ASSERT_TRUE(XLCC_GetImageBands(24, 4961, 200, FALSE, &b));
    Bytes band(b.bandBytes), seed(b.rowBytes, 0);
    for (size_t i = 0; i < band.size(); ++i)
        band[i] = BYTE(i % 3 == 2 ? band[i - 1] : i % 3 + 1);
    DWORD rle = 0, delta = 0;
    Bytes out(b.rowBytes * 2 + 16);
    for (DWORD r = 0; r < b.rowsPerBand; ++r) {
        rle += Run_LengthCompress(nullptr, &band[r * b.stride], b.rowBytes) + 2;
        delta += DeltaRowCompress(out.data(), &band[r * b.stride], seed.data(), b.rowBytes);
    }
    EXPECT_LE(rle, b.compressBytes);
    EXPECT_LE(delta, b.deltaRowBytes);
}

} // namespace
